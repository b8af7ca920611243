#pragma once

#include "api/ApiResult.h"
#include "model/PageProposalRecords.h"
#include "model/PageRecords.h"
#include "pages/environment/PageState.h"

#include <QList>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace olvane::pages {

// The segmented control's value: the three kind filters of the library, or the review queue.
enum class LibraryFilter { all, derived, authored, review };

// The pages library without pixels: the pages (sorted), the pending proposals, the kind filter,
// the page open in the detail panel, and what the content area shows for that combination.
//
// Loads may overlap (a reconnect during a refresh): each writes what its own replies bring, so
// the last reply wins. A page-list failure is shown only while nothing is listed; over a shown
// list it is silent and the old pages and proposals stay. A failed proposals load keeps the
// queue (less the proposals decided since), so the cards and what is typed in them stay, and is
// the page's failure above it; with nothing queued it is shown in review mode, never read as
// "Nothing to review". A proposal decided never comes back, whichever load's answer lists it.
class PagesState : public PageState
{
    Q_OBJECT
public:
    // What the content area shows, decided in this order.
    enum class Content {
        loading,         // a load runs and no page is listed
        error,           // the page list failed and no page is listed
        reviewFailed,    // review mode after the proposals failed to load, none kept
        nothingToReview, // review mode, empty queue
        reviewQueue,     // review mode, one card per proposal
        emptyLibrary,    // no page passes the filter
        list,
    };
    Q_ENUM(Content)

    explicit PagesState(const PageEnvironment &environment, QObject *parent = nullptr);

    const QList<model::Page> &pages() const { return m_pages; }
    const QList<model::PageProposal> &proposals() const { return m_proposals; }
    // The wording of the last failed page-list load; the next load clears it.
    const std::optional<QString> &error() const { return m_error; }
    // The wording of the last failed proposals load; the next successful one clears it. The page's
    // failure says it too while proposals are listed.
    const std::optional<QString> &proposalsError() const { return m_proposalsError; }
    // Grow whenever pages or proposals are written, so a view refills only what changed.
    quint64 pagesRevision() const { return m_pagesRevision; }
    quint64 proposalsRevision() const { return m_proposalsRevision; }

    LibraryFilter filter() const { return m_filter; }
    // Changes only what is drawn; nothing is fetched.
    void setFilter(LibraryFilter filter);
    // The pages the filter lets through, in list order.
    QList<model::Page> visiblePages() const;
    // The segmented control's label of an option ("Review (3)").
    QString label(LibraryFilter option) const;

    // The page whose detail panel is open; loads never change it.
    const std::optional<model::Page> &selected() const { return m_selected; }
    void setSelected(const std::optional<model::Page> &page);

    Content content() const;
    bool hasContent() const override { return true; }

    // Asks the engine to rebuild the derived pages, then reloads; a failure reloads nothing and
    // is handed back for the button's alert. An action of the application: leaving the page does
    // not stop it. A sync refused because one runs already hands back success.
    QCoro::Task<api::ApiResult<void>> sync();
    bool isSyncing() const;
    static const QString syncAction;

    // The reload after a successful decision or sync, awaited by it; the action's end then
    // reloads nothing more.
    QCoro::Task<> reloadAfter(QString action);

    // Ascending position, then path by code point; ties keep the engine's order.
    static QList<model::Page> sorted(QList<model::Page> pages);

protected:
    QCoro::Task<> load() override;
    // A library action this page did not reload after (one a page closed since started): reload.
    void actionEnded(const QString &key, const ActionOutcome &outcome) override;

private:
    // A successful decision took its proposal out of the queue, whatever the reload after it finds,
    // and whatever a load that started before it brings later.
    void forgetDecided(const QString &action);

    QSet<QString> m_reloadedAfter;
    // The proposals decided while the page lives: the engine gives a proposal made again a new id.
    QSet<QString> m_decided;
    QList<model::Page> m_pages;
    QList<model::PageProposal> m_proposals;
    std::optional<QString> m_error;
    std::optional<QString> m_proposalsError;
    LibraryFilter m_filter = LibraryFilter::all;
    std::optional<model::Page> m_selected;
    quint64 m_pagesRevision = 0;
    quint64 m_proposalsRevision = 0;
};

} // namespace olvane::pages
