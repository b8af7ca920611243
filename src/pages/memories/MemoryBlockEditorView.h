#pragma once

#include "pages/memories/MemoryBlockEditorState.h"
#include "ui/Binding.h"

#include <QWidget>

class QHBoxLayout;
class QPlainTextEdit;

namespace olvane::ui {
class AsyncButton;
class SymbolImage;
class ZELModalHeader;
class ZelButton;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

// The block editor panel: the block's header with "Saved", "History" and "Save", the content
// editor with its character count, the injection switch, the metadata, the save failure and
// "Delete block" with its confirmation. The history panel opens above it.
class MemoryBlockEditorView : public QWidget
{
    Q_OBJECT
public:
    MemoryBlockEditorView(const model::MemoryBlock &block, const PageEnvironment &environment,
                          std::function<void(const model::MemoryBlock &)> onSaved, BlockDrafts *drafts = &BlockDrafts::shared(),
                          QWidget *parent = nullptr);

    MemoryBlockEditorState *state() const { return m_state; }
    QPlainTextEdit *editor() const { return m_editor; }
    ui::AsyncButton *saveButton() const { return m_save; }
    // The "Saved" mark now shown, if any (a new one after each save).
    QWidget *savedMark() const;
    void openHistory() { m_showHistory.set(true); }
    bool historyShown() const { return m_showHistory.get(); }
    void askToDelete() { m_showDeleteConfirm.set(true); }

    QSize sizeHint() const override { return {660, 640}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ui::ZELModalHeader *modalHeader();
    QWidget *headerRow(QWidget *parent);
    void showBlockHeader();
    QWidget *contentSection(QWidget *parent);
    void rebuildMetadata();
    void showSavedMark();
    void refresh();

    MemoryBlockEditorState *m_state;
    ui::Notifier m_notifier;
    ui::State<bool> m_showHistory{false};
    ui::State<bool> m_showDeleteConfirm{false};
    ui::ZELModalHeader *m_modalHeader = nullptr;
    ui::SymbolImage *m_headerSymbol = nullptr;
    ui::ZelLabel *m_headerTitle = nullptr;
    QHBoxLayout *m_savedSlot = nullptr;
    QPointer<QWidget> m_savedMark;
    ui::AsyncButton *m_save = nullptr;
    ui::ZelLabel *m_count = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    ui::ZelLabel *m_resumed = nullptr;
    QWidget *m_metadataHolder = nullptr;
    QWidget *m_metadata = nullptr;
    model::MemoryBlock m_shownBlock;
    ui::ZelLabel *m_saveError = nullptr;
    ui::ZelButton *m_delete = nullptr;
    ui::ZelLabel *m_deleteError = nullptr;
};

} // namespace olvane::pages
