#include "api/IngestOutbox.h"

#include "api/ApiClient.h"
#include "api/IngestApi.h"
#include "engine/SafeFile.h"
#include "engine/Sentences.h"
#include "model/FileSetAside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace olvane::api {

namespace {

// One ingest request; whatever ends it short (no client, transport, HTTP status) is a miss.
QCoro::Task<bool> deliver(QPointer<ApiClient> api, PendingIngest entry)
{
    if (!api)
        co_return false;
    // The application's request: a delivery under way is not cut short.
    const ApiResult<void> sent =
        co_await IngestApi(RequestContext(api)).ingestConversation(entry.userMessage, entry.assistantResponse, entry.sessionId);
    co_return sent.hasValue();
}

QList<QUuid> idsOf(const QList<PendingIngest> &entries)
{
    QList<QUuid> ids;
    ids.reserve(entries.size());
    for (const PendingIngest &entry : entries)
        ids.append(entry.id);
    return ids;
}

QSet<QUuid> idSet(const QList<PendingIngest> &entries)
{
    const QList<QUuid> ids = idsOf(entries);
    return QSet<QUuid>(ids.cbegin(), ids.cend());
}

} // namespace

PendingIngest PendingIngest::make(const QString &userMessage, const QString &assistantResponse,
                                  const QString &sessionId)
{
    return {QUuid::createUuid(), userMessage, assistantResponse, sessionId, model::ReferenceDate::now()};
}

IngestOutbox::IngestOutbox(ApiClient *api, QString filePath, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_filePath(std::move(filePath))
    , m_doneMark(m_filePath + QStringLiteral(".done"))
{
    load();
}

IngestOutbox *IngestOutbox::shared()
{
    static IngestOutbox *outbox = new IngestOutbox(ApiClient::shared(), defaultPath());
    return outbox;
}

QString IngestOutbox::defaultPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/Olvane");
    return folder + QStringLiteral("/ingest_outbox.json");
}

void IngestOutbox::load()
{
    if (!QFileInfo::exists(m_filePath))
        return;
    const std::optional<QByteArray> bytes = engine::readFileBytes(m_filePath);
    if (!bytes) {
        m_fileUnusable = true;
        return;
    }
    auto stored = model::decodeJson<QList<PendingIngest>>(*bytes, model::KeyStyle::Plain);
    if (!stored) {
        m_fileUnusable = true;
        return;
    }
    QList<PendingIngest> entries = std::move(stored).value();
    m_storedIds = idsOf(entries);
    // A mark naming an id the file does not hold is left from an older file: it covers nothing.
    const QUuid doneThrough = m_doneMark.read();
    m_markedCount = doneThrough.isNull() ? 0 : m_storedIds.indexOf(doneThrough) + 1;
    // Kept whole: the limit applies at the next append.
    m_pending = entries.mid(m_markedCount);
    // Made now, while there may be room, so that a full disk later can still take a mark.
    if (!m_pending.isEmpty())
        m_doneMark.makeReady();
}

void IngestOutbox::persist()
{
    const QString reason = writeFile();
    if (!reason.isEmpty()) {
        if (!QFileInfo::exists(m_filePath))
            setStored({});
        markDoneHead();
    }
    m_writeFailure = reason;
    updateSaveProblem(reason);
}

void IngestOutbox::setStored(QList<QUuid> ids)
{
    m_storedIds = std::move(ids);
    m_markedCount = 0;
    m_holdsErased = false;
}

QString IngestOutbox::writeFile()
{
    if (m_pending.isEmpty()) {
        // A file nothing was read from holds nothing this queue would send: it stays as it is.
        if (m_fileUnusable)
            return {};
        // No file is an empty queue, and removing one needs no room on a full disk.
        QFile file(m_filePath);
        if (!file.remove() && QFileInfo::exists(m_filePath))
            return file.errorString();
        setStored({});
        m_doneMark.remove();
        return {};
    }
    if (m_fileUnusable) {
        // Keep working in memory rather than overwrite what we cannot read.
        if (model::setFileAside(m_filePath).isEmpty() && QFileInfo::exists(m_filePath))
            return QStringLiteral("the file there cannot be read and could not be moved aside");
        m_fileUnusable = false;
    }
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("the folder ") + folder + QStringLiteral(" cannot be created");
    QString reason;
    if (!engine::writeFileAtomically(m_filePath, model::encodeJson(m_pending, model::KeyStyle::Plain), std::nullopt, &reason))
        return reason.isEmpty() ? QStringLiteral("the file could not be written") : reason;
    setStored(idsOf(m_pending));
    m_doneMark.makeReady();
    return {};
}

void IngestOutbox::markDoneHead()
{
    // Entries leave the queue only from its head (sent, trimmed, erased), so the ones the file
    // holds and the queue does not are a run at the start of the file.
    const QSet<QUuid> queued = idSet(m_pending);
    qsizetype done = 0;
    while (done < m_storedIds.size() && !queued.contains(m_storedIds.at(done)))
        ++done;
    if (done > m_markedCount && m_doneMark.mark(m_storedIds.at(done - 1)))
        m_markedCount = done;
}

void IngestOutbox::retrySave()
{
    // Also while the file holds entries the queue is done with (sent, trimmed, erased), whether
    // this run or an earlier one left them: their text goes once the file can be rewritten.
    if (!m_saveProblem.isEmpty() || m_markedCount > 0)
        persist();
}

qsizetype IngestOutbox::erasedOnDisk() const
{
    return m_holdsErased ? m_storedIds.size() : 0;
}

QString IngestOutbox::erasedLeftover() const
{
    const qsizetype count = erasedOnDisk();
    if (count == 0)
        return {};
    const QString held = count == 1 ? QStringLiteral("1 erased conversation is")
                                    : QStringLiteral("%1 erased conversations are").arg(count);
    const QString why = m_writeFailure.isEmpty() ? QStringLiteral("the file could not be removed") : m_writeFailure;
    return engine::closedSentence(held + QStringLiteral(" still in ") + m_filePath + QStringLiteral(": ") + why);
}

void IngestOutbox::updateSaveProblem(const QString &reason)
{
    // What the next launch would read: the file past its mark.
    const QSet<QUuid> stored(m_storedIds.cbegin() + m_markedCount, m_storedIds.cend());
    const QSet<QUuid> queued = idSet(m_pending);
    const bool heldInMemoryOnly = !stored.contains(queued);
    const bool mayResend = !queued.contains(stored);
    QString problem;
    if (heldInMemoryOnly || mayResend) {
        problem = engine::closedSentence(QStringLiteral("Could not save the conversations waiting to be learned to ") + m_filePath
                                         + QStringLiteral(": ") + (reason.isEmpty() ? QStringLiteral("the file could not be written") : reason));
        if (heldInMemoryOnly)
            problem += QStringLiteral(" They are held in memory only and are lost if Olvane quits before they are saved or sent.");
        if (mayResend)
            problem += QStringLiteral(" Conversations already sent or erased are still in the file and may be sent again if "
                                      "Olvane quits before it is saved.");
    }
    m_heldInMemoryOnly = heldInMemoryOnly;
    m_mayResendAfterRestart = mayResend;
    if (problem == m_saveProblem)
        return;
    m_saveProblem = problem;
    Q_EMIT saveProblemChanged();
}

void IngestOutbox::enqueue(const PendingIngest &entry)
{
    m_pending.append(entry);
    if (m_pending.size() > maxPending)
        m_pending.remove(0, m_pending.size() - maxPending);
    Q_EMIT pendingChanged();
    persist();
}

void IngestOutbox::setFlushing(bool flushing)
{
    m_flushing = flushing;
    Q_EMIT flushingChanged();
}

void IngestOutbox::setLastFailed(bool failed)
{
    m_lastFailed = failed;
    Q_EMIT lastFailedChanged();
}

QCoro::Task<> IngestOutbox::submit(QString userMessage, QString assistantResponse, QString sessionId)
{
    const QPointer<IngestOutbox> self(this);
    PendingIngest entry = PendingIngest::make(userMessage, assistantResponse, sessionId);
    const bool sent = co_await deliver(m_api, entry);
    if (!self)
        co_return;
    if (sent) {
        setLastFailed(false);
        co_return;
    }
    entry.queuedAt = model::ReferenceDate::now();
    enqueue(entry);
    setLastFailed(true);
}

QCoro::Task<> IngestOutbox::flush()
{
    retrySave();
    if (m_flushing || m_pending.isEmpty())
        co_return;
    const QPointer<IngestOutbox> self(this);
    setFlushing(true);
    while (!m_pending.isEmpty()) {
        const PendingIngest entry = m_pending.first();
        const bool sent = co_await deliver(m_api, entry);
        if (!self)
            co_return;
        if (!sent) {
            setLastFailed(true);
            break;
        }
        // By id: the limit may have dropped this entry from the head while it was on its way.
        if (m_pending.removeIf([&entry](const PendingIngest &queued) { return queued.id == entry.id; }) > 0) {
            Q_EMIT pendingChanged();
            persist();
        }
        setLastFailed(false);
    }
    setFlushing(false);
}

void IngestOutbox::dropPending()
{
    // The file may still hold entries already sent: after an erase none of its text may stay.
    if (m_pending.isEmpty() && m_storedIds.isEmpty())
        return;
    if (!m_pending.isEmpty()) {
        m_pending.clear();
        Q_EMIT pendingChanged();
    }
    // Until the file is removed or rewritten, whatever it holds was erased.
    m_holdsErased = true;
    persist();
}

} // namespace olvane::api
