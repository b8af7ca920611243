#pragma once

#include "pages/environment/PageView.h"
#include "pages/memories/BlockDrafts.h"
#include "pages/memories/MemoryBlocksState.h"
#include "ui/Binding.h"

class QStackedWidget;

namespace olvane::ui {
class AsyncButton;
class ErrorStateView;
class RecordListView;
} // namespace olvane::ui

namespace olvane::pages {

class BlockListModel;

// The memory blocks page: its header with "New" and refresh, then the progress, the error state,
// the empty state that offers the canonical blocks, or the list of blocks; the editor opens over
// the page for the selected block, and the new-block sheet for "New".
class MemoryBlocksView : public PageView
{
    Q_OBJECT
public:
    explicit MemoryBlocksView(const PageEnvironment &environment, QWidget *parent = nullptr);
    MemoryBlocksView(const PageEnvironment &environment, BlockDrafts *drafts, QWidget *parent = nullptr);

    MemoryBlocksState *state() const { return m_state; }
    BlockListModel *listModel() const { return m_model; }
    ui::RecordListView *list() const { return m_list; }
    // What the content area shows now: the progress pane, the error state, the empty state or the list.
    QWidget *contentArea() const;
    void openNewBlockSheet() { m_showNewBlock.set(true); }

private:
    QWidget *emptyBlocks(QWidget *parent);
    void presentPanels();
    void refresh();

    MemoryBlocksState *m_state;
    BlockDrafts *m_drafts;
    ui::Notifier m_notifier;
    ui::State<bool> m_showNewBlock{false};
    QStackedWidget *m_area = nullptr;
    QWidget *m_loadingPane = nullptr;
    QWidget *m_errorPane = nullptr;
    ui::ErrorStateView *m_errorState = nullptr;
    QString m_errorShown;
    QWidget *m_emptyPane = nullptr;
    ui::AsyncButton *m_seed = nullptr;
    BlockListModel *m_model = nullptr;
    ui::RecordListView *m_list = nullptr;
};

} // namespace olvane::pages
