#pragma once

#include "pages/audit/TimeTravelState.h"
#include "pages/environment/PageView.h"

class QDateTimeEdit;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace olvane::ui {
class AsyncButton;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

class MemoryResultRow;

// The time travel tab: the query, the local date and time to search at and the Query button,
// the red line of the last failure, then the memories found, "No memories matched…" after a
// search that found none, or nothing before the first search.
class TimeTravelView : public PageView
{
    Q_OBJECT
public:
    explicit TimeTravelView(const PageEnvironment &environment, QWidget *parent = nullptr);

    TimeTravelState *state() const { return m_state; }
    QLineEdit *queryField() const { return m_query; }
    QDateTimeEdit *picker() const { return m_picker; }
    ui::AsyncButton *queryButton() const { return m_button; }
    ui::ZelLabel *errorLine() const { return m_error; }
    // One row per memory found, in the engine's order.
    QList<MemoryResultRow *> resultRows() const;
    QWidget *resultPane() const;
    QWidget *nothingPane() const { return m_nothing; }
    QWidget *noMatchPane() const { return m_noMatch; }
    QWidget *resultsPane() const { return m_list; }

private:
    void refresh();

    TimeTravelState *m_state;
    QLineEdit *m_query = nullptr;
    QDateTimeEdit *m_picker = nullptr;
    ui::AsyncButton *m_button = nullptr;
    ui::ZelLabel *m_error = nullptr;
    QStackedWidget *m_area = nullptr;
    QWidget *m_nothing = nullptr;
    QWidget *m_noMatch = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    quint64 m_shownRevision = 0;
};

} // namespace olvane::pages
