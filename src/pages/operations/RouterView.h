#pragma once

#include "pages/environment/PageView.h"
#include "pages/operations/RouterState.h"

class QListView;
class QPlainTextEdit;

namespace olvane::ui {
class AsyncButton;
class ZelLabel;
class ZelSpinner;
} // namespace olvane::ui

namespace olvane::pages {

// The intent-router test page: the query editor, "Test Intent", and the classification as a
// list of key and value rows.
class RouterView : public PageView
{
    Q_OBJECT
public:
    explicit RouterView(const PageEnvironment &environment, QWidget *parent = nullptr);

    RouterState *state() const { return m_state; }

private:
    void refresh();

    RouterState *m_state;
    QPlainTextEdit *m_editor;
    ui::AsyncButton *m_test;
    ui::ZelSpinner *m_spinner;
    QWidget *m_errorLine;
    ui::ZelLabel *m_errorText;
    QWidget *m_resultSection;
    QListView *m_rows;
};

} // namespace olvane::pages
