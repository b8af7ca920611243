#pragma once

#include "pages/environment/PageState.h"

#include <QAbstractListModel>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace olvane::pages {

// The router's classification, one row per entry, keys in code-point order of their NFC form.
class RouterResultModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, ValueRole };
    using Entry = QPair<QString, QString>;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Entry> &entries() const { return m_entries; }
    void setEntries(QList<Entry> entries);

private:
    QList<Entry> m_entries;
};

// Sorted by key: Unicode scalars of the NFC form, case-sensitive, independent of the locale.
QList<RouterResultModel::Entry> sortedByKey(const QMap<QString, QString> &classification);

// The intent-router test page: a query typed by the user, sent as typed, and the engine's answer.
class RouterState : public PageState
{
    Q_OBJECT
public:
    explicit RouterState(const PageEnvironment &environment, QObject *parent = nullptr);

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    // A query with something besides blanks and line breaks.
    bool canRun() const;
    bool isRunning() const { return m_running; }
    // Absent before the first run, during a run and after a failed one.
    bool hasResult() const { return m_hasResult; }
    RouterResultModel *result() const { return m_result; }
    // The last run's failure, worded for people; cleared when the next run starts.
    const std::optional<QString> &error() const { return m_error; }

    // Sends the query; a failure is also thrown, for the button's alert.
    QCoro::Task<> runTest();

private:
    QString m_query;
    bool m_running = false;
    bool m_hasResult = false;
    RouterResultModel *m_result;
    std::optional<QString> m_error;
};

} // namespace olvane::pages
