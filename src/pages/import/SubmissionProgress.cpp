#include "pages/import/SubmissionProgress.h"

namespace olvane::pages {

namespace {

const QString progressName = QStringLiteral("importSubmissionProgress");

} // namespace

SubmissionProgress::SubmissionProgress(qsizetype total, QObject *actions)
    : QObject(actions)
    , m_total(total)
{
    setObjectName(progressName);
}

SubmissionProgress *SubmissionProgress::running(const QObject *actions)
{
    return actions ? actions->findChild<SubmissionProgress *>(progressName, Qt::FindDirectChildrenOnly) : nullptr;
}

void SubmissionProgress::advance(qsizetype turns)
{
    m_sent += turns;
    Q_EMIT advanced();
}

} // namespace olvane::pages
