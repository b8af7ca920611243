#pragma once

#include "api/ApiClient.h"
#include "model/AuditRecords.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

namespace olvane::pages {

// The history of one memory block without pixels: its commits in the engine's order, the load
// and its failure. Restoring is the editor's business: a commit only offers its version text.
class BlockHistoryState : public QObject
{
    Q_OBJECT
public:
    BlockHistoryState(QString blockName, QPointer<api::ApiClient> api, QObject *parent = nullptr);

    const QString &blockName() const { return m_blockName; }
    const QList<model::AuditCommit> &commits() const { return m_commits; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }

    // The panel's own request: closing the panel ends it.
    QCoro::Task<> load();

    // The first change's operation; none for a commit without changes.
    static std::optional<QString> operation(const model::AuditCommit &commit);
    // The text a commit can restore: a "create"'s content or an "update"'s new content (exact,
    // case-sensitive operation names); none for anything else or a missing text.
    static std::optional<QString> versionText(const model::AuditCommit &commit);
    // The message, or the first operation capitalised when the message is empty.
    static QString rowTitle(const model::AuditCommit &commit);
    // The first ten characters of the hash, or all of a shorter one.
    static QString shortHash(const QString &hash);

Q_SIGNALS:
    void changed();

private:
    QString m_blockName;
    QPointer<api::ApiClient> m_api;
    QList<model::AuditCommit> m_commits;
    bool m_loading = true;
    std::optional<QString> m_error;
};

} // namespace olvane::pages
