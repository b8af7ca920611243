/*
 * Picks which memories and relations the graph page shows and answers the sidebar's queries:
 * relation types, entities sorted by name, and the chain of relations linking two entities. Every
 * function reads only its arguments and returns new lists.
 */
#include "pages/graph/GraphFilters.h"

#include "model/TextOrder.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <deque>

namespace olvane::pages::graphfilter {

using model::Entity;
using model::MemoryUnit;
using model::Relation;

namespace {

bool matchesSearch(const MemoryUnit &memory, const QString &lowered)
{
    // Both sides are lower-cased, so search ignores case; a memory matches on its content or on
    // any one tag.
    if (memory.content.toLower().contains(lowered))
        return true;
    return std::any_of(memory.tags.cbegin(), memory.tags.cend(),
                       [&lowered](const QString &tag) { return tag.toLower().contains(lowered); });
}

// Newest first by the text of createdAt, then the more important one.
bool shownBefore(const MemoryUnit &a, const MemoryUnit &b)
{
    // createdAt is compared as text by code points, so timestamps in one format sort by time; the
    // later one sorts first.
    const int byTime = model::compareCodePoints(a.createdAt, b.createdAt);
    if (byTime != 0)
        return byTime > 0;
    return a.importance > b.importance;
}

} // namespace

QList<MemoryUnit> memories(const QList<MemoryUnit> &memories, const GraphParams &params)
{
    const QString lowered = params.search.toLower();
    QList<MemoryUnit> kept;
    kept.reserve(memories.size());
    for (const MemoryUnit &memory : memories) {
        // An empty filter or search lets every memory through.
        if (!params.spaceFilter.isEmpty() && memory.space != params.spaceFilter)
            continue;
        if (!params.typeFilter.isEmpty() && memory.memoryType != params.typeFilter)
            continue;
        if (!params.search.isEmpty() && !matchesSearch(memory, lowered))
            continue;
        kept.append(memory);
    }
    // A negative maxNodes counts as 0. Under the cap the memories keep their loaded order; only
    // above it are they sorted and cut.
    const qsizetype cap = std::max<qint64>(params.maxNodes, 0);
    if (kept.size() <= cap)
        return kept;
    // Stable, so memories with equal time and importance keep their loaded order.
    std::stable_sort(kept.begin(), kept.end(), shownBefore);
    kept.resize(cap);
    return kept;
}

QList<Relation> relations(const QList<Relation> &relations, const QString &relationType)
{
    if (relationType.isEmpty())
        return relations;
    QList<Relation> kept;
    for (const Relation &relation : relations) {
        if (relation.relationType == relationType)
            kept.append(relation);
    }
    return kept;
}

QStringList relationTypes(const QList<Relation> &relations)
{
    QSet<QString> seen;
    QStringList types;
    for (const Relation &relation : relations) {
        // The set keeps the first occurrence only; an empty type is listed like any other.
        if (!seen.contains(relation.relationType)) {
            seen.insert(relation.relationType);
            types.append(relation.relationType);
        }
    }
    std::sort(types.begin(), types.end(), [](const QString &a, const QString &b) { return model::codePointLess(a, b); });
    return types;
}

QList<Entity> byName(const QList<Entity> &entities)
{
    // Each name normalised once, not once per comparison.
    QList<std::pair<QString, qsizetype>> keys;
    keys.reserve(entities.size());
    for (qsizetype i = 0; i < entities.size(); ++i)
        keys.append({entities.at(i).name.normalized(QString::NormalizationForm_C), i});
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return model::codePointLess(a.first, b.first); });
    QList<Entity> sorted;
    sorted.reserve(entities.size());
    for (const auto &key : keys)
        sorted.append(entities.at(key.second));
    return sorted;
}

QString shortId(const QString &id)
{
    return id.left(8);
}

QStringList shortestPath(const QString &from, const QString &to, const QList<Entity> &entities, const QList<Relation> &relations)
{
    // Relations count in both directions; parallel relations add repeated neighbours, which
    // visited skips.
    QHash<QString, QStringList> neighbours;
    for (const Relation &relation : relations) {
        neighbours[relation.fromEntity].append(relation.toEntity);
        neighbours[relation.toEntity].append(relation.fromEntity);
    }

    // Breadth-first search from `from`, so the first time `to` is dequeued its chain is shortest
    // in hops; from equal to to gives a one-label path.
    std::deque<QString> queue{from};
    QSet<QString> visited{from};
    QHash<QString, QString> predecessor;
    while (!queue.empty()) {
        const QString current = queue.front();
        queue.pop_front();
        if (current == to)
            break;
        const auto found = neighbours.constFind(current);
        if (found == neighbours.cend())
            continue;
        for (const QString &next : *found) {
            if (visited.contains(next))
                continue;
            visited.insert(next);
            predecessor.insert(next, current);
            queue.push_back(next);
        }
    }
    // If `to` was never reached, no chain exists.
    if (!visited.contains(to))
        return {};

    QStringList ids{to};
    // Walks predecessors back from `to`; `from` never gets a predecessor, so the walk stops there.
    // E.g. relations A–B and B–C, from A to C, give ids C, B, A, reversed below to A, B, C.
    for (auto step = predecessor.constFind(to); step != predecessor.cend(); step = predecessor.constFind(ids.last()))
        ids.append(*step);

    QHash<QString, QString> names;
    for (const Entity &entity : entities) {
        if (!names.contains(entity.id))
            names.insert(entity.id, entity.name);
    }
    QStringList labels;
    labels.reserve(ids.size());
    for (auto id = ids.crbegin(); id != ids.crend(); ++id)
        labels.append(names.value(*id, shortId(*id)));
    return labels;
}

} // namespace olvane::pages::graphfilter
