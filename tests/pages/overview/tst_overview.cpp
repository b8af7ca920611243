/*
 * Tests the overview page offscreen against a fake HTTP peer: the pure formatting helpers (uptime,
 * counts, metric text, queue colour, sync banner text, grid columns), how OverviewState sends its
 * four requests and stores their answers, and how OverviewView shows loading, running, starting,
 * stopped, not-answering and stale states. Each test gets a fresh PageRig in init and loses it in
 * cleanup, so peer routes, the engine fake, the outbox and the reachability monitor never carry
 * over between tests. Tests either drive the state directly or click the view's buttons, then call
 * settle so the widgets catch up before their visible label and button texts are checked. Several
 * tests also save light and dark screenshots.
 */
#include "api/ApiClient.h"
#include "pages/PageFakes.h"
#include "pages/overview/OverviewFormat.h"
#include "pages/overview/OverviewSections.h"
#include "pages/overview/OverviewState.h"
#include "pages/overview/OverviewView.h"
#include "pages/overview/OverviewWidgets.h"
#include "support/HttpPeer.h"
#include "support/PaintLog.h"
#include "support/TestSupport.h"
#include "ui/AdaptiveGrid.h"
#include "ui/Buttons.h"
#include "ui/LoadState.h"
#include "ui/Swatch.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <QCoro/QCoroTask>

using namespace olvane;
using pagetest::settle;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::OverviewState;
using test::HttpPeer;
using test::HttpResponse;

namespace {

// Only the status and memory count vary. The fixed figures show up on the page: version 2.1.3 as
// "v2.1.3", uptime 3661 s as "1h 1m", 7 entities and 3 events.
QByteArray healthJson(const char *status = "ok", qint64 memories = 12345)
{
    return QStringLiteral(R"({"status":"%1","version":"2.1.3","uptime_secs":3661,)"
                          R"("storage":{"memories_count":%2,"entities_count":7,"events_count":3}})")
        .arg(QLatin1String(status), QString::number(memories))
        .toUtf8();
}

// The four-argument arg fills %1 to %4 in that order: id, type, space, lifecycle. The content
// becomes "memory <id>", so the id appears twice.
QByteArray memoryJson(const QString &id, const QString &type, const QString &space, const QString &lifecycle = QStringLiteral("active"))
{
    return QStringLiteral(R"({"id":"%1","content":"memory %1","memory_type":"%2","lifecycle":"%4","importance":0.5,)"
                          R"("evergreen":false,"tags":[],"space":"%3","created_at":"2026-01-01T00:00:00Z"})")
        .arg(id, type, space, lifecycle)
        .toUtf8();
}

// Produces a JSON array of count episodic memories in space "user", with ids made of the prefix
// and an index (r0 to r5, s0 to s10). A count of 0 gives "[]".
QByteArray memoryList(int count, const QString &prefix = QStringLiteral("m"))
{
    QByteArrayList items;
    for (int i = 0; i < count; ++i)
        items.append(memoryJson(prefix + QString::number(i), QStringLiteral("episodic"), QStringLiteral("user")));
    return '[' + items.join(',') + ']';
}

// Sets only the type and the space, which is all countBy needs here.
model::MemoryUnit memory(const QString &type, const QString &space = QStringLiteral("user"))
{
    model::MemoryUnit m;
    m.memoryType = type;
    m.space = space;
    return m;
}

// An engine that answers all four overview requests.
void serveEngine(HttpPeer &peer, const QByteArray &health = healthJson(), int recent = 6, int sample = 11)
{
    // The default answers give 12345 memories, 2 pending conversations, 6 recent memories and 11
    // in the breakdown sample. Tests pass other counts to see updates.
    peer.route("GET", "/health", HttpResponse::json(health));
    peer.route("GET", "/v1/ingest/conversation/stats", HttpResponse::json(R"({"pending":2,"processed":9})"));
    peer.route("GET", "/v1/memories?limit=6&recent=true", HttpResponse::json(memoryList(recent, QStringLiteral("r"))));
    peer.route("GET", "/v1/memories?limit=200", HttpResponse::json(memoryList(sample, QStringLiteral("s"))));
}

void runReload(OverviewState &state)
{
    // Blocks in a nested event loop until the reload's task finishes, so its results can be read
    // straight after.
    QCoro::waitFor(state.reload());
}

// Unlike the workers page helper, this one takes any QLabel, keeps empty texts and can filter by
// object name.
QStringList visibleTexts(QWidget *root, const QString &objectName = QString())
{
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>(objectName)) {
        if (label->isVisibleTo(root))
            texts.append(label->text());
    }
    return texts;
}

QStringList buttonTexts(QWidget *root)
{
    QStringList texts;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        // Only buttons visible within root count, so hidden banner actions are left out.
        if (button->isVisibleTo(root))
            texts.append(button->text());
    }
    return texts;
}

// Whether a section of that object name is on the page (sections are hidden, never removed).
bool sectionShown(QWidget *root, const QString &objectName)
{
    for (QWidget *section : root->findChildren<QWidget *>(objectName)) {
        if (section->isVisibleTo(root))
            return true;
    }
    return false;
}

int visibleSpinners(QWidget *root)
{
    int shown = 0;
    // The bool adds 0 or 1 per spinner.
    for (ui::ZelSpinner *spinner : root->findChildren<ui::ZelSpinner *>())
        shown += spinner->isVisibleTo(root);
    return shown;
}

QAbstractButton *buttonNamed(QWidget *root, const QString &text)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        // Only visible buttons match, so a hidden "Start Server" gives nullptr.
        if (button->isVisibleTo(root) && button->text() == text)
            return button;
    }
    return nullptr;
}


} // namespace

class OverviewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ui::initResources(); }

    void init()
    {
        // Each test gets a new rig, so routes and fake state from earlier tests are gone.
        m_rig = std::make_unique<pagetest::PageRig>();
    }
    void cleanup()
    {
        // Settles before the rig is dropped, so pending work runs while the rig still exists.
        settle();
        m_rig.reset();
    }

    void uptimeText_data()
    {
        // Under a minute the text is seconds only, and a negative value passes through as seconds.
        // Under an hour it is minutes and seconds. From an hour up it is hours and minutes with
        // the seconds dropped, and there is no day unit: 90061 s is 25h 1m 1s and shows as "25h
        // 1m".
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"0s"_s;
        QTest::newRow("negative") << qint64(-5) << u"-5s"_s;
        QTest::newRow("59") << qint64(59) << u"59s"_s;
        QTest::newRow("60") << qint64(60) << u"1m 0s"_s;
        QTest::newRow("61") << qint64(61) << u"1m 1s"_s;
        QTest::newRow("3599") << qint64(3599) << u"59m 59s"_s;
        QTest::newRow("3600") << qint64(3600) << u"1h 0m"_s;
        QTest::newRow("3661 drops seconds") << qint64(3661) << u"1h 1m"_s;
        QTest::newRow("no day unit") << qint64(90061) << u"25h 1m"_s;
    }
    void uptimeText()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        // Checks each row of uptimeText_data against formatUptime.
        QCOMPARE(pages::formatUptime(seconds), text);
    }

    void countsAndFigures()
    {
        // Largest first; ties keep the order their keys first appeared in; case and blanks count.
        const QList<model::MemoryUnit> sample{memory(u"semantic"_s), memory(u"episodic"_s), memory(u"fact"_s),
                                              memory(u"episodic"_s), memory(u"semantic"_s), memory(u"episodic"_s),
                                              memory(u"fact"_s), memory(u"Episodic"_s, QString())};
        // Worked count: episodic 3, semantic 2, fact 2, "Episodic" 1. semantic comes before fact
        // because it appears first in the sample.
        const auto byType = pages::countBy(sample, [](const model::MemoryUnit &m) { return m.memoryType; });
        const pages::CountList expected{{u"episodic"_s, 3}, {u"semantic"_s, 2}, {u"fact"_s, 2}, {u"Episodic"_s, 1}};
        QCOMPARE(byType, expected);
        const auto bySpace = pages::countBy(sample, [](const model::MemoryUnit &m) { return m.space; });
        // The last sample's empty space counts as its own key. It comes last with 1 because "user"
        // has 7.
        QCOMPARE(bySpace.last(), (QPair<QString, int>(QString(), 1)));
        // An empty input gives an empty list.
        QVERIFY(pages::countBy({}, [](const model::MemoryUnit &m) { return m.space; }).isEmpty());

        QCOMPARE(pages::metricText(12345), u"12345"_s);
        // A missing value shows an em dash.
        QCOMPARE(pages::metricText(std::nullopt), u"\u2014"_s);
        // No queue count and a count of zero are both green. One pending turns warnYellow.
        QCOMPARE(pages::queueColour(std::nullopt), ui::ZEL::okGreen);
        QCOMPARE(pages::queueColour(0), ui::ZEL::okGreen);
        QCOMPARE(pages::queueColour(1), ui::ZEL::warnYellow);
        QCOMPARE(pages::syncBannerText(1, false), u"Syncing memory \u2014 1 conversation(s) pending."_s);
        QCOMPARE(pages::syncBannerText(3, true),
                 u"Memory sync degraded \u2014 3 conversation(s) waiting to be learned. Will retry when the server is reachable."_s);
        // The third and fourth flags each add a sentence after the base text, in that order: held
        // in memory only, then may be sent again after a restart.
        QCOMPARE(pages::syncBannerText(2, false, true),
                 u"Syncing memory \u2014 2 conversation(s) pending. Held in memory only: they could not be saved to disk."_s);
        QCOMPARE(pages::syncBannerText(2, false, false, true),
                 u"Syncing memory \u2014 2 conversation(s) pending. Some already sent or erased are still on disk: they may be "
                 "sent again after a restart."_s);
        QCOMPARE(ui::AdaptiveGrid::columnsFor(430, 200, 12), 2);
        QCOMPARE(ui::AdaptiveGrid::columnsFor(900, 200, 12), 4);
        // Even a width of 150, below 200, still yields one column rather than zero.
        QCOMPARE(ui::AdaptiveGrid::columnsFor(150, 200, 12), 1);
    }

    // The four requests go out together and are stored in the fixed order, whatever order
    // their answers come in.
    void reloadStoresInOrder()
    {
        serveEngine(*m_rig->peer);
        // Health answers 300 ms late, after the other three. The stored order still puts health
        // first, so answers are applied in a fixed order, not in the order they arrive.
        m_rig->peer->route("GET", "/health", HttpResponse::json(healthJson()).after(300ms));
        OverviewState state(env());
        QStringList stored;
        // Records each field the first time a changed signal finds it set.
        connect(&state, &OverviewState::changed, this, [&] {
            const auto note = [&](bool set, const QString &name) {
                if (set && !stored.contains(name))
                    stored.append(name);
            };
            note(state.health().has_value(), u"health"_s);
            note(state.pending().has_value(), u"pending"_s);
            note(!state.recentMemories().isEmpty(), u"recent"_s);
            note(!state.breakdownSample().isEmpty(), u"sample"_s);
        });
        // Starts the reload without waiting, so the test can look while the requests are in
        // flight.
        auto task = state.reload();
        QVERIFY(m_rig->peer->waitForRequests(4));
        QVERIFY(stored.isEmpty()); // all four are out while health is still unanswered
        // Moves the task into waitFor, which runs the event loop until all four results are
        // stored.
        QCoro::waitFor(std::move(task));
        QCOMPARE(stored, (QStringList{u"health"_s, u"pending"_s, u"recent"_s, u"sample"_s}));
        QCOMPARE(state.health()->storage.memoriesCount, 12345);
        QCOMPARE(state.pending(), std::optional<qint64>(2));
        QCOMPARE(state.recentMemories().size(), 6);
        QCOMPARE(state.breakdownSample().size(), 11);
        // engineRunning follows the health answer, and with health answered no failure is set.
        QVERIFY(state.engineRunning());
        QVERIFY(!state.failure());
    }

    void reloadFailures()
    {
        serveEngine(*m_rig->peer);
        OverviewState state(env());
        runReload(state);
        // A first load that succeeds, to compare against.
        QVERIFY(state.health());

        // Stats and lists failing alone are silent.
        m_rig->peer->route("GET", "/v1/ingest/conversation/stats", HttpResponse::text("down", 503));
        m_rig->peer->route("GET", "/v1/memories", HttpResponse::text("down", 503));
        runReload(state);
        // Failed stats and list requests set no failure. Only health does.
        QVERIFY(!state.failure());
        // A failed side request clears its earlier value: pending was 2 and is now empty, and both
        // lists are emptied.
        QVERIFY(!state.pending());
        QVERIFY(state.recentMemories().isEmpty());
        QVERIFY(state.breakdownSample().isEmpty());

        // A health failure keeps what an earlier load stored and abandons the others.
        serveEngine(*m_rig->peer);
        // Stores fresh values before the run whose health request fails.
        runReload(state);
        // Health fails at 50 ms, while stats and the sample would answer at 400 ms. A reload that
        // ends well under 400 ms shows those requests were abandoned.
        m_rig->peer->route("GET", "/health", HttpResponse::text("boom", 500).after(50ms));
        m_rig->peer->route("GET", "/v1/ingest/conversation/stats", HttpResponse::json(R"({"pending":99})").after(400ms));
        m_rig->peer->route("GET", "/v1/memories?limit=200", HttpResponse::json(memoryList(1)).after(400ms));
        QElapsedTimer clock;
        clock.start();
        runReload(state);
        QVERIFY2(clock.elapsed() < 350, "the abandoned requests were waited for to their answers");
        QCOMPARE(*state.failure(), u"HTTP 500: boom"_s);
        // Unlike the side requests, a health failure keeps the earlier stored answers: 12345
        // memories, 2 pending, 11 sampled.
        QCOMPARE(state.health()->storage.memoriesCount, 12345);
        QCOMPARE(state.pending(), std::optional<qint64>(2));
        QCOMPARE(state.breakdownSample().size(), 11);
        // The engine counts as not running even though health() still holds the old answer.
        QVERIFY(!state.engineRunning());
        // Waits past the 400 ms answers. pending is still 2 rather than 99, so late replies are
        // never applied.
        QTest::qWait(500);
        QCOMPARE(state.pending(), std::optional<qint64>(2));

        // The next reload clears the error at its start.
        serveEngine(*m_rig->peer);
        m_rig->peer->route("GET", "/health", HttpResponse::json(healthJson()).after(200ms));
        // The failure is cleared at once, before the delayed health answer comes back.
        auto task = state.reload();
        QVERIFY(!state.failure());
        QCoro::waitFor(std::move(task));
        QVERIFY(state.engineRunning());
    }

    void engineDownPage()
    {
        // Points the client at a free local port where nothing listens, so every request fails to
        // connect.
        m_rig->api->setBaseUrl(u"http://127.0.0.1:"_s + QString::number(test::freeLocalPort()));
        pages::OverviewView view(env());
        view.resize(900, 1000);
        view.show();
        QTRY_VERIFY(view.state()->failure());
        settle();
        // A connection failure shows this fixed message rather than an HTTP status text.
        QCOMPARE(visibleTexts(&view, u"errorMessage"_s), QStringList{u"Can't reach the Olvane server."_s});
        const QStringList texts = visibleTexts(&view);
        QVERIFY(texts.contains(u"Server stopped"_s));
        // Nothing was answered about memories, so nothing is claimed about them.
        QVERIFY(!texts.contains(u"No memories yet."_s));
        QVERIFY(!texts.contains(u"Nothing recorded yet."_s));
        // Once the failure is known, no section keeps a spinner.
        QCOMPARE(visibleSpinners(&view), 0);
        // All four metric cards show an em dash because no figure was answered.
        QCOMPARE(visibleTexts(&view, u"metricValue"_s), QStringList(4, u"\u2014"_s));
        QVERIFY(buttonTexts(&view).contains(u"Start Server"_s));
        QVERIFY(!sectionShown(&view, u"heroCard"_s));
    }

    void loadedPage()
    {
        serveEngine(*m_rig->peer, healthJson("OK"));
        pages::OverviewView view(env());
        view.resize(900, 1200);
        view.show();
        QTRY_COMPARE(view.state()->breakdownSample().size(), 11);
        settle();
        // The four metric cards show memories, entities, events and pending conversations, taken
        // from health and stats.
        QCOMPARE(visibleTexts(&view, u"metricValue"_s), (QStringList{u"12345"_s, u"7"_s, u"3"_s, u"2"_s}));
        QCOMPARE(visibleTexts(&view, u"version"_s), QStringList{u"v2.1.3"_s});
        QCOMPARE(visibleTexts(&view, u"uptime"_s), QStringList{u"Uptime: 1h 1m"_s});
        // Only "ok" exactly is healthy: capitals are shown red.
        auto *word = view.findChild<ui::ZelLabel *>(u"statusWord"_s);
        QCOMPARE(word->text(), u"OK"_s);
        QCOMPARE(word->resolvedColour(), ui::ZEL::errorRed.resolve(word));
        QVERIFY(visibleTexts(&view).contains(u"12345"_s)); // the hero counter, no grouping
        QVERIFY(visibleTexts(&view).contains(u"Server running"_s));
        int rows = 0;
        for (QWidget *row : view.findChildren<QWidget *>(u"recentRow"_s))
            rows += row->isVisibleTo(&view);
        // Six recent memories are served and five rows show.
        QCOMPARE(rows, 5);
        // All 11 sampled memories are episodic, so the legend's first entry carries the whole
        // sample.
        QCOMPARE(visibleTexts(&view, u"legendEntry"_s).first(), u"episodic (11)"_s);

        // The buttons ask the API client to navigate. The test reads the page name it was asked
        // for.
        buttonNamed(&view, u"Explore graph"_s)->click();
        QCOMPARE(m_rig->api->pendingNavigation(), u"Knowledge Graph"_s);
        buttonNamed(&view, u"View all"_s)->click();
        QCOMPARE(m_rig->api->pendingNavigation(), u"Memories"_s);
    }

    // Start, restart and stop from the server banner (no supervisor: the engine is left alone).
    void serverBannerFlows()
    {
        serveEngine(*m_rig->peer);
        // Short action timings keep the start and restart waits brief in this test.
        pages::OverviewView view(env(), OverviewState::Timings{300ms, 400ms});
        view.resize(900, 1000);
        view.show();
        OverviewState *state = view.state();
        QTRY_VERIFY(state->engineRunning());
        settle();
        QVERIFY(buttonTexts(&view).contains(u"Restart"_s));
        QVERIFY(buttonTexts(&view).contains(u"Stop"_s));
        QVERIFY(!buttonTexts(&view).contains(u"Start Server"_s));

        // Stop asks the engine fake, clears health, records a manual-stop failure and hides the
        // hero card.
        buttonNamed(&view, u"Stop"_s)->click();
        settle();
        QCOMPARE(m_rig->engine->asked, QStringList{u"stop"_s});
        QVERIFY(!state->health());
        QCOMPARE(*state->failure(), u"Server stopped manually."_s);
        QVERIFY(visibleTexts(&view).contains(u"Server stopped"_s));
        QVERIFY(!sectionShown(&view, u"heroCard"_s));

        // Counts the health requests so far, to show that Start triggers exactly one more.
        const qsizetype before = m_rig->peer->requests("GET", "/health").size();
        buttonNamed(&view, u"Start Server"_s)->click();
        settle();
        // While the start runs, the banner shows "Please wait…" and offers no second Start.
        QVERIFY(state->serverActionInProgress());
        QVERIFY2(visibleTexts(&view).contains(u"Please wait\u2026"_s), qPrintable(visibleTexts(&view).join(u'|')));
        QVERIFY(!buttonTexts(&view).contains(u"Start Server"_s));
        QTRY_VERIFY(!state->serverActionInProgress());
        QCOMPARE(m_rig->engine->asked, (QStringList{u"stop"_s, u"start"_s}));
        QCOMPARE(m_rig->peer->requests("GET", "/health").size(), before + 1);
        QVERIFY(state->engineRunning());

        // Health now fails, so the restart ends with the engine not running.
        m_rig->peer->route("GET", "/health", HttpResponse::text("no", 503));
        buttonNamed(&view, u"Restart"_s)->click();
        QVERIFY(state->serverActionInProgress());
        QVERIFY(state->health()); // running is shown while waiting
        QTRY_VERIFY(!state->serverActionInProgress());
        QVERIFY(!state->engineRunning());
        QCOMPARE(m_rig->engine->asked.last(), u"restart"_s);
        settle();
        // After the failed restart, Start Server is offered again.
        QVERIFY(buttonTexts(&view).contains(u"Start Server"_s));
    }

    // A restart the supervisor refused says why when the reload that follows finds no engine; an
    // engine that answers anyway shows as running, with nothing to report.
    void aRefusedRestartSaysWhy()
    {
        serveEngine(*m_rig->peer);
        // Short timings keep each restart's wait brief.
        pages::OverviewView view(env(), OverviewState::Timings{100ms, 100ms});
        view.resize(900, 1000);
        view.show();
        OverviewState *state = view.state();
        QTRY_VERIFY(state->engineRunning());

        m_rig->engine->restartResult = engine::LaunchResult::refused(u"The engine exited with status 1 right after it started; "
                                                                     "server.log says why."_s);
        // Health fails, so the reload after the refused restart finds no engine.
        m_rig->peer->route("GET", "/health", HttpResponse::text("no", 503));
        QCoro::waitFor(state->restartServer());
        settle();
        QVERIFY(!state->serverActionInProgress());
        const QString refused = u"Could not restart the engine: The engine exited with status 1 right after it started; "
                                "server.log says why."_s;
        // The failure is the refusal reason with the "Could not restart the engine: " prefix,
        // shown as the single error message.
        QCOMPARE(state->failure(), std::optional(refused));
        QCOMPARE(visibleTexts(&view, u"errorMessage"_s), QStringList{refused});
        QVERIFY(buttonTexts(&view).contains(u"Start Server"_s));

        // Refused again, but this time health answers. The engine shows as running and the refusal
        // is not reported.
        m_rig->engine->restartResult = engine::LaunchResult::refused(u"The engine is already starting."_s);
        m_rig->peer->route("GET", "/health", HttpResponse::json(healthJson()));
        QCoro::waitFor(state->restartServer());
        QVERIFY(state->engineRunning());
        QCOMPARE(state->failure(), std::nullopt);
        QCOMPARE(m_rig->engine->asked, (QStringList{u"restart"_s, u"restart"_s}));
    }

    void syncBanner()
    {
        serveEngine(*m_rig->peer);
        pages::OverviewView view(env());
        view.resize(900, 1000);
        view.show();
        settle();
        // With nothing queued the sync banner is hidden.
        QVERIFY(!sectionShown(&view, u"syncBanner"_s));
        // One conversation pending, not degraded, which matches syncBannerText(1, false).
        m_rig->outbox->set(1, false);
        settle();
        QCOMPARE(visibleTexts(&view).filter(u"Syncing"_s), QStringList{pages::syncBannerText(1, false)});
        auto *retry = view.findChild<QPushButton *>(u"retryNow"_s);
        // Retry flushes the outbox once. The button stays disabled until the flush ends.
        retry->click();
        settle();
        QCOMPARE(m_rig->outbox->flushes, 1);
        QVERIFY(!view.findChild<QPushButton *>(u"retryNow"_s)->isEnabled()); // disabled while flushing
        QTRY_VERIFY(view.findChild<QPushButton *>(u"retryNow"_s)->isEnabled());
        m_rig->outbox->set(1, true);
        settle();
        QCOMPARE(visibleTexts(&view).filter(u"degraded"_s), QStringList{pages::syncBannerText(1, true)});
        // A queue that could not be saved says so in its count.
        m_rig->outbox->inMemoryOnly = true;
        m_rig->outbox->set(1, true);
        settle();
        QCOMPARE(visibleTexts(&view).filter(u"degraded"_s),
                 QStringList{u"Memory sync degraded \u2014 1 conversation(s) waiting to be learned. Will retry when the server is "
                             "reachable. Held in memory only: they could not be saved to disk."_s});
        // With both flags set the text matches syncBannerText(1, true, true, true).
        m_rig->outbox->resendAfterRestart = true;
        m_rig->outbox->set(1, true);
        settle();
        QCOMPARE(visibleTexts(&view).filter(u"degraded"_s), QStringList{pages::syncBannerText(1, true, true, true)});
        // With zero pending the banner is hidden again.
        m_rig->outbox->set(0, false);
        settle();
        QVERIFY(!sectionShown(&view, u"syncBanner"_s));
    }

    // Reloads and queue changes update the sections in place: the same widgets, the keyboard
    // focus where the user left it and the scroll position kept.
    void updatesInPlace()
    {
        serveEngine(*m_rig->peer);
        pages::OverviewView view(env());
        view.resize(900, 600);
        view.show();
        view.activateWindow();
        // The window must be active for the focus checks below to mean anything.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        OverviewState *state = view.state();
        QTRY_COMPARE(state->breakdownSample().size(), 11);
        m_rig->outbox->set(2, false);
        settle();
        // A snapshot of every child widget. Comparing it later shows nothing was created or
        // destroyed.
        const QList<QWidget *> before = view.findChildren<QWidget *>();

        auto *retry = view.findChild<QPushButton *>(u"retryNow"_s);
        QVERIFY(retry->isVisibleTo(&view));
        // Focus goes to Retry and the page is scrolled halfway. Both must survive the updates that
        // follow.
        retry->setFocus();
        QScrollBar *bar = view.scrollArea()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum() / 2);
        const int scrolled = bar->value();

        // The queue count changes twice and the engine comes back once (a reload) with other answers.
        m_rig->outbox->set(5, false);
        m_rig->outbox->set(3, true);
        // New answers: 99 memories, 2 recent and 3 sampled. comeOnline then triggers the reload
        // that fetches them.
        serveEngine(*m_rig->peer, healthJson("ok", 99), 2, 3);
        m_rig->monitor->comeOnline();
        QTRY_COMPARE(state->breakdownSample().size(), 3);
        settle();

        QCOMPARE(QApplication::focusWidget(), retry);
        QCOMPARE(visibleTexts(&view).filter(u"degraded"_s), QStringList{pages::syncBannerText(3, true)});
        QCOMPARE(bar->value(), scrolled);
        QCOMPARE(visibleTexts(&view, u"metricValue"_s).first(), u"99"_s);
        int rows = 0;
        for (QWidget *row : view.findChildren<QWidget *>(u"recentRow"_s))
            rows += row->isVisibleTo(&view);
        QCOMPARE(rows, 2);
        // The same widgets in the same order: the sections were updated rather than rebuilt.
        QCOMPARE(view.findChildren<QWidget *>(), before);

        // A failed reload and a stop change what is shown, never the widgets.
        m_rig->peer->route("GET", "/health", HttpResponse::text("down", 503));
        // A failed reload followed by a stop. The hero card is hidden, not removed.
        runReload(*state);
        state->stopServer();
        settle();
        QVERIFY(!sectionShown(&view, u"heroCard"_s));
        QCOMPARE(view.findChildren<QWidget *>(), before);
    }

    // Until an answer arrives nothing is claimed: no stopped engine, no empty lists, the loading
    // state instead. "No memories yet." follows only an empty answer, never a failed list request.
    void loadingIsNotEmptiness()
    {
        // Both lists are empty and answered late, at 600 ms, and health at 400 ms, so the first
        // checks see pure loading.
        serveEngine(*m_rig->peer, healthJson("ok", 40), 0, 0);
        m_rig->peer->route("GET", "/health", HttpResponse::json(healthJson("ok", 40)).after(400ms));
        m_rig->peer->route("GET", "/v1/memories", HttpResponse::json("[]").after(600ms));
        pages::OverviewView view(env());
        view.resize(900, 1000);
        view.show();
        settle();
        QStringList texts = visibleTexts(&view);
        for (const QString &claim : {u"Server stopped"_s, u"Server running"_s, u"No memories yet."_s, u"Nothing recorded yet."_s})
            QVERIFY2(!texts.contains(claim), qPrintable(claim));
        QVERIFY(texts.contains(u"Checking server\u2026"_s));
        QVERIFY(!buttonTexts(&view).contains(u"Start Server"_s));
        QCOMPARE(visibleSpinners(&view), 3); // the server banner and both cards

        QTRY_VERIFY(view.state()->engineRunning());
        settle();
        QVERIFY(!visibleTexts(&view).contains(u"No memories yet."_s)); // health alone says nothing of the lists
        // sampleKnown becomes true only when the sample list answers, even though that answer is
        // empty.
        QTRY_VERIFY(view.state()->sampleKnown());
        settle();
        texts = visibleTexts(&view);
        QVERIFY(texts.contains(u"No memories yet."_s));
        QVERIFY(texts.contains(u"Nothing recorded yet."_s));
        QCOMPARE(visibleSpinners(&view), 0);

        // 40 memories counted but the sample request failed: the card claims nothing.
        m_rig->peer->route("GET", "/v1/memories", HttpResponse::text("down", 503));
        runReload(*view.state());
        settle();
        texts = visibleTexts(&view);
        QVERIFY(texts.contains(u"40"_s));
        QVERIFY(!texts.contains(u"No memories yet."_s));
        QVERIFY(!texts.contains(u"Nothing recorded yet."_s));
    }

    // While the engine has never answered, a reload (here for a capture saved elsewhere) keeps
    // the stopped banner and its "Start Server", so the keyboard focus stays on it.
    void reloadKeepsTheServerStateAndTheFocus()
    {
        // Health fails from the first request, so the page settles on the stopped banner.
        m_rig->peer->route("GET", "/health", HttpResponse::text("down", 503));
        pages::OverviewView view(env());
        view.resize(900, 1000);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTRY_VERIFY(view.state()->failure());
        settle();
        QAbstractButton *start = buttonNamed(&view, u"Start Server"_s);
        QVERIFY(start);
        // Tab focus on Start Server. The reload below must not move it.
        start->setFocus(Qt::TabFocusReason);

        // The next failure comes 400 ms late, so the checks below run while the reload is in
        // flight.
        m_rig->peer->route("GET", "/health", HttpResponse::text("down", 503).after(400ms));
        // Announcing a memory change starts a reload.
        m_rig->api->announceMemoriesChanged();
        settle();
        QVERIFY(view.state()->isLoading());
        const QStringList texts = visibleTexts(&view);
        // The stopped banner stays during the reload instead of turning to "Checking server…",
        // which would hide the button holding focus.
        QVERIFY2(texts.contains(u"Server stopped"_s), qPrintable(texts.join(u'|')));
        QVERIFY(!texts.contains(u"Checking server\u2026"_s));
        QVERIFY(start->isVisible());
        QCOMPARE(QApplication::focusWidget(), start);
        QTRY_VERIFY(!view.state()->isLoading());
        settle();
        QCOMPARE(QApplication::focusWidget(), start);
        QVERIFY(view.state()->failure());
    }

    // The application's own engine is launched but does not answer yet: the banner says it is
    // starting and offers no second start, and no failure is reported; if the launch dies
    // silent, the page says the engine stopped, and why.
    void ownEngineStartingIsNotAStoppedOne()
    {
        m_rig->peer->route("GET", "/health", HttpResponse::text("down", 503));
        // The engine fake reports its own process as running while health fails: the page treats
        // that as starting.
        m_rig->engine->setProcessRunning(true);
        pages::OverviewView view(env());
        view.resize(900, 1000);
        view.show();
        // Waits until the first reload has finished, so the state reflects its failed health
        // answer.
        QTRY_VERIFY(view.state()->reloadsStarted() == 1 && !view.state()->isLoading());
        settle();
        QCOMPARE(view.state()->serverState(), OverviewState::ServerState::starting);
        QVERIFY(visibleTexts(&view).contains(u"Server starting\u2026"_s));
        QVERIFY(!buttonTexts(&view).contains(u"Start Server"_s));
        // While starting, Stop is offered and Start Server is not.
        QVERIFY(buttonTexts(&view).contains(u"Stop"_s));
        QVERIFY(!view.state()->failure());
        QVERIFY(visibleTexts(&view, u"errorMessage"_s).isEmpty());

        // When the process exits, the last health error becomes the failure and the banner turns
        // to stopped.
        m_rig->engine->setProcessRunning(false);
        QTRY_VERIFY(view.state()->failure());
        settle();
        QCOMPARE(*view.state()->failure(), u"HTTP 503: down"_s);
        QVERIFY(visibleTexts(&view).contains(u"Server stopped"_s));
        QVERIFY(buttonTexts(&view).contains(u"Start Server"_s));

        // Launched again, it answers at last.
        m_rig->engine->setProcessRunning(true);
        // Running again with health still failing, the state goes back to starting with no
        // failure.
        QTRY_VERIFY(!view.state()->failure() && !view.state()->isLoading());
        QCOMPARE(view.state()->serverState(), OverviewState::ServerState::starting);
        serveEngine(*m_rig->peer);
        // comeOnline triggers the reload that now gets an answer.
        m_rig->monitor->comeOnline();
        QTRY_VERIFY(view.state()->engineRunning());
        settle();
        QVERIFY(visibleTexts(&view).contains(u"Server running"_s));

        // Answered once, then silent while the process lives: not answering, not starting.
        m_rig->peer->route("GET", "/health", HttpResponse::text("down", 503));
        // Health fails again while the process lives. Because an answer came earlier, the state is
        // notAnswering, not starting, and the failure is reported.
        runReload(*view.state());
        settle();
        QCOMPARE(view.state()->serverState(), OverviewState::ServerState::notAnswering);
        QVERIFY(visibleTexts(&view).contains(u"Server not answering"_s));
        QVERIFY(!buttonTexts(&view).contains(u"Start Server"_s));
        QCOMPARE(*view.state()->failure(), u"HTTP 503: down"_s);
    }

    // The page follows the monitor both ways: a lost engine turns the banner to stopped with the
    // last figures kept and marked, and its return reloads them.
    void followsReachabilityBothWays()
    {
        serveEngine(*m_rig->peer);
        pages::OverviewView view(env());
        view.resize(900, 1200);
        view.show();
        // Waits for the first load to finish. comeOnline then starts a second reload, and the test
        // waits for it to end before checking.
        QTRY_VERIFY(view.state()->sampleKnown());
        m_rig->monitor->comeOnline();
        QTRY_COMPARE(view.state()->reloadsStarted(), 2);
        QTRY_VERIFY(!view.state()->isLoading());
        settle();
        QVERIFY(!sectionShown(&view, u"staleNote"_s));

        m_rig->peer->route("GET", "/health", HttpResponse::text("down", 503));
        // Going offline turns the banner to stopped right away, keeps the hero card and last
        // figures, and shows the stale note.
        m_rig->monitor->goOffline();
        settle();
        QVERIFY(!view.state()->engineRunning());
        QStringList texts = visibleTexts(&view);
        QVERIFY(texts.contains(u"Server stopped"_s));
        QVERIFY(!texts.contains(u"Server running"_s));
        QVERIFY(buttonTexts(&view).contains(u"Start Server"_s));
        QVERIFY(!buttonTexts(&view).contains(u"Stop"_s));
        QVERIFY(sectionShown(&view, u"heroCard"_s));
        QVERIFY(sectionShown(&view, u"staleNote"_s));
        // The first metric still shows the old 12345.
        QCOMPARE(visibleTexts(&view, u"metricValue"_s).first(), u"12345"_s);

        // When the engine returns, the reload brings 77 memories and the stale note goes away.
        serveEngine(*m_rig->peer, healthJson("ok", 77));
        m_rig->monitor->comeOnline();
        QTRY_VERIFY(view.state()->engineRunning());
        QTRY_VERIFY(!view.state()->isLoading());
        settle();
        QVERIFY(visibleTexts(&view).contains(u"Server running"_s));
        QVERIFY(!sectionShown(&view, u"staleNote"_s));
        QCOMPARE(visibleTexts(&view, u"metricValue"_s).first(), u"77"_s);
    }

    // A memory stored from outside the page (quick capture) reloads the counts and the list.
    void reloadsWhenMemoriesChangeElsewhere()
    {
        serveEngine(*m_rig->peer);
        OverviewState state(env());
        m_rig->api->announceMemoriesChanged();
        // A change announced before the page is shown starts no reload.
        QCOMPARE(state.reloadsStarted(), 0); // not shown yet: it loads when shown
        // shown starts the first load.
        state.shown();
        QTRY_VERIFY(state.sampleKnown());
        // New answers, 12346 memories and 12 sampled, which the next announcement reloads.
        serveEngine(*m_rig->peer, healthJson("ok", 12346), 1, 12);
        m_rig->api->announceMemoriesChanged();
        QTRY_COMPARE(state.breakdownSample().size(), 12);
        QCOMPARE(state.health()->storage.memoriesCount, 12346);
    }

    // The server banner keeps one height whatever it shows.
    void serverBannerKeepsOneHeight()
    {
        serveEngine(*m_rig->peer);
        // Health answers 300 ms late, so the first height measured is the "Checking" banner.
        m_rig->peer->route("GET", "/health", HttpResponse::json(healthJson()).after(300ms));
        pages::OverviewView view(env(), OverviewState::Timings{300ms, 300ms});
        view.resize(900, 1000);
        view.show();
        auto *banner = view.findChild<QWidget *>(u"serverBanner"_s);
        settle();
        const int checking = banner->height();
        QTRY_VERIFY(view.state()->engineRunning());
        settle();
        QCOMPARE(banner->height(), checking);
        // The returned task is not awaited. The restart runs on through the event loop while the
        // banner is measured.
        view.state()->restartServer();
        settle();
        QVERIFY(visibleTexts(&view).contains(u"Please wait\u2026"_s));
        QCOMPARE(banner->height(), checking);
        QTRY_VERIFY(!view.state()->serverActionInProgress());
        // Stopping leads to the stopped banner with Start Server, measured a last time.
        view.state()->stopServer();
        settle();
        QVERIFY(buttonTexts(&view).contains(u"Start Server"_s));
        QCOMPARE(banner->height(), checking);
    }

    // Without an engine executable Start Server says why instead of waiting for nothing.
    void startWithoutAnEngineSaysWhy()
    {
        m_rig->api->setBaseUrl(u"http://127.0.0.1:"_s + QString::number(test::freeLocalPort()));
        // With a problem set on the engine fake, Start shows it and never asks the engine to
        // start.
        m_rig->engine->problem = u"The engine executable was not found next to Olvane: /opt/olvane/bin/olvane-server"_s;
        pages::OverviewView view(env());
        view.resize(900, 1000);
        view.show();
        QTRY_VERIFY(view.state()->failure());
        buttonNamed(&view, u"Start Server"_s)->click();
        settle();
        QVERIFY(!view.state()->serverActionInProgress());
        QVERIFY(m_rig->engine->asked.isEmpty());
        QCOMPARE(visibleTexts(&view, u"errorMessage"_s), QStringList{m_rig->engine->problem});
        QVERIFY(buttonTexts(&view).contains(u"Start Server"_s));
    }

    // What start-up found wrong with the engine's configuration is on the page from whenever it is
    // known (start-up may learn it after the page is up), in the banner's style, and stays through
    // reloads and beside the page's own failure.
    void configurationProblemsStayOnThePage()
    {
        serveEngine(*m_rig->peer);
        pages::OverviewView view(env());
        view.resize(900, 1000);
        view.show();
        QTRY_VERIFY(view.state()->engineRunning());
        QVERIFY(!sectionShown(&view, u"configurationBanner"_s));

        const QStringList problems{u"Olvane could not write the engine's new admin key into /home/u/.olvane/config.toml."_s,
                                   u"The configuration file /home/u/.olvane/config.toml is not UTF-8 text."_s};
        // The problems arrive after the page is already up.
        m_rig->engine->setConfigurationProblems(problems);
        settle();
        auto *configuration = view.findChild<QWidget *>(u"configurationBanner"_s);
        QVERIFY(configuration && configuration->isVisibleTo(&view));
        // All problems appear in a single error label, one per line.
        QCOMPARE(visibleTexts(configuration, u"errorMessage"_s), QStringList{problems.join(u'\n')});

        m_rig->peer->route("GET", "/health", HttpResponse::text("down", 503));
        runReload(*view.state());
        settle();
        QVERIFY(view.state()->failure());
        QVERIFY(configuration->isVisibleTo(&view));
        QCOMPARE(visibleTexts(configuration, u"errorMessage"_s), QStringList{problems.join(u'\n')});
        // Two error labels: the configuration banner's and the page's own failure.
        QCOMPARE(visibleTexts(&view, u"errorMessage"_s).size(), 2);

        // An empty list hides the configuration banner.
        m_rig->engine->setConfigurationProblems({});
        settle();
        QVERIFY(!configuration->isVisibleTo(&view));
    }

    // At the window's minimum size (800 pt wide, the sidebar expanded) every control of the page
    // is in view across: the rows wrap or shrink to the page's width and nothing scrolls sideways,
    // whatever the banners show.
    void fitsTheMinimumWindow()
    {
        serveEngine(*m_rig->peer);
        m_rig->outbox->set(2, true);
        pages::OverviewView view(env());
        // 800 minus 245 gives a 555-wide page beside the expanded sidebar.
        view.resize(800 - 245, 500);
        view.show();
        QTRY_VERIFY(view.state()->sampleKnown());
        settle();
        QWidget *viewport = view.scrollArea()->viewport();
        QVERIFY(!view.scrollArea()->horizontalScrollBar()->isVisible());
        for (const QString &name : {u"Stop"_s, u"Restart"_s, u"View all"_s, u"Connect an app"_s, u"Retry now"_s}) {
            QAbstractButton *button = buttonNamed(&view, name);
            QVERIFY2(button, qPrintable(name));
            // Maps each button into viewport coordinates. It must lie between 0 and the viewport's
            // width minus one.
            const QRect inViewport(button->mapTo(viewport, QPoint()), button->size());
            QVERIFY2(inViewport.left() >= 0 && inViewport.right() < viewport->width(), qPrintable(name));
        }
        // Changes what the banner shows before checking again that no horizontal scrollbar
        // appears.
        m_rig->engine->setProcessRunning(true);
        view.state()->stopServer();
        settle();
        QVERIFY(!view.scrollArea()->horizontalScrollBar()->isVisible());
        // The metric grid never leaves an empty slot beside its four cards.
        view.resize(1400, 900);
        settle();
        QCOMPARE(view.findChild<ui::AdaptiveGrid *>(u"metricsGrid"_s)->columnCount(), 4);
    }

    void reloadsOncePerGeneration()
    {
        serveEngine(*m_rig->peer);
        pages::OverviewView view(env());
        view.show();
        OverviewState *state = view.state();
        // Showing starts the first reload at once, so the count is 1 without waiting.
        QCOMPARE(state->reloadsStarted(), 1);
        m_rig->monitor->comeOnline();
        QCOMPARE(state->reloadsStarted(), 2);
        // A repeated generation starts no reload.
        m_rig->monitor->repeatGeneration();
        QCOMPARE(state->reloadsStarted(), 2);
        // Going offline and online again is a new generation and starts one more reload.
        m_rig->monitor->goOffline();
        m_rig->monitor->comeOnline();
        QCOMPARE(state->reloadsStarted(), 3);
        // Three reloads send three health requests to the peer.
        QTRY_COMPARE(m_rig->peer->requests("GET", "/health").size(), 3);
    }

    // A page left while its loads run ends them and is never written to afterwards.
    void leavingMidLoad()
    {
        serveEngine(*m_rig->peer);
        m_rig->peer->route("GET", "/health", HttpResponse::json(healthJson()).after(300ms));
        m_rig->peer->route("GET", "/v1/memories", HttpResponse::json(memoryList(3)).after(300ms));
        // Short timings keep the start action's own waits brief.
        auto *view = new pages::OverviewView(env(), OverviewState::Timings{10ms, 10ms});
        view->show();
        QVERIFY(m_rig->peer->waitForRequests(4));
        // A start is also in progress when the view is deleted.
        view->state()->startServer();
        delete view;
        // Waits past the 300 ms answers, so replies arrive after the page is gone.
        QTest::qWait(450);
        settle();

        // Aborted replies free the client for the next page at once.
        OverviewState state(env());
        // Health answers at once, and the reload succeeds with the same client.
        m_rig->peer->route("GET", "/health", HttpResponse::json(healthJson()));
        runReload(state);
        QVERIFY(state.engineRunning());
    }

    // With the engine stopped the red dot fades, 0.8 s a swing, thirteen frames a swing, and is all
    // the page repaints while it does: nothing under it paints with it. Pictures of it mid-fade,
    // light and dark: screenshots/pages/overview-dot-<appearance>.png.
    void stoppedDotFades()
    {
        // An unreachable server, so the page ends in the stopped state with the fading dot.
        m_rig->api->setBaseUrl(u"http://127.0.0.1:"_s + QString::number(test::freeLocalPort()));
        const QString folder = olvane::test::screenshotFolder();
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            pages::OverviewView view(env());
            view.resize(900, 700);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QTRY_VERIFY(view.state()->failure());
            settle();
            QTest::qWait(400); // the first frame, which copies what lies under the dot
            auto *banner = view.findChild<QWidget *>(u"serverBanner"_s);
            auto *dot = banner->findChild<ui::Swatch *>();
            // A period of 0.8 s per swing.
            QCOMPARE(dot->blinkPeriod(), 0.8);

            // The PaintLog records paints from this point on.
            const test::PaintLog log(&view);
            // 1.6 s covers two 0.8 s swings. At least 13 dot paints are required, and the banner
            // and everything else must not repaint.
            QTest::qWait(1600);
            QCOMPARE_GE(log.paintsOf(dot), 13);
            QCOMPARE(log.paintsOf(banner), 0);
            QVERIFY(log.paintedBesides(dot).isEmpty());

            // Waits for a mid-fade opacity before capturing the banner.
            QTRY_VERIFY(dot->opacity() > 0.55 && dot->opacity() < 0.8);
            QVERIFY(view.grab(QRect(banner->mapTo(&view, QPoint()), banner->size()))
                        .save(folder + (dark ? u"/overview-dot-dark.png"_s : u"/overview-dot-light.png"_s)));
        }
        ui::Appearance::instance().setOverride(std::nullopt);
    }

    // Pictures of the loaded page, light and dark, for people to look at:
    // $OLVANE_BUILD_DIR/screenshots/pages/overview-<appearance>.png.
    void screenshots()
    {
        const QString folder = olvane::test::screenshotFolder();
        QByteArrayList mixed;
        // Six memories with mixed types and spaces. Item 1's content includes emoji. Both lists
        // below get the same six.
        const char *types[] = {"episodic", "semantic", "fact", "episodic", "procedural", "episodic"};
        const char *spaces[] = {"user", "session", "agent", "user", "org", "task"};
        for (int i = 0; i < 6; ++i)
            mixed.append(memoryJson(i == 1 ? u"Team lunch after the launch 🎉🍕, item 1"_s
                                           : u"Remember that the quarterly review moved to Thursday, item "_s + QString::number(i),
                                    QLatin1String(types[i]), QLatin1String(spaces[i])));
        serveEngine(*m_rig->peer);
        m_rig->peer->route("GET", "/v1/memories?limit=6&recent=true", HttpResponse::json('[' + mixed.join(',') + ']'));
        m_rig->peer->route("GET", "/v1/memories?limit=200", HttpResponse::json('[' + mixed.join(',') + ']'));
        // Two pending and degraded, so the sync banner is in the pictures.
        m_rig->outbox->set(2, true);
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            pages::OverviewView view(env());
            view.resize(1116, 1400);
            view.show();
            QTRY_COMPARE(view.state()->breakdownSample().size(), 6);
            settle();
            QTest::qWait(50);
            const QImage image = view.grab().toImage();
            // The page background shows above the title and below the last section.
            const QColor page = ui::ZEL::bgPage.resolve(dark);
            // The top-left pixel and one near the bottom middle must both be the page background.
            QCOMPARE(image.pixelColor(4, 4), page);
            QCOMPARE(image.pixelColor(image.width() / 2, image.height() - 4), page);
            QVERIFY(image.save(folder + (dark ? u"/overview-dark.png"_s : u"/overview-light.png"_s)));
        }
        ui::Appearance::instance().setOverride(std::nullopt);
    }

    // Pictures of the states a new user meets: loading, the engine gone after a load, and the
    // page at the window's minimum size.
    void stateScreenshots()
    {
        const QString folder = olvane::test::screenshotFolder();
        serveEngine(*m_rig->peer);
        // Health answers only after 2 s, so the first capture shows the loading state.
        m_rig->peer->route("GET", "/health", HttpResponse::json(healthJson()).after(2s));
        {
            // Each block destroys its view before the next one is built.
            pages::OverviewView view(env());
            view.resize(1116, 900);
            view.show();
            settle();
            QTest::qWait(50);
            QVERIFY(view.grab().save(folder + u"/overview-loading.png"_s));
        }
        serveEngine(*m_rig->peer);
        {
            pages::OverviewView view(env());
            view.resize(1116, 900);
            view.show();
            QTRY_VERIFY(view.state()->sampleKnown());
            // Going offline after a full load shows the stopped banner with stale figures.
            m_rig->monitor->goOffline();
            settle();
            QTest::qWait(50);
            QVERIFY(view.grab().save(folder + u"/overview-engine-died.png"_s));
        }
        {
            pages::OverviewView view(env());
            // The minimum window less the 245 sidebar and 28 in height.
            view.resize(800 - 245, 500 - 28);
            view.show();
            QTRY_VERIFY(view.state()->sampleKnown());
            settle();
            QTest::qWait(50);
            QVERIFY(view.grab().save(folder + u"/overview-800x500.png"_s));
        }
    }

private:
    // Built from the current rig, which exists only between init and cleanup.
    pages::PageEnvironment env() const { return m_rig->env(); }

    std::unique_ptr<pagetest::PageRig> m_rig;
};

// QTEST_MAIN creates the application and runs each private slot, with init and cleanup around
// every test.
QTEST_MAIN(OverviewTest)
#include "tst_overview.moc"
