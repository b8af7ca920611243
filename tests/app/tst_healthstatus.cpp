/*
 * Checks how engine health is read and shown. formatUptime turns seconds into a short text, and
 * HealthInfo::fromAnswer turns an HTTP status and body into a state with an optional version and
 * uptime. HealthInfo::interpret weighs a poll against whether the engine process is alive and
 * against the previous reading, and statusLineText and healthTooltip render the result.
 * HealthPoller runs against an HttpPeer serving /health, both on its repeating interval through
 * the polled signal and one reading at a time through pollOnce, with delayed, oversized, malformed
 * and redirecting answers and an unused port.
 */
#include "app/HealthPoller.h"
#include "app/HealthStatus.h"
#include "support/HttpPeer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace olvane::app;
using namespace olvane::test;
using namespace std::chrono_literals;

class HealthStatusTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows pin the unit boundaries: below 60 only seconds are shown, below 3600 minutes and
    // seconds, and from 3600 on hours and minutes with the seconds dropped.
    void formatsUptime_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0s");
        QTest::newRow("42") << qint64(42) << QStringLiteral("42s");
        QTest::newRow("59") << qint64(59) << QStringLiteral("59s");
        QTest::newRow("60") << qint64(60) << QStringLiteral("1m 0s");
        QTest::newRow("125") << qint64(125) << QStringLiteral("2m 5s");
        QTest::newRow("3599") << qint64(3599) << QStringLiteral("59m 59s");
        QTest::newRow("3600") << qint64(3600) << QStringLiteral("1h 0m");
        QTest::newRow("3725") << qint64(3725) << QStringLiteral("1h 2m");
        // 25 * 3600 + 61 = 90061 s reads as 25h 1m, so hours keep counting past a day and the
        // leftover second is dropped.
        QTest::newRow("25 h 61 s, no days") << qint64(25 * 3600 + 61) << QStringLiteral("25h 1m");
    }
    void formatsUptime()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        QCOMPARE(formatUptime(seconds), expected);
    }

    // A 2xx status reads as Running whatever the body holds, and the body only adds details. 503
    // and 0 (no answer at all) both read as Stopped, and the body of a 503 is ignored.
    void readsAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("statusLine");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("version and uptime") << 200 << QByteArray(R"({"version":"1.4.2","uptime_seconds":3725})")
                                            << QStringLiteral("Server: Running — v1.4.2 (1h 2m)")
                                            << QStringLiteral("Olvane — Running v1.4.2 (1h 2m)");
        // A non-integral uptime is left out entirely, not rounded, so only the version shows.
        QTest::newRow("fractional uptime dropped") << 200 << QByteArray(R"({"version":"2","uptime_seconds":12.5})")
                                                   << QStringLiteral("Server: Running — v2") << QStringLiteral("Olvane — Running v2");
        // Only the uptime_seconds key is read, so a differently named key adds nothing.
        QTest::newRow("uptime under another key") << 200 << QByteArray(R"({"uptime_secs":40})")
                                                  << QStringLiteral("Server: Running") << QStringLiteral("Olvane — Running");
        // A numeric version is ignored, so only string versions are shown. With no version, the
        // uptime still appears in parentheses.
        QTest::newRow("uptime alone") << 200 << QByteArray(R"({"uptime_seconds":42,"version":7})")
                                      << QStringLiteral("Server: Running (42s)") << QStringLiteral("Olvane — Running (42s)");
        QTest::newRow("empty body") << 200 << QByteArray() << QStringLiteral("Server: Running") << QStringLiteral("Olvane — Running");
        QTest::newRow("array body") << 200 << QByteArray("[1]") << QStringLiteral("Server: Running") << QStringLiteral("Olvane — Running");
        QTest::newRow("503") << 503 << QByteArray(R"({"version":"1"})") << QStringLiteral("Server: Stopped")
                             << QStringLiteral("Olvane — Stopped (click to open the dashboard)");
        QTest::newRow("no answer") << 0 << QByteArray() << QStringLiteral("Server: Stopped")
                                   << QStringLiteral("Olvane — Stopped (click to open the dashboard)");
        // A menu item and a tooltip stay one short line.
        QTest::newRow("long version is cut") << 200 << "{\"version\":\"" + QByteArray(100000, '9') + "\"}"
                                             << QStringLiteral("Server: Running — v") + QString(64, u'9') + QStringLiteral("…")
                                             << QStringLiteral("Olvane — Running v") + QString(64, u'9') + QStringLiteral("…");
        // The 63 ones plus the pair of code points that follows make 64 characters. The expected
        // text keeps that pair whole and drops only the trailing 2, so the cut counts it as one
        // character and never splits it.
        QTest::newRow("version cut between characters")
            << 200 << "{\"version\":\"" + QByteArray(63, '1') + "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD" "2\"}"
            << QStringLiteral("Server: Running — v") + QString(63, u'1') + QStringLiteral("\U0001F44B\U0001F3FD…")
            << QStringLiteral("Olvane — Running v") + QString(63, u'1') + QStringLiteral("\U0001F44B\U0001F3FD…");
    }
    void readsAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, statusLine);
        QFETCH(QString, tooltip);
        const HealthInfo info = HealthInfo::fromAnswer(status, body);
        QCOMPARE(statusLineText(info), statusLine);
        QCOMPARE(healthTooltip(info), tooltip);
    }

    // A poll without an answer reads against the supervisor's engine process: alive, the engine
    // is starting (never answered yet) or not answering (answered before); gone, it is stopped.
    void readsPollsAgainstTheEngineProcess_data()
    {
        // Each row feeds interpret a fresh poll, whether the engine process is alive, and the
        // previous reading. offersStop is what engineUp must report.
        QTest::addColumn<HealthInfo>("polled");
        QTest::addColumn<bool>("alive");
        QTest::addColumn<HealthInfo>("previous");
        QTest::addColumn<QString>("statusLine");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<bool>("offersStop");
        const HealthInfo running = HealthInfo::fromAnswer(200, R"({"version":"1.4.2"})");
        const HealthInfo silent = HealthInfo::stopped();
        QTest::newRow("alive, never answered") << silent << true << HealthInfo::unknown() << QStringLiteral("Server: Starting…")
                                               << QStringLiteral("Olvane — Starting…") << true;
        QTest::newRow("alive, answered before") << silent << true << running << QStringLiteral("Server: Not answering")
                                                << QStringLiteral("Olvane — Not answering") << true;
        QTest::newRow("still not answering") << silent << true << HealthInfo{HealthInfo::State::NotAnswering, {}, {}}
                                             << QStringLiteral("Server: Not answering") << QStringLiteral("Olvane — Not answering") << true;
        QTest::newRow("process gone") << silent << false << running << QStringLiteral("Server: Stopped")
                                      << QStringLiteral("Olvane — Stopped (click to open the dashboard)") << false;
        // A real answer wins over the previous reading: a Running poll stays Running even after
        // Starting.
        QTest::newRow("answers while alive") << running << true << HealthInfo{HealthInfo::State::Starting, {}, {}}
                                             << QStringLiteral("Server: Running — v1.4.2") << QStringLiteral("Olvane — Running v1.4.2") << true;
    }
    void readsPollsAgainstTheEngineProcess()
    {
        QFETCH(HealthInfo, polled);
        QFETCH(bool, alive);
        QFETCH(HealthInfo, previous);
        QFETCH(QString, statusLine);
        QFETCH(QString, tooltip);
        QFETCH(bool, offersStop);
        const HealthInfo info = HealthInfo::interpret(polled, alive, previous);
        QCOMPARE(statusLineText(info), statusLine);
        QCOMPARE(healthTooltip(info), tooltip);
        // engineUp is false only in the process-gone row, so a starting or silent engine still
        // counts as up.
        QCOMPARE(info.engineUp(), offersStop);
    }

    // unknown() is the state before any reading and has its own texts, separate from Starting.
    void unknownReadsChecking()
    {
        QCOMPARE(statusLineText(HealthInfo::unknown()), QStringLiteral("Server: checking…"));
        QCOMPARE(healthTooltip(HealthInfo::unknown()), QStringLiteral("Olvane — checking server…"));
    }

    void pollsTheGivenAddress()
    {
        HttpPeer engine;
        engine.route("GET", "/health", HttpResponse::json(R"({"version":"1.4.2","uptime_seconds":61})"));
        // Arguments are the URL, the interval between readings (100 ms here) and the per-reading
        // time-out (1 s).
        HealthPoller poller(engine.url(QStringLiteral("/health")), 100ms, 1s);
        QSignalSpy polled(&poller, &HealthPoller::polled);
        poller.start();
        QVERIFY(polled.wait());
        const HealthInfo first = polled.takeFirst().at(0).value<HealthInfo>();
        QCOMPARE(first.state, HealthInfo::State::Running);
        QCOMPARE(first.uptimeSeconds, std::optional<qint64>(61));
        // The health check must send no Authorization header.
        QVERIFY(engine.lastRequest().header("Authorization").isEmpty());

        // The next reading follows the interval and reports a failing engine as stopped.
        // A reading already under way when the route changes may still see the old answer.
        engine.route("GET", "/health", HttpResponse::json("{}", 503));
        // Earlier readings are discarded, so the check waits for a later reading that reports
        // stopped, however many in-flight Running readings arrive first.
        polled.clear();
        QTRY_VERIFY(!polled.isEmpty() && polled.last().at(0).value<HealthInfo>() == HealthInfo::stopped());
    }

    void silentEngineIsStoppedAfterTheTimeout()
    {
        HttpPeer engine;
        // The answer is delayed 3 s, well past the poller's 200 ms time-out.
        engine.route("GET", "/health", HttpResponse::json("{}").after(3s));
        // The 10 s interval keeps any repeating reading out of the way, and pollOnce takes a
        // single reading directly.
        HealthPoller poller(engine.url(QStringLiteral("/health")), 10s, 200ms);
        QElapsedTimer clock;
        clock.start();
        const HealthInfo info = QCoro::waitFor(poller.pollOnce());
        QCOMPARE(info, HealthInfo::stopped());
        // The 2 s bound is far below the 3 s delay, so the result came from the time-out and not
        // from the late answer.
        QVERIFY(clock.elapsed() < 2000);
    }

    // What a misbehaving engine answers is read within a few megabytes, and the poll still ends.
    void hostileAnswers_data()
    {
        QTest::addColumn<HttpResponse>("answer");
        QTest::addColumn<HealthInfo>("expected");
        // The three misbehaving 200 answers still read as Running, just with no version and no
        // uptime.
        const HealthInfo running{HealthInfo::State::Running, std::nullopt, std::nullopt};
        QTest::newRow("never-ending body") << HttpResponse::endlessBody("{\"version\":\"") << running;
        QTest::newRow("50 MB version") << HttpResponse::json("{\"version\":\"" + QByteArray(50 * 1024 * 1024, 'v') + "\"}") << running;
        QTest::newRow("invalid JSON") << HttpResponse::json("{\"version\":\"1\",") << running;
        // A redirect is not followed: the reading is Stopped, not whatever the target would say.
        QTest::newRow("redirect") << HttpResponse::redirect("/health") << HealthInfo::stopped();
    }
    void hostileAnswers()
    {
        QFETCH(HttpResponse, answer);
        QFETCH(HealthInfo, expected);
        HttpPeer engine;
        engine.route("GET", "/health", answer);
        // The 3 s time-out equals the elapsed bound below, so each case must end before that
        // time-out could end it.
        HealthPoller poller(engine.url(QStringLiteral("/health")), 10s, 3s);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(QCoro::waitFor(poller.pollOnce()), expected);
        QVERIFY(clock.elapsed() < 3000);
    }

    void closedPortIsStopped()
    {
        // A port from freeLocalPort, with no peer listening, must read as Stopped.
        HealthPoller poller(QUrl(QStringLiteral("http://127.0.0.1:%1/health").arg(freeLocalPort())), 10s, 1s);
        QCOMPARE(QCoro::waitFor(poller.pollOnce()), HealthInfo::stopped());
    }
};

// No GUI is needed, and the core event loop drives the network and timers.
QTEST_GUILESS_MAIN(HealthStatusTest)
#include "tst_healthstatus.moc"
