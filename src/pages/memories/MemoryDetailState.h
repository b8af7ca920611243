#pragma once

#include "api/ApiClient.h"
#include "model/AuditRecords.h"
#include "model/MemoryRecords.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace olvane::pages {

// The memory detail panel without pixels: the memory, its audit trail, the content editor, the
// fine-tuning mark and the delete. Saves, marks and deletes are the application's requests: they
// finish, and report through onUpdate and onDelete, even when the panel has been closed.
class MemoryDetailState : public QObject
{
    Q_OBJECT
public:
    static inline const QString fineTuneTag = QStringLiteral("finetune_candidate");

    MemoryDetailState(model::MemoryUnit memory, QPointer<api::ApiClient> api, std::function<void()> onDelete,
                      std::function<void()> onUpdate, QObject *parent = nullptr);

    const model::MemoryUnit &memory() const { return m_memory; }
    // The text the panel shows: the memory's content, or what was last saved from this panel.
    const QString &content() const { return m_content; }
    const QList<model::AuditCommit> &commits() const { return m_commits; }

    bool editing() const { return m_editing; }
    const QString &draft() const { return m_draft; }
    bool saving() const { return m_saving; }
    const std::optional<QString> &saveError() const { return m_saveError; }
    bool canSave() const { return !m_saving && !m_draft.trimmed().isEmpty(); }

    bool isMarked() const { return m_markedAsExample || m_memory.tags.contains(fineTuneTag); }
    bool deleting() const { return m_deleting; }
    const std::optional<QString> &deleteError() const { return m_deleteError; }

    // Loads the audit trail once; a failure or an empty trail leaves it empty, silently.
    QCoro::Task<> loadAudit();
    void startEditing();
    void cancelEditing();
    void setDraft(const QString &draft);
    QCoro::Task<> save();
    // Throws the engine's error, for the button that reports it.
    QCoro::Task<> mark();
    QCoro::Task<> deleteMemory();

    // The metadata grid's rows, label and value, in order.
    QList<std::pair<QString, QString>> metadataRows() const;

Q_SIGNALS:
    void changed();

private:
    model::MemoryUnit m_memory;
    QPointer<api::ApiClient> m_api;
    std::function<void()> m_onDelete;
    std::function<void()> m_onUpdate;
    QString m_content;
    QList<model::AuditCommit> m_commits;
    bool m_editing = false;
    QString m_draft;
    bool m_saving = false;
    std::optional<QString> m_saveError;
    bool m_markedAsExample = false;
    bool m_deleting = false;
    std::optional<QString> m_deleteError;
};

// The first eight characters of a commit hash, or all of a shorter one.
QString shortHash(const QString &hash);
// Each word's first letter upper case, the other letters lower case ("soft delete" -> "Soft Delete").
QString capitalizedWords(const QString &text);
// What an audit row says: its first change's operation, capitalised, or the commit message.
QString auditSummary(const model::AuditCommit &commit);

} // namespace olvane::pages
