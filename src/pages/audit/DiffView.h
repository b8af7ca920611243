#pragma once

#include "pages/audit/DiffState.h"
#include "pages/environment/PageView.h"

class QLineEdit;
class QStackedWidget;

namespace olvane::ui {
class AsyncButton;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

class DiffGroupModel;

// The structural diff tab: two hash fields and the Diff button, the red line of the last failure,
// then the summary and the memories the diff touched, or a hint before the first result.
class DiffView : public PageView
{
    Q_OBJECT
public:
    explicit DiffView(const PageEnvironment &environment, QWidget *parent = nullptr);

    DiffState *state() const { return m_state; }
    QLineEdit *fromField() const { return m_from; }
    QLineEdit *toField() const { return m_to; }
    ui::AsyncButton *diffButton() const { return m_button; }
    ui::ZelLabel *errorLine() const { return m_error; }
    ui::ZelLabel *summaryLine() const { return m_summary; }
    DiffGroupModel *groups() const { return m_groups; }
    // The hint or the result, whichever is shown.
    QWidget *resultPane() const;
    QWidget *hintPane() const { return m_hint; }

private:
    void refresh();

    DiffState *m_state;
    QLineEdit *m_from = nullptr;
    QLineEdit *m_to = nullptr;
    ui::AsyncButton *m_button = nullptr;
    ui::ZelLabel *m_error = nullptr;
    QStackedWidget *m_area = nullptr;
    QWidget *m_hint = nullptr;
    QWidget *m_result = nullptr;
    ui::ZelLabel *m_summary = nullptr;
    DiffGroupModel *m_groups = nullptr;
    quint64 m_shownRevision = 0;
};

} // namespace olvane::pages
