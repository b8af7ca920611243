#pragma once

#include "pages/audit/TimelineState.h"
#include "pages/environment/PageView.h"

class QSplitter;
class QStackedWidget;

namespace olvane::ui {
class ErrorPane;
class RecordListView;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

class CommitDetailView;
class CommitListModel;

// The audit timeline: the commit list on the left of a splitter (spinner, error with Retry, the
// commits or "No commits yet."), the picked commit's card and changes on the right.
class TimelineView : public PageView
{
    Q_OBJECT
public:
    static constexpr int listMinWidth = 300;
    static constexpr int listMaxWidth = 420;

    explicit TimelineView(const PageEnvironment &environment, QWidget *parent = nullptr);

    TimelineState *state() const { return m_state; }
    QSplitter *splitter() const { return m_splitter; }
    ui::RecordListView *list() const { return m_list; }
    CommitListModel *listModel() const { return m_model; }
    // The pane the commit list shows now, and the one for a given case.
    QWidget *listPane() const;
    QWidget *paneFor(TimelineState::Pane pane) const;
    ui::ErrorPane *errorPane() const { return m_errorPane; }
    // The detail, or the hint when nothing is picked.
    QWidget *detailPane() const;
    CommitDetailView *detail() const { return m_detail; }

protected:
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildListSide();
    QWidget *buildDetailSide();
    void refresh();

    TimelineState *m_state;
    QSplitter *m_splitter = nullptr;
    QStackedWidget *m_listArea = nullptr;
    QHash<TimelineState::Pane, QWidget *> m_panes;
    ui::ErrorPane *m_errorPane = nullptr;
    CommitListModel *m_model = nullptr;
    ui::RecordListView *m_list = nullptr;
    QStackedWidget *m_detailArea = nullptr;
    QWidget *m_hint = nullptr;
    QWidget *m_detailScroll = nullptr;
    CommitDetailView *m_detail = nullptr;
    quint64 m_shownRevision = 0;
    int m_ageTimer = 0;
};

} // namespace olvane::pages
