/*
 * Exercises the webhooks page through a PageRig whose peer answers GET /v1/webhooks from
 * m_endpoints, so a test changes what the engine lists by editing that array or by rerouting the
 * endpoint. Tests drive both the WebhooksView widget and its WebhooksState directly. They cover
 * loading, failure and empty states, test events, the timed action banner, delete confirmation
 * through the shared modal center, row menus and hit areas, reloads on each online generation, and
 * tearing down mid-load. Where timers matter, a ManualClock's scheduler stands in for real time so
 * the banner can be advanced in exact steps.
 */
#include "pages/team/TeamFixtures.h"

#include "pages/ManualClock.h"
#include "pages/team/WebhooksView.h"
#include "ui/ActionBanner.h"
#include "ui/Modal.h"
#include "ui/SmallViews.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QDir>
#include <QListView>
#include <QMenu>

#include <QtTest>

using namespace olvane;
using namespace olvane::teamtest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::WebhooksState;
using pages::WebhooksView;
using test::HttpRequest;
using test::HttpResponse;

namespace {

// Builds one endpoint record as the engine returns it; last_triggered_at is left out entirely when
// last is empty, which the model reads as never triggered (recordAt(1) in listStates has no
// lastTriggeredAt).
QJsonObject endpoint(const QString &id, const QString &url, const QStringList &events, const QString &last = {})
{
    QJsonObject e{{u"id"_s, id}, {u"url"_s, url}, {u"events"_s, QJsonArray::fromStringList(events)}};
    if (!last.isEmpty())
        e.insert(u"last_triggered_at"_s, last);
    return e;
}

// Returns the content widget of the most recently pushed modal, or null when the shared modal
// center holds none; tests poll it to see a confirmation appear and go away.
QWidget *topPanel()
{
    const auto &items = ui::ZELModalCenter::shared().items();
    return items.isEmpty() ? nullptr : items.last().content.data();
}

// Searches all descendants of root for the first button whose text matches exactly; returns null
// for a null root or no match, so callers that click the result rely on the button existing.
QAbstractButton *buttonNamed(QWidget *root, const QString &text)
{
    if (!root)
        return nullptr;
    for (auto *button : root->findChildren<QAbstractButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Only labels that would be visible if root were shown count, so hidden labels with the same text
// do not make this true.
bool showsText(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisibleTo(root) && label->text() == text)
            return true;
    }
    return false;
}

} // namespace

class WebhooksTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ui::initResources(); }

    // Each test starts from two endpoints, one triggered and one never, a trigger route answering
    // an empty object, and a fallback that accepts every other request with {}, so deletes succeed
    // unless a test reroutes them.
    void init()
    {
        m_rig = std::make_unique<pagetest::PageRig>();
        m_endpoints = QJsonArray{
            endpoint(u"w-1"_s, u"https://hooks.example.com/olvane/memories"_s, {u"memory.created"_s, u"memory.updated"_s},
                     u"2026-12-12T11:50:00Z"_s),
            endpoint(u"w-2"_s, u"https://ci.example.org/hook"_s, {u"profile.updated"_s}),
        };
        // The lambda reads m_endpoints at request time, so later edits to the array show up on the
        // next load without rerouting.
        m_rig->peer->route("GET", "/v1/webhooks", [this](const HttpRequest &) { return HttpResponse::json(json(m_endpoints)); });
        m_rig->peer->route("POST", "/v1/webhooks/trigger", HttpResponse::json("{}"));
        m_rig->peer->setFallback([](const HttpRequest &) { return HttpResponse::json("{}"); });
    }
    void cleanup()
    {
        // Modals live in a process-wide center, so it is emptied and pending events are run before
        // the rig goes; otherwise a confirmation from one test would still be showing in the next.
        ui::ZELModalCenter::shared().setItems({});
        pagetest::settle();
        m_rig.reset();
    }

    void listStates()
    {
        WebhooksView view(m_rig->env());
        // Checks the model's structural contract on every change for the rest of the test and
        // reports violations as test failures.
        QAbstractItemModelTester tester(view.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        view.resize(800, 500);
        view.show();
        // Showing the view starts the first load asynchronously, hence the polling compare.
        QTRY_COMPARE(view.model()->rowCount(), 2);
        QVERIFY(view.list() && view.list()->isVisibleTo(&view));
        QCOMPARE(view.model()->recordAt(0).events, (QStringList{u"memory.created"_s, u"memory.updated"_s}));
        QVERIFY(view.model()->recordAt(0).lastTriggeredAt);
        QVERIFY(!view.model()->recordAt(1).lastTriggeredAt);

        // A failed load takes the list's place with its wording and "Retry"; it is never an empty list.
        m_rig->peer->route("GET", "/v1/webhooks", HttpResponse::text("engine busy", 503));
        // Waits on the reload task itself so the failure is in state before the view is checked;
        // the message joins status and body, giving "HTTP 503: engine busy".
        test::waitForTask(view.state()->reload());
        QVERIFY(view.state()->endpoints().failure());
        QCOMPARE(*view.state()->endpoints().failure(), u"HTTP 503: engine busy"_s);
        // loadable() is whichever widget currently fills the list area; after a failure it must be
        // the error view, not an empty list.
        QTRY_VERIFY(qobject_cast<ui::ErrorStateView *>(view.loadable()));
        QVERIFY(!showsText(&view, u"No Webhooks"_s));

        // "Retry" loads again; an empty answer is "No Webhooks".
        m_endpoints = {};
        m_rig->peer->route("GET", "/v1/webhooks", [this](const HttpRequest &) { return HttpResponse::json(json(m_endpoints)); });
        // Counting before the click lets exactly one extra GET prove that Retry loaded once.
        const auto before = m_rig->peer->requests("GET", "/v1/webhooks").size();
        buttonNamed(view.loadable(), u"Retry"_s)->click();
        QTRY_VERIFY(qobject_cast<ui::EmptyStateView *>(view.loadable()));
        QCOMPARE(m_rig->peer->requests("GET", "/v1/webhooks").size(), before + 1);

        // "Refresh" loads again, showing the spinner meanwhile.
        m_endpoints = {endpoint(u"w-3"_s, u"https://x.example.com/hook"_s, {})};
        // Delaying the answer by 200 ms keeps the loading state up long enough to observe.
        m_rig->peer->route("GET", "/v1/webhooks",
                           [this](const HttpRequest &) { return HttpResponse::json(json(m_endpoints)).after(200ms); });
        buttonNamed(&view, u"Refresh"_s)->click();
        QTRY_VERIFY(view.state()->endpoints().isLoading());
        QTRY_COMPARE(view.model()->rowCount(), 1);
    }

    // "Last:" keeps counting while the list is on screen: its rows are painted again with the new age.
    void lastTriggeredAgeMovesOn()
    {
        // Pinned ten minutes after w-1's last trigger at 11:50 UTC.
        m_now = QDateTime(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC);
        ui::RelativeTimeText::setClock([this] { return m_now; });
        // A short refresh interval keeps the wait for a repaint brief; the default and the real
        // clock are restored at the end.
        ui::RelativeTimeText::setRefreshInterval(30);
        WebhooksView view(m_rig->env());
        view.resize(800, 500);
        view.show();
        QTRY_VERIFY(view.list());
        // Painted, and no longer laid out afresh (a first layout can paint twice).
        auto steady = [&, last = -1]() mutable {
            const int built = view.delegate()->layoutsBuilt();
            return built > 0 && std::exchange(last, built) == built;
        };
        QTRY_VERIFY(steady());
        const int painted = view.delegate()->layoutsBuilt();
        // An hour later the shown age changes, so a refresh must rebuild at least one row layout
        // within 2 s.
        m_now = m_now.addSecs(3600); // "hace 10m" becomes "hace 1h"
        QTRY_VERIFY_WITH_TIMEOUT(view.delegate()->layoutsBuilt() > painted, 2000);
        // These settings are static and shared, so later tests would otherwise keep this test's
        // clock and interval.
        ui::RelativeTimeText::setRefreshInterval(ui::RelativeTimeText::refreshMs);
        ui::RelativeTimeText::setClock({});
    }

    // Each row gives an endpoint's events, the status the trigger route answers, the event name
    // expected in the POST body (empty when nothing is sent), and the resulting banner message and
    // success flag.
    void testEvent_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("trigger"); // empty: nothing is sent
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("success");

        // Only the first event counts and it must match exactly: an unknown or differently cased
        // first event gives the no-events message and sends nothing, even when a later event is
        // known.
        const QString none = WebhooksState::noEventsMessage;
        QTest::newRow("no events") << QStringList{} << 200 << QString() << none << false;
        QTest::newRow("unknown first, known second")
            << QStringList{u"memory.shredded"_s, u"memory.created"_s} << 200 << QString() << none << false;
        QTest::newRow("case differs") << QStringList{u"Memory.Created"_s} << 200 << QString() << none << false;
        QTest::newRow("created") << QStringList{u"memory.created"_s, u"profile.updated"_s} << 200 << u"MemoryCreated"_s
                                 << u"Test memory.created sent"_s << true;
        QTest::newRow("lifecycle") << QStringList{u"lifecycle.applied"_s} << 200 << u"LifecycleApplied"_s
                                   << u"Test lifecycle.applied sent"_s << true;
        // A refused trigger reports "HTTP <status>: <body>", here built from the route's body "no
        // workers".
        QTest::newRow("engine refuses") << QStringList{u"memory.merged"_s} << 500 << u"MemoryMerged"_s
                                        << u"HTTP 500: no workers"_s << false;
    }

    void testEvent()
    {
        QFETCH(QStringList, events);
        QFETCH(int, status);
        QFETCH(QString, trigger);
        QFETCH(QString, message);
        QFETCH(bool, success);
        m_rig->peer->route("POST", "/v1/webhooks/trigger", HttpResponse::text("no workers", status));
        // The manual clock keeps the banner's clear timer from firing while the tasks are awaited.
        pagetest::ManualClock clock;
        WebhooksState state(m_rig->env(), clock.scheduler());
        test::waitForTask(state.reload());
        const auto loadsBefore = m_rig->peer->requests("GET", "/v1/webhooks").size();

        // w-9 is not in the loaded list; the test call only needs the record's events.
        test::waitForTask(state.test({u"w-9"_s, u"https://a.example.com/hook"_s, events, std::nullopt}));

        const auto triggers = m_rig->peer->requests("POST", "/v1/webhooks/trigger");
        QCOMPARE(triggers.size(), trigger.isEmpty() ? 0 : 1);
        if (!trigger.isEmpty()) {
            const QJsonObject body = QJsonDocument::fromJson(triggers.first().body).object();
            QCOMPARE(body.value(u"event"_s).toString(), trigger);
            // The payload is fixed for every trigger, with test sent as the string "true" rather
            // than a boolean.
            QCOMPARE(body.value(u"payload"_s).toObject(),
                     (QJsonObject{{u"source"_s, u"macos-app"_s}, {u"test"_s, u"true"_s}}));
        }
        QCOMPARE(state.actionMessage().value_or(QString()), message);
        QCOMPARE(state.actionSuccess(), success);
        // Only a sent test reloads the list.
        QCOMPARE(m_rig->peer->requests("GET", "/v1/webhooks").size(), loadsBefore + (success ? 1 : 0));
        // The list still holds a value after a skipped or failed test; no case empties it.
        QVERIFY(state.endpoints().value());
    }

    // Each flash starts its own 3 s clear timer, and a later flash does not cancel an earlier one:
    // with flashes at 0 s and 1 s, the first timer fires at 3 s and clears the second message
    // early.
    void bannerTimers()
    {
        pagetest::ManualClock clock;
        WebhooksState state(m_rig->env(), clock.scheduler());
        state.flash(u"first"_s, true);
        clock.advance(1s);
        state.flash(u"second"_s, false);
        QCOMPARE(state.actionMessage(), std::optional(u"second"_s));
        QVERIFY(!state.actionSuccess());
        // The first timer clears whatever shows, 2 s after the second flash.
        clock.advance(1999ms);
        QVERIFY(state.actionMessage());
        clock.advance(1ms);
        QVERIFY(!state.actionMessage());
        QVERIFY(!state.actionSuccess());
        // The second timer, due at 4 s, finds nothing left to clear.
        clock.advance(1s);
        QVERIFY(!state.actionMessage());
    }

    void deleteConfirmation()
    {
        pagetest::ManualClock clock;
        WebhooksView view(m_rig->env(), clock.scheduler());
        view.resize(800, 500);
        view.show();
        QTRY_COMPARE(view.model()->rowCount(), 2);
        // Records are copied now because the model is rebuilt by the reload after a delete.
        const auto first = view.model()->recordAt(0);
        const auto second = view.model()->recordAt(1);

        // "Cancel" deletes nothing and clears what was pending.
        view.state()->askDelete(first);
        QTRY_VERIFY(topPanel());
        QVERIFY(showsText(topPanel(), u"Delete webhook?"_s));
        QVERIFY(showsText(topPanel(), first.url));
        buttonNamed(topPanel(), u"Cancel"_s)->click();
        // Cancel clears the pending delete at once; only the panel's removal has to be awaited.
        QVERIFY(!view.state()->pendingDelete().get());
        QTRY_VERIFY(!topPanel());

        // Dismissing from outside the same.
        view.state()->askDelete(first);
        QTRY_VERIFY(topPanel());
        // dismiss() on the top modal item acts as closing the panel from outside it.
        ui::ZELModalCenter::shared().items().last().dismiss();
        QVERIFY(!view.state()->pendingDelete().get());
        // Gives any delete that was wrongly queued 50 ms to reach the peer before checking that
        // none was sent.
        QTest::qWait(50);
        QCOMPARE(m_rig->peer->requests("DELETE", "/v1/webhooks/w-1").size(), 0);

        // Asking for another row replaces the confirmation; "Delete" deletes that one once.
        view.state()->askDelete(first);
        // A second ask while one is pending replaces the confirmation instead of stacking another,
        // as the item count of 1 checks.
        view.state()->askDelete(second);
        QTRY_VERIFY(topPanel() && showsText(topPanel(), second.url));
        QCOMPARE(ui::ZELModalCenter::shared().items().size(), 1);
        const auto loadsBefore = m_rig->peer->requests("GET", "/v1/webhooks").size();
        buttonNamed(topPanel(), u"Delete"_s)->click();
        QTRY_COMPARE(view.state()->actionMessage(), std::optional(WebhooksState::deletedMessage));
        QVERIFY(view.state()->actionSuccess());
        QTRY_COMPARE(m_rig->peer->requests("GET", "/v1/webhooks").size(), loadsBefore + 1);
        QCOMPARE(m_rig->peer->requests("DELETE", "/v1/webhooks/w-2").size(), 1);
        QCOMPARE(m_rig->peer->requests("DELETE", "/v1/webhooks/w-1").size(), 0);
        QVERIFY(view.actionBanner()->isVisibleTo(&view));
        QCOMPARE(view.actionBanner()->message(), WebhooksState::deletedMessage);
        // Three seconds after the flash its timer clears the message and the banner hides.
        clock.advance(3s);
        QVERIFY(!view.actionBanner()->isVisibleTo(&view));

        // A refused delete keeps the list and reports in red, without reloading.
        m_rig->peer->route("DELETE", "/v1/webhooks/w-1", HttpResponse::text("locked", 409));
        const auto loads = m_rig->peer->requests("GET", "/v1/webhooks").size();
        test::waitForTask(view.state()->deleteEndpoint(first));
        QCOMPARE(view.state()->actionMessage(), std::optional(u"HTTP 409: locked"_s));
        QVERIFY(!view.state()->actionSuccess());
        QCOMPARE(m_rig->peer->requests("GET", "/v1/webhooks").size(), loads);
        // Two rows remain because the peer's list never dropped w-2 and the refused delete
        // triggers no reload.
        QCOMPARE(view.model()->rowCount(), 2);
    }

    void rowActions()
    {
        WebhooksView view(m_rig->env());
        view.resize(800, 500);
        view.show();
        QTRY_COMPARE(view.model()->rowCount(), 2);
        // The row's menu: "Send test event", then "Delete".
        std::unique_ptr<QMenu> menu(view.delegate()->actionMenu(view.model()->index(0), &view));
        QStringList entries;
        for (QAction *action : menu->actions())
            entries.append(action->text());
        QCOMPARE(entries, (QStringList{u"Send test event"_s, u"Delete"_s}));
        menu->actions().at(1)->trigger();
        QCOMPARE(view.state()->pendingDelete().get()->id, u"w-1"_s);
        // Clears the pending delete so that triggering the other entry starts from nothing.
        view.state()->pendingDelete().set(std::nullopt);
        menu->actions().at(0)->trigger();
        QTRY_COMPARE(m_rig->peer->requests("POST", "/v1/webhooks/trigger").size(), 1);
        // The sent test reloads the list, which builds a new list view: wait for it.
        QTRY_COMPARE(m_rig->peer->requests("GET", "/v1/webhooks").size(), 2);
        QTRY_VERIFY(view.state()->endpoints().value() && view.list());

        // The buttons answer a click where they are drawn.
        const QRect row = view.list()->visualRect(view.model()->index(1));
        const QList<QRectF> rects = view.delegate()->actionRects(row, view.model()->index(1));
        QCOMPARE(rects.size(), 2);
        // Moving first sets hover on the row before the click, as a real pointer would.
        QTest::mouseMove(view.list()->viewport(), rects.at(1).center().toPoint());
        QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, rects.at(1).center().toPoint());
        QTRY_VERIFY(view.state()->pendingDelete().get());
        QCOMPARE(view.state()->pendingDelete().get()->id, u"w-2"_s);
    }

    // A GET is expected on the first show and again for each new online generation; a repeated
    // generation and going offline load nothing.
    void reloadsPerOnlineGeneration()
    {
        WebhooksView view(m_rig->env());
        view.show();
        QTRY_COMPARE(m_rig->peer->requests("GET", "/v1/webhooks").size(), 1);
        QTRY_COMPARE(view.model()->rowCount(), 2);
        m_rig->monitor->comeOnline();
        QTRY_COMPARE(m_rig->peer->requests("GET", "/v1/webhooks").size(), 2);
        m_rig->monitor->repeatGeneration();
        m_rig->monitor->goOffline();
        // Waits 100 ms so that a wrongly started load would have reached the peer before the count
        // is checked.
        QTest::qWait(100);
        QCOMPARE(m_rig->peer->requests("GET", "/v1/webhooks").size(), 2);
        m_rig->monitor->comeOnline();
        QTRY_COMPARE(m_rig->peer->requests("GET", "/v1/webhooks").size(), 3);
    }

    // Destroys the view while its 200 ms load is still outstanding, then lets the late answer
    // arrive; the test passes if nothing fails in that time.
    void leavingMidLoad()
    {
        m_rig->peer->route("GET", "/v1/webhooks", HttpResponse::json("[]").after(200ms));
        auto view = std::make_unique<WebhooksView>(m_rig->env());
        view->show();
        QTRY_VERIFY(view->state()->isLoading());
        view.reset();
        QTest::qWait(300);
        pagetest::settle();
    }

    // Pictures for people to look at: $OLVANE_BUILD_DIR/screenshots/pages/webhooks-*.png.
    void screenshots()
    {
        // A third endpoint with a long URL shows how a row cuts it off at its end.
        m_endpoints.append(endpoint(u"w-3"_s,
                                    u"https://automation.internal.example.net/very/long/path/that/keeps/going/to/show/how/a/long/url/is/cut/off/at/the/end/of/the/row/instead/of/wrapping"_s,
                                    {u"memory.forgotten"_s, u"custom.event"_s, u"lifecycle.applied"_s}, u"2026-12-10T08:00:00Z"_s));
        // Light, then dark, each with its own page and clock; the override is cleared afterwards
        // so later tests see the system appearance.
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            pagetest::ManualClock clock;
            WebhooksView page(m_rig->env(), clock.scheduler());
            page.resize(900, 520);
            page.show();
            QTRY_COMPARE(page.model()->rowCount(), 3);
            // The flash puts the banner in the picture, and the manual clock keeps its timer from
            // clearing it before the grab.
            page.state()->flash(u"Test memory.created sent"_s, true);
            pagetest::settle();
            // Hovering over row 1 puts a hovered row in the picture.
            QTest::mouseMove(page.list()->viewport(), page.list()->visualRect(page.model()->index(1)).center());
            QTest::qWait(100);
            page.setFocus();
            QVERIFY(page.grab().save(olvane::test::screenshotFolder() + u"/webhooks"_s + (dark ? u"-dark.png"_s : u"-light.png"_s)));
        }
        ui::Appearance::instance().setOverride(std::nullopt);
    }

private:
    // Created fresh in init and destroyed in cleanup, so routes and recorded requests never carry
    // over between tests.
    std::unique_ptr<pagetest::PageRig> m_rig;
    // Time returned by the clock installed in lastTriggeredAgeMovesOn; moving it changes every
    // relative age read afterwards.
    QDateTime m_now;
    // Body served for GET /v1/webhooks; the route lambdas read it on each request.
    QJsonArray m_endpoints;
};

QTEST_MAIN(WebhooksTest)
#include "tst_webhooks.moc"
