/*
 * These tests cover OutboxRedelivery, which links a HealthPoller to an IngestOutbox. Nothing is
 * really polled: each test emits the poller's polled signal itself with a running or a stopped
 * reading. Exchanges are submitted while a local HttpPeer answers the ingest route with 503, so
 * the outbox queues them. The tests then count the POSTs that reach the peer and what the outbox
 * still holds. The second test puts the outbox's file beneath a plain file so that saving fails,
 * and checks the notification callback given to OutboxRedelivery and the rewrite of the queue at a
 * later reading.
 */
#include "api/ApiClient.h"
#include "api/IngestOutbox.h"
#include "app/HealthPoller.h"
#include "app/OutboxRedelivery.h"
#include "support/HttpPeer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace olvane;
using namespace olvane::app;
using namespace olvane::test;

class OutboxRedeliveryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Events in order: S and R are readings of the tray's poll (stopped, running), q an exchange
    // the engine refuses, which the outbox queues. Sends are the queue's, the refusals not counted.
    void sendsTheQueueWhenTheEngineAnswersAgain_data()
    {
        // `events` is read one character at a time. 'q' queues an exchange, 'R' emits a running
        // reading and any other character emits a stopped one.
        QTest::addColumn<QString>("events");
        QTest::addColumn<bool>("acceptedAfterwards");
        QTest::addColumn<int>("sends");
        QTest::addColumn<int>("leftQueued");
        QTest::newRow("down, queued, back") << "SqR" << true << 1 << 0;
        QTest::newRow("queued before the first reading") << "qR" << true << 1 << 0;
        QTest::newRow("queued while the poll saw it up") << "RqR" << true << 1 << 0;
        QTest::newRow("still down") << "SqSS" << true << 0 << 1;
        // With the engine still refusing, the first running reading after the queueing sends once
        // and the later running readings send nothing. The next row shows that a stopped reading
        // in between allows one more try.
        QTest::newRow("refused for good: one try per queued exchange") << "RqRRRR" << false << 1 << 1;
        QTest::newRow("tried again after the next outage") << "RqRRSR" << false << 2 << 1;
        QTest::newRow("nothing queued, nothing sent") << "SRSRR" << true << 0 << 0;
    }
    void sendsTheQueueWhenTheEngineAnswersAgain()
    {
        QFETCH(QString, events);
        QFETCH(bool, acceptedAfterwards);
        QFETCH(int, sends);
        QFETCH(int, leftQueued);
        // Each row builds its own folder, peer, client, outbox, poller and redelivery. Later
        // objects take pointers to earlier ones and are destroyed before them.
        QTemporaryDir folder;
        HttpPeer engine;
        api::ApiClient client;
        client.setBaseUrl(engine.baseUrl().toString());
        api::IngestOutbox outbox(&client, folder.filePath(QStringLiteral("outbox.json")));
        HealthPoller poller(engine.url(QStringLiteral("/health")));
        OutboxRedelivery redelivery(&poller, &outbox);

        // Re-routes the ingest endpoint to a JSON answer when accepted, or to a 503 "busy" text
        // answer when refused.
        const auto ingestAnswers = [&engine](bool accepted) {
            engine.route("POST", "/v1/ingest/conversation", accepted ? HttpResponse::json("{}") : HttpResponse::text("busy", 503));
        };
        int refusals = 0;
        for (const QChar event : events) {
            // The submit is made while the engine refuses, so the exchange is queued, and the peer
            // logs the refused POST as a refusal. The route is then set to the row's answer for
            // the sends that follow.
            if (event == QLatin1Char('q')) {
                ingestAnswers(false);
                QCoro::waitFor(outbox.submit(QStringLiteral("question"), QStringLiteral("answer"), QStringLiteral("session")));
                ++refusals;
                ingestAnswers(acceptedAfterwards);
                continue;
            }
            // R carries HealthInfo::fromAnswer(200, "{}") and other letters carry a stopped
            // reading. Waiting until the outbox is no longer flushing keeps the next event from
            // overlapping a send still in progress.
            Q_EMIT poller.polled(event == QLatin1Char('R') ? HealthInfo::fromAnswer(200, "{}") : HealthInfo::stopped());
            QTRY_VERIFY(!outbox.flushing());
        }
        // The peer's log also holds the refused submits, so they are subtracted. For "RqRRSR"
        // refused afterwards: 3 POSTs − 1 refusal = 2 sends.
        QCOMPARE(engine.requests("POST", "/v1/ingest/conversation").size() - refusals, sends);
        QCOMPARE(outbox.pendingCount(), leftQueued);
    }

    // A queue its folder does not take is told once, with why; the poll's readings write it again
    // until the folder takes it (the engine still away, so nothing is sent), and a later failure is
    // told anew.
    void anUnsavedQueueIsToldOnceAndWrittenAtTheNextReading()
    {
        QTemporaryDir folder;
        HttpPeer engine;
        engine.route("POST", "/v1/ingest/conversation", HttpResponse::text("busy", 503));
        api::ApiClient client;
        client.setBaseUrl(engine.baseUrl().toString());
        // A file where the outbox's folder should be.
        const QString blocked = folder.filePath(QStringLiteral("data"));
        // Opening the path for writing creates an empty file, so `data/outbox.json` cannot be
        // created beneath it. Removing the file lifts the block. A failing QVERIFY here returns
        // from the lambda only.
        const auto block = [&blocked](bool on) {
            QFile file(blocked);
            QVERIFY(on ? file.open(QIODevice::WriteOnly) : file.remove());
        };
        const QString path = blocked + QStringLiteral("/outbox.json");
        api::IngestOutbox outbox(&client, path);
        HealthPoller poller(engine.url(QStringLiteral("/health")));
        QStringList told;
        // The third argument receives each notice. The title and the message are joined with " | "
        // so one string can be checked.
        OutboxRedelivery redelivery(&poller, &outbox, [&told](const QString &title, const QString &message) {
            told.append(title + QStringLiteral(" | ") + message);
        });
        const auto refused = [&outbox] {
            QCoro::waitFor(outbox.submit(QStringLiteral("question"), QStringLiteral("answer"), QStringLiteral("session")));
        };

        // Two refused submits fail to save while the path is blocked, and a stopped reading
        // follows. Across those three chances exactly one notice may have been recorded.
        block(true);
        refused();
        refused();
        Q_EMIT poller.polled(HealthInfo::stopped());
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QStringLiteral("Memory sync queue not saved | Could not save the conversations waiting to be "
                                                        "learned to ")
                                         + path + QStringLiteral(": ")),
                 qPrintable(told.first()));
        // Everything after the first " | " must equal saveProblem(), the reason the outbox keeps.
        QCOMPARE(told.first().section(QStringLiteral(" | "), 1), outbox.saveProblem());

        // Once the block is lifted, the next reading writes the queue even though the engine is
        // still refusing. A second outbox opened on the same file finds both exchanges.
        block(false);
        Q_EMIT poller.polled(HealthInfo::stopped());
        QVERIFY(outbox.saveProblem().isEmpty());
        QCOMPARE(api::IngestOutbox(&client, path).pendingCount(), 2);

        // The folder the outbox wrote into is removed and replaced by a file again. The next
        // refused submit fails to save and produces a second notice. The 3 POSTs are all refused
        // submits, since the only readings were stopped ones.
        QVERIFY(QDir(blocked).removeRecursively());
        block(true);
        refused();
        QCOMPARE(told.size(), 2);
        QCOMPARE(engine.requests("POST", "/v1/ingest/conversation").size(), 3);
    }
};

QTEST_MAIN(OutboxRedeliveryTest)
#include "tst_outboxredelivery.moc"
