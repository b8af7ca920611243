#pragma once

#include "pages/environment/PageView.h"
#include "pages/operations/RetrievalTuningState.h"
#include "pages/operations/WorkersState.h"

#include <QList>

class QListView;

namespace olvane::ui {
class Card;
class Notifier;
class Swatch;
class ZELSearchField;
class ZelButton;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

// The workers page: the header with its refresh control, the error line, the background
// workers card, the retrieval tuning card and the search preview. Built once; refresh() only
// changes texts, colours, visibility and enabled states.
class WorkersView : public PageView
{
    Q_OBJECT
public:
    explicit WorkersView(const PageEnvironment &environment, QWidget *parent = nullptr);
    // Tests hand a state over a configuration file of their own.
    explicit WorkersView(WorkersState *state, QWidget *parent = nullptr);

    WorkersState *state() const { return m_state; }

private:
    struct WorkerRowWidgets {
        QString key;
        ui::Swatch *dot;
        ui::ZelLabel *detail;
        ui::ZelLabel *status;
    };
    struct SliderRowWidgets {
        RetrievalTuningState::Field field;
        ui::ZelLabel *value;
    };

    QWidget *header(QWidget *parent);
    QWidget *workersSection(QWidget *parent);
    QWidget *tuningSection(QWidget *parent);
    QWidget *previewSection(QWidget *parent);
    QWidget *sliderRow(const RetrievalTuningState::Slider &slider, QWidget *parent);
    void refresh();
    void startPreview();

    WorkersState *m_state;
    ui::Notifier *m_notifier;
    ui::ZelLabel *m_errorLine = nullptr;
    QList<WorkerRowWidgets> m_workerRows;
    QList<SliderRowWidgets> m_sliderRows;
    ui::ZelLabel *m_sumWarning = nullptr;
    ui::ZelButton *m_save = nullptr;
    ui::ZelLabel *m_restartText = nullptr;
    ui::ZelButton *m_restart = nullptr;
    ui::ZelLabel *m_saveError = nullptr;
    ui::ZelLabel *m_restartFailure = nullptr;
    ui::ZELSearchField *m_query = nullptr;
    ui::ZelButton *m_search = nullptr;
    ui::Card *m_resultsCard = nullptr;
    QListView *m_results = nullptr;
};

} // namespace olvane::pages
