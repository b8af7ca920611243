#pragma once

#include "api/AnswerSink.h"
#include "api/ApiError.h"
#include "api/ApiRecords.h"
#include "api/RequestContext.h"
#include "model/LegacyBackup.h"
#include "model/wire/JsonOutline.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

// Moving a whole memory store in and out of the engine as one file: the memory pack the engine
// writes, streamed between the engine and the disk without being held whole, and the older backup
// file, which is replayed through batch inserts and block upserts.
namespace olvane::pages::packs {

// Memories per batch request of a legacy restore.
inline constexpr qsizetype batchSize = 500;

// "olvane_1765600000.contextpack.json": whole seconds since 1970 (UTC).
QString proposedExportName(const QDateTime &now);

// Tells a memory pack from anything else while reading as little as it must: a pack is a JSON
// object whose root member "format" is a string beginning with "olvane.pack/" (case-sensitive),
// which the engine writes first.
class PackKindReader
{
public:
    void feed(QByteArrayView piece) { m_outline.feed(piece); }
    // Whether the bytes so far settle it: true for a pack, false for anything else.
    std::optional<bool> verdict() const;
    // The text ended: whether it is a pack (one without "format" is not).
    bool finish();

private:
    model::wire::JsonOutline m_outline{{QByteArrayLiteral("format")}, 64 * 1024};
};
bool isMemoryPack(const QByteArray &bytes);

// "Pack 1.4.0… · 120 memories, 4 blocks" from the pack's manifest (its raw JSON text); a value that
// is missing or of another type counts as empty or 0, and no manifest gives "Pack … · 0 memories, 0 blocks".
QString manifestSummaryLine(const std::optional<QByteArray> &manifest);
// The same for a whole pack's text; text that is not one JSON object has no manifest.
QString exportSummaryLine(const QByteArray &pack);

// "Imported 10 memories · 2 already here · 3 blocks"; zero duplicates and re-ids are left out.
QString importReportLine(const api::PackImportReport &report);

// How far a pack transfer has got: bytes done and, when known, in all. A child of the action
// context named by the action's key, so that a page opened again while the transfer runs finds it.
class TransferProgress : public QObject
{
    Q_OBJECT
public:
    TransferProgress(QObject *context, const QString &key);
    static TransferProgress *find(const QObject *context, const QString &key);

    void advance(qint64 done, std::optional<qint64> total);
    qint64 done() const { return m_done; }
    std::optional<qint64> total() const { return m_total; }
    std::chrono::milliseconds elapsed() const { return std::chrono::milliseconds(m_clock.elapsed()); }

Q_SIGNALS:
    // At most every few tenths of a second.
    void changed();

private:
    qint64 m_done = 0;
    std::optional<qint64> m_total;
    QElapsedTimer m_clock;
    QElapsedTimer m_lastSignal;
};

// "Exporting pack…", with "120.5 MB of 300.0 MB" (or "120.5 MB" when the total is unknown) once
// the transfer has run for shownAfter.
QString transferLine(const QString &what, const TransferProgress *progress, std::chrono::milliseconds shownAfter);

// Saves a streamed pack to its file: the pieces are written in order on a pool thread through a
// QSaveFile, which takes the file's place only when the whole answer has arrived (finish(true));
// the pack's manifest is read as the text goes by. Beyond a few megabytes waiting for the disk it
// has no room, and the transport pauses the engine.
class PackFileWriter : public api::AnswerSink
{
    Q_OBJECT
public:
    explicit PackFileWriter(QString path, QPointer<TransferProgress> progress = {});
    ~PackFileWriter() override;

    void begin(std::optional<qint64> total) override;
    bool write(QByteArray piece) override;
    bool hasRoom() const override;
    QString failure() const override;

    struct Result {
        std::optional<QString> error;       // why the file is not there
        std::optional<QByteArray> manifest; // the pack's manifest, when the text was one object
        qint64 bytes = 0;
    };
    // Writes what waits, then puts the file in place (commit) or drops what was written; completes
    // once that is done.
    QCoro::Task<Result> finish(bool commit);

private:
    struct Shared;
    static void drain(const std::shared_ptr<Shared> &shared);
    static void end(Shared &shared, bool commit);
    void startDrain();

    std::shared_ptr<Shared> m_shared;
    QPointer<TransferProgress> m_progress;
    std::optional<qint64> m_total;
    qint64 m_received = 0;
};

// An older backup, ready to send: its memories as the bodies of batch requests of batchSize
// items, and its blocks.
struct LegacyPlan {
    QList<QByteArray> batches;
    QList<model::MemoryBlock> blocks;
};
LegacyPlan planLegacyRestore(const model::LegacyBackup &backup);

// A file picked for import, classified.
struct PackFile {
    enum class Kind {
        unreadable,   // error holds why
        memoryPack,   // goes to the engine from disk
        legacyBackup, // plan holds the decoded file
        notABackup,   // neither: error holds the decoder's description
    };
    Kind kind = Kind::unreadable;
    std::optional<LegacyPlan> plan;
    QString error;
};
// Reads and classifies on the calling thread (run it off the main thread): a pack after the
// bytes that tell, an older backup whole.
PackFile readPackFile(const QString &path);

// How far a legacy restore got: the memories the engine reported inserted, the blocks stored,
// and the failure that stopped it, if any.
struct LegacyRestore {
    qint64 memories = 0;
    qint64 blocks = 0;
    std::optional<api::ApiError> error;

    // "Restored 1234 memories, 2 blocks (legacy backup — history not preserved)".
    QString resultLine() const;
    // The failure's description, led by what was already stored when anything was:
    // "Restored 500 memories and 0 blocks before the error: HTTP 500: …".
    QString failureText() const;
};

// Sends the batches in order, then every block with content, one call at a time; stops at the
// first failure.
QCoro::Task<LegacyRestore> restoreLegacyBackup(api::RequestContext requests, LegacyPlan plan);

} // namespace olvane::pages::packs
