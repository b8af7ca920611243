/*
 * Turns audit records into the short texts, symbol names and colour tokens that the audit rows and
 * the commit detail show. Every function is pure and reads only its arguments. Several key on a
 * commit's first change: iconFor goes through firstOp, and a caller that passes firstOp to
 * colorForOp gets a colour matching the symbol.
 */
#include "pages/audit/AuditFormat.h"

#include "model/GraphemeText.h"

namespace olvane::pages::audit {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;

QString shortId(const QString &id, qsizetype count)
{
    // An id shorter than count comes back whole, so no padding or ellipsis is added.
    return model::leadingGraphemes(id, count);
}

QString firstOp(const model::AuditCommit &commit)
{
    // A commit without changes yields the empty string, which iconFor and colorForOp both send to
    // their neutral fallback.
    return commit.changes.isEmpty() ? QString() : commit.changes.first().op;
}

QString iconFor(const model::AuditCommit &commit)
{
    const QString op = firstOp(commit);
    if (op == "create"_L1)
        return u"plus.circle"_s;
    if (op == "update"_L1)
        return u"pencil.circle"_s;
    if (op == "delete"_L1)
        return u"trash.circle"_s;
    if (op == "transition"_L1)
        return u"arrow.triangle.2.circlepath.circle"_s;
    return u"circle"_s;
}

ui::ZelToken colorForOp(const QString &op)
{
    if (op == "create"_L1)
        return ZEL::okGreen;
    if (op == "update"_L1)
        return ZEL::runBlue;
    if (op == "delete"_L1)
        return ZEL::errorRed;
    if (op == "transition"_L1)
        return ZEL::warnAmber;
    return ZEL::inkMid;
}

QString commitTitle(const model::AuditCommit &commit)
{
    // The fallback to the operation needs at least one change, so an empty message on a
    // change-less commit stays empty.
    if (commit.message.isEmpty() && !commit.changes.isEmpty())
        return model::capitalizedWords(commit.changes.first().op);
    return commit.message;
}

std::optional<QString> parentsLine(const model::AuditCommit &commit)
{
    if (commit.parentHashes.isEmpty())
        return std::nullopt;
    QStringList parents;
    parents.reserve(commit.parentHashes.size());
    // Each parent is cut to parentHashLength (8) characters, and a commit with two parents gives
    // two such ids joined by a comma and a space.
    for (const QString &hash : commit.parentHashes)
        parents.append(shortId(hash, parentHashLength));
    return u"Parents: "_s + parents.join(u", "_s);
}

QString diffSummary(const model::StructuralDiff &diff)
{
    // The counts are printed as received, so a single commit reads "1 commits". The second count
    // is the number of memory groups, not of changes.
    return QString::number(diff.commitCount) + u" commits \u00B7 "_s + QString::number(diff.byMemory.size())
        + u" memories touched"_s;
}

QString memoryMeta(const model::MemoryUnit &memory)
{
    const QString dot = u" \u00B7 "_s;
    return memory.memoryType + dot + memory.space + dot + memory.createdAt;
}

} // namespace olvane::pages::audit
