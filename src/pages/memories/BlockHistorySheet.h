#pragma once

#include "pages/memories/BlockHistoryState.h"

#include <QWidget>

#include <functional>

class QStackedWidget;
class QVBoxLayout;

namespace olvane::ui {
class ErrorStateView;
}

namespace olvane::pages {

// The panel that lists a block's commits, newest as the engine sends them, and hands the text of
// the version the user picks to the editor through onRestore. It writes nothing itself.
class BlockHistorySheet : public QWidget
{
    Q_OBJECT
public:
    BlockHistorySheet(const QString &blockName, const QString &blockTitle, QPointer<api::ApiClient> api,
                      std::function<void(const QString &)> onRestore, QWidget *parent = nullptr);

    BlockHistoryState *state() const { return m_state; }
    // What the body shows now: the progress pane, the error state, the empty state or the rows.
    QWidget *body() const;

    QSize sizeHint() const override { return {600, 420}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *commitRow(const model::AuditCommit &commit, QWidget *parent);
    void refresh();

    BlockHistoryState *m_state;
    std::function<void(const QString &)> m_onRestore;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loadingPane = nullptr;
    QWidget *m_errorPane = nullptr;
    ui::ErrorStateView *m_errorState = nullptr;
    QString m_errorShown;
    QWidget *m_emptyPane = nullptr;
    QWidget *m_listPane = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QList<model::AuditCommit> m_shownCommits;
};

} // namespace olvane::pages
