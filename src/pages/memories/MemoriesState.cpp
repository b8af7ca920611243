/*
 * Holds the memories page's data and runs its loads and actions. A load (runLoad) fetches either
 * the paged list or the search hits and drops expired rows. refreshDisplay then derives the listed
 * rows under the tag filter, refreshTagOptions builds the tag picker's choices, and finally the
 * authors of the listed rows are looked up. After every await the code checks a QPointer to this
 * and the load's generation, so a destroyed state or a superseded load stops without writing.
 * Deletes and file writes run through performAction, and actionEnded decides whether this page
 * reloads afterwards.
 */
#include "pages/memories/MemoriesState.h"

#include "api/MemoriesApi.h"
#include "api/PacksApi.h"
#include "model/TextOrder.h"
#include "pages/memories/MemoryActions.h"
#include "ui/LoadState.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <algorithm>

namespace olvane::pages {

using model::MemoryUnit;
using namespace Qt::Literals::StringLiterals;

namespace {

// An empty filter string means no filter at all: m_spaceFilter "" becomes nullopt, while "user" is
// sent as "user".
std::optional<QString> unlessEmpty(const QString &value)
{
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

bool isExpired(const MemoryUnit &memory)
{
    return memory.lifecycle == "expired"_L1;
}

// Cancellation is kept apart from real failures, so dropped loads and lookups report nothing.
bool isCancelled(const api::ApiError &error)
{
    return error.kind() == api::ApiError::Kind::Cancelled;
}

QStringList idsOf(const QList<MemoryUnit> &memories)
{
    QStringList ids;
    ids.reserve(memories.size());
    for (const MemoryUnit &memory : memories)
        ids.append(memory.id);
    return ids;
}

} // namespace

// A tag is an origin tag if it starts with "source:", ends with "_import", or is one of the two
// exact capture tags; for example "source:web" and "csv_import" qualify and "work" does not.
bool isOriginTag(const QString &tag)
{
    return tag.startsWith("source:"_L1) || tag.endsWith("_import"_L1) || tag == "quick_capture"_L1
        || tag == "service_capture"_L1;
}

MemoriesState::MemoriesState(const PageEnvironment &environment, QObject *parent)
    : MemoriesState(environment, Timings{}, parent)
{
}

MemoriesState::MemoriesState(const PageEnvironment &environment, Timings timings, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::reload, parent)
    , m_timings(timings)
{
    followActions(memoryactions::memoriesPrefix);
}

// Busy covers this page's own work (its bulk-delete flag and its pack-export counter) and also
// whether either bulk action key is running as an action at all.
bool MemoriesState::bulkBusy() const
{
    return m_bulkDeleteHere || m_packExportsRunning > 0 || isActionRunning(memoryactions::deleteSelected)
        || isActionRunning(memoryactions::exportPack);
}

// Decides whether an ended memory action should reload this page. The bulk delete this page
// started is skipped here because deleteSelected reloads and reports it itself.
void MemoriesState::actionEnded(const QString &key, const ActionOutcome &outcome)
{
    // The page that started a bulk delete reloads and reports it itself.
    if (key == memoryactions::deleteSelected && m_bulkDeleteHere)
        return;
    if (!memoryactions::changesMemories(key))
        return;
    // A failed save, mark or delete changed nothing, and the panel or this page said why; a bulk
    // delete that failed part-way may have deleted the rest.
    if (outcome.failed && key != memoryactions::deleteSelected)
        return;
    // If the key names a deleted memory that is open in the panel, the panel is closed before the
    // reload, so it never shows a memory that is gone.
    const auto deleted = memoryactions::deletedMemory(key);
    if (deleted && m_selected && m_selected->id == *deleted)
        m_selected.reset();
    reload();
}

// Returns nullopt when no author is known, which includes every id after a failed lookup, since
// that leaves the hash empty.
std::optional<QString> MemoriesState::authorOf(const QString &memoryId) const
{
    const auto found = m_authors.constFind(memoryId);
    return found == m_authors.cend() ? std::nullopt : std::optional<QString>(*found);
}

// Only action failures become a banner, and only while rows are listed. A load failure, or any
// failure with nothing listed, reaches the view through error() instead.
std::optional<QString> MemoriesState::bannerMessage() const
{
    if (m_errorSource != ErrorSource::action || m_displayItems.isEmpty())
        return std::nullopt;
    return m_error;
}

QCoro::Task<> MemoriesState::load()
{
    return runLoad(requests());
}

QCoro::Task<> MemoriesState::runLoad(api::RequestContext requests)
{
    QPointer<MemoriesState> self(this);
    // The generation is taken before the first await. With overlapping loads, for example
    // generations 4 and 5, only load 5 writes rows and clears loadInProgress.
    const quint64 generation = ++m_loadGeneration;
    m_loadInProgress = true;
    m_error.reset();
    Q_EMIT changed();

    const api::MemoriesApi api(requests);
    std::optional<api::ApiError> failure;
    // Without a query, up to m_limit rows of the list are fetched under the space, type and
    // lifecycle filters. With a query, only the top searchTopK hits are fetched, and those three
    // filters are not sent.
    if (m_query.isEmpty()) {
        auto rows = co_await api.memories(unlessEmpty(m_spaceFilter), unlessEmpty(m_typeFilter),
                                          unlessEmpty(m_lifecycleFilter), true, m_limit);
        if (!self || generation != m_loadGeneration)
            co_return;
        if (rows) {
            QList<MemoryUnit> kept = std::move(*rows);
            // m_rawCount counts rows before expired ones are dropped, so canLoadMore compares what
            // the server returned with the limit. At limit 100, 100 returned rows still offer more
            // even if 3 of them were hidden.
            m_rawCount = kept.size();
            // A lifecycle filter shows what it asks for, expired rows included.
            if (m_hideExpired && m_lifecycleFilter.isEmpty())
                kept.removeIf(isExpired);
            m_items = std::move(kept);
            m_searchResults.clear();
        } else {
            failure = rows.error();
        }
    } else {
        auto hits = co_await api.searchMemories(m_query, searchTopK);
        if (!self || generation != m_loadGeneration)
            co_return;
        if (hits) {
            QList<model::SearchResult> kept = std::move(*hits);
            if (m_hideExpired)
                kept.removeIf([](const model::SearchResult &hit) { return isExpired(hit.memory); });
            m_searchResults = std::move(kept);
            // Search mode clears the list and zeroes m_rawCount, which also makes canLoadMore
            // false.
            m_items.clear();
            m_rawCount = 0;
        } else {
            failure = hits.error();
        }
    }

    if (failure && isCancelled(*failure)) {
        // Dropped on purpose (Return, the clear button, a newer keystroke): nothing to report.
        m_loadInProgress = false;
        Q_EMIT changed();
        co_return;
    }
    // On failure the previous rows and hits stay untouched; only the sentence is set. It is tagged
    // as a load error, so bannerMessage does not show it.
    if (failure) {
        m_error = ui::humanMessage(*failure);
        m_errorSource = ErrorSource::load;
    }
    // Display and tag options are rebuilt even after a failure. changed is emitted before the
    // author lookup, so rows appear while their authors are still on the way.
    refreshDisplay();
    refreshTagOptions();
    Q_EMIT changed();

    // loadInProgress stays true until the authors have arrived too.
    co_await loadAuthors(requests, generation);
    if (!self || generation != m_loadGeneration)
        co_return;
    m_loadInProgress = false;
    Q_EMIT changed();
}

QCoro::Task<> MemoriesState::loadAuthors(api::RequestContext requests, quint64 generation)
{
    const QStringList ids = idsOf(m_displayItems);
    // An empty display makes no request, but the map is still cleared and the revision bumped, so
    // the view drops authors of rows that are gone.
    if (ids.isEmpty()) {
        m_authors.clear();
        ++m_authorsRevision;
        co_return;
    }
    QPointer<MemoriesState> self(this);
    const auto found = co_await api::MemoriesApi(requests).lookupMemoryAuthors(ids);
    if (!self || generation != m_loadGeneration || (!found && isCancelled(found.error())))
        co_return;
    // A failed lookup shows no authors and no message.
    m_authors.clear();
    if (found) {
        for (auto it = found->cbegin(); it != found->cend(); ++it)
            m_authors.insert(it.key(), it.value());
    }
    ++m_authorsRevision;
}

// Rebuilds the listed rows from the loaded rows or the hits, keeping only memories that carry the
// tag filter. The setters call this before reloading, so the view changes at once.
void MemoriesState::refreshDisplay()
{
    QList<MemoryUnit> shown;
    if (m_query.isEmpty()) {
        shown = m_items;
    } else {
        shown.reserve(m_searchResults.size());
        for (const model::SearchResult &hit : m_searchResults)
            shown.append(hit.memory);
    }
    if (!m_tagFilter.isEmpty())
        shown.removeIf([this](const MemoryUnit &memory) { return !memory.tags.contains(m_tagFilter); });
    m_displayItems = std::move(shown);
    // The view compares this revision to decide whether to reset its model.
    ++m_displayRevision;
}

// Options come from the loaded list only, never from search hits. Each tag appears once, origin
// tags come first, and each group is sorted: tags {work, source:web, csv_import} give csv_import,
// source:web, work.
void MemoriesState::refreshTagOptions()
{
    QSet<QString> seen;
    QStringList origin;
    QStringList other;
    for (const MemoryUnit &memory : std::as_const(m_items)) {
        for (const QString &tag : memory.tags) {
            if (seen.contains(tag))
                continue;
            seen.insert(tag);
            (isOriginTag(tag) ? origin : other).append(tag);
        }
    }
    std::sort(origin.begin(), origin.end(), model::normalizedCodePointLess);
    std::sort(other.begin(), other.end(), model::normalizedCodePointLess);
    m_tagOptions = origin + other;
}

void MemoriesState::scheduleSearch()
{
    // At most one debounced search is pending; a new keystroke drops the older one together with
    // its timer.
    cancelPendingSearch();
    // The task owns the load it starts: dropping the task aborts that load's requests.
    auto *task = new QObject(requests().owner() ? requests().owner() : this);
    // m_searchTask is a QPointer, so it reads null once the task has been deleted.
    m_searchTask = task;
    // The timer belongs to the task, so deleting the task also stops a timer that has not fired
    // yet.
    auto *timer = new QTimer(task);
    timer->setSingleShot(true);
    timer->setInterval(m_timings.searchDebounce);
    connect(timer, &QTimer::timeout, this, [this, task] { runLoad(api::RequestContext(requests().client(), task)); });
    timer->start();
}

void MemoriesState::cancelPendingSearch()
{
    // When no search is pending the pointer is null, and deleting null does nothing.
    delete m_searchTask.data();
}

void MemoriesState::setQuery(const QString &query)
{
    // Equal text does nothing. Otherwise the display switches mode at once, for example to the
    // current hits, and the request waits for the debounce.
    if (query == m_query)
        return;
    m_query = query;
    refreshDisplay();
    Q_EMIT changed();
    scheduleSearch();
}

void MemoriesState::submitSearch()
{
    // The pending search is dropped first, so the same text is not loaded twice.
    cancelPendingSearch();
    reload();
}

void MemoriesState::clearSearch()
{
    cancelPendingSearch();
    if (!m_query.isEmpty()) {
        m_query.clear();
        refreshDisplay();
    }
    reload();
    // The text's change still runs its own search once the pause has passed.
    scheduleSearch();
}

// Shared by the four filter setters. The tag filter needs no new data, yet it reloads like the
// rest.
void MemoriesState::setFilter(QString &field, const QString &value)
{
    if (field == value)
        return;
    field = value;
    refreshDisplay();
    Q_EMIT changed();
    reload();
}

void MemoriesState::setSpaceFilter(const QString &space)
{
    setFilter(m_spaceFilter, space);
}

void MemoriesState::setTypeFilter(const QString &type)
{
    setFilter(m_typeFilter, type);
}

void MemoriesState::setLifecycleFilter(const QString &lifecycle)
{
    setFilter(m_lifecycleFilter, lifecycle);
}

void MemoriesState::setTagFilter(const QString &tag)
{
    setFilter(m_tagFilter, tag);
}

void MemoriesState::setHideExpired(bool hide)
{
    // No refreshDisplay here: expired rows are dropped inside runLoad, so only a reload can bring
    // them back.
    if (hide == m_hideExpired)
        return;
    m_hideExpired = hide;
    Q_EMIT changed();
    reload();
}

QCoro::Task<> MemoriesState::loadMore()
{
    // The limit grows by pageSize (100 to 200) and the whole list is fetched again, not just the
    // next page.
    m_limit += pageSize;
    co_await reload();
}

void MemoriesState::setSelected(const std::optional<MemoryUnit> &memory)
{
    m_selected = memory;
    Q_EMIT changed();
}

void MemoriesState::tap(const MemoryUnit &memory)
{
    if (m_selectionMode)
        toggleCheck(memory);
    else
        setSelected(memory);
}

void MemoriesState::requestDelete(const MemoryUnit &memory)
{
    // The memory is kept until the confirmation answers, because confirmDelete reads its id from
    // here.
    m_pendingDelete = memory;
    m_showDeleteConfirm = true;
    Q_EMIT changed();
}

void MemoriesState::setShowDeleteConfirm(bool shown)
{
    m_showDeleteConfirm = shown;
    Q_EMIT changed();
}

QCoro::Task<> MemoriesState::confirmDelete()
{
    // The dialog closes even when nothing is pending.
    m_showDeleteConfirm = false;
    Q_EMIT changed();
    if (!m_pendingDelete)
        co_return;
    const QPointer<MemoriesState> self(this);
    const api::RequestContext requests = actionRequests();
    // The work may outlive the page, so it captures a copied id and a QPointer rather than
    // members. The page hears about a failure only while it exists; the outcome always carries the
    // sentence.
    const QString id = m_pendingDelete->id;
    const ActionContext::Work work = [self, requests, id]() -> QCoro::Task<ActionOutcome> {
        const auto deleted = co_await api::MemoriesApi(requests).deleteMemory(id);
        if (deleted)
            co_return ActionOutcome::success();
        const QString reason = ui::humanMessage(deleted.error());
        if (self)
            self->setActionError(reason);
        co_return ActionOutcome::failure(tr("Could not delete memory %1: %2").arg(id, reason));
    };
    // Once deleted, the page reloads (actionEnded), whichever page shows then.
    const QString key = memoryactions::deleteMemory(id);
    co_await performAction(key, work);
}

void MemoriesState::setActionError(const QString &sentence)
{
    m_error = sentence;
    m_errorSource = ErrorSource::action;
    Q_EMIT changed();
}

void MemoriesState::setSelectionMode(bool on)
{
    m_selectionMode = on;
    // Leaving selection mode drops every check.
    if (!on)
        m_selectedIds.clear();
    Q_EMIT changed();
}

void MemoriesState::toggleCheck(const MemoryUnit &memory)
{
    // remove returns false when the id was not checked, so the same call checks or unchecks.
    if (!m_selectedIds.remove(memory.id))
        m_selectedIds.insert(memory.id);
    Q_EMIT changed();
}

// Unlike toggleSelectAll, this works only in selection mode and never unchecks.
void MemoriesState::selectAllDisplayed()
{
    if (!m_selectionMode)
        return;
    const QStringList ids = idsOf(m_displayItems);
    m_selectedIds = QSet<QString>(ids.cbegin(), ids.cend());
    Q_EMIT changed();
}

void MemoriesState::toggleSelectAll()
{
    // When the counts match, everything is unchecked. Otherwise the checks become exactly the
    // displayed ids, and checked memories that are no longer displayed are dropped.
    if (allDisplayedSelected()) {
        m_selectedIds.clear();
        Q_EMIT changed();
        return;
    }
    const QStringList ids = idsOf(m_displayItems);
    m_selectedIds = QSet<QString>(ids.cbegin(), ids.cend());
    Q_EMIT changed();
}

void MemoriesState::editSelection()
{
    // With exactly one id checked, it opens that memory only if it is among the displayed rows. A
    // checked memory hidden by a later filter leaves the selection as it was.
    if (!canEditSelection())
        return;
    const QString id = *m_selectedIds.cbegin();
    const auto found = std::find_if(m_displayItems.cbegin(), m_displayItems.cend(),
                                    [&id](const MemoryUnit &memory) { return memory.id == id; });
    if (found == m_displayItems.cend())
        return;
    m_selected = *found;
    m_selectionMode = false;
    m_selectedIds.clear();
    Q_EMIT changed();
}

QCoro::Task<> MemoriesState::deleteSelected()
{
    if (m_selectedIds.isEmpty() || bulkBusy())
        co_return;
    const QPointer<MemoriesState> self(this);
    const api::RequestContext requests = actionRequests();
    // The ids are copied, so checks changed while the deletes run do not alter which memories get
    // deleted.
    const QSet<QString> ids = m_selectedIds;
    const ActionContext::Work work = [self, requests, ids]() -> QCoro::Task<ActionOutcome> {
        int failed = 0;
        QString lastReason;
        // One at a time; a failure does not stop the others.
        for (const QString &id : ids) {
            const auto deleted = co_await api::MemoriesApi(requests).deleteMemory(id);
            if (deleted)
                continue;
            ++failed;
            lastReason = ui::humanMessage(deleted.error());
            if (self)
                self->setActionError(lastReason);
        }
        if (self) {
            // After the loop the panel closes if its memory was among those asked for, even if its
            // own delete failed, and all checks are dropped.
            if (self->m_selected && ids.contains(self->m_selected->id))
                self->m_selected.reset();
            self->m_selectedIds.clear();
            Q_EMIT self->changed();
        }
        const auto total = ids.size();
        if (failed > 0)
            co_return ActionOutcome::failure(tr("Could not delete %1 of %2 memories: %3").arg(failed).arg(total).arg(lastReason));
        co_return ActionOutcome::success(total == 1 ? tr("Deleted 1 memory.") : tr("Deleted %1 memories.").arg(total));
    };
    // Set before the action starts, so actionEnded ignores this key and this method's own reload
    // runs instead. It also keeps bulkBusy true through that reload.
    m_bulkDeleteHere = true;
    const auto outcome = co_await performAction(memoryactions::deleteSelected, work, ActionSpan::lengthy);
    if (!self)
        co_return;
    // The reload runs only when an outcome came back.
    if (outcome)
        co_await reload();
    if (!self)
        co_return;
    m_bulkDeleteHere = false;
    // The reload cleared the sentence; a failed deletion must not look like a success.
    if (outcome && outcome->failed)
        setActionError(outcome->message);
    Q_EMIT changed();
}

QByteArray MemoriesState::exportJson(const QList<MemoryUnit> &memories)
{
    QJsonArray array;
    for (const MemoryUnit &memory : memories)
        array.append(model::toJsonValue(memory, model::KeyStyle::Plain));
    // QJsonObject keeps its keys sorted, so the file's keys come out in sorted order.
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QCoro::Task<> MemoriesState::exportMemories(bool selectedOnly)
{
    QList<MemoryUnit> chosen;
    // The chosen memories are displayed ones, in display order, either all of them or only the
    // checked ones. Checked memories that are not displayed are left out, unlike in exportPack.
    for (const MemoryUnit &memory : std::as_const(m_displayItems)) {
        if (!selectedOnly || m_selectedIds.contains(memory.id))
            chosen.append(memory);
    }
    if (chosen.isEmpty())
        co_return;
    // The page and the tray get the same sentence.
    const std::function<QString(const QString &)> sentence = [](const QString &reason) { return tr("Export failed: ") + reason; };
    co_await writeFile(memoryactions::exportJson, u"olvane-memories.json"_s, exportJson(chosen), sentence, sentence);
}

QCoro::Task<> MemoriesState::exportPack()
{
    QStringList ids;
    // With nothing checked, the pack holds every displayed memory.
    if (m_selectedIds.isEmpty()) {
        ids = idsOf(m_displayItems);
    } else {
        // Displayed ones in display order, then the rest in a fixed order.
        QSet<QString> remaining = m_selectedIds;
        for (const MemoryUnit &memory : std::as_const(m_displayItems)) {
            if (remaining.remove(memory.id))
                ids.append(memory.id);
        }
        QStringList rest(remaining.cbegin(), remaining.cend());
        // QSet iteration order is not fixed, so sorting the undisplayed rest makes the id list
        // repeatable.
        std::sort(rest.begin(), rest.end());
        ids += rest;
    }
    if (ids.isEmpty())
        co_return;
    QPointer<MemoriesState> self(this);
    // The counter stays raised until the file write's action has ended, keeping Delete disabled
    // for the whole export.
    ++m_packExportsRunning;
    Q_EMIT changed();
    // Building the pack only reads: leaving the page drops it before anything was chosen or written.
    const auto pack = co_await api::PacksApi(requests()).exportFrozenPackData(u"seleccion"_s, ids);
    if (!self)
        co_return;
    if (pack) {
        // The page shows the bare reason, while the tray gets a full sentence.
        const std::function<QString(const QString &)> asIs = [](const QString &reason) { return reason; };
        const std::function<QString(const QString &)> traySentence = [](const QString &reason) {
            return tr("Could not write the memory pack: ") + reason;
        };
        co_await writeFile(memoryactions::exportPack, u"seleccion.contextpack.json"_s, *pack, asIs, traySentence);
    } else if (!isCancelled(pack.error())) {
        setActionError(ui::humanMessage(pack.error()));
    }
    if (!self)
        co_return;
    --m_packExportsRunning;
    Q_EMIT changed();
}

// Nothing happens without a chooser. The chooser is copied before the await, so replacing it
// meanwhile does not affect this call, and a cancelled dialog (nullopt) writes nothing.
QCoro::Task<> MemoriesState::writeFile(QString key, QString suggestedName, QByteArray bytes,
                                       std::function<QString(const QString &)> pageSentence,
                                       std::function<QString(const QString &)> traySentence)
{
    if (!m_chooseSaveFile)
        co_return;
    const QPointer<MemoriesState> self(this);
    const ui::SaveFileChooser choose = m_chooseSaveFile;
    const std::optional<QString> path = co_await choose(suggestedName);
    if (!self || !path)
        co_return;
    // Writing what the user chose is an action: it finishes, and is told, when the page is gone.
    const QString target = *path;
    const ActionContext::Work work = [self, target, bytes, pageSentence, traySentence]() -> QCoro::Task<ActionOutcome> {
        const std::optional<QString> failure = co_await memoryactions::writeFileInBackground(target, bytes);
        if (!failure)
            co_return ActionOutcome::success();
        if (self)
            self->setActionError(pageSentence(*failure));
        co_return ActionOutcome::failure(traySentence(*failure));
    };
    co_await performAction(key, work);
}

} // namespace olvane::pages
