/*
 * Maps each dashboard page to its title, symbol name and sidebar section through one constant
 * table that is indexed by the enum's value. On top of that table it provides lookup by exact
 * title, and filtering by a case-insensitive substring of the title or section. It also groups the
 * filtered pages into sections in order of first appearance, leaving Settings out of every
 * grouping.
 */
#include "app/dashboard/NavItem.h"

#include "engine/Trim.h"

#include <array>

namespace olvane::app {

namespace {

// Titles and sections are UTF-16 literals read with fromUtf16; the icon is a Latin-1 symbol name
// read with fromLatin1.
struct NavEntry {
    NavItem item;
    const char16_t *title;
    const char *icon;
    const char16_t *section;
};

// The rows must stay in the enum's declaration order, because entry() uses the enum value as the
// index. The table order also sets the section order: Memory is first used by Memories, so Audit
// Trail and Lifecycle join the Memory section even though they are listed after Pipeline.
constexpr std::array entries{
    NavEntry{NavItem::overview, u"Overview", "chart.bar", u"Workspace"},
    NavEntry{NavItem::assistant, u"Assistant", "sparkles", u"Workspace"},
    NavEntry{NavItem::galaxy, u"Knowledge Graph", "circle.hexagongrid", u"Workspace"},
    NavEntry{NavItem::memories, u"Memories", "brain", u"Memory"},
    NavEntry{NavItem::pages, u"Library", "books.vertical", u"Memory"},
    NavEntry{NavItem::blocks, u"Memory Blocks", "square.stack.3d.up", u"Memory"},
    NavEntry{NavItem::entities, u"Entities", "point.3.connected.trianglepath.dotted", u"Memory"},
    NavEntry{NavItem::profiles, u"Profiles", "person.2", u"Identity"},
    NavEntry{NavItem::tenants, u"Tenants", "building.2", u"Identity"},
    NavEntry{NavItem::webhooks, u"Webhooks", "arrow.triangle.2.circlepath", u"Pipeline"},
    NavEntry{NavItem::connections, u"Connections", "app.connected.to.app.below.fill", u"Pipeline"},
    NavEntry{NavItem::prompt, u"Prompt", "text.alignleft", u"Pipeline"},
    NavEntry{NavItem::router, u"Router", "arrow.triangle.branch", u"Pipeline"},
    NavEntry{NavItem::gateway, u"Gateway", "bubble.left.and.text.bubble.right", u"Pipeline"},
    NavEntry{NavItem::finetuning, u"Fine-tuning", "wand.and.stars", u"Pipeline"},
    NavEntry{NavItem::importer, u"Import", "square.and.arrow.down.on.square", u"Pipeline"},
    NavEntry{NavItem::audit, u"Audit Trail", "clock.arrow.circlepath", u"Memory"},
    NavEntry{NavItem::lifecycle, u"Lifecycle", "arrow.triangle.2.circlepath", u"Memory"},
    NavEntry{NavItem::workers, u"Workers", "gearshape.2", u"System"},
    NavEntry{NavItem::models, u"Models", "cpu", u"System"},
    NavEntry{NavItem::settings, u"Settings", "gearshape", u"System"},
};

const NavEntry &entry(NavItem item)
{
    // The item must be one of the declared enumerators; its integer value is the index into the
    // table.
    return entries[size_t(item)];
}

} // namespace

namespace Nav {

const QList<NavItem> &allItems()
{
    // Built once on the first call, from the table order; every later call returns the same list.
    static const QList<NavItem> items = [] {
        QList<NavItem> list;
        for (const NavEntry &e : entries)
            list.append(e.item);
        return list;
    }();
    return items;
}

QString title(NavItem item)
{
    return QString::fromUtf16(entry(item).title);
}

QString icon(NavItem item)
{
    return QString::fromLatin1(entry(item).icon);
}

QString section(NavItem item)
{
    return QString::fromUtf16(entry(item).section);
}

std::optional<NavItem> fromTitle(const QString &text)
{
    for (const NavEntry &e : entries) {
        // Compares against each title in table order and returns the first exact match; there is
        // no trimming or case folding.
        if (text == QString::fromUtf16(e.title))
            return e.item;
    }
    return std::nullopt;
}

QList<NavItem> filteredItems(const QString &query)
{
    // Only blanks: a line break typed into the field is part of the query.
    const QString needle = engine::trimmed(query, engine::Trim::Blanks).toLower();
    // An empty or blank query returns every page, including Settings.
    if (needle.isEmpty())
        return allItems();
    QList<NavItem> matches;
    for (NavItem item : allItems()) {
        // Both sides are lowercased, so the query "mem" matches Memories, Memory Blocks and every
        // page in the Memory section.
        if (title(item).toLower().contains(needle) || section(item).toLower().contains(needle))
            matches.append(item);
    }
    return matches;
}

QStringList visibleSections(const QList<NavItem> &filtered)
{
    QStringList sections;
    for (NavItem item : filtered) {
        // Settings is skipped, so the System section is listed only because of Workers and Models.
        if (item != NavItem::settings && !sections.contains(section(item)))
            sections.append(section(item));
    }
    return sections;
}

QList<NavItem> sectionItems(const QList<NavItem> &filtered, const QString &name)
{
    QList<NavItem> items;
    for (NavItem item : filtered) {
        // Pages keep the order of the filtered list within a section.
        if (item != NavItem::settings && section(item) == name)
            items.append(item);
    }
    return items;
}

} // namespace Nav

} // namespace olvane::app
