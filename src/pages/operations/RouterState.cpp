/*
 * Holds the intent-router test page's state: the typed query, a running flag, the last error and a
 * list model of the classification. runTest sends the query through ServicesApi, then either fills
 * RouterResultModel with the rows from sortedByKey or records a human-worded error. Every step
 * that changes what the page shows emits changed, which the view uses to redraw. The model is
 * replaced whole on each run, never row by row.
 */
#include "pages/operations/RouterState.h"

#include "api/ApiClient.h"
#include "api/ServicesApi.h"
#include "ui/LoadState.h"

#include <QPointer>

#include <algorithm>

namespace olvane::pages {

int RouterResultModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant RouterResultModel::data(const QModelIndex &index, int role) const
{
    // checkIndex turns away out-of-range rows and child indexes, so at() below always gets a valid
    // row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case KeyRole:
        return entry.first;
    case ValueRole:
        return entry.second;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // A key "a" with value "b" reads "a: b".
        return QStringLiteral("%1: %2").arg(entry.first, entry.second);
    default:
        return {};
    }
}

QHash<int, QByteArray> RouterResultModel::roleNames() const
{
    // Only the two custom roles are named here; Qt's default role names are not in the returned
    // hash.
    return {{KeyRole, "key"}, {ValueRole, "value"}};
}

void RouterResultModel::setEntries(QList<Entry> entries)
{
    // A full reset: views drop every old row and read the new list at once.
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

QList<RouterResultModel::Entry> sortedByKey(const QMap<QString, QString> &classification)
{
    struct Keyed {
        QList<uint> scalars;
        RouterResultModel::Entry entry;
    };
    QList<Keyed> keyed;
    // Each key is NFC-normalised and turned into UTF-32 scalars, so comparing the lists compares
    // code points. U+1F600 is D83D DE00 in UTF-16 and would sort before U+FF01 by units, but after
    // it by scalars.
    keyed.reserve(classification.size());
    for (auto it = classification.cbegin(); it != classification.cend(); ++it)
        keyed.append({it.key().normalized(QString::NormalizationForm_C).toUcs4(), {it.key(), it.value()}});
    // QString's own order compares UTF-16 units, which puts characters beyond U+FFFF too early.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) { return a.scalars < b.scalars; });
    QList<RouterResultModel::Entry> entries;
    entries.reserve(keyed.size());
    for (Keyed &item : keyed)
        entries.append(std::move(item.entry));
    return entries;
}

// Loads on first show and ignores reconnects; the result model is a child of this state and dies
// with it.
RouterState::RouterState(const PageEnvironment &environment, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::ignore, parent)
    , m_result(new RouterResultModel(this))
{
}

void RouterState::setQuery(const QString &query)
{
    // An unchanged query emits nothing, so echoing the editor's text back costs no redraw.
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT changed();
}

bool RouterState::canRun() const
{
    return !m_query.trimmed().isEmpty();
}

QCoro::Task<> RouterState::runTest()
{
    // A second press during a run, or a blank query, does nothing.
    if (m_running || !canRun())
        co_return;
    // The state may be destroyed while the request is awaited; the QPointer turns null then and is
    // checked on resumption.
    QPointer<RouterState> self(this);
    const api::RequestContext requests = this->requests();
    // Old error and result are cleared before sending, so during the run the page shows neither.
    m_error.reset();
    m_hasResult = false;
    m_result->setEntries({});
    m_running = true;
    Q_EMIT changed();

    auto reply = co_await api::ServicesApi(requests).routerIntent(m_query);
    // Destroyed meanwhile: return without touching any member.
    if (!self)
        co_return;
    m_running = false;
    if (reply) {
        m_result->setEntries(sortedByKey(reply.value()));
        m_hasResult = true;
        Q_EMIT changed();
        co_return;
    }
    // A cancelled request leaves no message on the page but is still thrown.
    if (reply.error().kind() != api::ApiError::Kind::Cancelled)
        m_error = ui::humanMessage(reply.error());
    Q_EMIT changed();
    // Thrown after changed, so the page is already up to date when the button shows its alert.
    throw reply.error();
}

} // namespace olvane::pages
