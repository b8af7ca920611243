/*
 * Loads up to commitLimit audit commits and tracks the one the user picked. select stores a copy
 * and emits changed() only on a real change. pane() decides what the list area shows. load keeps
 * the old commits on failure, records the error's wording, and on success replaces the commits,
 * clears the error and bumps the revision.
 */
#include "pages/audit/TimelineState.h"

#include "api/MemoriesApi.h"
#include "ui/LoadState.h"

#include <QPointer>

namespace olvane::pages {

TimelineState::TimelineState(const PageEnvironment &environment, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::reload, parent)
{
}

void TimelineState::select(const model::AuditCommit &commit)
{
    // Reselecting an equal commit does nothing, so the detail is not redrawn needlessly.
    if (m_selected == commit)
        return;
    m_selected = commit;
    Q_EMIT changed();
}

TimelineState::Pane TimelineState::pane() const
{
    // Commits win over everything: with a listed commit a running reload or a failure still shows
    // the list. With none, loading comes before error, and error before empty.
    if (!m_commits.isEmpty())
        return Pane::list;
    if (isLoading())
        return Pane::loading;
    return m_loadError ? Pane::error : Pane::empty;
}

QCoro::Task<> TimelineState::load()
{
    QPointer<TimelineState> self(this);
    const api::RequestContext requests = this->requests();
    const api::ApiResult<QList<model::AuditCommit>> history =
        co_await api::MemoriesApi(requests).commitHistory(commitLimit);
    if (!self)
        co_return;
    if (!history) {
        // A cancelled load changes nothing and emits nothing.
        if (history.error().kind() == api::ApiError::Kind::Cancelled)
            co_return;
        // The commits and the selection stay; the error only shows while the list is empty.
        m_loadError = ui::humanMessage(history.error());
        Q_EMIT changed();
        co_return;
    }
    m_commits = *history;
    // A success drops any earlier error, so a retry that works hides the error pane.
    m_loadError.reset();
    ++m_commitsRevision;
    Q_EMIT changed();
}

} // namespace olvane::pages
