/*
 * Drives a ServerMonitor's polling loop against a local peer that serves /health from a script of
 * answers. An injected sleeper records each pause length and snapshots the monitor's state right
 * after each poll. An injected clock gives every check its own second. The cases pin down the
 * back-off schedule, the online generation that counts moves to reachable, and that a repeated
 * start is ignored. They also check that a base URL change is used at the next poll, and how
 * pausing, resuming and deleting the monitor end or suspend the loop.
 */
#include "api/ApiClient.h"
#include "api/ServerMonitor.h"
#include "support/HttpPeer.h"

#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTimer>

#include <memory>
#include <time.h>

using namespace olvane::api;
using namespace olvane::test;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// The 'M' variant below drops the storage object, and the test expects such a reply to count as
// down.
const QByteArray healthy = R"({"status":"ok","version":"0.9.1","uptime_secs":12,
    "storage":{"memories_count":3,"entities_count":1,"events_count":0}})";

// What the engine answers to each poll: U healthy, D refused by status 503 with a healthy
// body, M a 200 whose body lacks a key. The last letter repeats.
HttpResponse answerFor(const QByteArray &script, qsizetype poll)
{
    // The poll index is clamped to the last letter, so "D" answers every poll with 503 and "MU"
    // answers polls 1 and later with 'U'. Any letter other than U or M falls to the 503 case.
    switch (script.at(qMin(poll, script.size() - 1))) {
    case 'U': return HttpResponse::json(healthy);
    case 'M': return HttpResponse::json(R"({"status":"ok","version":"0.9.1","uptime_secs":12})");
    default: return HttpResponse::json(healthy, 503);
    }
}

// One snapshot taken in the sleeper, that is after a poll and before its pause.
struct PollState {
    bool reachable;
    qint64 generation;
    QDateTime checked;
};

} // namespace

class ReachabilityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Example "UDDDUD": up gives a 15000 ms pause and generation 1. Three downs back off 1000,
    // 2000, 4000 and keep generation 1. Up again resets to 15000 and raises the generation to 2,
    // and the next down starts over at 1000. "D" shows the doubling capped at 10000 after 8000.
    void pausesAndGenerations_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QList<int>>("pausesMs");
        QTest::addColumn<QList<int>>("generations");
        QTest::addColumn<QList<bool>>("reachable");

        QTest::newRow("up from the start") << QByteArray("UUU") << QList<int>{15000, 15000, 15000}
                                           << QList<int>{1, 1, 1} << QList<bool>{true, true, true};
        QTest::newRow("down from the start") << QByteArray("D") << QList<int>{1000, 2000, 4000, 8000, 10000, 10000, 10000}
                                             << QList<int>{0, 0, 0, 0, 0, 0, 0}
                                             << QList<bool>{false, false, false, false, false, false, false};
        QTest::newRow("up, down three times, up, down") << QByteArray("UDDDUD")
                                                  << QList<int>{15000, 1000, 2000, 4000, 15000, 1000}
                                                  << QList<int>{1, 1, 1, 1, 2, 2}
                                                  << QList<bool>{true, false, false, false, true, false};
        QTest::newRow("health without a key is down") << QByteArray("MU") << QList<int>{1000, 15000}
                                                      << QList<int>{0, 1} << QList<bool>{false, true};
    }

    void pausesAndGenerations()
    {
        QFETCH(QByteArray, script);
        QFETCH(QList<int>, pausesMs);
        QFETCH(QList<int>, generations);
        QFETCH(QList<bool>, reachable);

        HttpPeer engine;
        // The request count minus one is used as the poll index, so the first poll reads letter 0
        // only if the current request is already counted.
        engine.route("GET", "/health", [&](const HttpRequest &) { return answerFor(script, engine.requestCount() - 1); });
        ApiClient api;
        api.setBaseUrl(engine.baseUrl().toString());
        auto monitor = std::make_unique<ServerMonitor>(&api);

        const QDateTime start(QDate(2030, 5, 1), QTime(9, 0), Qt::UTC);
        int ticks = 0;
        // Each clock read moves one second on. The check at the end expects poll i to be stamped
        // start + i s, which means one read per poll.
        monitor->setClock([&] { return start.addSecs(ticks++); });
        // The sleeper runs right after each poll: the moment to read what the poll left.
        QList<int> pauses;
        QList<PollState> polls;
        ServerMonitor *observed = monitor.get();
        // The state is read through a raw pointer, because the unique_ptr is reset before the
        // snapshots are compared.
        monitor->setSleeper([&](std::chrono::milliseconds pause) -> QCoro::Task<> {
            pauses.append(int(pause.count()));
            polls.append({observed->reachable(), observed->onlineGeneration(), observed->lastChecked()});
            // A 1 ms real sleep stands in for the requested pause, so a seven-pause schedule runs
            // in moments.
            co_await QCoro::sleepFor(1ms);
        });
        QCOMPARE(monitor->onlineGeneration(), 0);
        QVERIFY(!monitor->lastChecked().isValid());

        monitor->start();
        // More pauses may be recorded before the reset stops the loop, so only the first
        // pausesMs.size() are compared.
        QTRY_VERIFY(pauses.size() >= pausesMs.size());
        monitor.reset();

        QCOMPARE(pauses.first(pausesMs.size()), pausesMs);
        for (qsizetype i = 0; i < pausesMs.size(); ++i) {
            QCOMPARE(polls.at(i).reachable, reachable.at(i));
            QCOMPARE(polls.at(i).generation, generations.at(i));
            QCOMPARE(polls.at(i).checked, start.addSecs(i));
        }
    }

    void secondStartDoesNothing()
    {
        HttpPeer engine;
        engine.route("GET", "/health", HttpResponse::json(healthy));
        ApiClient api;
        api.setBaseUrl(engine.baseUrl().toString());
        ServerMonitor monitor(&api);
        QSignalSpy generations(&monitor, &ServerMonitor::onlineGenerationChanged);
        monitor.start();
        monitor.start();
        QTRY_COMPARE(engine.requestCount(), 1);
        // The real 15 s pause keeps the first loop quiet. A second loop would show up here as a
        // second request.
        QTest::qWait(100);
        QCOMPARE(engine.requestCount(), 1);
        QCOMPARE(generations.size(), 1);
        QVERIFY(monitor.reachable());
    }

    void baseUrlChangeTakesEffectAtNextPoll()
    {
        HttpPeer first;
        HttpPeer second;
        first.route("GET", "/health", HttpResponse::json(healthy));
        second.route("GET", "/health", HttpResponse::json(healthy));
        ApiClient api;
        api.setBaseUrl(first.baseUrl().toString());
        ServerMonitor monitor(&api);
        // The URL changes during the first pause, so the very next poll must use it.
        const QString secondUrl = second.baseUrl().toString();
        // The URL is switched inside the first pause, so the poll after it can only reach the
        // second peer if the monitor reads the base URL afresh each time.
        monitor.setSleeper([&api, secondUrl](std::chrono::milliseconds) -> QCoro::Task<> {
            api.setBaseUrl(secondUrl);
            co_await QCoro::sleepFor(20ms);
        });
        monitor.start();
        QTRY_VERIFY(second.requestCount() >= 1);
        QCOMPARE(first.requestCount(), 1);
    }

    // The loop ends with the monitor, whether it is gone during a pause or during a poll:
    // no further polls, and the loop's frame (holding its sleeper) is released.
    // Paused (the dashboard hidden), the monitor polls nothing and its wait costs nothing; resumed,
    // it polls at once rather than after the rest of its 15 s pause; destroyed while paused, it ends.
    void pausedMonitorWaitsForItsResume()
    {
        HttpPeer engine;
        engine.route("GET", "/health", HttpResponse::json(healthy));
        ApiClient api;
        api.setBaseUrl(engine.baseUrl().toString());
        auto *monitor = new ServerMonitor(&api);
        monitor->start();
        QTRY_COMPARE(engine.requestCount(), 1);
        monitor->setPaused(true);
        // Thread CPU time over 400 ms of waiting: under 0.1 s shows the paused wait is not a busy
        // loop.
        timespec before{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
        QTest::qWait(400);
        timespec after{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
        const double busy = double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) / 1e9;
        QVERIFY2(busy < 0.1, qPrintable(QString::number(busy)));
        QCOMPARE(engine.requestCount(), 1);

        monitor->setPaused(false);
        // The 2 s limit is far below the 15 s pause, so the resume must trigger a poll at once.
        QTRY_COMPARE_WITH_TIMEOUT(engine.requestCount(), 2, 2000);
        // The monitor is paused again before it is deleted. The request count staying at 2 shows a
        // monitor destroyed while paused polls no more.
        monitor->setPaused(true);
        QTest::qWait(50);
        delete monitor;
        QTest::qWait(50);
        QCOMPARE(engine.requestCount(), 2);
    }

    void loopEndsWithTheMonitor_data()
    {
        QTest::addColumn<bool>("duringPoll");
        QTest::newRow("during the 15 s pause") << false;
        QTest::newRow("during a poll") << true;
    }

    void loopEndsWithTheMonitor()
    {
        QFETCH(bool, duringPoll);
        HttpPeer engine;
        // The 200 ms delay keeps the first request open, so the deletion lands mid-poll.
        engine.route("GET", "/health", HttpResponse::json(healthy).after(duringPoll ? 200ms : 0ms));
        ApiClient api;
        api.setBaseUrl(engine.baseUrl().toString());
        auto *monitor = new ServerMonitor(&api);
        // The sleeper holds a copy of this token. The count falling back to 1 shows the sleeper,
        // and the loop frame that owns it, were destroyed.
        const auto token = std::make_shared<int>(0);
        int pauses = 0;
        monitor->setSleeper([token, monitor, &pauses](std::chrono::milliseconds pause) {
            ++pauses;
            return ServerMonitor::pauseWhileAlive(monitor, pause);
        });
        monitor->start();
        if (duringPoll)
            QVERIFY(engine.waitForRequests(1));
        else
            QTRY_COMPARE(pauses, 1);
        delete monitor;

        QTRY_COMPARE(token.use_count(), 1);
        // The wait outlasts the delayed reply, so a loop that survived the deletion would have had
        // time to poll again.
        QTest::qWait(duringPoll ? 300 : 50);
        QCOMPARE(engine.requestCount(), 1);
        // Deleted mid-poll, the loop never reaches a pause. Deleted in its pause, it took exactly
        // one.
        QCOMPARE(pauses, duringPoll ? 0 : 1);
    }
};

QTEST_GUILESS_MAIN(ReachabilityTest)
#include "tst_reachability.moc"
