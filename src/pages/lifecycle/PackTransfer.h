#pragma once

#include "api/ApiError.h"
#include "api/ApiRecords.h"
#include "api/RequestContext.h"
#include "model/LegacyBackup.h"

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// Moving a whole memory store in and out of the engine as one file: the memory pack the engine
// writes, and the older backup file, which is replayed through batch inserts and block upserts.
namespace olvane::pages::packs {

// Memories per batch request of a legacy restore.
inline constexpr qsizetype batchSize = 500;

// "olvane_1765600000.contextpack.json": whole seconds since 1970 (UTC).
QString proposedExportName(const QDateTime &now);

// Whether the bytes are a memory pack: a JSON object whose "format" is a string beginning with
// "olvane.pack/" (case-sensitive). Anything else is taken for an older backup.
bool isMemoryPack(const QByteArray &bytes);

// "Pack 1.4.0… · 120 memories, 4 blocks" from the pack's manifest; a value that is missing or
// of another type counts as empty or 0, and bytes that are not JSON give "Pack … · 0 memories, 0 blocks".
QString exportSummaryLine(const QByteArray &pack);

// "Imported 10 memories · 2 already here · 3 blocks"; zero duplicates and re-ids are left out.
QString importReportLine(const api::PackImportReport &report);

// A file picked for import, read and classified.
struct PackFile {
    enum class Kind {
        unreadable,   // error holds why
        memoryPack,   // bytes go to the engine unchanged
        legacyBackup, // backup holds the decoded file
        notABackup,   // neither: error holds the decoder's description
    };
    Kind kind = Kind::unreadable;
    QByteArray bytes;
    std::optional<model::LegacyBackup> backup;
    QString error;
};

// Reads and classifies on the calling thread.
PackFile readPackFile(const QString &path);
// The same on a pool thread, so a large file never stalls the interface.
QCoro::Task<PackFile> readPackFileInBackground(QString path);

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

// Sends the memories in batches of batchSize, then every block with content, one call at a time;
// stops at the first failure.
QCoro::Task<LegacyRestore> restoreLegacyBackup(api::RequestContext requests, model::LegacyBackup backup);

} // namespace olvane::pages::packs
