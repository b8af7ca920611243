#pragma once

#include "pages/environment/PageView.h"
#include "pages/operations/FineTuningState.h"

class QLineEdit;

namespace olvane::ui {
class AsyncButton;
class Card;
class FullHeightListView;
class Notifier;
class StatsCard;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

// The fine-tuning page: header with refresh, the count of rated turns, the export card with its
// filters, then the weight suggestions with "Apply all" and the applied biases.
class FineTuningView : public PageView
{
    Q_OBJECT
public:
    explicit FineTuningView(const PageEnvironment &environment, QWidget *parent = nullptr);
    // Tests hand a state with their own save-file answer.
    explicit FineTuningView(FineTuningState *state, QWidget *parent = nullptr);
    ~FineTuningView() override;

    FineTuningState *state() const { return m_state; }

private:
    QWidget *header(QWidget *parent);
    QWidget *exportSection(QWidget *parent);
    QWidget *filterRows(QWidget *parent);
    QWidget *suggestionsSection(QWidget *parent);
    QWidget *biasSection(QWidget *parent);
    // Hands "Samples" as it reads now to the state; text that is no whole number is put back.
    void commitSamples();
    void refresh();

    FineTuningState *m_state;
    ui::Notifier *m_filtersChanged;
    ui::StatsCard *m_turns = nullptr;
    QLineEdit *m_samples = nullptr;
    ui::ZelLabel *m_importance = nullptr;
    ui::ZelLabel *m_exported = nullptr;
    ui::ZelLabel *m_exportError = nullptr;
    ui::AsyncButton *m_export = nullptr;
    ui::AsyncButton *m_applyAll = nullptr;
    QWidget *m_noSuggestions = nullptr;
    ui::Card *m_suggestionCard = nullptr;
    QWidget *m_noBiases = nullptr;
    ui::Card *m_biasCard = nullptr;
};

} // namespace olvane::pages
