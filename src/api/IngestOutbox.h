#pragma once

#include "api/OutboxDoneMark.h"
#include "model/ChatRecords.h"
#include "model/wire/Wire.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

namespace olvane::api {

class ApiClient;

// One answered exchange waiting to reach the engine. Identity: id.
struct PendingIngest {
    QUuid id;
    QString userMessage;
    QString assistantResponse;
    QString sessionId;
    model::ReferenceDate queuedAt;

    // A fresh entry with a random id, queued now.
    static PendingIngest make(const QString &userMessage, const QString &assistantResponse, const QString &sessionId);

    bool operator==(const PendingIngest &) const = default;
};

OLVANE_WIRE_RECORD(PendingIngest, OLVANE_FIELD(id), OLVANE_FIELD(userMessage), OLVANE_FIELD(assistantResponse),
                   OLVANE_FIELD(sessionId), OLVANE_FIELD(queuedAt))

// Hands each answered assistant exchange to the engine, and keeps the ones the engine did
// not take in a queue on disk (ingest_outbox.json: one compact JSON array, oldest first,
// field names as keys, upper-case UUIDs, times as seconds since 2001-01-01 UTC) until a
// flush sends them, oldest first. At most maxPending entries are kept: the oldest go.
// An empty queue has no file. When the file cannot be rewritten after entries left the queue
// (sent, trimmed or erased), a done mark beside it (ingest_outbox.json.done) names the last of
// them, so the next launch skips them: entries only ever leave from the head.
// A stored file that cannot be read or decoded is moved aside before the first write, never
// overwritten. A queue that could not be written, or a file still holding entries its mark covers,
// is written again at the next change, flush or retrySave(). Lives on the main thread; the only
// automatic retries are the caller's flush() when the engine comes back and its retrySave().
class IngestOutbox : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qsizetype pendingCount READ pendingCount NOTIFY pendingChanged)
    Q_PROPERTY(bool flushing READ flushing NOTIFY flushingChanged)
    Q_PROPERTY(bool lastFailed READ lastFailed NOTIFY lastFailedChanged)
    Q_PROPERTY(QString saveProblem READ saveProblem NOTIFY saveProblemChanged)

public:
    static constexpr qsizetype maxPending = 200;

    // Reads the queue stored at filePath (none when it is missing or unusable).
    IngestOutbox(ApiClient *api, QString filePath, QObject *parent = nullptr);

    // The application's outbox: the shared client, the file in the data folder.
    static IngestOutbox *shared();
    // ingest_outbox.json in the application's data folder.
    static QString defaultPath();

    QString filePath() const { return m_filePath; }
    QList<PendingIngest> pending() const { return m_pending; }
    qsizetype pendingCount() const { return m_pending.size(); }
    // True while a flush pass runs.
    bool flushing() const { return m_flushing; }
    // True when the latest send, direct or from the queue, failed.
    bool lastFailed() const { return m_lastFailed; }
    // Why the file does not hold the queue, as one sentence for the user that says what a quit
    // would cost; empty once the file (with its done mark) holds the queue.
    QString saveProblem() const { return m_saveProblem; }
    // Queued entries the file lacks: they are lost if the application quits before a write.
    bool heldInMemoryOnly() const { return m_heldInMemoryOnly; }
    // Entries sent or dropped that the file still holds: the next launch would queue them again.
    bool mayResendAfterRestart() const { return m_mayResendAfterRestart; }
    // Exchanges the file still holds though dropPending() erased them, since it could not be
    // removed or rewritten; 0 once it was.
    qsizetype erasedOnDisk() const;
    // "N erased conversations are still in <file>: <reason>."; empty while erasedOnDisk() is 0.
    QString erasedLeftover() const;

    // Sends the exchange at once; queues it when that fails. Never fails itself.
    QCoro::Task<> submit(QString userMessage, QString assistantResponse, QString sessionId);
    // Sends the queue oldest first and stops at the first failure; entries queued during
    // the pass are sent in it too. A call while a pass runs returns at once.
    QCoro::Task<> flush();
    // Forgets every queued exchange (the engine's data was erased: sending them later would
    // bring erased conversations back) and removes the file with every exchange it holds, sent
    // ones too. A pass running stops after the entry on its way.
    void dropPending();
    // Writes the queue again when its last write failed or the file holds entries the queue is
    // done with; does nothing otherwise.
    void retrySave();

Q_SIGNALS:
    void pendingChanged();
    void flushingChanged();
    void lastFailedChanged();
    void saveProblemChanged();

private:
    void load();
    void enqueue(const PendingIngest &entry);
    void persist();
    // The file now holds ids, none of them marked done or erased.
    void setStored(QList<QUuid> ids);
    // Why the file could not be made to hold the queue; empty when it does.
    QString writeFile();
    void markDoneHead();
    void updateSaveProblem(const QString &reason);
    void setFlushing(bool flushing);
    void setLastFailed(bool failed);

    QPointer<ApiClient> m_api;
    QString m_filePath;
    QList<PendingIngest> m_pending;
    bool m_flushing = false;
    bool m_lastFailed = false;
    QString m_saveProblem;
    bool m_heldInMemoryOnly = false;
    bool m_mayResendAfterRestart = false;
    OutboxDoneMark m_doneMark;
    // The ids the file holds, in its order, and how many of them from its head the mark covers.
    QList<QUuid> m_storedIds;
    qsizetype m_markedCount = 0;
    // Every entry the file holds was erased by dropPending(); cleared when the file changes.
    bool m_holdsErased = false;
    // Why the last write of the file failed; empty after one that succeeded.
    QString m_writeFailure;
    // The stored file exists but could not be used: set it aside before writing.
    bool m_fileUnusable = false;
};

} // namespace olvane::api
