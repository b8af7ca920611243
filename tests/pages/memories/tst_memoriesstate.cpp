/*
 * Tests MemoriesState against a fake engine peer: the URLs each kind of load sends, how list,
 * search, tag and lifecycle filters and the hide-expired switch shape the displayed items, the
 * debounce and the dropping of stale loads, single and bulk deletes, selection commands, and JSON
 * and pack exports. init builds a fresh page rig and registers the author lookup route; each test
 * then builds a state, usually with the manual timings, so that loads start only from setters or
 * from explicit reload, loadMore and submitSearch calls. Coroutines are awaited with
 * QCoro::waitFor, or the test polls until no load is in progress. Tray notifications and finished
 * outcomes are read from the rig's actions.
 */
#include "pages/PageFakes.h"
#include "pages/memories/MemoryFixtures.h"
#include "support/NoFileGrows.h"

#include "pages/memories/MemoriesState.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace olvane;
using namespace olvane::memorytest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::MemoriesState;
using test::HttpRequest;
using test::HttpResponse;

namespace {

// A debounce that never fires on its own, for tests that load by hand.
const MemoriesState::Timings manual{std::chrono::hours(1)};

// Ids in display order, so a comparison checks both what is shown and its order.
QStringList displayedIds(const MemoriesState &state)
{
    QStringList ids;
    for (const auto &m : state.displayItems())
        ids.append(m.id);
    return ids;
}

// Waits for the current load to end, then settles so the work that follows it, such as the author
// lookup or a queued reload, is done before the test looks.
void settleLoads(MemoriesState &state)
{
    QTRY_VERIFY(!state.loadInProgress());
    pagetest::settle();
}

// Matches by path alone: the targets it returns still carry their query strings.
QList<HttpRequest> gets(const test::HttpPeer &peer, const QByteArray &path)
{
    return peer.requests("GET", path);
}

// A chooser that answers with a path, or with a cancel.
ui::SaveFileChooser answering(std::optional<QString> path, int *asked = nullptr)
{
    // The chooser counts its calls through asked when one is given, so asked must outlive it; a
    // nullopt path stands for a cancelled dialog.
    return [path, asked](const QString &) -> QCoro::Task<std::optional<QString>> {
        if (asked)
            ++*asked;
        co_return path;
    };
}

} // namespace

class MemoriesStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_rig = std::make_unique<pagetest::PageRig>();
        // Every state looks up authors for the rows it shows, so the route is in place before any
        // state exists.
        serveAuthors(*m_rig->peer);
    }
    void cleanup()
    {
        // Lets queued events run before the rig that the state's requests go through is destroyed.
        pagetest::settle();
        m_rig.reset();
    }

    // What each kind of load asks the engine for.
    void requestTable_data()
    {
        QTest::addColumn<QString>("space");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("lifecycle");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("target");
        // With no filters, only the limit and recent=true are sent; empty filters are left out.
        QTest::newRow("first load") << "" << "" << "" << "" << QByteArray("/v1/memories?limit=100&recent=true");
        // Filters follow the limit in a fixed order: space, memory_type, lifecycle, then recent.
        QTest::newRow("all filters") << "agent" << "fact" << "merged" << ""
                                     << QByteArray("/v1/memories?limit=100&space=agent&memory_type=fact&lifecycle=merged&recent=true");
        QTest::newRow("lifecycle only") << "" << "" << "archived" << ""
                                        << QByteArray("/v1/memories?limit=100&lifecycle=archived&recent=true");
        // Blanks still make a search, sent as %20%20, unlike the entities page where blanks mean
        // no filter.
        QTest::newRow("blanks are a search") << "" << "" << "" << "  " << QByteArray("/v1/search?q=%20%20&top_k=20");
        // In search mode the filters are dropped and the query is percent-encoded: &, =, + and /
        // are escaped and é goes out as its UTF-8 bytes %C3%A9.
        QTest::newRow("search ignores filters") << "agent" << "fact" << "merged" << "a&b=c+d/é"
                                                << QByteArray("/v1/search?q=a%26b%3Dc%2Bd%2F%C3%A9&top_k=20");
    }
    void requestTable()
    {
        QFETCH(QString, space);
        QFETCH(QString, type);
        QFETCH(QString, lifecycle);
        QFETCH(QString, query);
        QFETCH(QByteArray, target);
        serveList(*m_rig->peer, numbered(2));
        m_rig->peer->route("GET", "/v1/search", HttpResponse::json(searchJson(numbered(1))));
        MemoriesState state(m_rig->env(), manual);
        state.setSpaceFilter(space);
        state.setTypeFilter(type);
        state.setLifecycleFilter(lifecycle);
        // The setters may start loads of their own; these are settled and their requests cleared,
        // so only reload's request is checked.
        state.setQuery(query);
        settleLoads(state);
        m_rig->peer->clearRequests();

        QCoro::waitFor(state.reload());
        const auto sent = m_rig->peer->requests();
        QVERIFY(!sent.isEmpty());
        QCOMPARE(sent.first().method, QByteArray("GET"));
        // Only the first request is pinned; later ones, such as the author lookup, may follow it.
        QCOMPARE(sent.first().target, target);
    }

    void hideExpiredRules()
    {
        auto page = numbered(100);
        // A full page of 100 rows with three of them expired.
        for (int i : {3, 50, 99})
            page[i].lifecycle = u"expired"_s;
        m_rig->peer->route("GET", "/v1/memories?limit=100&recent=true", HttpResponse::json(listJson(page)));
        m_rig->peer->route("GET", "/v1/memories?limit=100&lifecycle=expired&recent=true",
                           HttpResponse::json(listJson(numbered(2, u"x"_s, u"expired"_s))));
        auto hits = numbered(3, u"h"_s);
        hits[1].lifecycle = u"expired"_s;
        m_rig->peer->route("GET", "/v1/search", HttpResponse::json(searchJson(hits)));
        MemoriesState state(m_rig->env(), manual);

        QCoro::waitFor(state.reload());
        // Three expired rows are hidden, leaving 97, while rawCount stays at 100, the size of the
        // engine's page.
        QCOMPARE(state.displayItems().size(), 97);
        QCOMPARE(state.rawCount(), 100);
        QVERIFY2(state.canLoadMore(), "the engine's full page counts before the drop");

        // A lifecycle filter shows what it asks for, expired rows included.
        state.setLifecycleFilter(u"expired"_s);
        settleLoads(state);
        // Asking for expired rows overrides the hide switch, so x0 and x1 are shown.
        QCOMPARE(displayedIds(state), (QStringList{u"x0"_s, u"x1"_s}));

        // A search drops expired hits whatever the lifecycle filter says.
        state.setQuery(u"q"_s);
        state.submitSearch();
        settleLoads(state);
        // Of the three hits h1 is expired and dropped, and search mode never offers more.
        QCOMPARE(displayedIds(state), (QStringList{u"h0"_s, u"h2"_s}));
        QVERIFY(!state.canLoadMore());

        // With the switch off, expired rows stay.
        state.setHideExpired(false);
        settleLoads(state);
        // With hiding off, the same search shows all three hits.
        QCOMPARE(displayedIds(state), (QStringList{u"h0"_s, u"h1"_s, u"h2"_s}));
    }

    void loadMoreGrowsAndStays()
    {
        // Answers each unrouted request with exactly as many rows as its limit asks for, so every
        // page is full and more can always be loaded.
        m_rig->peer->setFallback([](const HttpRequest &request) {
            const int limit = request.query().queryItemValue(u"limit"_s).toInt();
            return HttpResponse::json(listJson(numbered(limit)));
        });
        m_rig->peer->route("GET", "/v1/search", HttpResponse::json(searchJson(numbered(1))));
        serveAuthors(*m_rig->peer);
        MemoriesState state(m_rig->env(), manual);
        QCoro::waitFor(state.reload());
        QCoro::waitFor(state.loadMore());
        QCoro::waitFor(state.loadMore());
        // Each loadMore raises the limit by 100 and lists again from the start: 100, then 200,
        // then 300.
        QCOMPARE(state.limit(), 300);
        QCOMPARE(state.displayItems().size(), 300);
        QVERIFY(state.canLoadMore());

        // The filter change, the search and the clear that follow all keep the raised limit.
        state.setTypeFilter(u"fact"_s);
        settleLoads(state);
        state.setQuery(u"x"_s);
        state.submitSearch();
        settleLoads(state);
        QVERIFY2(!state.canLoadMore(), "never offered in search mode");
        state.clearSearch();
        settleLoads(state);
        const auto lists = gets(*m_rig->peer, "/v1/memories");
        QCOMPARE(lists.last().target, QByteArray("/v1/memories?limit=300&memory_type=fact&recent=true"));
        // The first three list requests were the 100, 200 and 300 loads; every one after them asks
        // for 300.
        for (qsizetype i = 3; i < lists.size(); ++i)
            QCOMPARE(lists.at(i).query().queryItemValue(u"limit"_s), u"300"_s);
    }

    void tagsFilterAndOptions()
    {
        QList<Memory> rows{{u"a"_s, u"generated"_s, {u"work"_s, u"alpha"_s}},
                           {u"b"_s, u"generated"_s, {u"quick_capture"_s, u"Work"_s}},
                           {u"c"_s, u"generated"_s, {u"chatgpt_import"_s, u"source:notes"_s, u"work-x"_s}},
                           {u"d"_s, u"generated"_s, {u"work"_s}}};
        serveList(*m_rig->peer, rows);
        m_rig->peer->route("GET", "/v1/search", HttpResponse::json(searchJson({rows[0], rows[1]})));
        MemoriesState state(m_rig->env(), manual);
        QCoro::waitFor(state.reload());
        // Options are every distinct tag of the list: origin tags first, then the rest, each group
        // in code-point order, so "Work" comes before "alpha" and "work" appears once although two
        // rows carry it.
        QCOMPARE(state.tagOptions(), (QStringList{u"chatgpt_import"_s, u"quick_capture"_s, u"source:notes"_s, u"Work"_s,
                                                  u"alpha"_s, u"work"_s, u"work-x"_s}));

        state.setTagFilter(u"work"_s);
        settleLoads(state);
        // The tag filter matches exactly and with case: b's "Work" and c's "work-x" do not match.
        QCOMPARE(displayedIds(state), (QStringList{u"a"_s, u"d"_s}));
        // The author lookup asks only for what is shown, in order.
        const auto lookups = m_rig->peer->requests("POST", "/v1/memories/authors/lookup");
        // The author lookup body lists the ids that are shown, in display order.
        QCOMPARE(QJsonDocument::fromJson(lookups.last().body).object().value(u"memory_ids"_s).toArray(),
                 (QJsonArray{u"a"_s, u"d"_s}));
        QCOMPARE(state.authorOf(u"d"_s), std::optional<QString>(u"user:d"_s));

        // Hits are tag-filtered too; options come from the list only.
        state.setQuery(u"w"_s);
        state.submitSearch();
        settleLoads(state);
        // Search hits a and b are narrowed by the tag filter to a; tag options are empty in search
        // mode because they come only from the list.
        QCOMPARE(displayedIds(state), (QStringList{u"a"_s}));
        QVERIFY(state.tagOptions().isEmpty());
    }

    void originTags()
    {
        // Accepted: a lower-case "source:" prefix, a tag ending in "_import", and the two capture
        // tags exactly.
        for (const QString &tag : {u"source:x"_s, u"claude_import"_s, u"quick_capture"_s, u"service_capture"_s})
            QVERIFY2(pages::isOriginTag(tag), qPrintable(tag));
        // Rejected: a capital "Source:", "import" used as a prefix, a longer capture name, and an
        // ordinary tag.
        for (const QString &tag : {u"Source:x"_s, u"import_claude"_s, u"quick_capture2"_s, u"work"_s})
            QVERIFY2(!pages::isOriginTag(tag), qPrintable(tag));
    }

    void debouncedSearch()
    {
        serveList(*m_rig->peer, numbered(2));
        m_rig->peer->route("GET", "/v1/search", HttpResponse::json(searchJson(numbered(1, u"h"_s))));
        // The default timings, so the search debounce is live.
        MemoriesState state(m_rig->env());

        // Five keystrokes in quick succession.
        for (const QString &text : {u"h"_s, u"he"_s, u"hel"_s, u"hell"_s, u"hello"_s})
            state.setQuery(text);
        QTest::qWait(150);
        // After 150 ms no search has gone out, so the debounce is longer than that.
        QVERIFY(gets(*m_rig->peer, "/v1/search").isEmpty());
        QTRY_COMPARE(gets(*m_rig->peer, "/v1/search").size(), 1);
        // Only one search is sent, for the last text typed.
        QCOMPARE(gets(*m_rig->peer, "/v1/search").first().target, QByteArray("/v1/search?q=hello&top_k=20"));
        settleLoads(state);

        // Return sends at once and the pending one never runs.
        m_rig->peer->clearRequests();
        state.setQuery(u"world"_s);
        state.submitSearch();
        QTRY_COMPARE(gets(*m_rig->peer, "/v1/search").size(), 1);
        QTest::qWait(450);
        // After submitSearch and a 450 ms wait, the count is still one: the debounce started by
        // setQuery never sends.
        QCOMPARE(gets(*m_rig->peer, "/v1/search").size(), 1);

        // The clear button lists at once, and again when the pause has passed.
        settleLoads(state);
        m_rig->peer->clearRequests();
        state.clearSearch();
        // Clearing empties the query and lists at once; the debounce from that query change lists
        // a second time, and no search is sent.
        QCOMPARE(state.query(), QString());
        QTRY_COMPARE(gets(*m_rig->peer, "/v1/memories").size(), 1);
        QTRY_COMPARE(gets(*m_rig->peer, "/v1/memories").size(), 2);
        QVERIFY(gets(*m_rig->peer, "/v1/search").isEmpty());
    }

    void droppedSearchIsSilent()
    {
        serveList(*m_rig->peer, numbered(2));
        // Search answers arrive after 400 ms while the debounce is only 30 ms, so a new query
        // always finds the last search still in flight.
        m_rig->peer->route("GET", "/v1/search", HttpResponse::json(searchJson(numbered(1, u"h"_s))).after(400ms));
        MemoriesState state(m_rig->env(), MemoriesState::Timings{30ms});
        bool errorSeen = false;
        // Records whether an error shows at any change, not only at the end.
        connect(&state, &MemoriesState::changed, this, [&] { errorSeen = errorSeen || state.error().has_value(); });

        state.setQuery(u"a"_s);
        QTRY_COMPARE(gets(*m_rig->peer, "/v1/search").size(), 1);
        // A keystroke drops the search in flight; Return drops the next one.
        state.setQuery(u"ab"_s);
        // The second keystroke's search replaces the first one in flight, and submitSearch then
        // replaces the second.
        QTRY_COMPARE(gets(*m_rig->peer, "/v1/search").size(), 2);
        state.submitSearch();
        settleLoads(state);
        QVERIFY2(!errorSeen, "a dropped search reports nothing");
        // Only the last search's answer is shown.
        QCOMPARE(displayedIds(state), (QStringList{u"h0"_s}));
    }

    void slowEarlierLoadNeverWins()
    {
        // The user-space list answers after 400 ms and the agent-space list at once.
        m_rig->peer->route("GET", "/v1/memories?limit=100&space=user&recent=true",
                           HttpResponse::json(listJson(numbered(3, u"slow"_s))).after(400ms));
        m_rig->peer->route("GET", "/v1/memories?limit=100&space=agent&recent=true",
                           HttpResponse::json(listJson(numbered(2, u"fast"_s))));
        MemoriesState state(m_rig->env(), manual);
        state.setSpaceFilter(u"user"_s);
        // A filter setter starts a load even with the manual timings.
        QTRY_COMPARE(m_rig->peer->requestCount(), 1);
        state.setSpaceFilter(u"agent"_s);
        QTRY_VERIFY(!state.loadInProgress());
        QCOMPARE(displayedIds(state), (QStringList{u"fast0"_s, u"fast1"_s}));
        // The slow answer arrives afterwards and changes nothing.
        QTest::qWait(500);
        QCOMPARE(displayedIds(state), (QStringList{u"fast0"_s, u"fast1"_s}));
        // One author lookup only, for the agent rows; the dropped slow load never asks for one.
        QCOMPARE(m_rig->peer->requests("POST", "/v1/memories/authors/lookup").size(), 1);
    }

    void failuresAndAuthors()
    {
        serveList(*m_rig->peer, numbered(2));
        // The author lookup fails with a 500.
        m_rig->peer->route("POST", "/v1/memories/authors/lookup", HttpResponse::text("down", 500));
        MemoriesState state(m_rig->env(), manual);
        QCoro::waitFor(state.reload());
        QCOMPARE(state.displayItems().size(), 2);
        QVERIFY2(state.authors().isEmpty() && !state.error(), "a failed lookup is silent");

        // A failed load keeps the rows and shows no banner.
        m_rig->peer->route("GET", "/v1/memories", HttpResponse::text("boom", 503));
        QCoro::waitFor(state.reload());
        QCOMPARE(state.error(), std::optional<QString>(u"HTTP 503: boom"_s));
        QCOMPARE(state.displayItems().size(), 2);
        QCOMPARE(state.bannerMessage(), std::nullopt);

        // Nothing shown: no lookup at all.
        m_rig->peer->clearRequests();
        // An empty list shows nothing and sends no author lookup.
        m_rig->peer->route("GET", "/v1/memories", HttpResponse::json("[]"));
        QCoro::waitFor(state.reload());
        QVERIFY(state.displayItems().isEmpty());
        QVERIFY(m_rig->peer->requests("POST", "/v1/memories/authors/lookup").isEmpty());
    }

    void singleDelete()
    {
        // An id holding a slash, which has to go out as %2F in the delete path.
        QList<Memory> rows{{u"a/b"_s}, {u"c"_s}};
        serveList(*m_rig->peer, rows);
        m_rig->peer->route("DELETE", "/v1/memories/a%2Fb", HttpResponse::json("{}"));
        m_rig->peer->route("DELETE", "/v1/memories/c", HttpResponse::text("locked", 409));
        MemoriesState state(m_rig->env(), manual);
        QCoro::waitFor(state.reload());

        // Nothing pending: nothing happens.
        QCoro::waitFor(state.confirmDelete());
        QVERIFY(m_rig->peer->requests("DELETE", "/v1/memories/c").isEmpty());

        state.setSelected(state.displayItems().at(0));
        state.requestDelete(state.displayItems().at(0));
        QVERIFY(state.showDeleteConfirm());
        m_rig->peer->clearRequests();
        QCoro::waitFor(state.confirmDelete());
        QCOMPARE(m_rig->peer->requests().first().target, QByteArray("/v1/memories/a%2Fb"));
        // The delete carries no body, so it has no Content-Type header.
        QVERIFY2(!m_rig->peer->requests("DELETE", "/v1/memories/a%2Fb").first().hasHeader("Content-Type"), "bodiless");
        QCOMPARE(state.selected(), std::nullopt);
        // A successful delete clears the open memory and then lists again.
        QTRY_COMPARE(gets(*m_rig->peer, "/v1/memories").size(), 1);

        settleLoads(state);
        m_rig->peer->clearRequests();
        state.requestDelete(state.displayItems().at(1));
        QCoro::waitFor(state.confirmDelete());
        // A failing delete (409) sets both the error and the banner, sends no reload and leaves
        // the tray empty.
        QCOMPARE(state.error(), std::optional<QString>(u"HTTP 409: locked"_s));
        QCOMPARE(state.bannerMessage(), state.error());
        pagetest::settle();
        QVERIFY2(gets(*m_rig->peer, "/v1/memories").isEmpty(), "a failed delete does not reload");
        QVERIFY2(m_rig->actions->notifications.isEmpty(), "the page showed it");
    }

    void bulkDeleteReportsItsFailure()
    {
        serveList(*m_rig->peer, numbered(4));
        // DELETE fails for m2 only and succeeds for the rest; any other unrouted request gets a
        // 404.
        m_rig->peer->setFallback([](const HttpRequest &request) {
            if (request.method == "DELETE")
                return request.target.endsWith("/m2") ? HttpResponse::text("nope", 500) : HttpResponse::json("{}");
            return HttpResponse::text("missing", 404);
        });
        serveAuthors(*m_rig->peer);
        MemoriesState state(m_rig->env(), manual);
        QCoro::waitFor(state.reload());
        state.setSelectionMode(true);
        // Checks m1, m2 and m3 and opens m3, which is among the rows to delete.
        for (int i : {1, 2, 3})
            state.toggleCheck(state.displayItems().at(i));
        state.setSelected(state.displayItems().at(3));
        m_rig->peer->clearRequests();

        auto running = state.deleteSelected();
        // bulkBusy is already set when deleteSelected returns, before it is awaited.
        QVERIFY(state.bulkBusy());
        QCoro::waitFor(std::move(running));
        QStringList deleted;
        for (const auto &r : m_rig->peer->requests()) {
            if (r.method == "DELETE")
                deleted.append(QString::fromLatin1(r.target));
        }
        // Sorted, since the order in which the deletes go out is not checked.
        deleted.sort();
        QCOMPARE(deleted, (QStringList{u"/v1/memories/m1"_s, u"/v1/memories/m2"_s, u"/v1/memories/m3"_s}));
        // All checks are cleared, the failed one included; selection mode stays on, the open
        // memory is closed, one reload is made, and the error counts the failures.
        QVERIFY(state.selectedIds().isEmpty());
        QVERIFY(state.selectionMode());
        QCOMPARE(state.selected(), std::nullopt);
        QCOMPARE(gets(*m_rig->peer, "/v1/memories").size(), 1);
        QCOMPARE(state.error(), std::optional<QString>(u"Could not delete 1 of 3 memories: HTTP 500: nope"_s));
        QVERIFY(!state.bulkBusy());
    }

    // A page opened again while a bulk delete runs shows it busy, and lists what is left once it
    // ended; the end of that long action is told in the tray, since its page is gone.
    void reopenedPageFollowsBulkDelete()
    {
        serveList(*m_rig->peer, numbered(3));
        // Every unrouted request, the deletes included, answers after 100 ms, so the deletes are
        // still in flight when the page goes away.
        m_rig->peer->setFallback([](const HttpRequest &) { return HttpResponse::json("{}").after(100ms); });
        auto first = std::make_unique<MemoriesState>(m_rig->env(), manual);
        QCoro::waitFor(first->reload());
        first->setSelectionMode(true);
        first->toggleCheck(first->displayItems().at(0));
        first->toggleCheck(first->displayItems().at(1));
        first->deleteSelected();
        // The first state is destroyed while its bulk delete runs.
        first.reset();

        MemoriesState again(m_rig->env(), manual);
        QCoro::waitFor(again.reload());
        // A state built afterwards still reports the delete as busy, so that status outlives the
        // state that started it.
        QVERIFY(again.bulkBusy());
        // Once the deletes finish, the list holds only m2.
        serveList(*m_rig->peer, {Memory{u"m2"_s}});
        QTRY_VERIFY(!again.bulkBusy());
        QTRY_COMPARE(displayedIds(again), QStringList{u"m2"_s});
        QCOMPARE(m_rig->peer->requests("DELETE", "/v1/memories/m0").size(), 1);
        QCOMPARE(m_rig->peer->requests("DELETE", "/v1/memories/m1").size(), 1);
        // The outcome goes to the tray because the page that asked for it is gone.
        QCOMPARE(m_rig->actions->notifications, QStringList{u"Deleted 2 memories."_s});
    }

    void reloadsPerOnlineGeneration()
    {
        serveList(*m_rig->peer, numbered(1));
        MemoriesState state(m_rig->env(), manual);
        // Showing the page starts the first load.
        state.shown();
        QTRY_COMPARE(gets(*m_rig->peer, "/v1/memories").size(), 1);
        // Coming online lists again.
        m_rig->monitor->comeOnline();
        QTRY_COMPARE(gets(*m_rig->peer, "/v1/memories").size(), 2);
        m_rig->monitor->repeatGeneration();
        m_rig->monitor->comeOnline();
        // After repeatGeneration and another comeOnline there is one more list request, and
        // settling adds none.
        QTRY_COMPARE(gets(*m_rig->peer, "/v1/memories").size(), 3);
        settleLoads(state);
        QCOMPARE(gets(*m_rig->peer, "/v1/memories").size(), 3);
    }

    void selectionCommands()
    {
        // a and c carry tag t; b has none.
        QList<Memory> rows{{u"a"_s, u"generated"_s, {u"t"_s}}, {u"b"_s}, {u"c"_s, u"generated"_s, {u"t"_s}}};
        serveList(*m_rig->peer, rows);
        MemoriesState state(m_rig->env(), manual);
        QCoro::waitFor(state.reload());

        state.selectAllDisplayed();
        QVERIFY2(state.selectedIds().isEmpty(), "Ctrl+A does nothing outside selection mode");
        state.setSelectionMode(true);
        state.toggleCheck(state.displayItems().at(1));
        state.setTagFilter(u"t"_s);
        settleLoads(state);
        // b stays checked after the tag filter hides it.
        QCOMPARE(state.selectedIds(), QSet<QString>{u"b"_s});
        QVERIFY(state.canEditSelection());
        // "Edit" with the one checked memory hidden does nothing.
        state.editSelection();
        QVERIFY(state.selectionMode());
        QCOMPARE(state.selected(), std::nullopt);

        // Select-all replaces the checks with the displayed rows, so the hidden b is dropped.
        state.selectAllDisplayed();
        QCOMPARE(state.selectedIds(), (QSet<QString>{u"a"_s, u"c"_s}));
        QVERIFY(state.allDisplayedSelected());
        // Toggle clears the checks when all displayed rows are checked, and checks them all
        // otherwise.
        state.toggleSelectAll();
        QVERIFY(state.selectedIds().isEmpty());
        state.toggleSelectAll();
        QCOMPARE(state.selectedIds().size(), 2);

        // A tap checks in selection mode and opens outside it.
        state.tap(state.displayItems().at(0));
        // In selection mode a tap toggles a off, leaving only c.
        QCOMPARE(state.selectedIds(), QSet<QString>{u"c"_s});
        // Edit with exactly one check opens that memory, leaves selection mode and clears the
        // checks.
        state.editSelection();
        QCOMPARE(state.selected()->id, u"c"_s);
        QVERIFY(!state.selectionMode());
        QVERIFY(state.selectedIds().isEmpty());
        state.tap(state.displayItems().at(0));
        QCOMPARE(state.selected()->id, u"a"_s);
    }

    void jsonExport()
    {
        QList<Memory> rows{{u"z"_s, u"generated"_s, {u"t"_s}}, {u"y"_s}, {u"x"_s, u"activated"_s, {u"t"_s, u"u"_s}}};
        // x carries the optional fields, so the export's full key set can be checked.
        rows[2].evergreen = true;
        rows[2].importance = 1;
        serveList(*m_rig->peer, rows);
        MemoriesState state(m_rig->env(), manual);
        QCoro::waitFor(state.reload());
        QTemporaryDir dir;
        const QString path = dir.filePath(u"out.json"_s);

        int asked = 0;
        state.setSaveFileChooser(answering(std::nullopt, &asked));
        QCoro::waitFor(state.exportMemories(false));
        QCOMPARE(asked, 1);
        // The chooser was asked once, but a cancel writes nothing and sets no error.
        QVERIFY2(!QFile::exists(path) && !state.error(), "a cancelled dialog writes and says nothing");

        // An existing file keeps its mode when it is replaced.
        {
            QFile existing(path);
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write("old");
        }
        // Owner read/write plus group read on the file that will be replaced.
        const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(path, mode));
        state.setSaveFileChooser(answering(path));
        state.setSelectionMode(true);
        state.toggleCheck(state.displayItems().at(2));
        state.toggleCheck(state.displayItems().at(0));
        state.toggleCheck(state.displayItems().at(1));
        // The selection export then holds the checked rows that are shown, in display order: z
        // then x.
        state.setTagFilter(u"t"_s); // hides the checked "y"
        settleLoads(state);
        QCoro::waitFor(state.exportMemories(true));

        QFile file(path);
        // The owner read/write bits are masked out, so the check is on the group and other bits
        // the file kept.
        QCOMPARE(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser), mode & ~(QFile::ReadUser | QFile::WriteUser));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QJsonParseError error;
        const QJsonArray array = QJsonDocument::fromJson(text, &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(array.size(), 2);
        QCOMPARE(array.at(0).toObject().value(u"id"_s).toString(), u"z"_s);
        const QJsonObject x = array.at(1).toObject();
        // x has every exported key, in camelCase.
        QCOMPARE(x.keys(), (QStringList{u"content"_s, u"createdAt"_s, u"evergreen"_s, u"id"_s, u"importance"_s,
                                        u"lifecycle"_s, u"memoryType"_s, u"space"_s, u"tags"_s}));
        QCOMPARE(x.value(u"createdAt"_s).toString(), u"2026-12-12T10:00:00Z"_s);
        QCOMPARE(x.value(u"evergreen"_s).toBool(), true);
        QCOMPARE(x.value(u"importance"_s).toDouble(), 1.0);
        QCOMPARE(x.value(u"tags"_s).toArray(), (QJsonArray{u"t"_s, u"u"_s}));
        // Written with its keys in sorted order, indented.
        QVERIFY(text.indexOf("\"content\"") < text.indexOf("\"createdAt\""));
        QVERIFY(text.indexOf("\"memoryType\"") < text.indexOf("\"space\""));
        QVERIFY(text.contains("\n    "));

        // Nothing displayed: nothing asked.
        asked = 0;
        state.setSaveFileChooser(answering(path, &asked));
        state.setTagFilter(u"none"_s);
        settleLoads(state);
        QCoro::waitFor(state.exportMemories(false));
        // A tag matching nothing shows no rows, so the chooser is never asked.
        QCOMPARE(asked, 0);

        // A failed write says why.
        state.setTagFilter(QString());
        settleLoads(state);
        // A path under folders that do not exist makes the write fail.
        state.setSaveFileChooser(answering(dir.filePath(u"missing/folder/out.json"_s)));
        QCoro::waitFor(state.exportMemories(false));
        QVERIFY(state.error().has_value());
        QVERIFY2(state.error()->startsWith(u"Export failed: "_s), qPrintable(*state.error()));
        QCOMPARE(state.bannerMessage(), state.error());
    }

    void packExport()
    {
        serveList(*m_rig->peer, numbered(3));
        // The file must match these bytes exactly, so they are compared by SHA-256.
        QByteArray pack("{\"format\":\"contextpack\",\"bytes\":\"\xc3\xa9\\u0000\"}\n");
        // Delayed by 100 ms, so bulkBusy can be seen while the pack is built.
        m_rig->peer->route("POST", "/v1/packs/export", HttpResponse::json(pack).after(100ms));
        MemoriesState state(m_rig->env(), manual);
        QCoro::waitFor(state.reload());
        QTemporaryDir dir;
        const QString path = dir.filePath(u"seleccion.contextpack.json"_s);
        state.setSaveFileChooser(answering(path));

        auto running = state.exportPack();
        QVERIFY2(state.bulkBusy(), "Delete is busy while the engine builds the pack");
        QCoro::waitFor(std::move(running));
        QVERIFY(!state.bulkBusy());
        const QJsonObject body = QJsonDocument::fromJson(m_rig->peer->requests("POST", "/v1/packs/export").first().body).object();
        // The pack name is the chosen file name without ".contextpack.json":
        // "seleccion.contextpack.json" gives "seleccion".
        QCOMPARE(body.value(u"name"_s).toString(), u"seleccion"_s);
        // With nothing checked, every displayed id is sent.
        QCOMPARE(body.value(u"memory_ids"_s).toArray(), (QJsonArray{u"m0"_s, u"m1"_s, u"m2"_s}));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256),
                 QCryptographicHash::hash(pack, QCryptographicHash::Sha256));

        // A selection is sent even where it is not displayed.
        state.setSelectionMode(true);
        state.toggleCheck(state.displayItems().at(2));
        QCoro::waitFor(state.exportPack());
        QCOMPARE(QJsonDocument::fromJson(m_rig->peer->requests("POST", "/v1/packs/export").last().body)
                     .object()
                     .value(u"memory_ids"_s)
                     .toArray(),
                 (QJsonArray{u"m2"_s}));

        // Busy ends after a cancel and after a failure too.
        state.setSaveFileChooser(answering(std::nullopt));
        QCoro::waitFor(state.exportPack());
        // A cancelled dialog ends busy and sets no error.
        QVERIFY(!state.bulkBusy() && !state.error());
        m_rig->peer->route("POST", "/v1/packs/export", HttpResponse::text("no pack", 500));
        QCoro::waitFor(state.exportPack());
        QVERIFY(!state.bulkBusy());
        // A failed pack request ends busy and reports "HTTP 500: no pack".
        QCOMPARE(state.error(), std::optional<QString>(u"HTTP 500: no pack"_s));
    }

    // A disk that takes no data only shows when the buffered file is flushed: the export fails,
    // saying why, and the file it was to replace is left as it was.
    void exportToAFullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("pack");
        QTest::addColumn<QString>("pagePrefix");
        QTest::addColumn<QString>("outcomePrefix");
        // The JSON export's page error and outcome both start with "Export failed: ".
        QTest::newRow("json") << false << u"Export failed: "_s << u"Export failed: "_s;
        // The pack's page error is the bare reason, while its outcome adds its own prefix.
        QTest::newRow("pack") << true << QString() << u"Could not write the memory pack: "_s;
    }
    void exportToAFullDiskKeepsTheOldFile()
    {
        QFETCH(bool, pack);
        QFETCH(QString, pagePrefix);
        QFETCH(QString, outcomePrefix);
        serveList(*m_rig->peer, numbered(3));
        m_rig->peer->route("POST", "/v1/packs/export", HttpResponse::json("{\"format\":\"contextpack\"}"));
        MemoriesState state(m_rig->env(), manual);
        QCoro::waitFor(state.reload());
        QTemporaryDir dir;
        const QString path = dir.filePath(u"out.json"_s);
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // The earlier file, which has to survive the failed write.
            old.write("the user's earlier export");
        }
        state.setSaveFileChooser(answering(path));
        // Catches the finished outcome the export reports through the rig's actions.
        QSignalSpy ended(m_rig->actions.get(), &pages::ActionContext::finished);
        {
            // Held until the action ended: the file is written on a pool thread.
            const test::NoFileGrows full;
            QCoro::waitFor(pack ? state.exportPack() : state.exportMemories(false));
        }
        // The expected reason is the system's text for a file that may not grow, in the local
        // encoding.
        const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
        QCOMPARE(state.error(), std::optional<QString>(pagePrefix + reason));
        QCOMPARE(ended.size(), 1);
        // The outcome travels as the second argument of finished.
        const auto outcome = ended.first().at(1).value<pages::ActionOutcome>();
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.message, outcomePrefix + reason);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the user's earlier export"));
        // Besides the old file being unchanged, nothing else is left in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"out.json"_s});
    }

private:
    // Built fresh in init and destroyed in cleanup after settling.
    std::unique_ptr<pagetest::PageRig> m_rig;
};

QTEST_MAIN(MemoriesStateTest)
#include "tst_memoriesstate.moc"
