/*
 * Keeps the time travel query, the moment to search at and the results of the last successful
 * search. The moment starts from an injectable clock, and a picked time is trimmed to whole
 * minutes. runQuery clears the error, asks the memories API for up to topK memories, then stores
 * either the results with a new revision or the failure's wording.
 */
#include "pages/audit/TimeTravelState.h"

#include "api/MemoriesApi.h"
#include "ui/LoadState.h"

#include <QPointer>

namespace olvane::pages {

TimeTravelState::TimeTravelState(const PageEnvironment &environment, QObject *parent, const Clock &clock)
    : PageState(environment, Loading::onFirstShow, Reconnect::ignore, parent)
    , m_at(clock())
{
}

void TimeTravelState::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT changed();
}

bool TimeTravelState::canSearch() const
{
    // Only spaces and tabs count as blank: " \t" gives false, while "\n" or "a" gives true.
    for (const QChar c : m_query) {
        if (c != u' ' && c != u'\t')
            return true;
    }
    return false;
}

void TimeTravelState::pickTime(const QDateTime &picked)
{
    QDateTime minute = picked;
    // Rebuilding the time from hour and minute zeroes seconds and milliseconds, so 14:05:37.250
    // becomes 14:05:00.000.
    minute.setTime(QTime(picked.time().hour(), picked.time().minute()));
    // QDateTime equality compares instants across time specs, so the spec check also counts a
    // change of spec as a change.
    if (minute == m_at && minute.timeSpec() == m_at.timeSpec())
        return;
    m_at = minute;
    Q_EMIT changed();
}

QCoro::Task<> TimeTravelState::runQuery()
{
    QPointer<TimeTravelState> self(this);
    const api::RequestContext requests = this->requests();
    m_error.reset();
    Q_EMIT changed();
    const api::ApiResult<QList<model::MemoryUnit>> found =
        co_await api::MemoriesApi(requests).timeTravel(m_query, m_at, topK);
    if (!self)
        co_return;
    if (!found) {
        // A cancelled search leaves results and error as they were.
        if (found.error().kind() == api::ApiError::Kind::Cancelled)
            co_return;
        m_error = ui::humanMessage(found.error());
    } else {
        m_results = *found;
        // Set on the first success and never cleared, so the view can tell "found none" from "not
        // searched yet".
        m_searched = true;
        ++m_resultsRevision;
    }
    Q_EMIT changed();
}

} // namespace olvane::pages
