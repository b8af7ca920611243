#include "pages/lifecycle/PackTransfer.h"

#include "api/LibraryApi.h"
#include "api/MemoriesApi.h"
#include "engine/SafeFile.h"
#include "model/GraphemeText.h"

#include <QCoro/QCoroFuture>

#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QThreadPool>

#include <cmath>
#include <memory>

namespace olvane::pages::packs {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype versionShown = 14;

// An integer member, 0 when it is missing, not a number or not whole.
qint64 countIn(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (std::trunc(number) != number || std::abs(number) > 9007199254740992.0)
        return 0;
    return qint64(number);
}

// The JSON text without a leading byte order mark, which editors on some systems add on save.
QByteArrayView withoutByteOrderMark(const QByteArray &bytes)
{
    QByteArrayView json(bytes);
    return json.startsWith("\xEF\xBB\xBF") ? json.sliced(3) : json;
}

} // namespace

QString proposedExportName(const QDateTime &now)
{
    return u"olvane_"_s + QString::number(now.toSecsSinceEpoch()) + u".contextpack.json"_s;
}

bool isMemoryPack(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(withoutByteOrderMark(bytes).toByteArray());
    if (!document.isObject())
        return false;
    const QJsonValue format = document.object().value("format"_L1);
    return format.isString() && format.toString().startsWith("olvane.pack/"_L1, Qt::CaseSensitive);
}

QString exportSummaryLine(const QByteArray &pack)
{
    const QJsonObject manifest = QJsonDocument::fromJson(pack).object().value("manifest"_L1).toObject();
    const QJsonObject counts = manifest.value("counts"_L1).toObject();
    const QJsonValue version = manifest.value("version"_L1);
    const QString shown = version.isString() ? model::leadingGraphemes(version.toString(), versionShown) : QString();
    return u"Pack "_s + shown + u"\u2026 \u00b7 "_s + QString::number(countIn(counts, "memories"_L1)) + u" memories, "_s
        + QString::number(countIn(counts, "blocks"_L1)) + u" blocks"_s;
}

QString importReportLine(const api::PackImportReport &report)
{
    QString line = u"Imported "_s + QString::number(report.memories.inserted) + u" memories"_s;
    if (report.memories.skippedDuplicate >= 1)
        line += u" \u00b7 "_s + QString::number(report.memories.skippedDuplicate) + u" already here"_s;
    if (report.memories.remapped >= 1)
        line += u" \u00b7 "_s + QString::number(report.memories.remapped) + u" re-ided"_s;
    line += u" \u00b7 "_s + QString::number(report.blocks.inserted + report.blocks.updated) + u" blocks"_s;
    return line;
}

PackFile readPackFile(const QString &path)
{
    PackFile file;
    QString reason;
    std::optional<QByteArray> bytes = engine::readFileBytes(path, &reason);
    if (!bytes) {
        file.error = reason;
        return file;
    }
    file.bytes = std::move(*bytes);
    if (isMemoryPack(file.bytes)) {
        file.kind = PackFile::Kind::memoryPack;
        return file;
    }
    model::DecodeResult<model::LegacyBackup> backup = model::decodeLegacyBackup(withoutByteOrderMark(file.bytes));
    if (!backup) {
        file.kind = PackFile::Kind::notABackup;
        file.error = backup.error().description();
        return file;
    }
    file.kind = PackFile::Kind::legacyBackup;
    file.backup = std::move(backup.value());
    return file;
}

QCoro::Task<PackFile> readPackFileInBackground(QString path)
{
    auto promise = std::make_shared<QPromise<PackFile>>();
    QFuture<PackFile> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path] {
        promise->addResult(readPackFile(path));
        promise->finish();
    });
    co_return co_await future;
}

QString LegacyRestore::resultLine() const
{
    return u"Restored "_s + QString::number(memories) + u" memories, "_s + QString::number(blocks)
        + u" blocks (legacy backup \u2014 history not preserved)"_s;
}

QString LegacyRestore::failureText() const
{
    const QString description = error ? error->description() : QString();
    if (memories == 0 && blocks == 0)
        return description;
    return u"Restored "_s + QString::number(memories) + u" memories and "_s + QString::number(blocks)
        + u" blocks before the error: "_s + description;
}

QCoro::Task<LegacyRestore> restoreLegacyBackup(api::RequestContext requests, model::LegacyBackup backup)
{
    LegacyRestore restore;
    const api::MemoriesApi memories(requests);
    for (qsizetype start = 0; start < backup.memories.size(); start += batchSize) {
        QList<api::BatchMemoryItem> items;
        const qsizetype end = std::min(start + batchSize, backup.memories.size());
        items.reserve(end - start);
        for (qsizetype i = start; i < end; ++i) {
            const model::MemoryUnit &memory = backup.memories.at(i);
            items.append({memory.content, memory.memoryType, memory.space, memory.tags, memory.evergreen});
        }
        const api::ApiResult<qint64> inserted = co_await memories.addMemoriesBatch(std::move(items));
        if (!inserted) {
            restore.error = inserted.error();
            co_return restore;
        }
        restore.memories += inserted.value();
    }
    const api::LibraryApi blocks(requests);
    for (const model::MemoryBlock &block : backup.blocks.value_or(QList<model::MemoryBlock>())) {
        if (block.content.isEmpty())
            continue;
        const auto stored = co_await blocks.upsertMemoryBlock(block.name, block.content, block.kind, block.enabled);
        if (!stored) {
            restore.error = stored.error();
            co_return restore;
        }
        ++restore.blocks;
    }
    co_return restore;
}

} // namespace olvane::pages::packs
