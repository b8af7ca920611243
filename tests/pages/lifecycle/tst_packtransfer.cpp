/*
 * Tests how memory packs move between the engine and disk. The covered behaviour is summary and
 * report line formatting, pack detection, export file names, decoding older backups and restoring
 * them in batches, and the LifecycleState export and import flows. init gives each test a fresh
 * PageRig whose fake HTTP peer gets its routes per test, and cleanup settles pending work before
 * the rig is dropped. The helpers in the anonymous namespace build backup JSON, plan restores from
 * it, serve the batch and block endpoints and read back what the peer received, so tests can
 * compare exact bodies, targets and counts. File choosers are replaced by coroutines that return a
 * fixed path or nullopt, inside a QTemporaryDir.
 */
#include "pages/PageFakes.h"
#include "pages/lifecycle/LifecycleFixtures.h"

#include "pages/lifecycle/LifecycleState.h"
#include "pages/lifecycle/PackTransfer.h"
#include "support/NoFileGrows.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <QtTest>

#include <cerrno>
#include <cstring>
#include <stdexcept>

using namespace olvane;
using namespace olvane::lifecycletest;
using namespace Qt::Literals::StringLiterals;
using pages::LifecycleState;
using test::HttpRequest;
using test::HttpResponse;
namespace packs = olvane::pages::packs;

namespace {

// A memory of an older backup file, keys as its own fields.
QJsonObject backupMemory(int n, const QString &typeKey = u"memoryType"_s)
{
    // n drives the id and content text, and evergreen is true for even n, so memory 500 carries
    // evergreen true. None of id, lifecycle, importance, createdAt or extra appears in the batch
    // item that legacyBatches expects.
    return {{u"id"_s, u"m%1"_s.arg(n)},
            {u"content"_s, u"memory %1"_s.arg(n)},
            {typeKey, u"fact"_s},
            {u"lifecycle"_s, u"activated"_s},
            {u"importance"_s, 0.7},
            {u"evergreen"_s, n % 2 == 0},
            {u"tags"_s, QJsonArray{u"t"_s}},
            {u"space"_s, u"user"_s},
            {u"createdAt"_s, u"2025-01-01T00:00:00Z"_s},
            {u"extra"_s, u"ignored"_s}};
}

// The block name later becomes the PUT path segment, and empty content makes the restore skip the
// block. serveBlocks also reuses this shape, named "stored", as its reply body.
QJsonObject backupBlock(const QString &name, const QString &content)
{
    // Position, id and timestamps are filler here, since the block upsert body checked in
    // legacyBlocks holds only content, kind and enabled.
    return {{u"id"_s, u"b-"_s + name},       {u"name"_s, name},       {u"kind"_s, u"facts"_s},
            {u"content"_s, content},         {u"evergreen"_s, false}, {u"position"_s, 0},
            {u"enabled"_s, true},            {u"createdAt"_s, u"x"_s}, {u"updatedAt"_s, u"y"_s}};
}

// typeKey lets a test rename the memory type key to provoke the decoding error. Omitting blocks
// leaves no "blocks" key at all, which legacyDecoding checks as an absent optional.
QByteArray backupJson(int memories, const QJsonArray &blocks = {}, const QString &typeKey = u"memoryType"_s)
{
    QJsonArray list;
    for (int i = 0; i < memories; ++i)
        list.append(backupMemory(i, typeKey));
    QJsonObject root{{u"memories"_s, list}};
    // An empty block list adds no key rather than an empty array.
    if (!blocks.isEmpty())
        root.insert(u"blocks"_s, blocks);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// Goes through the same decode-then-plan path that restoreLegacyBackup expects. qFatal stops the
// whole run, because every test built on this fixture would be meaningless otherwise.
packs::LegacyPlan plannedBackup(int memories, const QJsonArray &blocks = {})
{
    auto decoded = model::decodeLegacyBackup(backupJson(memories, blocks));
    if (!decoded)
        qFatal("fixture did not decode: %s", qPrintable(decoded.error().description()));
    return packs::planLegacyRestore(decoded.value());
}

// Answers each batch with the number of items it carried.
void serveBatches(test::HttpPeer &peer)
{
    // Replies with inserted equal to the number of items sent, so restore totals match what was
    // posted; a later route for the same path replaces this one (see
    // leavingDuringImportFinishesIt).
    peer.route("POST", "/v1/memories/batch", [](const HttpRequest &request) {
        const auto items = QJsonDocument::fromJson(request.body).object().value(u"memories"_s).toArray();
        return HttpResponse::json(QJsonDocument(QJsonObject{{u"inserted"_s, items.size()}}).toJson());
    });
}

// Installed as the fallback, so it coexists with serveBatches and serveState routes: only PUT
// under /v1/blocks/ succeeds, and anything else unmatched gets a 404.
void serveBlocks(test::HttpPeer &peer)
{
    peer.setFallback([](const HttpRequest &request) {
        if (request.method != "PUT" || !request.path().startsWith("/v1/blocks/"))
            return HttpResponse::text("no route", 404);
        return HttpResponse::json(QJsonDocument(backupBlock(u"stored"_s, u"c"_s)).toJson());
    });
}

// Sizes come back in the order the peer received the batches, which is how the tests check both
// the split and the file order.
QList<qsizetype> batchSizes(const test::HttpPeer &peer)
{
    QList<qsizetype> sizes;
    for (const HttpRequest &request : peer.requests("POST", "/v1/memories/batch"))
        sizes.append(QJsonDocument::fromJson(request.body).object().value(u"memories"_s).toArray().size());
    return sizes;
}

// An unreadable or missing file yields an empty array, which then fails any comparison against
// expected content.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Overwrites any earlier file. Tests use it to plant import input and the older pack that a failed
// export must leave untouched.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A pack as the engine writes it: spacing and key order of its own, kept byte for byte.
const QByteArray enginePack = "{\n  \"format\": \"olvane.pack/2\",\n  \"manifest\": {\"version\": \"2.1.0-rc.7+build.20261213\", "
                              "\"counts\": {\"memories\": 120, \"blocks\": 4}},\n  \"memories\": [ ]\n}\n";

} // namespace

// Each private slot is a test case; a *_data slot supplies rows to the slot of the same name
// through QFETCH.
class PackTransferTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every test starts with a new fake engine peer, no recorded requests and an empty action
    // tray.
    void init() { m_rig = std::make_unique<pagetest::PageRig>(); }
    void cleanup()
    {
        // Queued work is let run before the rig is destroyed, so nothing still pending reaches a
        // rig that is gone.
        pagetest::settle();
        m_rig.reset();
    }

    // The expected lines show the summary rules. The version is cut to 14 characters and an
    // ellipsis is appended even when nothing was cut. Each count is read only when it is an
    // integer, and anything unreadable becomes an empty version or 0.
    void exportSummary_data()
    {
        QTest::addColumn<QByteArray>("pack");
        QTest::addColumn<QString>("line");
        // Counting the characters of "2.1.0-rc.7+bui" gives exactly 14, so the tail "ld.20261213"
        // is dropped.
        QTest::newRow("long version cut at 14") << enginePack << u"Pack 2.1.0-rc.7+bui\u2026 \u00b7 120 memories, 4 blocks"_s;
        QTest::newRow("short version") << QByteArray(R"({"manifest":{"version":"3","counts":{"memories":120,"blocks":4}}})")
                                       << u"Pack 3\u2026 \u00b7 120 memories, 4 blocks"_s;
        // Bytes that are not JSON at all still produce a line, with an empty version and zero
        // counts.
        QTest::newRow("not JSON") << QByteArray("PK\x03\x04") << u"Pack \u2026 \u00b7 0 memories, 0 blocks"_s;
        QTest::newRow("no manifest") << QByteArray(R"({"format":"olvane.pack/1"})") << u"Pack \u2026 \u00b7 0 memories, 0 blocks"_s;
        // version 7 is a number and "9" is a string, so both fall back, while blocks 2 survives:
        // each field fails on its own.
        QTest::newRow("each value on its own")
            << QByteArray(R"({"manifest":{"version":7,"counts":{"memories":"9","blocks":2}}})")
            << u"Pack \u2026 \u00b7 0 memories, 2 blocks"_s;
        // Fourteen user-perceived characters, not fourteen UTF-16 units.
        QTest::newRow("graphemes") << QByteArray(R"({"manifest":{"version":"e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"}})")
                                   << u"Pack "_s + u"e\u0301"_s.repeated(14) + u"\u2026 \u00b7 0 memories, 0 blocks"_s;
    }
    // Compares the whole line, including the middle dot and the ellipsis characters.
    void exportSummary()
    {
        QFETCH(QByteArray, pack);
        QFETCH(QString, line);
        QCOMPARE(packs::exportSummaryLine(pack), line);
    }

    // The memories tuple puts imported first, then duplicates, remapped and a fourth value that
    // never shows. The "already here" and "re-ided" parts appear only when nonzero. The blocks
    // figure adds the first two values, so {1, 2, 9} reads "3 blocks".
    void importReport_data()
    {
        QTest::addColumn<qint64>("duplicates");
        QTest::addColumn<qint64>("remapped");
        QTest::addColumn<QString>("line");
        QTest::newRow("duplicates") << qint64(2) << qint64(0) << u"Imported 10 memories \u00b7 2 already here \u00b7 3 blocks"_s;
        QTest::newRow("plain") << qint64(0) << qint64(0) << u"Imported 10 memories \u00b7 3 blocks"_s;
        QTest::newRow("re-ided") << qint64(0) << qint64(4) << u"Imported 10 memories \u00b7 4 re-ided \u00b7 3 blocks"_s;
    }
    void importReport()
    {
        QFETCH(qint64, duplicates);
        QFETCH(qint64, remapped);
        QFETCH(QString, line);
        api::PackImportReport report;
        // The fourth memory value, 5, is absent from every expected line.
        report.memories = {10, duplicates, remapped, 5};
        report.blocks = {1, 2, 9};
        QCOMPARE(packs::importReportLine(report), line);
    }

    // A pack is a JSON object whose "format" string starts with the exact, case-sensitive prefix
    // "olvane.pack/", with anything or nothing after it. A leading UTF-8 byte order mark is
    // tolerated, and arrays, non-strings and plain text are not packs.
    void classification_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("pack");
        QTest::newRow("pack") << QByteArray(R"({"format":"olvane.pack/1"})") << true;
        QTest::newRow("anything after the slash") << QByteArray(R"({"format":"olvane.pack/"})") << true;
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{\"format\":\"olvane.pack/1\"}") << true;
        QTest::newRow("other letter case") << QByteArray(R"({"format":"Olvane.pack/1"})") << false;
        QTest::newRow("other prefix") << QByteArray(R"({"format":"olvane.packs/1"})") << false;
        QTest::newRow("not a string") << QByteArray(R"({"format":1})") << false;
        QTest::newRow("missing") << QByteArray(R"({"memories":[]})") << false;
        QTest::newRow("array") << QByteArray(R"([{"format":"olvane.pack/1"}])") << false;
        QTest::newRow("not JSON") << QByteArray("olvane.pack/1") << false;
    }
    void classification()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, pack);
        QCOMPARE(packs::isMemoryPack(bytes), pack);
    }

    // The proposed name uses whole seconds since the epoch: 1765600000999 ms becomes 1765600000,
    // with the milliseconds dropped rather than rounded.
    void proposedName()
    {
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1765600000999, QTimeZone::utc());
        QCOMPARE(packs::proposedExportName(now), u"olvane_1765600000.contextpack.json"_s);
    }

    // The older backup uses the field names as keys; the engine's snake_case fails, naming the key.
    void legacyDecoding()
    {
        // Two memories, so index 1 exists; its type comes from the camelCase memoryType key.
        auto decoded = model::decodeLegacyBackup(backupJson(2));
        QVERIFY(decoded);
        QCOMPARE(decoded.value().memories.at(1).memoryType, u"fact"_s);
        // With no "blocks" key the decoded blocks stay empty, and the next line shows that an
        // explicit null is also accepted.
        QVERIFY(!decoded.value().blocks);
        QVERIFY(model::decodeLegacyBackup(R"({"memories":[],"blocks":null})"));

        // The failure reports the expected camelCase key at the first memory, both as a path and
        // inside the description.
        auto snake = model::decodeLegacyBackup(backupJson(1, {}, u"memory_type"_s));
        QVERIFY(!snake);
        QCOMPARE(snake.error().path(), u"memories[0].memoryType"_s);
        QVERIFY(snake.error().description().contains(u"memories[0].memoryType"_s));
    }

    // 1,234 memories travel as 500, 500 and 234, in file order, with only the five batch fields.
    void legacyBatches()
    {
        // Each batch reply reports its own size, so the result line's 1234 is the sum 500 + 500 +
        // 234.
        serveBatches(*m_rig->peer);
        const packs::LegacyRestore restore =
            QCoro::waitFor(packs::restoreLegacyBackup(api::RequestContext(m_rig->api.get()), plannedBackup(1234)));
        QVERIFY(!restore.error);
        QCOMPARE(batchSizes(*m_rig->peer), (QList<qsizetype>{500, 500, 234}));
        // The second batch starts at index 500; 500 is even, so that item carries evergreen true.
        const QJsonObject item = QJsonDocument::fromJson(m_rig->peer->requests("POST", "/v1/memories/batch").at(1).body)
                                     .object().value(u"memories"_s).toArray().first().toObject();
        QCOMPARE(item, (QJsonObject{{u"content"_s, u"memory 500"_s},
                                    {u"memory_type"_s, u"fact"_s},
                                    {u"space"_s, u"user"_s},
                                    {u"tags"_s, QJsonArray{u"t"_s}},
                                    {u"evergreen"_s, true}}));
        QCOMPARE(restore.resultLine(), u"Restored 1234 memories, 0 blocks (legacy backup \u2014 history not preserved)"_s);

        // Exactly 500 memories make one batch with no empty trailing one, and zero memories make
        // no request at all.
        m_rig->peer->clearRequests();
        QCoro::waitFor(packs::restoreLegacyBackup(api::RequestContext(m_rig->api.get()), plannedBackup(500)));
        QCOMPARE(batchSizes(*m_rig->peer), QList<qsizetype>{500});
        m_rig->peer->clearRequests();
        QCoro::waitFor(packs::restoreLegacyBackup(api::RequestContext(m_rig->api.get()), plannedBackup(0)));
        QCOMPARE(m_rig->peer->requestCount(), 0);
    }

    // Blocks with content are upserted one by one under their encoded name; an empty one is skipped.
    void legacyBlocks()
    {
        // The three blocks test encoding and skipping together. "empty" has no content and is
        // skipped. "a/b" has a single space and is still sent, so whitespace counts as content.
        serveBlocks(*m_rig->peer);
        const packs::LegacyRestore restore = QCoro::waitFor(packs::restoreLegacyBackup(
            api::RequestContext(m_rig->api.get()),
            plannedBackup(0, {backupBlock(u"my notes"_s, u"a"_s), backupBlock(u"empty"_s, QString()), backupBlock(u"a/b"_s, u" "_s)})));
        QVERIFY(!restore.error);
        QCOMPARE(restore.blocks, 2);
        const QList<HttpRequest> sent = m_rig->peer->requests();
        QCOMPARE(sent.size(), 2);
        // The space is percent-encoded and the slash becomes %2F, so the name stays one path
        // segment.
        QCOMPARE(sent.at(0).target, QByteArray("/v1/blocks/my%20notes"));
        QCOMPARE(sent.at(1).target, QByteArray("/v1/blocks/a%2Fb"));
        QCOMPARE(QJsonDocument::fromJson(sent.at(0).body).object(),
                 (QJsonObject{{u"content"_s, u"a"_s}, {u"kind"_s, u"facts"_s}, {u"enabled"_s, true}}));
    }

    // A block named "." or ".." cannot be a path segment: that block fails, nothing is sent for it.
    void dotBlockNamesFail()
    {
        // The "ok" block goes first and succeeds, so one request is sent and failureText credits 1
        // block before the BadUrl error from the dotted name.
        serveBlocks(*m_rig->peer);
        for (const QString &name : {u"."_s, u".."_s}) {
            m_rig->peer->clearRequests();
            const packs::LegacyRestore restore = QCoro::waitFor(packs::restoreLegacyBackup(
                api::RequestContext(m_rig->api.get()), plannedBackup(0, {backupBlock(u"ok"_s, u"a"_s), backupBlock(name, u"b"_s)})));
            QVERIFY(restore.error);
            QCOMPARE(restore.error->kind(), api::ApiError::Kind::BadUrl);
            QCOMPARE(m_rig->peer->requestCount(), 1);
            QVERIFY(restore.failureText().startsWith(u"Restored 0 memories and 1 blocks before the error: "_s));
        }
    }

    // A failing second batch: the alert says that the first 500 are already in the engine.
    void partialRestoreNamesWhatWasStored()
    {
        // Captured by reference so the test can reset it: the first call answers 500 inserted, and
        // every later call answers 507.
        int batches = 0;
        m_rig->peer->route("POST", "/v1/memories/batch", [&batches](const HttpRequest &) {
            return ++batches == 1 ? HttpResponse::json(R"({"inserted":500})") : HttpResponse::text("disk full", 507);
        });
        m_rig->peer->route("POST", "/v1/import", HttpResponse::json("{}"));
        QTemporaryDir dir;
        const QString path = dir.filePath(u"backup.json"_s);
        // The one block comes after the memories in the restore order, so the failing second batch
        // stops the restore before the block or the third batch is sent.
        writeBytes(path, backupJson(1234, {backupBlock(u"facts"_s, u"x"_s)}));
        LifecycleState state(m_rig->env());
        state.setOpenFileChooser([path]() -> QCoro::Task<std::optional<QString>> { co_return path; });
        QCOMPARE(thrownText(state.importPack()),
                 u"Restored 500 memories and 0 blocks before the error: HTTP 507: disk full"_s);
        QCOMPARE(batches, 2); // the third batch and the block were not sent
        // Only the two batch posts arrive, so the import route above was not used for this backup.
        QCOMPARE(m_rig->peer->requestCount(), 2);
        QVERIFY(!state.exportStatus());

        // Nothing stored: the client's error alone.
        batches = 1;
        QCOMPARE(thrownText(state.importPack()), u"HTTP 507: disk full"_s);
    }

    // The export reaches the disk as the engine sent it; the result line reads its manifest.
    void exportWritesEngineBytes()
    {
        // The reply body is enginePack verbatim, including its own spacing and key order, and the
        // hash comparison below checks the file byte for byte.
        m_rig->peer->route("POST", "/v1/packs/export", HttpResponse::json(enginePack));
        QTemporaryDir dir;
        const QString path = dir.filePath(u"pack.contextpack.json"_s);
        QString suggested;
        LifecycleState state(m_rig->env());
        // Records the name the state proposes before saving; the regular expression below then
        // checks it.
        state.setSaveFileChooser([&suggested, path](const QString &name) -> QCoro::Task<std::optional<QString>> {
            suggested = name;
            co_return path;
        });
        // The proposed name's seconds must fall between these two readings taken around the
        // export.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        test::waitForTask(state.exportPack());
        const qint64 after = QDateTime::currentSecsSinceEpoch();

        QCOMPARE(QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256),
                 QCryptographicHash::hash(enginePack, QCryptographicHash::Sha256));
        QCOMPARE(state.exportStatus(), std::optional<QString>(u"Pack 2.1.0-rc.7+bui\u2026 \u00b7 120 memories, 4 blocks"_s));
        const QRegularExpressionMatch name = QRegularExpression(u"^olvane_(\\d+)\\.contextpack\\.json$"_s).match(suggested);
        QVERIFY2(name.hasMatch(), qPrintable(suggested));
        QVERIFY(name.captured(1).toLongLong() >= before && name.captured(1).toLongLong() <= after);
        // The export request asks for a live pack with archived items, blocks and graph, but no
        // embeddings.
        QCOMPARE(QJsonDocument::fromJson(m_rig->peer->lastRequest().body).object(),
                 (QJsonObject{{u"name"_s, u"olvane"_s},
                              {u"mode"_s, u"live"_s},
                              {u"include_archived"_s, true},
                              {u"include_blocks"_s, true},
                              {u"include_graph"_s, true},
                              {u"include_embeddings"_s, false}}));
    }

    // The file is chosen first; cancelling it asks the engine for nothing and writes nothing.
    void exportCancelledWritesNothing()
    {
        // The route exists, so a zero request count proves that cancelling the chooser stops the
        // flow before the engine is asked.
        m_rig->peer->route("POST", "/v1/packs/export", HttpResponse::json(enginePack));
        QTemporaryDir dir;
        LifecycleState state(m_rig->env());
        state.setSaveFileChooser([](const QString &) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        test::waitForTask(state.exportPack());
        QVERIFY(!state.exportStatus());
        QVERIFY(QDir(dir.path()).isEmpty());
        QCOMPARE(m_rig->peer->requestCount(), 0);
    }

    // A write that cannot complete leaves the earlier file whole and reports the disk's reason.
    void failedExportKeepsOldFile_data()
    {
        // An empty reason means any non-empty error message is accepted.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("diskFull");
        QTest::addColumn<QString>("reason"); // empty: any
        // The name fits, but the temporary file written beside it ("name.XXXXXX") does not.
        QTest::newRow("no temporary file") << QString(250, u'p') << false << QString();
        // The pack is buffered whole and only the flush before the commit finds the disk full.
        QTest::newRow("disk full") << u"pack.json"_s << true << QString::fromLocal8Bit(std::strerror(EFBIG));
    }
    // Both rows must keep the old file's bytes, leave no stray temporary file, report a failed
    // outcome and set no export status.
    void failedExportKeepsOldFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, diskFull);
        QFETCH(QString, reason);
        m_rig->peer->route("POST", "/v1/packs/export", HttpResponse::json(enginePack));
        QTemporaryDir dir;
        // In the first row the name is 250 characters, and with the seven-character ".XXXXXX"
        // suffix the temporary name reaches 257.
        const QString path = dir.filePath(name);
        const QByteArray old = "{\"format\":\"olvane.pack/1\",\"earlier\":true}";
        writeBytes(path, old);
        LifecycleState state(m_rig->env());
        state.setSaveFileChooser([path](const QString &) -> QCoro::Task<std::optional<QString>> { co_return path; });
        // The tray's finished signal carries the outcome as its second argument, read below.
        QSignalSpy ended(m_rig->actions.get(), &pages::ActionContext::finished);
        QString error;
        {
            // Held until the action ended: the pack is written on a pool thread.
            std::optional<test::NoFileGrows> full;
            // Only the disk-full row installs the guard.
            if (diskFull)
                full.emplace();
            error = thrownText(state.exportPack());
        }
        // thrownText returns this marker when nothing was thrown, so the export must really fail.
        QVERIFY(error != u"<nothing thrown>"_s);
        QVERIFY(!error.isEmpty());
        if (!reason.isEmpty())
            QCOMPARE(error, reason);
        QCOMPARE(ended.size(), 1);
        const auto outcome = ended.first().at(1).value<pages::ActionOutcome>();
        QVERIFY(outcome.failed);
        // The tray message is the fixed prefix followed by exactly the thrown text.
        QCOMPARE(outcome.message, u"Could not export the memory pack: "_s + error);
        QCOMPARE(fileBytes(path), old);
        // Only the original file remains, so no temporary file was left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
        QVERIFY(!state.exportStatus());
    }

    // The engine's failure reaches the alert, and no file is left where the pack was to go.
    void exportFailureFromEngine()
    {
        // The chooser runs first, but the engine's 500 stops the flow before anything is written
        // at the chosen path.
        m_rig->peer->route("POST", "/v1/packs/export", HttpResponse::text("no space", 500));
        QTemporaryDir dir;
        const QString path = dir.filePath(u"pack.json"_s);
        LifecycleState state(m_rig->env());
        state.setSaveFileChooser([path](const QString &) -> QCoro::Task<std::optional<QString>> { co_return path; });
        QCOMPARE(thrownText(state.exportPack()), u"HTTP 500: no space"_s);
        QVERIFY(QDir(dir.path()).isEmpty());
        QVERIFY(!state.exportStatus());
    }

    // A pack goes to the engine byte for byte in mode merge, then the list reloads.
    void importPackSendsFileUnchanged()
    {
        // Block counts 1 inserted and 2 updated give the "3 blocks" in the status, and 2 skipped
        // duplicates give "2 already here".
        m_rig->peer->route("POST", "/v1/import", HttpResponse::json(R"({"mode":"merge","pack_name":"olvane","pack_version":"2",
            "memories":{"inserted":10,"skipped_duplicate":2,"remapped":0,"deleted":0},
            "blocks":{"inserted":1,"updated":2,"skipped":0},"entities":{"inserted":0,"updated":0,"skipped":0},
            "relations":{"inserted":0,"updated":0,"skipped":0},"embeddings":{"inserted":0,"updated":0,"skipped":0}})"));
        // The memory list reload after the import returns the single item g1, which the size check
        // below confirms.
        serveState(*m_rig->peer, u"generated"_s, {{u"g1"_s}});
        QTemporaryDir dir;
        const QString path = dir.filePath(u"in.json"_s);
        writeBytes(path, enginePack);
        LifecycleState state(m_rig->env());
        state.setOpenFileChooser([path]() -> QCoro::Task<std::optional<QString>> { co_return path; });
        test::waitForTask(state.importPack());
        // The file's bytes sit unchanged between the wrapper prefix and the closing brace, so the
        // pack is embedded as read rather than re-serialised, with confirm false.
        QCOMPARE(m_rig->peer->requests("POST", "/v1/import").last().body,
                 QByteArray("{\"mode\":\"merge\",\"confirm\":false,\"pack\":") + enginePack + "}");
        QCOMPARE(state.exportStatus(), std::optional<QString>(u"Imported 10 memories \u00b7 2 already here \u00b7 3 blocks"_s));
        QCOMPARE(state.memories().size(), 1);
    }

    // A file that is neither pack nor backup fails with the key path; nothing reaches the engine.
    void importUndecodableBackupSendsNothing()
    {
        // The snake_case backup has no pack format and fails decoding, so the error names the key
        // path and no request is made.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"old.json"_s);
        writeBytes(path, backupJson(3, {}, u"memory_type"_s));
        LifecycleState state(m_rig->env());
        state.setOpenFileChooser([path]() -> QCoro::Task<std::optional<QString>> { co_return path; });
        QVERIFY(thrownText(state.importPack()).contains(u"memories[0].memoryType"_s));
        QCOMPARE(m_rig->peer->requestCount(), 0);
        QVERIFY(!state.exportStatus());

        // A chosen file that does not exist must also fail with some message and send nothing.
        state.setOpenFileChooser([&dir]() -> QCoro::Task<std::optional<QString>> { co_return dir.filePath(u"missing.json"_s); });
        QVERIFY(!thrownText(state.importPack()).isEmpty());
        QCOMPARE(m_rig->peer->requestCount(), 0);
    }

    // Two memories are restored, and of the two blocks only "soul" has content, giving "1 blocks".
    // The last request is the reload of the generated list.
    void importLegacyBackup()
    {
        serveBatches(*m_rig->peer);
        serveBlocks(*m_rig->peer);
        serveState(*m_rig->peer, u"generated"_s, {});
        QTemporaryDir dir;
        const QString path = dir.filePath(u"old.json"_s);
        writeBytes(path, backupJson(2, {backupBlock(u"soul"_s, u"kind"_s), backupBlock(u"none"_s, QString())}));
        LifecycleState state(m_rig->env());
        state.setOpenFileChooser([path]() -> QCoro::Task<std::optional<QString>> { co_return path; });
        test::waitForTask(state.importPack());
        QCOMPARE(state.exportStatus(),
                 std::optional<QString>(u"Restored 2 memories, 1 blocks (legacy backup \u2014 history not preserved)"_s));
        QCOMPARE(m_rig->peer->lastRequest().target, listTarget(u"generated"_s));
    }

    // Leaving the page while a restore runs does not end it: every batch is sent, and the tray
    // is told how it ended.
    void leavingDuringImportFinishesIt()
    {
        // This route replaces serveBatches' route with a delayed fixed reply. The 1200 memories go
        // as 500, 500 and 200, yet each reply claims 500, so the notification reads 1500: the
        // total adds up what the engine reports.
        serveBatches(*m_rig->peer);
        m_rig->peer->route("POST", "/v1/memories/batch", HttpResponse::json(R"({"inserted":500})").after(std::chrono::milliseconds(100)));
        QTemporaryDir dir;
        const QString path = dir.filePath(u"old.json"_s);
        writeBytes(path, backupJson(1200));
        // Allocated with new so it can be deleted while the import is in flight.
        auto *state = new LifecycleState(m_rig->env());
        state->setOpenFileChooser([path]() -> QCoro::Task<std::optional<QString>> { co_return path; });
        state->importPack();
        // Deletion waits until the first batch has reached the peer, so the restore is mid-way
        // when the page goes.
        QVERIFY(m_rig->peer->waitForRequests(1));
        delete state;
        // Waits for the action tray to go idle rather than for the state, which no longer exists.
        QTRY_VERIFY_WITH_TIMEOUT(m_rig->actions->isIdle(), 10000);
        QCOMPARE(m_rig->peer->requests("POST", "/v1/memories/batch").size(), 3);
        QCOMPARE(m_rig->actions->notifications,
                 QStringList{u"Restored 1500 memories, 0 blocks (legacy backup \u2014 history not preserved)"_s});

        // Left while the picked file is still being read: the import goes on all the same.
        m_rig->peer->clearRequests();
        // This time the state is deleted right after importPack, before any request is sent, while
        // the picked file is still being read.
        auto *reading = new LifecycleState(m_rig->env());
        reading->setOpenFileChooser([path]() -> QCoro::Task<std::optional<QString>> { co_return path; });
        reading->importPack();
        delete reading;
        QTRY_VERIFY_WITH_TIMEOUT(m_rig->actions->isIdle(), 10000);
        QCOMPARE(m_rig->peer->requests("POST", "/v1/memories/batch").size(), 3);
    }

private:
    // Recreated in init and released in cleanup, so no peer routes or requests carry over between
    // tests.
    std::unique_ptr<pagetest::PageRig> m_rig;
};

// Creates the application object and runs every private slot; the moc include is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(PackTransferTest)
#include "tst_packtransfer.moc"
