#pragma once

#include "model/EntityRecords.h"
#include "model/MemoryRecords.h"
#include "pages/graph/GraphParams.h"
#include "pages/graph/GraphSelection.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace olvane::pages {

namespace graphforces {
class RowWorkers;
}

// The knowledge graph's nodes and links and the state of the force simulation that lays them out.
// Plain data and arithmetic without widgets: it is built on a worker thread and in benchmarks.
class GraphEngine
{
public:
    using Kind = GraphSelection::Kind;

    struct Node {
        QString id;
        Kind kind = Kind::Memory;
        QString label;
        double x = 0;
        double y = 0; // grows upwards
        double vx = 0;
        double vy = 0;
        double radius = 0;
        double glow = 0;
        bool evergreen = false;
        bool recent = false;
        bool pinned = false;
        int degree = 0;
        std::optional<model::MemoryUnit> memory;
        std::optional<model::Entity> entity;
    };

    enum class LinkKind { Relation, Grounding, Tag, Structural };

    struct Link {
        int a = 0;
        int b = 0;
        double weight = 0;
        LinkKind kind = LinkKind::Relation;
    };

    // What a build needs besides its data. `cancelled` is asked between warm-up steps; `threads`
    // bounds the workers of the pairwise repulsion (1 keeps it on the calling thread).
    struct BuildControl {
        std::function<bool()> cancelled;
        QDateTime now = QDateTime::currentDateTimeUtc();
        int threads = 1;
    };

    static constexpr quint64 initialSeed = 0x9E3779B97F4A7C15ULL;
    static constexpr int warmUpSteps = 300;

    std::vector<Node> nodes;
    std::vector<Link> links;
    std::vector<QSet<int>> neighbors;
    double alpha = 1.0;
    quint64 seed = initialSeed;
    double lastEnergy = 1.0;

    // Replaces the graph with one built from the page's filtered data and lets it settle.
    void build(const QList<model::MemoryUnit> &memories, const QList<model::Entity> &entities,
               const QList<model::Relation> &relations, const GraphParams &params);
    // As above; returns false, leaving the graph half settled, when cancelled between steps.
    bool build(const QList<model::MemoryUnit> &memories, const QList<model::Entity> &entities,
               const QList<model::Relation> &relations, const GraphParams &params,
               const BuildControl &control);

    // One step of the force simulation; dt in frames of 1/60 s.
    void step(double dt, const GraphParams &params);
    void step(double dt, const GraphParams &params, int threads);

    // The next value of the engine's generator, in [-0.5, 0.5).
    double nextRandom();

    static QColor entityColor(const QString &entityType);
    // Created less than 24 hours before now (or in the future); false for text that is no
    // internet date-time.
    static bool isRecent(const QString &isoTimestamp, const QDateTime &now = QDateTime::currentDateTimeUtc());
    // A relation's weight as the layout uses it: not finite or negative counts as 0, at most 1.
    static double usableRelationWeight(double weight);
    // The label of a memory: one line, trimmed, cut at 26 characters with "…".
    static QString memoryLabel(const QString &content);

private:
    void addNodes(const QList<model::MemoryUnit> &memories, const QList<model::Entity> &entities,
                  const GraphParams &params, const QDateTime &now, QHash<QString, int> &index,
                  QStringList &tagOrder);
    void addLinks(const QList<model::MemoryUnit> &memories, const QList<model::Relation> &relations,
                  const GraphParams &params, const QHash<QString, int> &index, const QSet<QString> &tagsWithNode);
    void addStructuralLinksAndDegrees();
    void placeNodes();

    // Threads of the pairwise repulsion, kept between steps.
    std::shared_ptr<graphforces::RowWorkers> m_workers;
};

} // namespace olvane::pages
