/*
 * Turns pack and legacy backup data into the page's one-line summaries and moves pack bytes
 * between the transport and the disk. On export the transport calls PackFileWriter's begin, then
 * write for each piece and hasRoom to pace itself, and finally finish. Pieces wait in a
 * mutex-guarded queue that one pool task at a time drains into a QSaveFile, feeding a JsonOutline
 * that picks out the manifest. Once an end is asked and the queue is empty, end commits or drops
 * the file and fulfils the promise finish awaits. For import, readPackFile classifies a file and
 * turns an older backup into a LegacyPlan for restoreLegacyBackup.
 */
#include "pages/lifecycle/PackTransfer.h"

#include "api/LibraryApi.h"
#include "api/MemoriesApi.h"
#include "engine/SafeFile.h"
#include "model/GraphemeText.h"

#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPromise>
#include <QSaveFile>
#include <QScopeGuard>
#include <QThreadPool>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <unistd.h>

namespace olvane::pages::packs {

using namespace Qt::Literals::StringLiterals;

namespace {

// The number of graphemes of the pack version kept in the summary line before the ellipsis.
constexpr qsizetype versionShown = 14;
constexpr qint64 megabyte = 1024 * 1024;
// Bytes the writer holds for the disk before it asks the transport to wait, and the level at which
// it takes more again.
constexpr qint64 waitingHigh = 8 * megabyte;
constexpr qint64 waitingLow = 2 * megabyte;
constexpr qint64 progressInterval = 250; // ms between progress signals
// The number of bytes read per call while telling a file's kind.
constexpr qsizetype readPiece = 256 * 1024;

// An integer member, 0 when it is missing, not a number or not whole.
qint64 countIn(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    // For example, 3 gives 3, while 2.5 and the string "3" give 0. Any magnitude beyond the bound
    // also gives 0, which keeps the qint64 cast in range.
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (std::trunc(number) != number || std::abs(number) > 9007199254740992.0)
        return 0;
    return qint64(number);
}

// A JSON value given as raw text, parsed on its own.
QJsonValue parsedValue(const QByteArray &raw)
{
    // QJsonDocument parses only an object or array at top level, so the raw value is wrapped in
    // one. Text that fails to parse gives an empty array, whose at(0) is an undefined value.
    return QJsonDocument::fromJson("[" + raw + "]").array().at(0);
}

QString megabytes(qint64 bytes)
{
    // The figure is in binary megabytes with one decimal: 126353408 bytes gives "120.5 MB".
    return QString::number(double(bytes) / megabyte, 'f', 1) + u" MB"_s;
}

} // namespace

QString proposedExportName(const QDateTime &now)
{
    return u"olvane_"_s + QString::number(now.toSecsSinceEpoch()) + u".contextpack.json"_s;
}

std::optional<bool> PackKindReader::verdict() const
{
    // A broken outline settles it at once as not a pack. While the outline holds no "format"
    // member the answer stays open; after that, only a string with the prefix counts.
    if (m_outline.broken())
        return false;
    const std::optional<QByteArray> format = m_outline.member("format");
    if (!format)
        return std::nullopt;
    const QJsonValue value = parsedValue(*format);
    return value.isString() && value.toString().startsWith("olvane.pack/"_L1, Qt::CaseSensitive);
}

bool PackKindReader::finish()
{
    m_outline.finish();
    // Text that ended without a "format" member counts as not a pack.
    return verdict().value_or(false);
}

bool isMemoryPack(const QByteArray &bytes)
{
    PackKindReader reader;
    reader.feed(bytes);
    return reader.finish();
}

QString manifestSummaryLine(const std::optional<QByteArray> &manifestText)
{
    // A manifest that is missing or not an object becomes an empty object, so every figure below
    // falls back to empty or 0.
    const QJsonObject manifest = manifestText ? parsedValue(*manifestText).toObject() : QJsonObject();
    const QJsonObject counts = manifest.value("counts"_L1).toObject();
    const QJsonValue version = manifest.value("version"_L1);
    // The version is cut to versionShown graphemes, so a long version cannot widen the line. A
    // version that is not a string shows nothing before the ellipsis.
    const QString shown = version.isString() ? model::leadingGraphemes(version.toString(), versionShown) : QString();
    return u"Pack "_s + shown + u"\u2026 \u00b7 "_s + QString::number(countIn(counts, "memories"_L1)) + u" memories, "_s
        + QString::number(countIn(counts, "blocks"_L1)) + u" blocks"_s;
}

QString exportSummaryLine(const QByteArray &pack)
{
    model::wire::JsonOutline outline({QByteArrayLiteral("manifest")});
    outline.feed(pack);
    return manifestSummaryLine(outline.finish() ? outline.member("manifest") : std::nullopt);
}

QString importReportLine(const api::PackImportReport &report)
{
    QString line = u"Imported "_s + QString::number(report.memories.inserted) + u" memories"_s;
    if (report.memories.skippedDuplicate >= 1)
        line += u" \u00b7 "_s + QString::number(report.memories.skippedDuplicate) + u" already here"_s;
    if (report.memories.remapped >= 1)
        line += u" \u00b7 "_s + QString::number(report.memories.remapped) + u" re-ided"_s;
    // Both inserted and updated blocks count here, so 1 inserted and 2 updated show as "3 blocks".
    line += u" \u00b7 "_s + QString::number(report.blocks.inserted + report.blocks.updated) + u" blocks"_s;
    return line;
}

TransferProgress::TransferProgress(QObject *context, const QString &key)
    : QObject(context)
{
    // The key becomes the object name, which is what find matches among the context's direct
    // children.
    setObjectName(key);
    // elapsed() measures from here, the start of the transfer.
    m_clock.start();
}

TransferProgress *TransferProgress::find(const QObject *context, const QString &key)
{
    return context ? context->findChild<TransferProgress *>(key, Qt::FindDirectChildrenOnly) : nullptr;
}

void TransferProgress::advance(qint64 done, std::optional<qint64> total)
{
    // The figures are stored on every call, so a reader sees the latest even when no signal
    // follows. The first call always signals because m_lastSignal has not been started yet.
    m_done = done;
    m_total = total;
    // Pieces arrive every few microseconds; the page needs a new figure a few times a second.
    if (m_lastSignal.isValid() && m_lastSignal.elapsed() < progressInterval)
        return;
    m_lastSignal.start();
    Q_EMIT changed();
}

QString transferLine(const QString &what, const TransferProgress *progress, std::chrono::milliseconds shownAfter)
{
    // Below shownAfter, or before any byte has moved, the bare label shows, so short transfers
    // never flash a byte count.
    if (!progress || progress->done() <= 0 || progress->elapsed() < shownAfter)
        return what;
    const std::optional<qint64> total = progress->total();
    return what + u' ' + megabytes(progress->done()) + (total ? u" of "_s + megabytes(*total) : QString());
}

// What the main thread and the pool thread that writes share. The file and the outline are used
// by one drain at a time only, which the mutex hands on.
struct PackFileWriter::Shared {
    explicit Shared(QString target)
        : path(std::move(target))
    {
        // The promise is started here, before end can add its result.
        done.start();
    }

    QMutex mutex;
    std::deque<QByteArray> waiting;
    qint64 waitingBytes = 0;
    bool draining = false;
    bool wantsRoom = false; // the transport waits for room
    std::optional<QString> failure;
    std::optional<bool> ending; // commit, or drop, once nothing waits
    QObject *writer = nullptr;  // told of room while it exists
    QPromise<Result> done;

    const QString path;
    std::unique_ptr<QSaveFile> file;
    model::wire::JsonOutline outline{{QByteArrayLiteral("manifest")}};
    qint64 written = 0;
};

// Shared sits behind a shared_ptr that each drain task also copies, so the queue and file outlive
// this writer while a drain still runs.
PackFileWriter::PackFileWriter(QString path, QPointer<TransferProgress> progress)
    : m_shared(std::make_shared<Shared>(std::move(path)))
    , m_progress(std::move(progress))
{
    m_shared->writer = this;
}

PackFileWriter::~PackFileWriter()
{
    // tellRoom reads writer under this same mutex, so no drain can be posting to this object while
    // the pointer is cleared.
    QMutexLocker lock(&m_shared->mutex);
    m_shared->writer = nullptr;
    if (m_shared->ending)
        return; // finish() ends it
    // Never finished: what was written is dropped, and a file never committed leaves no trace.
    m_shared->ending = false;
    // A running drain will see ending set and end the file itself. Otherwise a new drain is
    // started just to drop it.
    if (m_shared->draining)
        return;
    m_shared->draining = true;
    lock.unlock();
    startDrain();
}

void PackFileWriter::begin(std::optional<qint64> total)
{
    m_total = total;
    if (m_progress)
        m_progress->advance(0, total);
}

bool PackFileWriter::write(QByteArray piece)
{
    // Progress counts every piece received, including one refused below.
    m_received += piece.size();
    if (m_progress)
        m_progress->advance(m_received, m_total);
    QMutexLocker lock(&m_shared->mutex);
    // After a failure, or once finish has been called, a piece is refused and not queued.
    if (m_shared->failure || m_shared->ending)
        return false;
    m_shared->waitingBytes += piece.size();
    m_shared->waiting.push_back(std::move(piece));
    // Only one drain runs at a time. The draining flag, set under the mutex, decides whether this
    // call starts one.
    if (m_shared->draining)
        return true;
    m_shared->draining = true;
    lock.unlock();
    startDrain();
    return true;
}

bool PackFileWriter::hasRoom() const
{
    QMutexLocker lock(&m_shared->mutex);
    // A failed writer says yes, so that its refusal reaches the transport at the next write.
    if (m_shared->failure || m_shared->waitingBytes < waitingHigh)
        return true;
    // The two levels work as a pair: at 8 MB waiting the writer says no and records wantsRoom, and
    // the drain emits roomAvailable only once the queue falls to 2 MB or less. The transport
    // therefore does not flip between pausing and resuming on every piece.
    m_shared->wantsRoom = true;
    return false;
}

QString PackFileWriter::failure() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->failure.value_or(QString());
}

QCoro::Task<PackFileWriter::Result> PackFileWriter::finish(bool commit)
{
    QFuture<Result> result = m_shared->done.future();
    {
        QMutexLocker lock(&m_shared->mutex);
        // finish may be called only once. ending holds the choice, true to commit or false to
        // drop, for the drain's end.
        Q_ASSERT(!m_shared->ending);
        m_shared->ending = commit;
        // If no drain is running, one is started, so the end happens even with nothing queued.
        if (!m_shared->draining) {
            m_shared->draining = true;
            lock.unlock();
            startDrain();
        }
    }
    co_return co_await result;
}

void PackFileWriter::startDrain()
{
    // The task captures the shared_ptr by value, which keeps Shared alive for the drain however
    // long the writer lives.
    QThreadPool::globalInstance()->start([shared = m_shared] { drain(shared); });
}

void PackFileWriter::drain(const std::shared_ptr<Shared> &shared)
{
    Shared &s = *shared;
    const auto tellRoom = [&s] {
        // Under the mutex, so the writer cannot be destroyed meanwhile.
        if (QObject *writer = s.writer)
            QMetaObject::invokeMethod(
                writer, [writer] { Q_EMIT static_cast<PackFileWriter *>(writer)->roomAvailable(); }, Qt::QueuedConnection);
    };
    for (;;) {
        QByteArray piece;
        {
            // The mutex guards only the queue and the flags. The file and outline are used outside
            // it, which holds because the draining flag lets only one drain run at a time.
            QMutexLocker lock(&s.mutex);
            if (s.waiting.empty()) {
                if (!s.ending) {
                    s.draining = false;
                    return;
                }
                // The drain stays marked as running: nothing follows the end.
                const bool commit = *s.ending && !s.failure;
                // commit is true only when the end asked for one and no write failed, so a failure
                // turns a commit into a drop.
                lock.unlock();
                end(s, commit);
                return;
            }
            piece = std::move(s.waiting.front());
            s.waiting.pop_front();
        }
        std::optional<QString> failure;
        // The file is opened on the first piece, on this pool thread. A failure to open is
        // recorded like a write failure.
        if (!s.file) {
            s.file = std::make_unique<QSaveFile>(s.path);
            if (!s.file->open(QIODevice::WriteOnly))
                failure = s.file->errorString();
        }
        if (!failure && s.file->write(piece) != piece.size())
            failure = s.file->errorString();
        if (!failure) {
            // The outline sees only bytes that reached the file, in order, so the manifest it
            // finds comes from the saved text.
            s.outline.feed(piece);
            s.written += piece.size();
        }
        QMutexLocker lock(&s.mutex);
        s.waitingBytes -= piece.size();
        // On the first failure the queue is dropped and any paused transport is woken. Its next
        // write then meets the refusal instead of waiting for room that never comes.
        if (failure && !s.failure) {
            s.failure = failure;
            s.waiting.clear();
            s.waitingBytes = 0;
            tellRoom();
        } else if (s.wantsRoom && s.waitingBytes <= waitingLow) {
            s.wantsRoom = false;
            tellRoom();
        }
    }
}

void PackFileWriter::end(Shared &s, bool commit)
{
    Result result;
    if (commit && !s.file) {
        // An empty answer still makes its file.
        s.file = std::make_unique<QSaveFile>(s.path);
        if (!s.file->open(QIODevice::WriteOnly))
            result.error = s.file->errorString();
    }
    if (commit && !result.error) {
        // Bytes and manifest are reported only when engine::commitSaveFile succeeds. Otherwise the
        // file's error string becomes the result.
        if (engine::commitSaveFile(*s.file)) {
            result.bytes = s.written;
            result.manifest = s.outline.finish() ? s.outline.member("manifest") : std::nullopt;
        } else {
            result.error = s.file->errorString();
        }
    } else if (!result.error) {
        QMutexLocker lock(&s.mutex);
        result.error = s.failure;
    }
    // A QSaveFile that was not committed removes what it wrote.
    s.file.reset();
    // Adding the result and finishing the promise completes the future that finish awaits.
    s.done.addResult(result);
    s.done.finish();
}

LegacyPlan planLegacyRestore(const model::LegacyBackup &backup)
{
    LegacyPlan plan;
    // For example, 1234 memories give three batch bodies of 500, 500 and 234 items, and no
    // memories give no batches.
    for (qsizetype start = 0; start < backup.memories.size(); start += batchSize) {
        QList<api::BatchMemoryItem> items;
        const qsizetype end = std::min(start + batchSize, backup.memories.size());
        items.reserve(end - start);
        for (qsizetype i = start; i < end; ++i) {
            const model::MemoryUnit &memory = backup.memories.at(i);
            items.append({memory.content, memory.memoryType, memory.space, memory.tags, memory.evergreen});
        }
        plan.batches.append(api::MemoriesApi::batchBody(items));
    }
    // A backup without blocks gives an empty block list.
    plan.blocks = backup.blocks.value_or(QList<model::MemoryBlock>());
    return plan;
}

namespace {

// Whether the file holds a memory pack, from as few bytes as tell; nullopt when it cannot be read.
std::optional<bool> holdsMemoryPack(const QString &path, QString *error)
{
    const int fd = engine::openRegularFile(path, error);
    if (fd < 0)
        return std::nullopt;
    // The guard closes the descriptor on every return path.
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    PackKindReader kind;
    QByteArray buffer(readPiece, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), size_t(buffer.size()));
        // A read interrupted by a signal is retried. Any other error is reported with its system
        // message.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return std::nullopt;
        }
        // End of file before a verdict leaves the decision to finish, which counts text without a
        // "format" member as not a pack.
        if (got == 0)
            return kind.finish();
        kind.feed(QByteArrayView(buffer.constData(), got));
        // Reading stops as soon as the bytes so far settle the question, so a large pack is never
        // read whole here.
        if (const std::optional<bool> settled = kind.verdict())
            return settled;
    }
}

} // namespace

PackFile readPackFile(const QString &path)
{
    PackFile file;
    const std::optional<bool> pack = holdsMemoryPack(path, &file.error);
    // An unreadable file keeps the default kind, unreadable, with the error that holdsMemoryPack
    // wrote.
    if (!pack)
        return file;
    if (*pack) {
        file.kind = PackFile::Kind::memoryPack;
        return file;
    }

    // An older backup is decoded whole: it holds no more than the memories a batch restore sends.
    std::optional<QByteArray> bytes = engine::readFileBytes(path, &file.error);
    if (!bytes)
        return file;
    QByteArrayView json(*bytes);
    // A leading UTF-8 byte-order mark is cut before decoding.
    if (json.startsWith("\xEF\xBB\xBF"))
        json = json.sliced(3);
    model::DecodeResult<model::LegacyBackup> backup = model::decodeLegacyBackup(json);
    if (!backup) {
        file.kind = PackFile::Kind::notABackup;
        file.error = backup.error().description();
        return file;
    }
    // The raw bytes are released before the batch bodies are encoded, so both are not held at
    // once.
    bytes.reset();
    file.kind = PackFile::Kind::legacyBackup;
    file.plan = planLegacyRestore(backup.value());
    return file;
}

QString LegacyRestore::resultLine() const
{
    return u"Restored "_s + QString::number(memories) + u" memories, "_s + QString::number(blocks)
        + u" blocks (legacy backup \u2014 history not preserved)"_s;
}

QString LegacyRestore::failureText() const
{
    const QString description = error ? error->description() : QString();
    // When nothing was stored yet, the result is the description alone, with no count prefix.
    if (memories == 0 && blocks == 0)
        return description;
    return u"Restored "_s + QString::number(memories) + u" memories and "_s + QString::number(blocks)
        + u" blocks before the error: "_s + description;
}

QCoro::Task<LegacyRestore> restoreLegacyBackup(api::RequestContext requests, LegacyPlan plan)
{
    LegacyRestore restore;
    const api::MemoriesApi memories(requests);
    for (QByteArray &batch : plan.batches) {
        // std::exchange hands over the body and leaves an empty array in the plan, so the plan no
        // longer holds a batch once it is sent.
        const api::ApiResult<qint64> inserted = co_await memories.addEncodedMemoriesBatch(std::exchange(batch, QByteArray()));
        // A failed batch stops the restore, and the batches before it stay counted in
        // restore.memories.
        if (!inserted) {
            restore.error = inserted.error();
            co_return restore;
        }
        // This adds the figure the engine reports for the batch, not the number of items sent.
        restore.memories += inserted.value();
    }
    const api::LibraryApi blocks(requests);
    for (const model::MemoryBlock &block : std::as_const(plan.blocks)) {
        // Blocks with empty content are neither sent nor counted.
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
