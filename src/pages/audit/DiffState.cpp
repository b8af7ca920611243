/*
 * Keeps the two hashes for the structural diff and runs one comparison at a time on request. The
 * setters emit changed() only when a hash really changes. runDiff clears the error, asks the
 * memories API for the diff, then stores either the diff under a new revision or the failure's
 * wording.
 */
#include "pages/audit/DiffState.h"

#include "api/MemoriesApi.h"
#include "ui/LoadState.h"

#include <QPointer>

namespace olvane::pages {

DiffState::DiffState(const PageEnvironment &environment, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::ignore, parent)
{
}

void DiffState::setFromHash(const QString &hash)
{
    if (hash == m_fromHash)
        return;
    m_fromHash = hash;
    Q_EMIT changed();
}

void DiffState::setToHash(const QString &hash)
{
    if (hash == m_toHash)
        return;
    m_toHash = hash;
    Q_EMIT changed();
}

QCoro::Task<> DiffState::runDiff()
{
    // The request can outlive this object; the guard goes null if it is destroyed, so the code
    // after the await returns without touching freed members.
    QPointer<DiffState> self(this);
    const api::RequestContext requests = this->requests();
    m_error.reset();
    // Clearing and announcing first hides the old error line while the request runs.
    Q_EMIT changed();
    const api::ApiResult<model::StructuralDiff> compared =
        co_await api::MemoriesApi(requests).diffMemoryStructural(m_fromHash, m_toHash);
    if (!self)
        co_return;
    if (!compared) {
        // A cancelled request leaves diff and error as they were and emits nothing more.
        if (compared.error().kind() == api::ApiError::Kind::Cancelled)
            co_return;
        m_error = ui::humanMessage(compared.error());
    } else {
        m_diff = *compared;
        // The revision grows even when the new diff equals the old one, so the view redraws after
        // every success.
        ++m_diffRevision;
    }
    Q_EMIT changed();
}

} // namespace olvane::pages
