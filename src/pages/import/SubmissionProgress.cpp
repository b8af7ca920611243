/*
 * SubmissionTally sums the engine's batch answers and puts the outcome into words.
 * SubmissionProgress counts the turns sent so far. It is a child of the action context under a
 * fixed object name, and running() finds it again by that name.
 */
#include "pages/import/SubmissionProgress.h"

#include <QLocale>

namespace olvane::pages {

namespace {

// Each progress sets this name in its constructor, and running() looks it up.
const QString progressName = QStringLiteral("importSubmissionProgress");

// Counts in a sentence, grouped the same way whatever the user's locale: "1,000".
QString grouped(qint64 n)
{
    // A fixed US English locale, so 1000 always reads "1,000".
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(n);
}

} // namespace

void SubmissionTally::add(const api::BatchIngestResult &answer)
{
    answered.queued += answer.queued;
    answered.rejected += answer.rejected;
    // Either side may lack a duplicate count; a missing count adds as zero, so after any add the
    // tally holds a value.
    answered.duplicates = answered.duplicates.value_or(0) + answer.duplicates.value_or(0);
}

QString SubmissionTally::counted() const
{
    QString text = QStringLiteral("Imported %1 of %2 turns").arg(grouped(answered.queued), grouped(chosen));
    // The duplicates clause appears only for a count above zero.
    if (const qint64 present = answered.duplicates.value_or(0); present > 0)
        text += QStringLiteral("; %1 already present").arg(grouped(present));
    if (anyRefused())
        text += QStringLiteral("; the engine refused %1").arg(grouped(answered.rejected));
    return text;
}

QString SubmissionTally::sentence() const
{
    return counted() + u'.';
}

QString SubmissionTally::stoppedSentence(const QString &reason) const
{
    return counted() + QStringLiteral("; the rest failed: ") + reason;
}

SubmissionProgress::SubmissionProgress(qsizetype total, QObject *actions)
    : QObject(actions)
    , m_total(total)
{
    setObjectName(progressName);
}

SubmissionProgress *SubmissionProgress::running(const QObject *actions)
{
    // Searches only the direct children of actions. With null actions it returns null.
    return actions ? actions->findChild<SubmissionProgress *>(progressName, Qt::FindDirectChildrenOnly) : nullptr;
}

void SubmissionProgress::advance(qsizetype turns)
{
    // Adds to the count without capping it at the total.
    m_sent += turns;
    Q_EMIT advanced();
}

} // namespace olvane::pages
