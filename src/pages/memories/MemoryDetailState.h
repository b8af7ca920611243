#pragma once

#include "model/AuditRecords.h"
#include "model/MemoryRecords.h"
#include "pages/environment/Drafts.h"
#include "pages/environment/PageEnvironment.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <optional>

namespace olvane::pages {

// A memory's edited content whose save failed, or had not ended when its panel closed.
struct MemoryDraft {
    QString content;

    bool operator==(const MemoryDraft &) const = default;
};
using MemoryDrafts = Drafts<MemoryDraft>;

// The memory detail panel without pixels: the memory, its audit trail, the content editor, the
// fine-tuning mark and the delete. Saves, marks and deletes are actions: they run in the
// application's action context and finish when the panel has been closed or another memory picked
// (the memories page reloads, and closes the panel of a deleted memory, when one ends); a panel
// opened again on the memory shows them running, and a save's failure under its editor. The audit
// trail is the panel's own read.
//
// Text that went into a save is never lost: when the save fails, or the panel closes before it
// ended, the text stays in `drafts`, and the next panel on the memory opens editing it. Cancel
// gives the edit up; a successful save or the memory's deletion clears it.
class MemoryDetailState : public QObject
{
    Q_OBJECT
public:
    static inline const QString fineTuneTag = QStringLiteral("finetune_candidate");

    MemoryDetailState(model::MemoryUnit memory, const PageEnvironment &environment, MemoryDrafts *drafts, QObject *parent = nullptr);
    ~MemoryDetailState() override;

    const model::MemoryUnit &memory() const { return m_memory; }
    // The text the panel shows: the memory's content, or what was last saved from this panel.
    const QString &content() const { return m_content; }
    const QList<model::AuditCommit> &commits() const { return m_commits; }

    bool editing() const { return m_editing; }
    const QString &draft() const { return m_draft; }
    // This memory's save runs, from this panel or an earlier one.
    bool saving() const;
    const std::optional<QString> &saveError() const { return m_saveError; }
    bool canSave() const { return !saving() && !m_draft.trimmed().isEmpty(); }

    bool isMarked() const { return m_markedAsExample || m_memory.tags.contains(fineTuneTag); }
    bool marking() const;
    bool deleting() const;
    const std::optional<QString> &deleteError() const { return m_deleteError; }

    // Loads the audit trail once; a failure or an empty trail leaves it empty, silently.
    QCoro::Task<> loadAudit();
    // "Edit": the text kept from a failed save, or the memory's content.
    void startEditing();
    // "Cancel": leaves edit mode and gives up the edit.
    void cancelEditing();
    void setDraft(const QString &draft);
    QCoro::Task<> save();
    // Throws the engine's error, for the button that reports it.
    QCoro::Task<> mark();
    // Deletes the memory; the page closes the panel once it is gone.
    QCoro::Task<> deleteMemory();

    // The metadata grid's rows, label and value, in order.
    QList<std::pair<QString, QString>> metadataRows() const;

Q_SIGNALS:
    void changed();

private:
    bool isRunning(const QString &key) const;
    // A save from an earlier panel ended well: when this panel still shows the text it took back
    // from that one, that text is the memory's now.
    void savedByEarlierPanel();

    model::MemoryUnit m_memory;
    MemoryDrafts *m_drafts;
    // The draft this panel opened with.
    std::optional<MemoryDraft> m_resumed;
    QPointer<api::ApiClient> m_api;
    QPointer<ActionContext> m_actions;
    QString m_content;
    QList<model::AuditCommit> m_commits;
    bool m_editing = false;
    QString m_draft;
    std::optional<QString> m_saveError;
    bool m_markedAsExample = false;
    std::optional<QString> m_deleteError;
};

// The first eight characters of a commit hash, or all of a shorter one.
QString shortHash(const QString &hash);
// Each word's first letter upper case, the other letters lower case ("soft delete" -> "Soft Delete").
QString capitalizedWords(const QString &text);
// What an audit row says: its first change's operation, capitalised, or the commit message.
QString auditSummary(const model::AuditCommit &commit);

} // namespace olvane::pages
