#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace olvane::app {

// The dashboard's pages, in the order they are declared. A page's title is also the word other
// windows write into the client's pending navigation to open it.
enum class NavItem {
    overview,
    assistant,
    galaxy,
    memories,
    pages,
    blocks,
    entities,
    profiles,
    tenants,
    webhooks,
    connections,
    prompt,
    router,
    gateway,
    finetuning,
    importer,
    audit,
    lifecycle,
    workers,
    models,
    settings,
};

namespace Nav {

const QList<NavItem> &allItems();
QString title(NavItem item);
QString icon(NavItem item);
QString section(NavItem item);
// Exact, case-sensitive lookup of a title.
std::optional<NavItem> fromTitle(const QString &title);

// The pages whose title or section contains the query (trimmed of spaces and tabs, any case).
QList<NavItem> filteredItems(const QString &query);
// Section names of the filtered pages, Settings left out, each once in order of first use.
QStringList visibleSections(const QList<NavItem> &filtered);
// The filtered pages of one section, Settings left out (the sidebar reaches it from its footer).
QList<NavItem> sectionItems(const QList<NavItem> &filtered, const QString &section);

} // namespace Nav

} // namespace olvane::app
