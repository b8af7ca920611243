/*
 * Builds model records for graph tests. memory, entity and relation fill every field a test leaves
 * out with fixed values. generateGraph combines them into a GraphData of any size, drawing from a
 * Mersenne Twister seeded with seed alone, so equal arguments always give equal records. GraphData
 * is registered as a metatype so whole graphs can serve as QTest data columns.
 */
#pragma once

#include "model/EntityRecords.h"
#include "model/MemoryRecords.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

#include <random>

// Small hand-made records and a deterministic generator of large graphs.
namespace olvane::graphtest {

// Content falls back to "memory " plus the id only when the given content is empty. Type,
// lifecycle and space each get one fixed value; tests that need other values change the returned
// record.
inline model::MemoryUnit memory(const QString &id, QList<QString> tags = {}, double importance = 0.5,
                                bool evergreen = false, const QString &createdAt = QStringLiteral("2020-01-01T00:00:00Z"),
                                const QString &content = {})
{
    model::MemoryUnit m;
    m.id = id;
    m.content = content.isEmpty() ? QStringLiteral("memory ") + id : content;
    m.memoryType = QStringLiteral("semantic");
    m.lifecycle = QStringLiteral("active");
    m.importance = importance;
    m.evergreen = evergreen;
    m.tags = std::move(tags);
    m.space = QStringLiteral("user");
    m.createdAt = createdAt;
    return m;
}

inline model::Entity entity(const QString &id, const QString &name = {}, const QString &type = QStringLiteral("person"))
{
    // The test is isNull, not isEmpty. A defaulted name becomes "Entity <id>", while an explicit
    // empty literal stays empty, which gives an entity with no name.
    return model::Entity{id, name.isNull() ? QStringLiteral("Entity ") + id : name, type,
                         QStringLiteral("2020-01-01T00:00:00Z")};
}

inline model::Relation relation(const QString &id, const QString &from, const QString &to, double weight = 1.0,
                                std::optional<QString> sourceMemory = std::nullopt)
{
    // The relation type is always "knows". With no sourceMemory the relation is not grounded in
    // any memory.
    return model::Relation{id, from, to, QStringLiteral("knows"), weight, QStringLiteral("2020-01-01T00:00:00Z"),
                           std::move(sourceMemory)};
}

struct GraphData {
    QList<model::MemoryUnit> memories;
    QList<model::Entity> entities;
    QList<model::Relation> relations;
};

// Memories carrying two or three tags of a pool of about tagPool tags, entities of every type,
// and for relatedEntities of them about relationsEach relations (some grounded in a memory, a
// few naming themselves or a missing entity). Every run gives the same records.
inline GraphData generateGraph(int memoryCount, int entityCount, int relatedEntities, int relationsEach, int tagPool,
                               const QDateTime &now, quint64 seed = 7)
{
    // Every field below comes from this one sequence of draws, so any change to the order or
    // number of below() calls shifts every later record.
    std::mt19937_64 random(seed);
    // Gives 0..n-1 by modulo. An n below 1 is treated as 1, so an empty tag pool yields 0 each
    // time instead of dividing by zero.
    const auto below = [&random](int n) { return int(random() % quint64(std::max(n, 1))); };
    static const QString types[] = {QStringLiteral("person"), QStringLiteral("project"), QStringLiteral("place"),
                                    QStringLiteral("concept"), QStringLiteral("org"), QStringLiteral("tool")};
    GraphData data;
    for (int i = 0; i < memoryCount; ++i) {
        QList<QString> tags;
        // Two or three tags, drawn independently, so one memory can carry the same tag twice, e.g.
        // tag3 and tag3.
        const int tagCount = 2 + below(2);
        for (int t = 0; t < tagCount; ++t)
            tags.append(QStringLiteral("tag%1").arg(below(tagPool)));
        // Memories 0, 97, 194, … get a tag no other memory has.
        if (i % 97 == 0)
            tags.append(QStringLiteral("only-%1").arg(i)); // a tag on one memory
        // Every 11th memory is an hour old and the rest are 30 to 329 days old, so both sides of a
        // one-day recency window occur.
        const bool recent = i % 11 == 0;
        const QDateTime created = recent ? now.addSecs(-3600) : now.addDays(-30 - below(300));
        // Importance runs from 0.000 to 1.000 in thousandths. Every 13th memory, starting with the
        // first, is evergreen.
        data.memories.append(memory(QStringLiteral("mem-%1").arg(i), tags, double(below(1001)) / 1000.0, i % 13 == 0,
                                    created.toString(Qt::ISODateWithMs),
                                    QStringLiteral("Memory number %1 about the project and its people").arg(i)));
    }
    for (int i = 0; i < entityCount; ++i)
        data.entities.append(entity(QStringLiteral("ent-%1").arg(i), QStringLiteral("Entity %1").arg(i), types[i % 6]));
    int relationId = 0;
    for (int e = 0; e < relatedEntities; ++e) {
        for (int r = 0; r < relationsEach; ++r) {
            const QString from = QStringLiteral("ent-%1").arg(e);
            // pick has entityCount + 3 possible values, and the top three become "missing". With
            // 12 entities about 3 relations in 15 dangle, and a pick equal to e gives a self
            // relation.
            const int pick = below(entityCount + 3);
            const QString to = pick < entityCount ? QStringLiteral("ent-%1").arg(pick) : QStringLiteral("missing");
            std::optional<QString> source;
            // Only even-numbered relations name a source memory, and only when memories exist to
            // name.
            if (relationId % 2 == 0 && memoryCount > 0)
                source = QStringLiteral("mem-%1").arg(below(memoryCount));
            data.relations.append(relation(QStringLiteral("rel-%1").arg(relationId++), from, to,
                                           double(below(1001)) / 1000.0, source));
        }
    }
    return data;
}

} // namespace olvane::graphtest

// Needed for QFETCH of GraphData in the engine tests' data-driven rows.
Q_DECLARE_METATYPE(olvane::graphtest::GraphData)
