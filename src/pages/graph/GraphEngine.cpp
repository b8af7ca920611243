/*
 * Builds the knowledge graph as plain nodes and links and runs the force layout that positions
 * them. build resets the generator and adds a pinned hub plus entity, tag and memory nodes. It
 * links them from relations and tags, ties every entity and tag (and any memory left without a
 * link) to the hub, places the nodes on a spiral and runs the warm-up steps. Each step sums
 * repulsion from GraphForces, link springs and a pull toward the origin, then moves unpinned nodes
 * under a decaying alpha. The state in seed drives both placement and coincident-node jitter, so
 * the same input gives the same layout.
 */
#include "pages/graph/GraphEngine.h"

#include "model/GraphemeText.h"
#include "pages/graph/GraphForces.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <memory>

namespace olvane::pages {

using model::Entity;
using model::MemoryUnit;
using model::Relation;

namespace {

constexpr double goldenAngle = 2.399963229728653;
constexpr double warmUpEndAlpha = 0.08;
constexpr qsizetype labelLength = 26;

// Fields not set here keep Node's defaults; callers set radius, glow and the rest afterwards.
GraphEngine::Node makeNode(QString id, GraphEngine::Kind kind, QString label)
{
    GraphEngine::Node node;
    node.id = std::move(id);
    node.kind = kind;
    node.label = std::move(label);
    return node;
}

// The t:, m: and e: prefixes keep the kinds apart in one index, so an entity and a memory with the
// same id stay distinct nodes.
QString tagNodeId(const QString &tag)
{
    return QStringLiteral("t:") + tag;
}

QString memoryNodeId(const QString &id)
{
    return QStringLiteral("m:") + id;
}

QString entityNodeId(const QString &id)
{
    return QStringLiteral("e:") + id;
}

// Adapter with the plain function signature repelPairs takes; engine is the GraphEngine passed as
// its context.
double drawFrom(void *engine)
{
    return static_cast<GraphEngine *>(engine)->nextRandom();
}

} // namespace

double GraphEngine::nextRandom()
{
    // Xorshift step on the 64-bit state; the remainder below maps it into 0.0000 to 0.9999 before
    // shifting, e.g. a remainder of 2500 gives -0.25.
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return double(seed % 10000) / 10000.0 - 0.5;
}

QColor GraphEngine::entityColor(const QString &entityType)
{
    // Compared case-insensitively, so "Person" and "PERSON" share a colour; any unlisted type gets
    // the last colour.
    const QString type = entityType.toLower();
    if (type == u"person")
        return QColor(0x6B87B8);
    if (type == u"project")
        return QColor(0x6FA37C);
    if (type == u"place")
        return QColor(0xC0925E);
    if (type == u"concept")
        return QColor(0x9B84BC);
    if (type == u"org" || type == u"organization")
        return QColor(0xC2A455);
    return QColor(0x8FA4C9);
}

bool GraphEngine::isRecent(const QString &isoTimestamp, const QDateTime &now)
{
    // Internet date-time: date, "T", time with optional fraction, and a zone ("Z" or ±hh:mm).
    static const QRegularExpression internetDateTime(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2}[Tt]\d{2}:\d{2}:\d{2}(\.\d+)?([Zz]|[+-]\d{2}:\d{2})$)"));
    // The pattern rejects text without a zone or with other separators before parsing, so a
    // zoneless local time never counts as recent.
    if (!internetDateTime.match(isoTimestamp).hasMatch())
        return false;
    // Upper-casing turns a lowercase t or z into the T and Z forms passed to the parser.
    QString text = isoTimestamp.toUpper();
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid())
        return false;
    // Seconds from now to the moment; above -86400 means less than a day old, and any future
    // moment passes too, e.g. 23 hours ago gives -82800 and counts.
    return double(now.msecsTo(moment)) / 1000.0 > -86400.0;
}

double GraphEngine::usableRelationWeight(double weight)
{
    // NaN and infinities take the first branch because isfinite is false for them; e.g. 1.7
    // becomes 1 and -0.2 becomes 0.
    if (!std::isfinite(weight) || weight < 0)
        return 0;
    return std::min(weight, 1.0);
}

QString GraphEngine::memoryLabel(const QString &content)
{
    // Newlines become spaces before trimming, so a multi-line memory yields one line; only spaces
    // and tabs are trimmed.
    QString line = content;
    line.replace(u'\n', u' ');
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && (line.at(begin) == u' ' || line.at(begin) == u'\t'))
        ++begin;
    while (end > begin && (line.at(end - 1) == u' ' || line.at(end - 1) == u'\t'))
        --end;
    line = line.sliced(begin, end - begin);
    // Cut by graphemes rather than code units so a composed character is never split; the ellipsis
    // is added only when something was cut.
    const QString head = model::leadingGraphemes(line, labelLength);
    if (head.size() == line.size())
        return line;
    return head + QChar(0x2026);
}

void GraphEngine::build(const QList<MemoryUnit> &memories, const QList<Entity> &entities,
                        const QList<Relation> &relations, const GraphParams &params)
{
    build(memories, entities, relations, params, BuildControl{});
}

bool GraphEngine::build(const QList<MemoryUnit> &memories, const QList<Entity> &entities,
                        const QList<Relation> &relations, const GraphParams &params, const BuildControl &control)
{
    // Resetting seed makes placement and jitter repeat exactly for the same input.
    nodes.clear();
    links.clear();
    seed = initialSeed;
    QHash<QString, int> index;
    QStringList tagOrder;
    // Every node must exist before links are made, since links look up both ends in index.
    addNodes(memories, entities, params, control.now, index, tagOrder);
    // Only tags that got a node (used at least twice) may receive tag links.
    const QSet<QString> tagsWithNode(tagOrder.cbegin(), tagOrder.cend());
    addLinks(memories, relations, params, index, tagsWithNode);
    addStructuralLinksAndDegrees();
    placeNodes();

    // Warm-up runs at full heat with dt 1; alpha falls by 0.985 per step, to about 0.011 after 300
    // steps.
    alpha = 1;
    for (int s = 0; s < warmUpSteps; ++s) {
        // Checked before each step, so a cancel returns with the layout partly settled and alpha
        // wherever the decay had reached.
        if (control.cancelled && control.cancelled())
            return false;
        step(1, params, control.threads);
    }
    // Velocities are cleared and alpha raised to 0.08 so the shown graph starts at rest but can
    // still move when stepped.
    for (Node &node : nodes) {
        node.vx = 0;
        node.vy = 0;
    }
    alpha = warmUpEndAlpha;
    return true;
}

void GraphEngine::addNodes(const QList<MemoryUnit> &memories, const QList<Entity> &entities,
                           const GraphParams &params, const QDateTime &now, QHash<QString, int> &index,
                           QStringList &tagOrder)
{
    // A repeated id points index at the node appended last with it; the earlier node stays in
    // nodes but no link can reach it.
    const auto append = [&](Node node) {
        index.insert(node.id, int(nodes.size()));
        nodes.push_back(std::move(node));
    };

    // The hub is appended first, so it is always index 0, which addStructuralLinksAndDegrees
    // relies on; pinned keeps it at the origin.
    Node hub = makeNode(QStringLiteral("__hub__"), Kind::Hub, QStringLiteral("Olvane"));
    hub.radius = 11;
    hub.glow = 1;
    hub.pinned = true;
    append(std::move(hub));

    for (const Entity &entity : entities) {
        Node node = makeNode(entityNodeId(entity.id), Kind::Entity,
                             entity.name.isEmpty() ? QStringLiteral("entity") : entity.name);
        node.glow = 0.35;
        node.entity = entity;
        append(std::move(node));
    }

    if (params.showTags) {
        // Counted in the order tags are first seen, so the layout is the same on every run.
        QHash<QString, int> counts;
        QStringList seen;
        for (const MemoryUnit &memory : memories) {
            for (const QString &tag : memory.tags) {
                // A tag listed twice in one memory counts twice.
                int &count = counts[tag];
                if (count++ == 0)
                    seen.append(tag);
            }
        }
        for (const QString &tag : std::as_const(seen)) {
            const int count = counts.value(tag);
            // A tag used by only one memory gets no node.
            if (count <= 1)
                continue;
            Node node = makeNode(tagNodeId(tag), Kind::Tag, QStringLiteral("#") + tag);
            // Radius grows with use up to 12 uses: 5 uses give 5 × 0.22 + 3.4 = 4.5, and 12 or
            // more give 6.04.
            node.radius = double(std::min(count, 12)) * 0.22 + 3.4;
            node.glow = 0;
            tagOrder.append(tag);
            append(std::move(node));
        }
    }

    for (const MemoryUnit &memory : memories) {
        Node node = makeNode(memoryNodeId(memory.id), Kind::Memory, memoryLabel(memory.content));
        // Importance is clamped to [0.05, 1]; e.g. 0.5 gives radius 5.3 and glow 0.3, plus 0.4 if
        // evergreen and 0.3 if recent.
        const double imp = memory.importance > 1 ? 1.0 : std::max(memory.importance, 0.05);
        node.recent = isRecent(memory.createdAt, now);
        node.evergreen = memory.evergreen;
        node.radius = imp * 5.4 + 2.6;
        node.glow = imp * 0.6 + (memory.evergreen ? 0.4 : 0.0) + (node.recent ? 0.3 : 0.0);
        node.memory = memory;
        append(std::move(node));
    }
}

void GraphEngine::addLinks(const QList<MemoryUnit> &memories, const QList<Relation> &relations,
                           const GraphParams &params, const QHash<QString, int> &index,
                           const QSet<QString> &tagsWithNode)
{
    // A link with an unknown end, such as a filtered-out memory, and a self-link are dropped;
    // duplicates are kept.
    const auto link = [&](const QString &from, const QString &to, double weight, LinkKind kind) {
        const auto a = index.constFind(from);
        const auto b = index.constFind(to);
        if (a == index.cend() || b == index.cend() || *a == *b)
            return;
        links.push_back(Link{*a, *b, weight, kind});
    };

    if (params.showRelations) {
        for (const Relation &relation : relations) {
            // Relation links weigh 0.4 to 1.4: a weight of 0.5 gives 0.9, so a stronger relation
            // pulls its entities closer.
            link(entityNodeId(relation.fromEntity), entityNodeId(relation.toEntity),
                 usableRelationWeight(relation.weight) + 0.4, LinkKind::Relation);
            // Grounding links tie the memory a relation came from to both of its entities, only
            // when that memory is shown.
            if (relation.sourceMemory) {
                const QString memory = memoryNodeId(*relation.sourceMemory);
                link(memory, entityNodeId(relation.fromEntity), 0.6, LinkKind::Grounding);
                link(memory, entityNodeId(relation.toEntity), 0.6, LinkKind::Grounding);
            }
        }
    }
    if (params.showTags) {
        for (const MemoryUnit &memory : memories) {
            for (const QString &tag : memory.tags) {
                if (tagsWithNode.contains(tag))
                    link(memoryNodeId(memory.id), tagNodeId(tag), 0.7, LinkKind::Tag);
            }
        }
    }
}

void GraphEngine::addStructuralLinksAndDegrees()
{
    const int n = int(nodes.size());
    // Degree from data links only, taken before hub links exist, to find memories nothing else
    // reaches.
    std::vector<int> firstDegree(n, 0);
    for (const Link &link : links) {
        ++firstDegree[link.a];
        ++firstDegree[link.b];
    }
    // Starting at 1 skips the hub itself. Every entity and tag gets a hub link; a memory gets one
    // only when isolated, so no part of the graph drifts off.
    for (int i = 1; i < n; ++i) {
        const Kind kind = nodes[i].kind;
        if (kind == Kind::Entity || kind == Kind::Tag)
            links.push_back(Link{0, i, 0.18, LinkKind::Structural});
        else if (kind == Kind::Memory && firstDegree[i] == 0)
            links.push_back(Link{0, i, 0.22, LinkKind::Structural});
    }

    // Degrees are recounted with hub links included; neighbors holds sets, so a repeated link adds
    // to degree but gives one neighbour entry.
    neighbors.assign(n, {});
    for (Node &node : nodes)
        node.degree = 0;
    for (const Link &link : links) {
        ++nodes[link.a].degree;
        ++nodes[link.b].degree;
        neighbors[link.a].insert(link.b);
        neighbors[link.b].insert(link.a);
    }
    for (Node &node : nodes) {
        // Entity size follows connectivity: degree 3 gives 6.0, and 14 or more gives 11.5.
        if (node.kind == Kind::Entity)
            node.radius = double(std::min(node.degree, 14)) * 0.5 + 4.5;
    }
}

void GraphEngine::placeNodes()
{
    for (int i = 0; i < int(nodes.size()); ++i) {
        Node &node = nodes[i];
        if (node.pinned)
            continue;
        // Spiral placement: each index turns by the same angle and the radius grows with its
        // square root, so nodes fill a disc; e.g. index 4 sits at radius 76, jittered by under 4
        // units per axis.
        const double angle = double(i) * goldenAngle;
        const double r = std::sqrt(double(i)) * 26 + 24;
        const double jx = nextRandom();
        const double jy = nextRandom();
        node.x = std::cos(angle) * r + jx * 8;
        node.y = std::sin(angle) * r + jy * 8;
    }
}

void GraphEngine::step(double dt, const GraphParams &params)
{
    step(dt, params, 1);
}

void GraphEngine::step(double dt, const GraphParams &params, int threads)
{
    const int n = int(nodes.size());
    if (n == 0)
        return;
    std::vector<double> fx(n, 0.0);
    std::vector<double> fy(n, 0.0);
    // Charge scales the repulsion constant and spread the spring rest length.
    const double k = params.charge * 1400;
    const double restBase = params.spread * 64;

    // Repulsion: on one thread the pair loop; on several, each node's whole row (twice the
    // arithmetic, but independent rows) while no two nodes coincide. Both give the same sums.
    std::vector<double> xs(n);
    std::vector<double> ys(n);
    for (int i = 0; i < n; ++i) {
        xs[i] = nodes[i].x;
        ys[i] = nodes[i].y;
    }
    bool separated = false;
    // Rows go to workers only for 256 nodes or more; the pool is kept and remade only when the
    // thread count changes.
    if (threads > 1 && n >= 256) {
        if (!m_workers || m_workers->threads() != threads)
            m_workers = std::make_shared<graphforces::RowWorkers>(threads);
        constexpr int rowsPerChunk = 32;
        // Rows are split into chunks of 32, e.g. 300 nodes give 10 chunks; each chunk writes only
        // its own rows and flag, so no two workers touch the same element.
        const int chunks = (n + rowsPerChunk - 1) / rowsPerChunk;
        std::vector<char> ok(chunks, 1);
        m_workers->run(chunks, [&](int chunk) {
            const int begin = chunk * rowsPerChunk;
            ok[chunk] = graphforces::repelRows(xs.data(), ys.data(), n, k, fx.data(), fy.data(), begin,
                                               std::min(n, begin + rowsPerChunk));
        });
        separated = std::all_of(ok.cbegin(), ok.cend(), [](char c) { return c != 0; });
    }
    // The row path cannot separate a coincident pair, so on any failure the partly written forces
    // are zeroed and the pair loop, which jitters such pairs with the engine's generator, runs
    // instead.
    if (!separated) {
        std::fill(fx.begin(), fx.end(), 0.0);
        std::fill(fy.begin(), fy.end(), 0.0);
        graphforces::repelPairs(xs.data(), ys.data(), n, k, fx.data(), fy.data(), drawFrom, this);
    }

    for (const Link &link : links) {
        const Node &a = nodes[link.a];
        const Node &b = nodes[link.b];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        // Distance is floored at 0.01 so coincident ends do not divide by zero.
        const double dist = std::max(std::sqrt(dx * dx + dy * dy), 0.01);
        const double w = link.weight;
        // Rest length shrinks as weight grows, with weights below 0.2 treated as 0.2; with spread
        // 1 and weight 0.5 rest is 128, and at distance 100 f is 0.5 × (-28 × 0.045) = -0.63,
        // pushing the ends apart.
        const double rest = restBase / std::max(w, 0.2);
        const double f = w * ((dist - rest) * 0.045);
        fx[link.a] += dx / dist * f;
        fy[link.a] += dy / dist * f;
        fx[link.b] -= dx / dist * f;
        fy[link.b] -= dy / dist * f;
    }

    for (int i = 0; i < n; ++i) {
        // A weak pull of every node toward the origin keeps disconnected parts from drifting away.
        fx[i] += nodes[i].x * -0.015;
        fy[i] += nodes[i].y * -0.015;
    }

    double energy = 0;
    for (int i = 0; i < n; ++i) {
        Node &node = nodes[i];
        // Pinned nodes receive forces but never move, so the hub stays at the origin.
        if (node.pinned)
            continue;
        // Velocity gains the force scaled by alpha, is damped by 0.86, and is capped at 6 units
        // per frame on each axis.
        node.vx = (node.vx + dt * fx[i] * alpha) * 0.86;
        node.vy = (node.vy + dt * fy[i] * alpha) * 0.86;
        node.vx = std::clamp(node.vx, -6.0, 6.0);
        node.vy = std::clamp(node.vy, -6.0, 6.0);
        node.x += dt * node.vx;
        node.y += dt * node.vy;
        energy += node.vx * node.vx + node.vy * node.vy;
    }

    // Alpha cools by 1.5% per step.
    alpha = alpha * 0.985;
    if (alpha <= 0)
        alpha = 0;
    // Mean squared speed, with pinned nodes included in the count n.
    lastEnergy = energy / double(n);
}

} // namespace olvane::pages
