#pragma once

#include "model/MemoryRecords.h"
#include "pages/environment/PageState.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace olvane::pages {

// The time travel tab without pixels: a query as typed, the moment to search at, the memories of
// the last search that worked and the wording of the last one that failed.
//
// The moment starts as the tab's creation time, seconds included; a time the user picks has whole
// minutes, since the picker shows no seconds.
class TimeTravelState : public PageState
{
    Q_OBJECT
public:
    static constexpr qint64 topK = 10;
    using Clock = std::function<QDateTime()>;

    explicit TimeTravelState(const PageEnvironment &environment, QObject *parent = nullptr,
                             const Clock &clock = &QDateTime::currentDateTime);

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    // Something other than spaces and tabs typed (line breaks count as text).
    bool canSearch() const;

    const QDateTime &at() const { return m_at; }
    // A time picked by the user, seconds and milliseconds dropped.
    void pickTime(const QDateTime &picked);

    const QList<model::MemoryUnit> &results() const { return m_results; }
    const std::optional<QString> &error() const { return m_error; }
    // At least one search of this tab worked.
    bool searched() const { return m_searched; }
    quint64 resultsRevision() const { return m_resultsRevision; }

    // Searches with the query as typed; a failure is kept in error(), never thrown.
    QCoro::Task<> runQuery();

private:
    QString m_query;
    QDateTime m_at;
    QList<model::MemoryUnit> m_results;
    std::optional<QString> m_error;
    bool m_searched = false;
    quint64 m_resultsRevision = 0;
};

} // namespace olvane::pages
