/*
 * Gives each memory block a display title and symbol name from a fixed table keyed by its kind
 * text, and converts MemoryBlockKind to and from its lowercase raw text. A kind missing from the
 * table, "custom" included, falls back to a title made from the block's name and a generic symbol.
 */
#include "model/MemoryBlockRecords.h"

#include "model/GraphemeText.h"

namespace olvane::model {

namespace {

// One table row, matched against MemoryBlock::kind as exact Latin-1 text.
struct KindLook {
    const char *kind;
    const char *title;
    const char *icon;
};

// Has no "custom" row, so custom blocks take the fallbacks in title() and icon().
constexpr KindLook kindLooks[] = {
    {"soul", "Soul", "sparkle"},
    {"facts", "Facts", "list.bullet.rectangle"},
    {"persona", "Persona", "theatermasks"},
    {"project", "Project", "folder"},
};

// Linear, case-sensitive search: "Soul" finds nothing and gives nullptr.
const KindLook *lookOf(const QString &kind)
{
    for (const KindLook &look : kindLooks) {
        if (kind == QLatin1String(look.kind))
            return &look;
    }
    return nullptr;
}

} // namespace

QString MemoryBlock::title() const
{
    const KindLook *look = lookOf(kind);
    // A block of kind "custom" named "my notes" gets capitalizedWords("my notes") rather than a
    // fixed title.
    return look ? QString::fromLatin1(look->title) : capitalizedWords(name);
}

QString MemoryBlock::icon() const
{
    const KindLook *look = lookOf(kind);
    return QString::fromLatin1(look ? look->icon : "doc.text");
}

QList<MemoryBlockKind> allMemoryBlockKinds()
{
    return {MemoryBlockKind::soul, MemoryBlockKind::facts, MemoryBlockKind::persona,
            MemoryBlockKind::project, MemoryBlockKind::custom};
}

QString rawValue(MemoryBlockKind kind)
{
    switch (kind) {
    case MemoryBlockKind::soul: return QStringLiteral("soul");
    case MemoryBlockKind::facts: return QStringLiteral("facts");
    case MemoryBlockKind::persona: return QStringLiteral("persona");
    case MemoryBlockKind::project: return QStringLiteral("project");
    case MemoryBlockKind::custom: return QStringLiteral("custom");
    }
    // Reached only for a value outside the listed enumerators, which gives an empty string.
    return QString();
}

std::optional<MemoryBlockKind> memoryBlockKindFromRawValue(const QString &text)
{
    // Tries each kind in order, so the result is whatever matches rawValue exactly; "Facts" or "
    // facts" give nullopt.
    for (const MemoryBlockKind kind : allMemoryBlockKinds()) {
        if (rawValue(kind) == text)
            return kind;
    }
    return std::nullopt;
}

} // namespace olvane::model
