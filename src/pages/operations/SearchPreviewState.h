#pragma once

#include "api/RequestContext.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace olvane::pages {

class SearchPreviewModel;

// The live search of the workers page: a query run against the engine as it is configured now,
// its hits listed so rankings can be compared before and after a tuning change.
class SearchPreviewState : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 topK = 10;

    explicit SearchPreviewState(QObject *parent = nullptr);

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    // The "Search" button's check: something besides spaces and tabs. Return does not ask it.
    bool canSearch() const;
    SearchPreviewModel *results() const { return m_results; }

    // Sends the query as typed. Any failure empties the list without a word. Of overlapping
    // runs only the one started last writes the list, so an older, slower answer never
    // replaces a newer one.
    QCoro::Task<> run(api::RequestContext requests);

Q_SIGNALS:
    void changed();

private:
    QString m_query;
    SearchPreviewModel *m_results;
    quint64 m_latestRun = 0;
};

} // namespace olvane::pages
