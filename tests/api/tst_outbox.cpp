#include "ApiTestSupport.h"

#include "api/IngestOutbox.h"
#include "support/HttpPeer.h"
#include "support/NoFileGrows.h"
#include "support/UndeletableFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace olvane::api;
using namespace olvane::test;
using olvane::model::ReferenceDate;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// Runs a task that completes with nothing.
void await(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
}

QString userMessageOf(const HttpRequest &request)
{
    return QJsonDocument::fromJson(request.body)["user_message"_L1].toString();
}

QStringList sentMessages(const HttpPeer &engine)
{
    QStringList sent;
    for (const HttpRequest &request : engine.requests("POST", "/v1/ingest/conversation"))
        sent.append(userMessageOf(request));
    return sent;
}

QStringList queuedMessages(const IngestOutbox &outbox)
{
    QStringList messages;
    for (const PendingIngest &entry : outbox.pending())
        messages.append(entry.userMessage);
    return messages;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray storedQueue(int count)
{
    QList<PendingIngest> entries;
    for (int i = 0; i < count; ++i)
        entries.append({QUuid::createUuid(), u"e%1"_s.arg(i), u"answer"_s, u"s"_s, ReferenceDate{double(i)}});
    return olvane::model::encodeJson(entries, olvane::model::KeyStyle::Plain);
}

// The engine takes every exchange except those whose user message is listed; api is a
// client of it.
struct Engine {
    HttpPeer peer;
    QStringList refused;
    ApiClient api;

    Engine()
    {
        api.setBaseUrl(peer.baseUrl().toString());
        peer.route("POST", "/v1/ingest/conversation", [this](const HttpRequest &request) {
            return refused.contains(userMessageOf(request)) ? HttpResponse::text("busy", 503)
                                                             : HttpResponse::json("{}");
        });
    }
};

} // namespace

class OutboxTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

    // Puts a queue file in place, as an earlier run would have left it.
    void store(const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        writeFile(m_path, bytes);
    }

private Q_SLOTS:
    void init()
    {
        m_path = m_dir.filePath(u"data/ingest_outbox.json"_s);
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void submitSendsAtOnceOrQueues()
    {
        Engine engine;
        engine.refused = {u"second"_s};
        IngestOutbox outbox(&engine.api, m_path);

        await(outbox.submit(u"first"_s, u"one"_s, u"session-a"_s));
        QVERIFY(!outbox.lastFailed());
        QVERIFY(outbox.pending().isEmpty());
        QVERIFY(!QFile::exists(m_path));
        const QJsonObject body = QJsonDocument::fromJson(engine.peer.lastRequest().body).object();
        QCOMPARE(body, (QJsonObject{{u"user_message"_s, u"first"_s}, {u"assistant_response"_s, u"one"_s},
                                    {u"session_id"_s, u"session-a"_s}, {u"space"_s, u"session"_s}}));

        const ReferenceDate before = ReferenceDate::now();
        await(outbox.submit(u"second"_s, u"two"_s, u"session-b"_s));
        QVERIFY(outbox.lastFailed());
        QCOMPARE(queuedMessages(outbox), QStringList{u"second"_s});

        // The file: compact, five keys, upper-case id, seconds since 2001-01-01.
        const QByteArray stored = readAll(m_path);
        QVERIFY(!stored.contains('\n'));
        const QJsonArray array = QJsonDocument::fromJson(stored).array();
        QCOMPARE(array.size(), 1);
        const QJsonObject entry = array.first().toObject();
        QCOMPARE(entry.keys(), (QStringList{u"assistantResponse"_s, u"id"_s, u"queuedAt"_s, u"sessionId"_s,
                                            u"userMessage"_s}));
        QVERIFY(QRegularExpression(u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_s)
                    .match(entry["id"_L1].toString())
                    .hasMatch());
        QCOMPARE(entry["sessionId"_L1].toString(), u"session-b"_s);
        const double queuedAt = entry["queuedAt"_L1].toDouble();
        QVERIFY(queuedAt >= before.secondsSinceReference - 1 && queuedAt <= before.secondsSinceReference + 60);

        // A successful submit while entries wait sends only its own exchange.
        engine.peer.clearRequests();
        await(outbox.submit(u"third"_s, u"three"_s, u"session-b"_s));
        QCOMPARE(sentMessages(engine.peer), QStringList{u"third"_s});
        QVERIFY(!outbox.lastFailed());
        QCOMPARE(queuedMessages(outbox), QStringList{u"second"_s});

        // The queue survives a restart.
        IngestOutbox restarted(&engine.api, m_path);
        QCOMPARE(restarted.pending(), outbox.pending());
    }

    void flushSendsOldestFirstAndStopsAtTheFirstFailure()
    {
        Engine engine;
        engine.refused = {u"a"_s, u"b"_s, u"c"_s};
        IngestOutbox outbox(&engine.api, m_path);
        for (const QString &message : {u"a"_s, u"b"_s, u"c"_s})
            await(outbox.submit(message, u"x"_s, u"s"_s));
        QCOMPARE(queuedMessages(outbox), (QStringList{u"a"_s, u"b"_s, u"c"_s}));

        engine.refused = {u"b"_s};
        engine.peer.clearRequests();
        QSignalSpy flushing(&outbox, &IngestOutbox::flushingChanged);
        await(outbox.flush());
        QCOMPARE(sentMessages(engine.peer), (QStringList{u"a"_s, u"b"_s}));
        QCOMPARE(queuedMessages(outbox), (QStringList{u"b"_s, u"c"_s}));
        QVERIFY(outbox.lastFailed());
        QVERIFY(!outbox.flushing());
        QCOMPARE(flushing.size(), 2);
        QCOMPARE(queuedMessages(IngestOutbox(&engine.api, m_path)), (QStringList{u"b"_s, u"c"_s}));

        engine.refused.clear();
        await(outbox.flush());
        QCOMPARE(sentMessages(engine.peer), (QStringList{u"a"_s, u"b"_s, u"b"_s, u"c"_s}));
        QVERIFY(outbox.pending().isEmpty());
        QVERIFY(!outbox.lastFailed());
        QCOMPARE(QJsonDocument::fromJson(readAll(m_path)).array().size(), 0);
    }

    void flushWithNothingOrWhileRunning()
    {
        Engine engine;
        store(storedQueue(2));
        IngestOutbox outbox(&engine.api, m_path);

        IngestOutbox empty(&engine.api, m_dir.filePath(u"none.json"_s));
        QSignalSpy emptyFlushing(&empty, &IngestOutbox::flushingChanged);
        QSignalSpy emptyFailed(&empty, &IngestOutbox::lastFailedChanged);
        await(empty.flush());
        QCOMPARE(emptyFlushing.size(), 0);
        QCOMPARE(emptyFailed.size(), 0);

        engine.peer.route("POST", "/v1/ingest/conversation", HttpResponse::json("{}").after(50ms));
        QCoro::Task<> pass = outbox.flush();
        QVERIFY(outbox.flushing());
        await(outbox.flush()); // returns at once
        QCOMPARE(outbox.pendingCount(), 2);
        await(std::move(pass));
        QCOMPARE(sentMessages(engine.peer), (QStringList{u"e0"_s, u"e1"_s}));
    }

    void keepsTheNewestTwoHundred()
    {
        Engine engine;
        engine.refused = {u"new"_s};
        store(storedQueue(250));
        IngestOutbox outbox(&engine.api, m_path);
        QCOMPARE(outbox.pendingCount(), 250); // loaded whole
        QCOMPARE(outbox.pending().first().queuedAt.toDateTime(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));

        await(outbox.submit(u"new"_s, u"x"_s, u"s"_s));
        QCOMPARE(outbox.pendingCount(), 200);
        QCOMPARE(outbox.pending().first().userMessage, u"e51"_s);
        QCOMPARE(outbox.pending().last().userMessage, u"new"_s);

        await(outbox.submit(u"new"_s, u"x"_s, u"s"_s));
        QCOMPARE(outbox.pendingCount(), 200);
        QCOMPARE(outbox.pending().first().userMessage, u"e52"_s);
    }

    // A failing submit on a full queue drops the head while a flush is sending it: the pass
    // must neither drop an unsent entry nor send one twice.
    void trimDuringFlushLosesNothing()
    {
        Engine engine;
        engine.refused = {u"late"_s};
        store(storedQueue(200));
        IngestOutbox outbox(&engine.api, m_path);

        bool first = true;
        engine.peer.route("POST", "/v1/ingest/conversation", [&](const HttpRequest &request) {
            if (engine.refused.contains(userMessageOf(request)))
                return HttpResponse::text("busy", 503);
            const bool slow = std::exchange(first, false);
            return HttpResponse::json("{}").after(slow ? 150ms : 0ms);
        });
        QCoro::Task<> pass = outbox.flush();
        QVERIFY(engine.peer.waitForRequests(1));
        await(outbox.submit(u"late"_s, u"x"_s, u"s"_s)); // trims e0, which is on its way
        QCOMPARE(outbox.pending().first().userMessage, u"e1"_s);
        await(std::move(pass));

        QStringList expected;
        for (int i = 0; i < 200; ++i)
            expected.append(u"e%1"_s.arg(i));
        QStringList sent = sentMessages(engine.peer);
        sent.removeAll(u"late"_s);
        QCOMPARE(sent, expected);
        QCOMPARE(queuedMessages(outbox), QStringList{u"late"_s});
        QVERIFY(outbox.lastFailed());
    }

    // A queue the folder cannot take lives in memory: that is said once, with the path and why,
    // while the write is tried again at each change, flush and retrySave() until it succeeds.
    void unwritableQueueSaysSoAndIsWrittenLater()
    {
        Engine engine;
        engine.refused = {u"a"_s, u"b"_s};
        // A file where the data folder should be: no write gets through, whoever runs the test.
        const QString folder = QFileInfo(m_path).absolutePath();
        writeFile(folder, "in the way");
        IngestOutbox outbox(&engine.api, m_path);
        QSignalSpy problems(&outbox, &IngestOutbox::saveProblemChanged);

        await(outbox.submit(u"a"_s, u"x"_s, u"s"_s));
        QCOMPARE(queuedMessages(outbox), QStringList{u"a"_s});
        QCOMPARE(problems.size(), 1);
        const QString problem = outbox.saveProblem();
        QVERIFY2(problem.startsWith(u"Could not save the conversations waiting to be learned to "_s + m_path + u": "_s)
                     && problem.endsWith(u". They are held in memory only and are lost if Olvane quits before they are saved or sent."_s),
                 qPrintable(problem));
        await(outbox.submit(u"b"_s, u"x"_s, u"s"_s));
        await(outbox.flush());
        outbox.retrySave();
        QCOMPARE(problems.size(), 1); // the same problem is not told again

        QVERIFY(QFile::remove(folder));
        outbox.retrySave();
        QVERIFY(outbox.saveProblem().isEmpty());
        QCOMPARE(problems.size(), 2);
        QCOMPARE(queuedMessages(IngestOutbox(&engine.api, m_path)), (QStringList{u"a"_s, u"b"_s}));

        // A flush writes it again too: the engine takes "a" while the folder is blocked, then the
        // pass stops at "b"; the next flush saves the shortened queue before it sends anything.
        QVERIFY(QDir(folder).removeRecursively());
        writeFile(folder, "in the way");
        engine.refused = {u"b"_s};
        await(outbox.flush());
        QCOMPARE(queuedMessages(outbox), QStringList{u"b"_s});
        QVERIFY(!outbox.saveProblem().isEmpty());
        QVERIFY(QFile::remove(folder));
        await(outbox.flush());
        QVERIFY(outbox.saveProblem().isEmpty());
        QCOMPARE(queuedMessages(IngestOutbox(&engine.api, m_path)), QStringList{u"b"_s});
    }

    // On a full disk the shortened queue cannot be written, but the entries the engine took stay
    // gone at the next launch; once the disk takes writes again the whole queue is written.
    void sentEntriesStayGoneAfterARelaunchOnAFullDisk()
    {
        Engine engine;
        engine.refused = {u"e1"_s, u"new"_s};
        store(storedQueue(3));
        {
            IngestOutbox outbox(&engine.api, m_path);
            const NoFileGrows full(64); // room for a mark, not for a queue
            await(outbox.flush());
            QCOMPARE(queuedMessages(outbox), (QStringList{u"e1"_s, u"e2"_s}));
            QVERIFY2(outbox.saveProblem().isEmpty(), qPrintable(outbox.saveProblem()));
        }
        IngestOutbox relaunched(&engine.api, m_path);
        QCOMPARE(queuedMessages(relaunched), (QStringList{u"e1"_s, u"e2"_s}));

        await(relaunched.submit(u"new"_s, u"x"_s, u"s"_s));
        QCOMPARE(queuedMessages(IngestOutbox(&engine.api, m_path)), (QStringList{u"e1"_s, u"e2"_s, u"new"_s}));
    }

    // A queue emptied on a full disk leaves no file behind, so nothing comes back at the next launch.
    void emptiedQueueLeavesNoFileOnAFullDisk_data()
    {
        QTest::addColumn<bool>("erase");
        QTest::newRow("all sent") << false;
        QTest::newRow("erased") << true;
    }

    void emptiedQueueLeavesNoFileOnAFullDisk()
    {
        QFETCH(bool, erase);
        Engine engine;
        store(storedQueue(2));
        IngestOutbox outbox(&engine.api, m_path);
        {
            const NoFileGrows full;
            if (erase)
                outbox.dropPending();
            else
                await(outbox.flush());
        }
        QVERIFY(outbox.pending().isEmpty());
        QVERIFY(outbox.saveProblem().isEmpty());
        QVERIFY(!QFile::exists(m_path));
        QVERIFY(IngestOutbox(&engine.api, m_path).pending().isEmpty());
        QCOMPARE(engine.peer.requests("POST", "/v1/ingest/conversation").size(), erase ? 0 : 2);
    }

    // Where not even the mark can be written, this run still never sends an entry twice, and the
    // user is told truly that a relaunch would queue the sent ones again.
    void unmarkableSentEntriesAreToldAndNotSentAgain()
    {
        Engine engine;
        engine.refused = {u"e1"_s};
        store(storedQueue(3));
        IngestOutbox outbox(&engine.api, m_path);
        {
            const NoFileGrows full;
            await(outbox.flush());
            QCOMPARE(queuedMessages(outbox), (QStringList{u"e1"_s, u"e2"_s}));
            QVERIFY(outbox.mayResendAfterRestart());
            QVERIFY(!outbox.heldInMemoryOnly());
            const QString problem = outbox.saveProblem();
            QVERIFY2(problem.startsWith(u"Could not save the conversations waiting to be learned to "_s + m_path + u": "_s)
                         && problem.endsWith(u". Conversations already sent or erased are still in the file and may be sent "
                                             "again if Olvane quits before it is saved."_s)
                         && !problem.contains(u"lost"_s),
                     qPrintable(problem));
            QCOMPARE(queuedMessages(IngestOutbox(&engine.api, m_path)), (QStringList{u"e0"_s, u"e1"_s, u"e2"_s}));

            engine.refused.clear();
            engine.peer.clearRequests();
            await(outbox.flush());
        }
        QCOMPARE(sentMessages(engine.peer), (QStringList{u"e1"_s, u"e2"_s}));
        QVERIFY(outbox.saveProblem().isEmpty());
        QVERIFY(!outbox.mayResendAfterRestart());
        QVERIFY(IngestOutbox(&engine.api, m_path).pending().isEmpty());
    }

    // An erase whose file cannot be removed or rewritten leaves the erased text on disk: the outbox
    // says how much and why, never sends it again, and removes the file once it can. Entries
    // already sent that the file still holds were erased with the engine's data too.
    void erasedExchangesLeftOnDiskAreToldAndRemovedLater_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("sentBefore");
        QTest::addColumn<bool>("relaunchedBefore");
        QTest::addColumn<QString>("held");
        QTest::newRow("queued") << 1 << false << false << u"1 erased conversation is"_s;
        QTest::newRow("sent, then erased") << 3 << true << false << u"3 erased conversations are"_s;
        QTest::newRow("sent in an earlier run") << 2 << true << true << u"2 erased conversations are"_s;
    }
    void erasedExchangesLeftOnDiskAreToldAndRemovedLater()
    {
        QFETCH(int, stored);
        QFETCH(bool, sentBefore);
        QFETCH(bool, relaunchedBefore);
        QFETCH(QString, held);
        Engine engine;
        engine.refused = {u"e2"_s};
        store(storedQueue(stored));
        std::optional<IngestOutbox> outbox(std::in_place, &engine.api, m_path);
        std::optional<UndeletableFile> kept(std::in_place, m_path);
        if (!kept->holds())
            QSKIP("this file system cannot keep a file from being deleted");
        if (sentBefore)
            await(outbox->flush());
        if (relaunchedBefore) {
            outbox.reset();
            outbox.emplace(&engine.api, m_path);
            QVERIFY(outbox->pending().isEmpty());
        }

        outbox->dropPending();
        const QString leftover = outbox->erasedLeftover();
        const QString start = held + u" still in "_s + m_path + u": "_s;
        QVERIFY2(leftover.startsWith(start) && leftover.size() > start.size() + 1 && leftover.endsWith(u'.'), qPrintable(leftover));
        QCOMPARE(outbox->erasedOnDisk(), qsizetype(stored));
        // The mark keeps them from coming back, so a quit costs nothing the tray would tell.
        QVERIFY2(outbox->saveProblem().isEmpty(), qPrintable(outbox->saveProblem()));
        QVERIFY(!outbox->mayResendAfterRestart());
        QVERIFY(IngestOutbox(&engine.api, m_path).pending().isEmpty());
        outbox->retrySave();
        QCOMPARE(outbox->erasedLeftover(), leftover);

        kept.reset();
        outbox->retrySave();
        QVERIFY(!QFile::exists(m_path));
        QVERIFY(!QFile::exists(m_path + u".done"_s));
        QVERIFY(outbox->erasedLeftover().isEmpty());
        QCOMPARE(outbox->erasedOnDisk(), qsizetype(0));
    }

    // A file left holding only entries the engine took goes at a later launch's first retry, not
    // only when something is queued again.
    void sentEntriesLeaveTheFileAfterARelaunch()
    {
        Engine engine;
        store(storedQueue(2));
        {
            IngestOutbox outbox(&engine.api, m_path);
            const UndeletableFile kept(m_path);
            if (!kept.holds())
                QSKIP("this file system cannot keep a file from being deleted");
            await(outbox.flush());
            QVERIFY(outbox.pending().isEmpty());
        }
        QVERIFY(QFile::exists(m_path));
        IngestOutbox relaunched(&engine.api, m_path);
        QVERIFY(relaunched.pending().isEmpty());
        relaunched.retrySave();
        QVERIFY(!QFile::exists(m_path));
        QVERIFY(relaunched.saveProblem().isEmpty());
        QCOMPARE(sentMessages(engine.peer), (QStringList{u"e0"_s, u"e1"_s}));
    }

    // A stored file that does not decode loads as an empty queue and is kept under another
    // name when the queue is first written.
    void unusableFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("entry without queuedAt")
            << QByteArray(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","userMessage":"u","assistantResponse":"a","sessionId":"s"}])");
        QTest::newRow("queuedAt as text")
            << QByteArray(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","userMessage":"u","assistantResponse":"a","sessionId":"s","queuedAt":"2024-01-01"}])");
        QTest::newRow("not JSON") << QByteArray("[{\"id\":");
        QTest::newRow("an object, not a list") << QByteArray("{}");
    }

    void unusableFileIsSetAside()
    {
        QFETCH(QByteArray, stored);
        Engine engine;
        engine.refused = {u"new"_s};
        store(stored);

        IngestOutbox outbox(&engine.api, m_path);
        QVERIFY(outbox.pending().isEmpty());
        QCOMPARE(readAll(m_path), stored); // untouched until a write

        await(outbox.submit(u"new"_s, u"x"_s, u"s"_s));
        QCOMPARE(QJsonDocument::fromJson(readAll(m_path)).array().size(), 1);
        const QStringList kept = QDir(QFileInfo(m_path).absolutePath())
                                     .entryList({u"ingest_outbox.json.corrupt-*"_s}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readAll(QFileInfo(m_path).absolutePath() + u"/"_s + kept.first()), stored);
    }
};

QTEST_GUILESS_MAIN(OutboxTest)
#include "tst_outbox.moc"
