#pragma once

#include "model/MemoryRecords.h"
#include "pages/environment/PageState.h"
#include "ui/SaveDialog.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace olvane::pages {

// The memories page without pixels: the list of memories (growing by pages) or the hits of a
// search, the filters, the bulk selection and every operation on them.
//
// Loads may overlap (a filter change during a search, a reload after the engine came back): each
// load takes a generation number, and only the most recently started one writes what it found
// and ends the loading state, so a slow earlier answer never replaces a newer list. A load whose
// request was cancelled writes nothing.
//
// Deletes, the exports' file writes and the panels' saves, marks and creates are actions: they run
// in the application's action context and finish whatever the user does next. When one that
// changed memories ends, whichever page or panel started it, the page loads again (and a deleted
// memory's panel closes).
class MemoriesState : public PageState
{
    Q_OBJECT
public:
    struct Timings {
        std::chrono::milliseconds searchDebounce{300};
    };

    static constexpr qint64 pageSize = 100;
    static constexpr qint64 searchTopK = 20;

    explicit MemoriesState(const PageEnvironment &environment, QObject *parent = nullptr);
    MemoriesState(const PageEnvironment &environment, Timings timings, QObject *parent = nullptr);

    // What was loaded.
    const QList<model::MemoryUnit> &items() const { return m_items; }
    const QList<model::SearchResult> &searchResults() const { return m_searchResults; }
    const QHash<QString, QString> &authors() const { return m_authors; }
    std::optional<QString> authorOf(const QString &memoryId) const;
    qint64 limit() const { return m_limit; }
    qint64 rawCount() const { return m_rawCount; }

    // Derived values, kept up to date as their inputs change.
    const QList<model::MemoryUnit> &displayItems() const { return m_displayItems; }
    const QStringList &tagOptions() const { return m_tagOptions; }
    bool canLoadMore() const { return m_query.isEmpty() && m_rawCount >= m_limit; }
    bool isSearchMode() const { return !m_query.isEmpty(); }
    // Grow by one each time displayItems, authors or the selection change, so a view updates
    // only what changed.
    quint64 displayRevision() const { return m_displayRevision; }
    quint64 authorsRevision() const { return m_authorsRevision; }

    // The newest load has not finished (its author lookup included).
    bool loadInProgress() const { return m_loadInProgress; }
    // The page's one failure sentence; the next load clears it.
    const std::optional<QString> &error() const { return m_error; }
    // The failure of a delete or an export, shown above rows that are still listed. A failed load
    // with rows on screen shows nothing: the rows stay as they were.
    std::optional<QString> bannerMessage() const;
    bool hasContent() const override { return true; }

    // Search and filters.
    const QString &query() const { return m_query; }
    const QString &spaceFilter() const { return m_spaceFilter; }
    const QString &typeFilter() const { return m_typeFilter; }
    const QString &lifecycleFilter() const { return m_lifecycleFilter; }
    const QString &tagFilter() const { return m_tagFilter; }
    bool hideExpired() const { return m_hideExpired; }

    // Every change of the text searches once typing pauses.
    void setQuery(const QString &query);
    // Return in the search field: the pending search is dropped and the load runs now.
    void submitSearch();
    // The clear button: empties the text, loads now, and once more when the pause has passed.
    void clearSearch();
    // Filters reload at once.
    void setSpaceFilter(const QString &space);
    void setTypeFilter(const QString &type);
    void setLifecycleFilter(const QString &lifecycle);
    void setTagFilter(const QString &tag);
    void setHideExpired(bool hide);
    QCoro::Task<> loadMore();

    // The memory open in the detail panel.
    const std::optional<model::MemoryUnit> &selected() const { return m_selected; }
    void setSelected(const std::optional<model::MemoryUnit> &memory);
    // A row was tapped: checks it in selection mode, opens it otherwise.
    void tap(const model::MemoryUnit &memory);

    // Single delete: a row asks, the confirmation confirms.
    const std::optional<model::MemoryUnit> &pendingDelete() const { return m_pendingDelete; }
    bool showDeleteConfirm() const { return m_showDeleteConfirm; }
    void requestDelete(const model::MemoryUnit &memory);
    void setShowDeleteConfirm(bool shown);
    QCoro::Task<> confirmDelete();

    // Bulk selection.
    bool selectionMode() const { return m_selectionMode; }
    const QSet<QString> &selectedIds() const { return m_selectedIds; }
    // A bulk delete (with the reload after it) or a pack export runs.
    bool bulkBusy() const;
    void setSelectionMode(bool on);
    void toggleCheck(const model::MemoryUnit &memory);
    // Ctrl+A: exactly the displayed memories become checked (only in selection mode).
    void selectAllDisplayed();
    // "Select all" / "Deselect all" of the bulk bar.
    bool allDisplayedSelected() const { return m_selectedIds.size() == m_displayItems.size(); }
    void toggleSelectAll();
    // "Edit": opens the one checked memory when it is displayed, and leaves selection mode.
    bool canEditSelection() const { return m_selectedIds.size() == 1; }
    void editSelection();
    QCoro::Task<> deleteSelected();

    // Exports; the chooser says where (the view's save dialog, or a test's answer).
    void setSaveFileChooser(ui::SaveFileChooser chooser) { m_chooseSaveFile = std::move(chooser); }
    QCoro::Task<> exportMemories(bool selectedOnly);
    QCoro::Task<> exportPack();
    // The JSON export's bytes for these memories: field-name keys, sorted, indented.
    static QByteArray exportJson(const QList<model::MemoryUnit> &memories);

protected:
    QCoro::Task<> load() override;
    void actionEnded(const QString &key, const ActionOutcome &outcome) override;

private:
    enum class ErrorSource { load, action };

    QCoro::Task<> runLoad(api::RequestContext requests);
    QCoro::Task<> loadAuthors(api::RequestContext requests, quint64 generation);
    void scheduleSearch();
    void cancelPendingSearch();
    void setFilter(QString &field, const QString &value);
    void setActionError(const QString &sentence);
    void refreshDisplay();
    void refreshTagOptions();
    // Asks where, then writes the file as an action; the failure sentence for the page is made
    // from the reason by pageSentence, the one for the tray by traySentence.
    QCoro::Task<> writeFile(QString key, QString suggestedName, QByteArray bytes,
                            std::function<QString(const QString &reason)> pageSentence,
                            std::function<QString(const QString &reason)> traySentence);

    Timings m_timings;
    QList<model::MemoryUnit> m_items;
    QList<model::SearchResult> m_searchResults;
    QHash<QString, QString> m_authors;
    QList<model::MemoryUnit> m_displayItems;
    QStringList m_tagOptions;
    QString m_query;
    QString m_spaceFilter;
    QString m_typeFilter;
    QString m_lifecycleFilter;
    QString m_tagFilter;
    bool m_hideExpired = true;
    std::optional<model::MemoryUnit> m_selected;
    bool m_loadInProgress = false;
    std::optional<QString> m_error;
    ErrorSource m_errorSource = ErrorSource::load;
    bool m_showDeleteConfirm = false;
    std::optional<model::MemoryUnit> m_pendingDelete;
    qint64 m_limit = pageSize;
    qint64 m_rawCount = 0;
    bool m_selectionMode = false;
    QSet<QString> m_selectedIds;
    int m_packExportsRunning = 0;
    // This page started the bulk delete that runs, and reloads after it itself.
    bool m_bulkDeleteHere = false;

    quint64 m_loadGeneration = 0;
    quint64 m_displayRevision = 0;
    quint64 m_authorsRevision = 0;
    // The pending debounced search: its timer and the owner of the load it starts, so dropping
    // it also ends that load's request.
    QPointer<QObject> m_searchTask;
    ui::SaveFileChooser m_chooseSaveFile;
};

// The tags that mark where a memory came from; they lead the tag picker.
bool isOriginTag(const QString &tag);

} // namespace olvane::pages
