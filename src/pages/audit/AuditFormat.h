#pragma once

#include "model/AuditRecords.h"
#include "model/MemoryRecords.h"
#include "ui/Zel.h"

#include <QString>

#include <optional>

namespace olvane::pages::audit {

// How many characters of an identifier each place shows (the whole text when shorter).
inline constexpr qsizetype rowHashLength = 10;
inline constexpr qsizetype parentHashLength = 8;
inline constexpr qsizetype memoryIdLength = 12;

// The first count user-perceived characters of an identifier.
QString shortId(const QString &id, qsizetype count);

// The symbol of a commit, decided by the operation of its first change ("circle" without changes).
QString iconFor(const model::AuditCommit &commit);
// The colour of an operation; an unknown one, the empty string included, is neutral.
ui::ZelToken colorForOp(const QString &op);
// The operation of a commit's first change, or the empty string.
QString firstOp(const model::AuditCommit &commit);

// A commit's line in the timeline: its message, or its first operation in capitals when the
// message is empty.
QString commitTitle(const model::AuditCommit &commit);
// "Parents: 3f9a1c2e, 77b04d1a"; absent for a root commit.
std::optional<QString> parentsLine(const model::AuditCommit &commit);

// "3 commits · 2 memories touched" (the engine's counts, no singular).
QString diffSummary(const model::StructuralDiff &diff);

// "semantic · user · 2026-03-05T09:08:09Z": the creation time as the engine sent it.
QString memoryMeta(const model::MemoryUnit &memory);

} // namespace olvane::pages::audit
