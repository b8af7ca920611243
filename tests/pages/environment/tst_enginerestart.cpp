#include "pages/PageFakes.h"
#include "pages/environment/EngineRestart.h"

#include <QtTest>

#include <QCoro/QCoroTask>

#include <memory>

// A restart asked for by a page: its outcome is what the supervisor did, one runs at a time, and
// the "Restart now" prompt comes back with the reason when the engine did not restart.

using namespace olvane;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using engine::LaunchResult;
using pages::RestartPrompt;
using pagetest::PageRig;

class EngineRestartTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void outcomeIsWhatTheSupervisorDid_data()
    {
        QTest::addColumn<bool>("runs");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("message");
        QTest::newRow("restarted") << true << false << u"Engine restarted."_s;
        QTest::newRow("refused") << false << true << u"Could not restart the engine: The engine is already starting."_s;
    }
    void outcomeIsWhatTheSupervisorDid()
    {
        QFETCH(bool, runs);
        QFETCH(bool, failed);
        QFETCH(QString, message);
        PageRig rig;
        rig.engine->restartResult = runs ? LaunchResult::running() : LaunchResult::refused(u"The engine is already starting."_s);
        rig.engine->restartTakes = 50ms;
        QObject page;
        const pages::ActionOutcome outcome = QCoro::waitFor(pages::restartEngine(rig.actions.get(), rig.engine.get(), &page));
        QCOMPARE(outcome.failed, failed);
        QCOMPARE(outcome.message, message);
        QCOMPARE(rig.engine->asked, QStringList{u"restart"_s});
        QVERIFY(rig.actions->notifications.isEmpty()); // its page was there to show it
    }

    void aRestartAskedWhileOneRunsIsRefused()
    {
        PageRig rig;
        rig.engine->restartTakes = 100ms;
        QObject page;
        QCoro::Task<pages::ActionOutcome> first = pages::restartEngine(rig.actions.get(), rig.engine.get(), &page);
        const pages::ActionOutcome second = QCoro::waitFor(pages::restartEngine(rig.actions.get(), rig.engine.get(), &page));
        QVERIFY(second.failed);
        QCOMPARE(second.message, u"Could not restart the engine: A restart is already under way."_s);
        QVERIFY(!QCoro::waitFor(std::move(first)).failed);
        QCOMPARE(rig.engine->asked, QStringList{u"restart"_s});
    }

    // Dropped at once; back with the reason when the engine did not restart; gone for good, its
    // reason too, when the next restart works.
    void promptComesBackWithTheReason()
    {
        PageRig rig;
        RestartPrompt prompt(rig.actions.get(), rig.engine.get());
        prompt.raise();
        rig.engine->restartResult = LaunchResult::refused(u"The engine executable was not found next to Olvane: /opt/x"_s);
        rig.engine->restartTakes = 50ms;
        QCoro::Task<> restarting = prompt.restartNow();
        QVERIFY(!prompt.isRaised());
        QCoro::waitFor(std::move(restarting));
        QVERIFY(prompt.isRaised());
        QCOMPARE(prompt.failure(),
                 std::optional(u"Could not restart the engine: The engine executable was not found next to Olvane: /opt/x"_s));

        rig.engine->restartResult = LaunchResult::running();
        QCoro::waitFor(prompt.restartNow());
        QVERIFY(!prompt.isRaised());
        QCOMPARE(prompt.failure(), std::nullopt);
        QCOMPARE(rig.engine->asked.size(), 2);
    }

    // The page went while its restart ran: a refusal is one notification that says it failed, a
    // restart that worked tells nothing.
    void aRefusalAfterThePageWentIsNotified()
    {
        PageRig rig;
        rig.engine->restartTakes = 50ms;
        for (const bool runs : {true, false}) {
            rig.engine->restartResult = runs ? LaunchResult::running() : LaunchResult::unsupervised();
            auto prompt = std::make_unique<RestartPrompt>(rig.actions.get(), rig.engine.get());
            prompt->restartNow();
            prompt.reset();
            QTRY_VERIFY(rig.actions->isIdle());
        }
        const QStringList refusal{u"Could not restart the engine: Olvane has no local engine to restart."_s};
        QCOMPARE(rig.actions->notifications, refusal);
        QCOMPARE(rig.actions->failures, refusal);
    }
};

QTEST_GUILESS_MAIN(EngineRestartTest)
#include "tst_enginerestart.moc"
