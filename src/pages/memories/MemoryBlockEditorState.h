#pragma once

#include "model/MemoryBlockRecords.h"
#include "pages/environment/PageEnvironment.h"
#include "pages/memories/BlockDrafts.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace olvane::pages {

// The block editor without pixels: the draft and the injection flag against the block they were
// loaded from, the save, the delete and the restore of an earlier version. Saves and deletes are
// actions: they run in the application's action context, finish when the editor has been closed
// (a save still reports the stored block through onSaved; the page learns of a delete from the
// action context), and an editor opened again on the block shows them running and a failed save
// under its text, as the editor that started it would have. An editor closed
// with unsaved changes leaves them in `drafts`, and an editor opened on that block takes them back.
class MemoryBlockEditorState : public QObject
{
    Q_OBJECT
public:
    MemoryBlockEditorState(model::MemoryBlock block, const PageEnvironment &environment,
                           std::function<void(const model::MemoryBlock &)> onSaved, BlockDrafts *drafts, QObject *parent = nullptr);
    ~MemoryBlockEditorState() override;

    // The block as last loaded or saved: what the title, metadata and the dirty rule read.
    const model::MemoryBlock &block() const { return m_block; }
    const QString &draft() const { return m_draft; }
    bool enabled() const { return m_enabled; }
    // The draft or the flag differs from the block (texts compared canonically).
    bool dirty() const;
    // This block's save runs, from this editor or an earlier one.
    bool saving() const;
    bool canSave() const { return dirty() && !saving(); }
    const std::optional<QString> &saveError() const { return m_saveError; }
    // Successful saves in this editor; "Saved" shows while there was one and nothing changed since.
    int saves() const { return m_saves; }
    bool showsSaved() const { return m_saves > 0 && !dirty(); }
    // The editor opened on an edit left unsaved earlier.
    bool resumedDraft() const { return m_resumedDraft; }
    bool deleting() const;
    const std::optional<QString> &deleteError() const { return m_deleteError; }

    QString subtitle() const;
    // "12 chars": user-perceived characters of the draft.
    QString characterCountText() const;
    // The metadata grid's rows, label and value, in order.
    QList<std::pair<QString, QString>> metadataRows() const;

    void setDraft(const QString &draft);
    void setEnabled(bool enabled);
    // A version from the history replaces the draft; nothing is sent.
    void restore(const QString &text);
    // Throws the engine's error, for the button that reports it; a save refused because one runs
    // does nothing.
    QCoro::Task<> save();
    QCoro::Task<> deleteBlock();

Q_SIGNALS:
    void changed();
    // A save succeeded (the "Saved" mark appears anew each time).
    void saved();

private:
    void applySaved(const model::MemoryBlock &stored);

    model::MemoryBlock m_block;
    QPointer<ActionContext> m_actions;
    std::function<void(const model::MemoryBlock &)> m_onSaved;
    BlockDrafts *m_drafts;
    QString m_draft;
    bool m_enabled = true;
    std::optional<QString> m_saveError;
    int m_saves = 0;
    bool m_resumedDraft = false;
    bool m_deleted = false;
    std::optional<QString> m_deleteError;
};

} // namespace olvane::pages
