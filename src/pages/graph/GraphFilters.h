#pragma once

#include "model/EntityRecords.h"
#include "model/MemoryRecords.h"
#include "pages/graph/GraphParams.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace olvane::pages {

// Which of the loaded records the knowledge graph shows, and the answers its sidebar gives.
// Plain functions of their inputs, so the page recomputes them only when those change.
namespace graphfilter {

// The memories of the space, type and search of params; when more than params.maxNodes
// remain, the newest maxNodes of them (equal times: higher importance first, else as loaded).
QList<model::MemoryUnit> memories(const QList<model::MemoryUnit> &memories, const GraphParams &params);
// The relations of one type (all of them for an empty type), in their loaded order.
QList<model::Relation> relations(const QList<model::Relation> &relations, const QString &relationType);
// The distinct relation types in code-point order.
QStringList relationTypes(const QList<model::Relation> &relations);
// The entities by name for the path finder's pickers: code-point order on NFC text, stable.
QList<model::Entity> byName(const QList<model::Entity> &entities);
// An id shortened for display: its first 8 characters.
QString shortId(const QString &id);

// The labels of the entities along a shortest chain of relations from `from` to `to`, both
// included; empty when there is none. Direction and weight play no part; among equally short
// chains the one found first (in relation order) wins. An id no loaded entity has is labelled
// by shortId; with repeated ids the first loaded entity names the id.
QStringList shortestPath(const QString &from, const QString &to, const QList<model::Entity> &entities,
                         const QList<model::Relation> &relations);

} // namespace graphfilter

} // namespace olvane::pages
