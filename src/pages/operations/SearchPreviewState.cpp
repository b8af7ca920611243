/*
 * Holds the search preview's query and its hit model. run sends the query through MemoriesApi for
 * up to topK hits and writes the answer into the model, unless a newer run has started since.
 */
#include "pages/operations/SearchPreviewState.h"

#include "api/MemoriesApi.h"
#include "pages/operations/SearchPreviewModel.h"

#include <QPointer>

namespace olvane::pages {

SearchPreviewState::SearchPreviewState(QObject *parent)
    : QObject(parent)
    , m_results(new SearchPreviewModel(this))
{ }

void SearchPreviewState::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT changed();
}

bool SearchPreviewState::canSearch() const
{
    for (const QChar c : m_query) {
        // Only spaces and tabs count as blank, so a query of line breaks alone can still be
        // searched.
        if (c != u' ' && c != u'\t')
            return true;
    }
    return false;
}

QCoro::Task<> SearchPreviewState::run(api::RequestContext requests)
{
    QPointer<SearchPreviewState> self(this);
    // Each run takes the next number. If runs 1 and 2 overlap, run 1's answer finds m_latestRun at
    // 2 and is dropped.
    const quint64 run = ++m_latestRun;
    const auto hits = co_await api::MemoriesApi(requests).searchMemories(m_query, topK);
    if (!self || run != m_latestRun)
        co_return;
    // A failed request writes an empty list.
    m_results->setResults(hits ? hits.value() : QList<model::SearchResult>{});
    Q_EMIT changed();
}

} // namespace olvane::pages
