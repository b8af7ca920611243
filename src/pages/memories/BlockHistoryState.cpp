/*
 * Holds one memory block's commit history, its loading flag and its last error. It also derives,
 * for each commit, the operation, the restorable text, the title and the short hash that the
 * history sheet displays.
 */
#include "pages/memories/BlockHistoryState.h"

#include "api/LibraryApi.h"
#include "model/GraphemeText.h"
#include "ui/LoadState.h"

namespace olvane::pages {

using model::AuditCommit;
using namespace Qt::Literals::StringLiterals;

BlockHistoryState::BlockHistoryState(QString blockName, QPointer<api::ApiClient> api, QObject *parent)
    : QObject(parent)
    , m_blockName(std::move(blockName))
    , m_api(std::move(api))
{
}

QCoro::Task<> BlockHistoryState::load()
{
    // Detects whether this object was destroyed while the request was awaited; after the await
    // nothing is touched in that case.
    QPointer<BlockHistoryState> self(this);
    m_loading = true;
    // The sheet is told about the loading state before the request starts, so a Retry switches
    // straight to the progress pane.
    Q_EMIT changed();
    auto commits = co_await api::LibraryApi(api::RequestContext(m_api, this)).memoryBlockHistory(m_blockName);
    if (!self)
        co_return;
    // Success replaces the commits and clears any earlier error. Failure keeps the commits from an
    // earlier success and only sets the message.
    if (commits) {
        m_commits = std::move(*commits);
        m_error.reset();
    } else {
        m_error = ui::humanMessage(commits.error());
    }
    m_loading = false;
    Q_EMIT changed();
}

std::optional<QString> BlockHistoryState::operation(const AuditCommit &commit)
{
    if (commit.changes.isEmpty())
        return std::nullopt;
    return commit.changes.first().op;
}

std::optional<QString> BlockHistoryState::versionText(const AuditCommit &commit)
{
    const auto op = operation(commit);
    if (op == u"create"_s)
        return commit.changes.first().content;
    if (op == u"update"_s)
        return commit.changes.first().newContent;
    return std::nullopt;
}

QString BlockHistoryState::rowTitle(const AuditCommit &commit)
{
    if (!commit.message.isEmpty())
        return commit.message;
    const auto op = operation(commit);
    return op ? model::capitalizedWords(*op) : QString();
}

QString BlockHistoryState::shortHash(const QString &hash)
{
    return hash.left(10);
}

} // namespace olvane::pages
