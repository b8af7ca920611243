#pragma once

#include "api/ApiRecords.h"

#include <QObject>
#include <QString>

namespace olvane::pages {

// What the engine answered for the batches of one import so far, and how the import ended in
// words: what it took, what it already had, what it refused.
struct SubmissionTally {
    qsizetype chosen = 0; // turns the import set out to send
    api::BatchIngestResult answered{0, 0, 0};

    void add(const api::BatchIngestResult &answer);
    bool anyRefused() const { return answered.rejected > 0; }
    // "Imported 700 of 1,000 turns; 100 already present; the engine refused 200." The clauses
    // with nothing to count are left out.
    QString sentence() const;
    // The same for an import that stopped at a failed batch: "…; the rest failed: <reason>"
    QString stoppedSentence(const QString &reason) const;

private:
    QString counted() const;
};

// How far the running import has got. It belongs to the application's action context, not to
// the page that started it, so an import page opened again while it runs shows how far it got.
// The submission deletes it when it ends.
class SubmissionProgress : public QObject
{
    Q_OBJECT
public:
    SubmissionProgress(qsizetype total, QObject *actions);

    // The running submission's progress under these actions, or null.
    static SubmissionProgress *running(const QObject *actions);

    qsizetype sent() const { return m_sent; }
    qsizetype total() const { return m_total; }
    void advance(qsizetype turns);

Q_SIGNALS:
    void advanced();

private:
    qsizetype m_sent = 0;
    qsizetype m_total;
};

} // namespace olvane::pages
