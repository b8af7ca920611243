/*
 * Builds the one-line texts shown for audit records: an author's label and a memory change's
 * summary, with contents cut by user-perceived characters.
 */
#include "model/AuditRecords.h"

#include "model/GraphemeText.h"

namespace olvane::model {

namespace {

const QString arrow = QStringLiteral(" \u2192 ");

} // namespace

QString CommitAuthor::label() const
{
    if (id && !id->isEmpty())
        return type_ + QLatin1Char(':') + *id;
    return type_;
}

QString MemoryDelta::summary() const
{
    // Each known op has its own form. An update shows up to 40 characters of each side, so "abc"
    // to "abd" gives "abc → abd". An unknown op is returned as written.
    if (op == QLatin1String("create"))
        return content ? QLatin1String("+ ") + leadingGraphemes(*content, 80) : QStringLiteral("created");
    if (op == QLatin1String("update"))
        return leadingGraphemes(oldContent.value_or(QString()), 40) + arrow
            + leadingGraphemes(newContent.value_or(QString()), 40);
    if (op == QLatin1String("delete"))
        return QStringLiteral("deleted");
    if (op == QLatin1String("transition"))
        return from.value_or(QStringLiteral("?")) + arrow + to.value_or(QStringLiteral("?"));
    return op;
}

} // namespace olvane::model
