/*
 * Tests PagesState, the model behind the library list. It loads pages and proposals from a faked
 * HTTP peer, sorts and filters pages, and labels filter options. It also decides which content the
 * area shows, keeps earlier data across failed loads, syncs, reloads when the app comes back
 * online, and survives deletion mid-load. serveLibrary routes a page list and optional proposals,
 * and a later route for one endpoint replaces it. reload() and sync() return coroutine tasks that
 * tests block on with QCoro::waitFor. content() folds load state, filter and data into one Content
 * value.
 */
#include "pages/PageFakes.h"
#include "pages/library/LibraryFixtures.h"

#include "pages/library/PagesState.h"

#include <QCoro/QCoroTask>

#include <QtTest>

using namespace olvane;
using namespace olvane::librarytest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::LibraryFilter;
using pages::PagesState;
using test::HttpResponse;
using Content = PagesState::Content;

namespace {

QStringList pathsOf(const QList<model::Page> &pages)
{
    QStringList paths;
    for (const model::Page &page : pages)
        paths.append(page.path);
    return paths;
}

// Ids, not paths, because sort rows can have equal paths.
QStringList idsOf(const QList<model::Page> &pages)
{
    QStringList ids;
    for (const model::Page &page : pages)
        ids.append(page.id);
    return ids;
}

} // namespace

class PagesStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_rig = std::make_unique<pagetest::PageRig>(); }
    void cleanup()
    {
        // Pending replies settle while the peer still exists; only then is the rig dropped.
        pagetest::settle();
        m_rig.reset();
    }

    void sortOrder_data()
    {
        QTest::addColumn<QList<PageFixture>>("received");
        QTest::addColumn<QStringList>("ids");
        // Sorted by position first, then by path: a and b at 0 come before c at 2, giving ids 3,
        // 2, 1.
        QTest::newRow("position, then path") << QList<PageFixture>{{u"1"_s, u"c"_s, u"authored"_s, 2},
                                                                   {u"2"_s, u"b"_s, u"authored"_s, 0},
                                                                   {u"3"_s, u"a"_s, u"authored"_s, 0}}
                                             << QStringList{u"3"_s, u"2"_s, u"1"_s};
        // A negative position sorts before zero, whatever the path.
        QTest::newRow("negative first") << QList<PageFixture>{{u"1"_s, u"a"_s, u"authored"_s, 0},
                                                              {u"2"_s, u"z"_s, u"authored"_s, -3}}
                                        << QStringList{u"2"_s, u"1"_s};
        // The sort is stable: equal position and path keep the received order.
        QTest::newRow("ties keep engine order") << QList<PageFixture>{{u"1"_s, u"same"_s, u"authored"_s, 1},
                                                                      {u"2"_s, u"same"_s, u"authored"_s, 1},
                                                                      {u"3"_s, u"same"_s, u"authored"_s, 1}}
                                                << QStringList{u"1"_s, u"2"_s, u"3"_s};
        // Upper case before lower case by code point; decomposed and composed é are one path.
        QTest::newRow("code point, case-sensitive") << QList<PageFixture>{{u"1"_s, u"b"_s, u"authored"_s, 0},
                                                                          {u"2"_s, u"B"_s, u"authored"_s, 0},
                                                                          {u"3"_s, u"a"_s, u"authored"_s, 0}}
                                                    << QStringList{u"2"_s, u"3"_s, u"1"_s};
        // The two spellings compare equal, so the stable sort keeps id 1 first.
        QTest::newRow("NFC ties stay stable") << QList<PageFixture>{{u"1"_s, u"e\u0301"_s, u"authored"_s, 0},
                                                                    {u"2"_s, u"\u00e9"_s, u"authored"_s, 0}}
                                              << QStringList{u"1"_s, u"2"_s};
    }
    void sortOrder()
    {
        QFETCH(QList<PageFixture>, received);
        QFETCH(QStringList, ids);
        serveLibrary(*m_rig->peer, received);
        PagesState state(m_rig->env());
        QCoro::waitFor(state.reload());
        // pages() is already sorted once reload finishes.
        QCOMPARE(idsOf(state.pages()), ids);
    }

    // Each filter lets through exactly the pages whose kind is its name; "imported" only under All.
    void filterByKind_data()
    {
        QTest::addColumn<LibraryFilter>("filter");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("all") << LibraryFilter::all << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
        QTest::newRow("derived") << LibraryFilter::derived << QStringList{u"a"_s};
        QTest::newRow("authored") << LibraryFilter::authored << QStringList{u"b"_s};
    }
    void filterByKind()
    {
        QFETCH(LibraryFilter, filter);
        QFETCH(QStringList, paths);
        // "Derived" with a capital D and "imported" match no kind filter, so they show only under
        // all.
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s, u"derived"_s},
                                    {u"2"_s, u"b"_s, u"authored"_s},
                                    {u"3"_s, u"c"_s, u"imported"_s},
                                    {u"4"_s, u"d"_s, u"Derived"_s}});
        PagesState state(m_rig->env());
        QCoro::waitFor(state.reload());
        // The request count is taken before filtering to prove that setFilter stays local.
        const qsizetype requests = m_rig->peer->requestCount();
        state.setFilter(filter);
        QCOMPARE(pathsOf(state.visiblePages()), paths);
        QCOMPARE(state.content(), Content::list);
        QCOMPARE(m_rig->peer->requestCount(), requests); // a filter fetches nothing
    }

    void reviewLabel()
    {
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}}, {{u"p1"_s}, {u"p2"_s}, {u"p3"_s}});
        PagesState state(m_rig->env());
        // Before any load there is no count, so the label is plain.
        QCOMPARE(state.label(LibraryFilter::review), u"Review"_s);
        QCoro::waitFor(state.reload());
        // After the load, the label counts the three proposals; the other filters never show a
        // count.
        QCOMPARE(state.label(LibraryFilter::review), u"Review (3)"_s);
        QCOMPARE(state.label(LibraryFilter::all), u"All"_s);
        QCOMPARE(state.label(LibraryFilter::derived), u"Derived"_s);
        QCOMPARE(state.label(LibraryFilter::authored), u"Authored"_s);
        // Proposals in the engine's order, untouched.
        QCOMPARE(state.proposals().at(0).id, u"p1"_s);
        QCOMPARE(state.proposals().at(2).id, u"p3"_s);
    }

    // What the content area shows for each combination of load outcome, filter and data.
    void content_data()
    {
        QTest::addColumn<QList<PageFixture>>("pages");
        QTest::addColumn<int>("listStatus");
        QTest::addColumn<int>("proposalsStatus");
        QTest::addColumn<int>("proposalCount");
        QTest::addColumn<LibraryFilter>("filter");
        QTest::addColumn<Content>("expected");
        // One authored page. A derived filter over it leaves nothing and reads as an empty
        // library.
        const QList<PageFixture> authored{{u"1"_s, u"a"_s, u"authored"_s}};
        QTest::newRow("list") << authored << 200 << 200 << 0 << LibraryFilter::all << Content::list;
        QTest::newRow("no pages") << QList<PageFixture>{} << 200 << 200 << 0 << LibraryFilter::all << Content::emptyLibrary;
        QTest::newRow("filter leaves nothing") << authored << 200 << 200 << 0 << LibraryFilter::derived << Content::emptyLibrary;
        // A failed list with nothing loaded before is an error, even in review mode.
        QTest::newRow("list failed, nothing listed") << authored << 500 << 200 << 0 << LibraryFilter::all << Content::error;
        QTest::newRow("list failed in review mode") << authored << 500 << 200 << 2 << LibraryFilter::review << Content::error;
        QTest::newRow("queue") << authored << 200 << 200 << 2 << LibraryFilter::review << Content::reviewQueue;
        QTest::newRow("empty queue") << authored << 200 << 200 << 0 << LibraryFilter::review << Content::nothingToReview;
        QTest::newRow("empty library, empty queue") << QList<PageFixture>{} << 200 << 200 << 0 << LibraryFilter::review
                                                    << Content::nothingToReview;
        // A proposals failure shows only in review mode; the all filter still lists pages.
        QTest::newRow("proposals failed, review") << authored << 200 << 503 << 2 << LibraryFilter::review << Content::reviewFailed;
        QTest::newRow("proposals failed, list") << authored << 200 << 503 << 2 << LibraryFilter::all << Content::list;
    }
    void content()
    {
        QFETCH(QList<PageFixture>, pages);
        QFETCH(int, listStatus);
        QFETCH(int, proposalsStatus);
        QFETCH(int, proposalCount);
        QFETCH(LibraryFilter, filter);
        QFETCH(Content, expected);
        QList<ProposalFixture> proposals;
        // Proposals get ids p0, p1 and so on.
        for (int i = 0; i < proposalCount; ++i)
            proposals.append(ProposalFixture(u"p"_s + QString::number(i)));
        m_rig->peer->route("GET", "/v1/pages", HttpResponse::json(pagesJson(pages), listStatus));
        m_rig->peer->route("GET", "/v1/pages/proposals", HttpResponse::json(proposalsJson(proposals), proposalsStatus));
        PagesState state(m_rig->env());
        // The filter is set before the first load, so content() sees it from the start.
        state.setFilter(filter);
        QCoro::waitFor(state.reload());
        QCOMPARE(state.content(), expected);
        if (proposalsStatus != 200) {
            // The queue is empty and the option unlabelled, but the failure is kept to be shown.
            QVERIFY(state.proposals().isEmpty());
            QCOMPARE(state.label(LibraryFilter::review), u"Review"_s);
            QVERIFY(state.proposalsError()->startsWith(u"HTTP 503"_s));
        }
    }

    // While a load runs the spinner shows only when nothing is listed, in review mode too.
    void loadingShowsOnlyOverNothing()
    {
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}});
        // This replaces the list route with a 100 ms delay, so each reload stays in flight long
        // enough to check.
        m_rig->peer->route("GET", "/v1/pages", HttpResponse::json(pagesJson({{u"1"_s, u"a"_s}})).after(100ms));
        PagesState state(m_rig->env());
        state.setFilter(LibraryFilter::review);
        auto first = state.reload();
        // The first load has nothing to show yet, so content is loading even in review mode.
        QCOMPARE(state.content(), Content::loading);
        QCoro::waitFor(std::move(first));
        QCOMPARE(state.content(), Content::nothingToReview);
        auto second = state.reload();
        QVERIFY(state.isLoading());
        // With earlier results present, the second load keeps showing them instead of the spinner.
        QCOMPARE(state.content(), Content::nothingToReview);
        QCoro::waitFor(std::move(second));
    }

    void failedReloadOverListIsSilent()
    {
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}, {u"2"_s, u"b"_s}}, {{u"p1"_s}});
        PagesState state(m_rig->env());
        QCoro::waitFor(state.reload());
        m_rig->peer->route("GET", "/v1/pages", HttpResponse::text("down", 500));
        QCoro::waitFor(state.reload());
        // The failure is recorded, but the pages and proposals loaded before stay, and the list
        // still shows.
        QCOMPARE(state.error(), std::optional<QString>(u"HTTP 500: down"_s));
        QCOMPARE(state.pages().size(), 2);
        QCOMPARE(state.proposals().size(), 1);
        QCOMPARE(state.content(), Content::list);
        // The next load clears it.
        serveLibrary(*m_rig->peer, {});
        QCoro::waitFor(state.reload());
        QVERIFY(!state.error());
        QCOMPARE(state.content(), Content::emptyLibrary);
    }

    void failedProposalsClearOnNextSuccess()
    {
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}}, {{u"p1"_s}});
        // The proposals connection is dropped without any response.
        m_rig->peer->route("GET", "/v1/pages/proposals", HttpResponse::drop());
        PagesState state(m_rig->env());
        state.setFilter(LibraryFilter::review);
        QCoro::waitFor(state.reload());
        QCOMPARE(state.content(), Content::reviewFailed);
        // A page-list failure leaves the proposals and their failure as they were.
        m_rig->peer->route("GET", "/v1/pages", HttpResponse::text("x", 500));
        QCoro::waitFor(state.reload());
        // Only a page-list failure here: the proposals failure from before stays, and so does
        // reviewFailed.
        QCOMPARE(state.content(), Content::reviewFailed);
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}}, {{u"p1"_s}});
        QCoro::waitFor(state.reload());
        QVERIFY(!state.proposalsError());
        QCOMPARE(state.content(), Content::reviewQueue);
    }

    void syncReloadsOrReportsFailure()
    {
        serveLibrary(*m_rig->peer, {});
        // The sync count in the reply is not checked; success leads to a reload.
        m_rig->peer->route("POST", "/v1/pages/sync", HttpResponse::json(R"({"synced":4})"));
        PagesState state(m_rig->env());
        QCoro::waitFor(state.reload());
        // Swapped in before sync, so the reload after sync picks up one page.
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s, u"derived"_s}});
        const api::ApiResult<void> synced = QCoro::waitFor(state.sync());
        QVERIFY(synced);
        QCOMPARE(state.pages().size(), 1);
        // Two reloads: the initial one and the one after sync.
        QCOMPARE(state.reloadsStarted(), 2);
        const test::HttpRequest post = m_rig->peer->requests("POST", "/v1/pages/sync").value(0);
        // The POST goes out with no body and no Content-Type header.
        QVERIFY(post.body.isEmpty());
        QVERIFY(!post.hasHeader("Content-Type"));

        m_rig->peer->route("POST", "/v1/pages/sync", HttpResponse::text("busy", 409));
        const api::ApiResult<void> failed = QCoro::waitFor(state.sync());
        QVERIFY(!failed);
        QCOMPARE(failed.error().status(), 409);
        // A failed sync returns the status and starts no reload.
        QCOMPARE(state.reloadsStarted(), 2);
    }

    void reloadsOncePerOnlineGeneration()
    {
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}});
        PagesState state(m_rig->env());
        m_rig->monitor->comeOnline(); // before the first show: not observed
        // shown() starts the first reload.
        state.shown();
        QTRY_COMPARE(state.reloadsStarted(), 1);
        // Coming online after the first show starts one more reload, synchronously. Repeating the
        // same generation adds none, so the count is two.
        m_rig->monitor->comeOnline();
        m_rig->monitor->repeatGeneration();
        QCOMPARE(state.reloadsStarted(), 2);
        // Waits for the last load to finish so no request is pending at cleanup.
        QTRY_VERIFY(!state.isLoading());
    }

    // Loads never change the open page, even when the page is gone from the new list.
    void loadsKeepSelection()
    {
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}});
        PagesState state(m_rig->env());
        QCoro::waitFor(state.reload());
        state.setSelected(state.pages().first());
        serveLibrary(*m_rig->peer, {{u"2"_s, u"b"_s}});
        QCoro::waitFor(state.reload());
        // Id 1 stays selected even though the new list holds only id 2.
        QCOMPARE(state.selected()->id, u"1"_s);
    }

    // Leaving the page mid-load ends its requests and nothing writes into the gone state.
    void destroyedMidLoad()
    {
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}});
        // The 200 ms delay keeps the list request pending past the deletion.
        m_rig->peer->route("GET", "/v1/pages", HttpResponse::json(pagesJson({{u"1"_s, u"a"_s}})).after(200ms));
        auto *state = new PagesState(m_rig->env());
        auto load = state->reload();
        // Waits for the request to reach the peer, so the deletion is mid-request.
        QVERIFY(m_rig->peer->waitForRequests(1));
        delete state;
        // The task still finishes after its state is deleted.
        QCoro::waitFor(std::move(load));
        // Waits past the 200 ms delay, so a late reply would arrive; the test passes by not
        // crashing.
        QTest::qWait(250);
        pagetest::settle();
    }

private:
    // Rebuilt by init and dropped in cleanup.
    std::unique_ptr<pagetest::PageRig> m_rig;
};

// The moc include is needed for the Q_OBJECT class defined in this source file.
QTEST_MAIN(PagesStateTest)
#include "tst_pagesstate.moc"
