/*
 * Tests GraphEngine's build and step against Reference, a plain restatement of the layout rules.
 * They require equal nodes, links, velocities, alpha, generator seed and energy to the last bit,
 * on one and on several threads. Further tests check the invariants every build leaves behind and
 * how records turn into nodes and links. They also cover clamping of radii, glows and weights, the
 * force rules of single steps, parsing for recency, entity colours and cancellation. The local
 * build helper fixes the clock at fixedNow, so recency, and through it glow, never depend on when
 * the test runs.
 */
#include "GraphFixtures.h"

#include "pages/graph/GraphEngine.h"

#include <QtTest>

#include <cmath>

using namespace olvane;
using namespace olvane::graphtest;
using pages::GraphEngine;
using pages::GraphParams;
using Kind = GraphEngine::Kind;
using LinkKind = GraphEngine::LinkKind;

namespace {

// A literal, unoptimised rendering of the layout rules that the engine is compared with.
struct Reference {
    // A node as the rules see it. radius and glow are set during build, and pinned is true only
    // for the hub.
    struct Node {
        QString id;
        Kind kind;
        double x = 0, y = 0, vx = 0, vy = 0, radius = 0, glow = 0;
        bool pinned = false;
        int degree = 0;
    };
    struct Link {
        int a, b;
        double weight;
        LinkKind kind;
    };
    std::vector<Node> nodes;
    std::vector<Link> links;
    double alpha = 1;
    // Starting state of the jitter generator. build resets it, so two builds of the same data draw
    // the same numbers.
    quint64 seed = 0x9E3779B97F4A7C15ULL;
    double lastEnergy = 1;

    // An xorshift step with shifts 13, 7 and 17, mapped to [-0.5, 0.5) in steps of 1/10000; a
    // state whose remainder is 2500 gives -0.25. Each call changes seed, so the engine matches
    // only if it draws the same number of times in the same order.
    double draw()
    {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return double(seed % 10000) / 10000.0 - 0.5;
    }

    // Nodes are added in the order hub, entities, tags, memories. Links follow as relations with
    // their groundings, then tag links, then hub links. Then come degrees, entity radii, spiral
    // placement and 300 warm-up steps.
    void build(const GraphData &data, const GraphParams &params, const QDateTime &now)
    {
        nodes.clear();
        links.clear();
        seed = 0x9E3779B97F4A7C15ULL;
        QHash<QString, int> table;
        const auto add = [&](Node n) {
            table[n.id] = int(nodes.size());
            nodes.push_back(n);
        };
        // The hub: radius 11, glow 1, pinned at the origin.
        add({QStringLiteral("__hub__"), Kind::Hub, 0, 0, 0, 0, 11, 1, true});
        for (const auto &e : data.entities)
            add({QStringLiteral("e:") + e.id, Kind::Entity, 0, 0, 0, 0, 0, 0.35});
        // tagsSeen keeps tags in first-seen order. count counts each occurrence, so a tag written
        // twice on one memory counts 2 and earns a node.
        QStringList tagsSeen;
        QHash<QString, int> count;
        if (params.showTags) {
            for (const auto &m : data.memories)
                for (const auto &t : m.tags) {
                    if (!count.contains(t))
                        tagsSeen.append(t);
                    count[t] += 1;
                }
            for (const auto &t : tagsSeen)
                if (count[t] > 1)
                    add({QStringLiteral("t:") + t, Kind::Tag, 0, 0, 0, 0, std::min(count[t], 12) * 0.22 + 3.4, 0});
        }
        for (const auto &m : data.memories) {
            // Importance is clamped to 0.05 … 1. A value of 1.4 becomes 1, giving radius 8 and
            // base glow 0.6; -3 becomes 0.05.
            double imp = m.importance > 1 ? 1 : std::max(m.importance, 0.05);
            double glow = imp * 0.6;
            if (m.evergreen)
                glow += 0.4;
            if (GraphEngine::isRecent(m.createdAt, now))
                glow += 0.3;
            add({QStringLiteral("m:") + m.id, Kind::Memory, 0, 0, 0, 0, imp * 5.4 + 2.6, glow});
        }
        const auto link = [&](const QString &a, const QString &b, double w, LinkKind kind) {
            // A link is made only when both ids have nodes and the two nodes differ. Self
            // relations and ends with no entity get no link here.
            if (table.contains(a) && table.contains(b) && table[a] != table[b])
                links.push_back({table[a], table[b], w, kind});
        };
        if (params.showRelations)
            for (const auto &r : data.relations) {
                double w = r.weight;
                // NaN, negatives and both infinities become 0, and anything above 1 becomes 1, so
                // relation links weigh 0.4 to 1.4. +∞ fails isinf, and -∞ fails w >= 0.
                if (!(w >= 0) || std::isinf(w))
                    w = 0;
                if (w > 1)
                    w = 1;
                link(QStringLiteral("e:") + r.fromEntity, QStringLiteral("e:") + r.toEntity, w + 0.4, LinkKind::Relation);
                // Groundings are tried even when the relation link was dropped. A self relation
                // yields two grounding links to the same entity, and a dangling one yields a link
                // to its existing end only.
                if (r.sourceMemory) {
                    link(QStringLiteral("m:") + *r.sourceMemory, QStringLiteral("e:") + r.fromEntity, 0.6, LinkKind::Grounding);
                    link(QStringLiteral("m:") + *r.sourceMemory, QStringLiteral("e:") + r.toEntity, 0.6, LinkKind::Grounding);
                }
            }
        // One tag link per tag occurrence, so a tag twice on one memory gives two parallel links.
        // Tags with a count of 1 have no node and are skipped.
        if (params.showTags && !data.memories.isEmpty())
            for (const auto &m : data.memories)
                for (const auto &t : m.tags)
                    if (count.value(t) > 1)
                        link(QStringLiteral("m:") + m.id, QStringLiteral("t:") + t, 0.7, LinkKind::Tag);
        // Links are counted before hub links exist, so a memory hangs from the hub only when it
        // has no relation, grounding or tag link.
        std::vector<int> first(nodes.size(), 0);
        for (const auto &l : links) {
            first[l.a]++;
            first[l.b]++;
        }
        // Every entity and tag hangs from the hub at 0.18, whatever other links it has.
        for (int i = 1; i < int(nodes.size()); ++i) {
            if (nodes[i].kind == Kind::Entity || nodes[i].kind == Kind::Tag)
                links.push_back({0, i, 0.18, LinkKind::Structural});
            else if (nodes[i].kind == Kind::Memory && first[i] == 0)
                links.push_back({0, i, 0.22, LinkKind::Structural});
        }
        // Degree counts every link, hub links and parallel links included.
        for (const auto &l : links) {
            nodes[l.a].degree++;
            nodes[l.b].degree++;
        }
        for (auto &n : nodes)
            if (n.kind == Kind::Entity)
                n.radius = std::min(n.degree, 14) * 0.5 + 4.5;
        for (int i = 0; i < int(nodes.size()); ++i) {
            if (nodes[i].pinned)
                continue;
            // Nodes sit on a spiral at a fixed angle step per index, at radius √i × 26 + 24, with
            // up to ±4 of jitter per axis. Node 1 sits at radius 50. Jitter is drawn x first, then
            // y.
            double angle = i * 2.399963229728653;
            double r = std::sqrt(double(i)) * 26 + 24;
            double jx = draw();
            double jy = draw();
            nodes[i].x = std::cos(angle) * r + jx * 8;
            nodes[i].y = std::sin(angle) * r + jy * 8;
        }
        alpha = 1;
        // Warm-up starts at alpha 1 with 300 steps of length 1. Velocities are then cleared and
        // alpha left at 0.08, the state checkInvariants expects.
        for (int s = 0; s < 300; ++s)
            step(1, params);
        for (auto &n : nodes)
            n.vx = n.vy = 0;
        alpha = 0.08;
    }

    // One step: pairwise repulsion, springs along links, pull towards the origin, then integration
    // of every unpinned node.
    void step(double dt, const GraphParams &params)
    {
        const int n = int(nodes.size());
        if (n == 0)
            return;
        std::vector<double> fx(n, 0), fy(n, 0);
        // Charge 1 gives k = 1400, and spread 1 gives a base rest length of 64.
        double k = params.charge * 1400, restBase = params.spread * 64;
        for (int i = 0; i < n - 1; ++i)
            for (int j = i + 1; j < n; ++j) {
                double dx = nodes[i].x - nodes[j].x, dy = nodes[i].y - nodes[j].y;
                double d2 = dx * dx + dy * dy;
                // For nodes under 0.1 apart, a random direction is drawn, dx then dy, in i < j
                // pair order, and d² is set to 0.01. These draws make the seed depend on exactly
                // which pairs coincide.
                if (d2 < 0.01) {
                    dx = draw();
                    dy = draw();
                    d2 = 0.01;
                }
                // Repulsion k / d² is capped at 1200. Two nodes 10 apart at charge 1 push with
                // 1400 / 100 = 14.
                double f = std::min(k / d2, 1200.0), dist = std::sqrt(d2);
                fx[i] += dx / dist * f;
                fy[i] += dy / dist * f;
                fx[j] -= dx / dist * f;
                fy[j] -= dy / dist * f;
            }
        for (const auto &l : links) {
            double dx = nodes[l.b].x - nodes[l.a].x, dy = nodes[l.b].y - nodes[l.a].y;
            double dist = std::max(std::sqrt(dx * dx + dy * dy), 0.01);
            // The rest length uses the weight floored at 0.2, while the spring strength uses the
            // raw weight. A weight of 0.18 rests at 64 / 0.2 = 320 but pulls with 0.18.
            double rest = restBase / std::max(l.weight, 0.2);
            // Positive when stretched, so each end is pulled towards the other.
            double f = l.weight * ((dist - rest) * 0.045);
            fx[l.a] += dx / dist * f;
            fy[l.a] += dy / dist * f;
            fx[l.b] -= dx / dist * f;
            fy[l.b] -= dy / dist * f;
        }
        for (int i = 0; i < n; ++i) {
            // Every node is pulled towards the origin by 0.015 times its coordinate.
            fx[i] += nodes[i].x * -0.015;
            fy[i] += nodes[i].y * -0.015;
        }
        double e = 0;
        for (int i = 0; i < n; ++i) {
            auto &nd = nodes[i];
            if (nd.pinned)
                continue;
            // Force times alpha times dt is added, then damped by 0.86, clamped to ±6 per axis and
            // moved by dt. Pinned nodes neither move nor add energy.
            nd.vx = (nd.vx + dt * fx[i] * alpha) * 0.86;
            nd.vy = (nd.vy + dt * fy[i] * alpha) * 0.86;
            nd.vx = std::max(-6.0, std::min(6.0, nd.vx));
            nd.vy = std::max(-6.0, std::min(6.0, nd.vy));
            nd.x += dt * nd.vx;
            nd.y += dt * nd.vy;
            e += nd.vx * nd.vx + nd.vy * nd.vy;
        }
        // Cooling is 0.985 per step, whatever dt is.
        alpha *= 0.985;
        if (alpha <= 0)
            alpha = 0;
        // The average is over all nodes, pinned ones included. Two free nodes at ±6 give 36.
        lastEnergy = e / n;
    }
};

// Recency is measured against this fixed time, so glows stay the same on every run.
const QDateTime fixedNow = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// Builds with the fixed clock and the given thread count, and returns the engine by value for
// inspection.
GraphEngine build(const GraphData &data, const GraphParams &params = {}, int threads = 1)
{
    GraphEngine engine;
    GraphEngine::BuildControl control;
    control.now = fixedNow;
    control.threads = threads;
    engine.build(data.memories, data.entities, data.relations, params, control);
    return engine;
}

// Invariants every build must leave behind.
void checkInvariants(const GraphEngine &engine)
{
    // The hub is always node 0, pinned at the origin, and build ends with alpha 0.08.
    QVERIFY(!engine.nodes.empty());
    QCOMPARE(engine.nodes[0].kind, Kind::Hub);
    QCOMPARE(engine.nodes[0].x, 0.0);
    QCOMPARE(engine.nodes[0].y, 0.0);
    QCOMPARE(engine.alpha, 0.08);
    QCOMPARE(engine.neighbors.size(), engine.nodes.size());
    std::vector<int> degree(engine.nodes.size(), 0);
    for (const auto &link : engine.links) {
        QVERIFY(link.a != link.b);
        // neighbors must record each link from both ends.
        QVERIFY(engine.neighbors[link.a].contains(link.b) && engine.neighbors[link.b].contains(link.a));
        ++degree[link.a];
        ++degree[link.b];
    }
    for (size_t i = 0; i < engine.nodes.size(); ++i) {
        const auto &node = engine.nodes[i];
        // Only the hub is pinned, and build leaves every velocity at zero.
        QCOMPARE(node.pinned, i == 0);
        QCOMPARE(node.degree, degree[i]);
        QCOMPARE(node.vx, 0.0);
        QCOMPARE(node.vy, 0.0);
        // Fails with the offending node's id when a position is NaN or infinite.
        QVERIFY2(std::isfinite(node.x) && std::isfinite(node.y), qPrintable(node.id));
    }
}

// Same nodes, links and simulation state, to the last bit.
void compareWithReference(const GraphEngine &engine, const Reference &reference)
{
    QCOMPARE(engine.nodes.size(), reference.nodes.size());
    QCOMPARE(engine.links.size(), reference.links.size());
    for (size_t i = 0; i < engine.nodes.size(); ++i) {
        const auto &a = engine.nodes[i];
        const auto &b = reference.nodes[i];
        QCOMPARE(a.id, b.id);
        QCOMPARE(a.kind, b.kind);
        QCOMPARE(a.x, b.x);
        QCOMPARE(a.y, b.y);
        QCOMPARE(a.vx, b.vx);
        QCOMPARE(a.vy, b.vy);
        QCOMPARE(a.radius, b.radius);
        QCOMPARE(a.glow, b.glow);
        QCOMPARE(a.degree, b.degree);
        QCOMPARE(a.pinned, b.pinned);
    }
    for (size_t i = 0; i < engine.links.size(); ++i) {
        QCOMPARE(engine.links[i].a, reference.links[i].a);
        QCOMPARE(engine.links[i].b, reference.links[i].b);
        QCOMPARE(engine.links[i].weight, reference.links[i].weight);
        QCOMPARE(engine.links[i].kind, reference.links[i].kind);
    }
    QCOMPARE(engine.alpha, reference.alpha);
    // Equal seeds show that both drew the jitter generator the same number of times.
    QCOMPARE(engine.seed, reference.seed);
    QCOMPARE(engine.lastEnergy, reference.lastEnergy);
}

// The node an id resolves to: the last one of that id, as links see it.
int indexOf(const GraphEngine &engine, const QString &id)
{
    // Searches from the end, because with duplicate ids the later node is the one links attach to.
    for (int i = int(engine.nodes.size()) - 1; i >= 0; --i)
        if (engine.nodes[i].id == id)
            return i;
    return -1;
}

QList<GraphEngine::Link> linksOf(const GraphEngine &engine, LinkKind kind)
{
    QList<GraphEngine::Link> out;
    for (const auto &link : engine.links)
        if (link.kind == kind)
            out.append(link);
    return out;
}

} // namespace

class TestGraphEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesReference_data()
    {
        QTest::addColumn<GraphData>("data");
        QTest::addColumn<GraphParams>("params");
        GraphParams noTags;
        noTags.showTags = false;
        GraphParams noRelations;
        noRelations.showRelations = false;
        GraphParams forces;
        forces.spread = 1.7;
        forces.charge = 0.4;

        // Covers a tag doubled on one memory, importance above 1 and below 0, a recent evergreen,
        // a duplicate entity id and an unlinked entity. The relations include a self relation, a
        // dangling end, and weights that are huge, NaN and negative.
        const GraphData edgeCases{
            {memory(QStringLiteral("a"), {QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("once")}, 1.4, true,
                    fixedNow.addSecs(-60).toString(Qt::ISODate)),
             memory(QStringLiteral("b"), {QStringLiteral("y"), QStringLiteral("z")}, -2),
             memory(QStringLiteral("c"), {QStringLiteral("y"), QStringLiteral("z")}, 0.3),
             memory(QStringLiteral("loose"))},
            {entity(QStringLiteral("p")), entity(QStringLiteral("q")), entity(QStringLiteral("q"), QStringLiteral("Later q")),
             entity(QStringLiteral("alone"))},
            {relation(QStringLiteral("r1"), QStringLiteral("p"), QStringLiteral("q"), 1.0, QStringLiteral("a")),
             relation(QStringLiteral("self"), QStringLiteral("p"), QStringLiteral("p"), 0.5, QStringLiteral("b")),
             relation(QStringLiteral("dangling"), QStringLiteral("p"), QStringLiteral("nobody"), 0.5, QStringLiteral("c")),
             relation(QStringLiteral("heavy"), QStringLiteral("q"), QStringLiteral("p"), 1e308),
             relation(QStringLiteral("nan"), QStringLiteral("q"), QStringLiteral("alone"), std::nan("")),
             relation(QStringLiteral("negative"), QStringLiteral("alone"), QStringLiteral("p"), -3)}};
        QTest::newRow("empty") << GraphData{} << GraphParams{};
        QTest::newRow("edge cases") << edgeCases << GraphParams{};
        QTest::newRow("edge cases without tags") << edgeCases << noTags;
        QTest::newRow("edge cases without relations") << edgeCases << noRelations;
        QTest::newRow("edge cases, spread and charge") << edgeCases << forces;
        // Generated graphs with tag pools small enough that many tags repeat, so tag nodes and
        // links are plentiful.
        QTest::newRow("generated 40") << generateGraph(24, 12, 4, 4, 6, fixedNow) << GraphParams{};
        QTest::newRow("generated 130, several threads") << generateGraph(90, 30, 6, 6, 14, fixedNow) << GraphParams{};
    }

    // Point by point and bit by bit against the straightforward rules, on one and several threads.
    void matchesReference()
    {
        QFETCH(GraphData, data);
        QFETCH(GraphParams, params);
        Reference reference;
        reference.build(data, params, fixedNow);
        // Both thread counts must give the same result, and that result must equal the single
        // reference.
        for (int threads : {1, 3}) {
            GraphEngine engine = build(data, params, threads);
            checkInvariants(engine);
            compareWithReference(engine, reference);
            // And on through the animation's steps, at a few frame lengths.
            Reference going = reference;
            // Alpha is raised to 0.35 for both, then steps of different lengths follow, so dt
            // scaling is checked as well as the build.
            going.alpha = engine.alpha = 0.35;
            for (double dt : {1.0, 0.2, 2.0, 1.37}) {
                engine.step(dt, params, threads);
                going.step(dt, params);
            }
            compareWithReference(engine, going);
        }
    }

    // Nodes piled on one spot are separated by the generator in pair order, the same way twice.
    void coincidentNodesSeparateLikeTheReference()
    {
        // Six entities with no links, which the test then piles on one point.
        GraphData data;
        for (int i = 0; i < 6; ++i)
            data.entities.append(entity(QString::number(i)));
        GraphEngine engine = build(data);
        Reference reference;
        reference.build(data, {}, fixedNow);
        for (auto &node : engine.nodes)
            if (!node.pinned)
                node.x = node.y = 3;
        for (auto &node : reference.nodes)
            if (!node.pinned)
                node.x = node.y = 3;
        const quint64 seedBefore = engine.seed;
        for (int s = 0; s < 3; ++s) {
            // The middle step runs on two threads, so a threaded step must draw the same numbers
            // as a single-threaded one.
            engine.step(1, {}, s == 1 ? 2 : 1);
            reference.step(1, {});
        }
        // With five free nodes on one point, separating them must draw the generator.
        QVERIFY(engine.seed != seedBefore); // the generator was drawn
        compareWithReference(engine, reference);
        // Nodes 1 and 2 no longer share a position after the steps.
        QVERIFY(engine.nodes[1].x != engine.nodes[2].x || engine.nodes[1].y != engine.nodes[2].y);

        // Past the size at which steps share rows out to threads: those fall back to the
        // pair loop for a step with coincident nodes.
        GraphData many;
        // 280 entities plus the hub, a size the comment above places past the per-row thread
        // split.
        for (int i = 0; i < 280; ++i)
            many.entities.append(entity(QString::number(i)));
        GraphEngine big = build(many);
        Reference bigReference;
        bigReference.build(many, {}, fixedNow);
        compareWithReference(big, bigReference);
        // Four nodes are placed on one point in both the engine and the reference.
        for (int i = 100; i < 104; ++i) {
            big.nodes[i].x = bigReference.nodes[i].x = 1;
            big.nodes[i].y = bigReference.nodes[i].y = 2;
        }
        big.step(1, {}, 3);
        bigReference.step(1, {});
        compareWithReference(big, bigReference);

        // build resets the generator, so two builds of the same data give identical positions.
        const GraphEngine again = build(data);
        const GraphEngine first = build(data);
        for (size_t i = 0; i < first.nodes.size(); ++i) {
            QCOMPARE(again.nodes[i].x, first.nodes[i].x);
            QCOMPARE(again.nodes[i].y, first.nodes[i].y);
        }
    }

    // A graph near the benchmark's size: the threaded, vectorised build keeps the reference's
    // order bit for bit and leaves no NaN; a kick settles within the cooling's step count.
    void largeGraphInvariants()
    {
        // More than 500 nodes once tags and the hub are added, as checked below.
        const GraphData data = generateGraph(360, 120, 12, 10, 40, fixedNow);
        const GraphEngine single = build(data, {}, 1);
        GraphEngine threaded = build(data, {}, 4);
        checkInvariants(threaded);
        QVERIFY(threaded.nodes.size() > 500);
        for (size_t i = 0; i < single.nodes.size(); ++i) {
            QCOMPARE(threaded.nodes[i].x, single.nodes[i].x);
            QCOMPARE(threaded.nodes[i].y, single.nodes[i].y);
        }
        threaded.alpha = 0.35;
        int steps = 0;
        // Alpha alone needs 190 steps to fall from 0.35 below 0.02, since 0.35 × 0.985¹⁹⁰ ≈
        // 0.0197. The bound of 200 below therefore leaves 10 steps for the energy to drop under
        // 0.04.
        while (!(threaded.alpha < 0.02 && threaded.lastEnergy < 0.04) && steps < 400) {
            threaded.step(1, {}, 4);
            ++steps;
            for (const auto &node : threaded.nodes) {
                // Velocity clamping must hold on every step, even on four threads.
                QVERIFY(std::abs(node.vx) <= 6 && std::abs(node.vy) <= 6);
                QVERIFY(std::isfinite(node.x) && std::isfinite(node.y));
            }
        }
        QVERIFY2(steps <= 200, qPrintable(QString::number(steps)));
    }

    void structure()
    {
        // Memory a doubles tag x and also has a tag used once; loose carries only a tag of its
        // own. Entity q appears twice, and alone has an empty name. The relations are a grounded
        // self relation, a grounded dangling relation and one plain relation.
        const GraphData data{
            {memory(QStringLiteral("a"), {QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("once")}),
             memory(QStringLiteral("loose"), {QStringLiteral("single")}), memory(QStringLiteral("grounded"))},
            {entity(QStringLiteral("p")), entity(QStringLiteral("q"), QStringLiteral("first")),
             entity(QStringLiteral("q"), QStringLiteral("second")), entity(QStringLiteral("alone"), QStringLiteral(""))},
            {relation(QStringLiteral("self"), QStringLiteral("p"), QStringLiteral("p"), 0.5, QStringLiteral("grounded")),
             relation(QStringLiteral("dangling"), QStringLiteral("q"), QStringLiteral("nobody"), 0.5, QStringLiteral("a")),
             relation(QStringLiteral("pq"), QStringLiteral("p"), QStringLiteral("q"))}};
        const GraphEngine engine = build(data);
        checkInvariants(engine);

        // The hub's label and radius are fixed whatever the data.
        QCOMPARE(engine.nodes[0].label, QStringLiteral("Olvane"));
        QCOMPARE(engine.nodes[0].radius, 11.0);
        // The doubled tag gets a node and two parallel links; tags on one memory get none.
        QVERIFY(indexOf(engine, QStringLiteral("t:x")) > 0);
        QCOMPARE(indexOf(engine, QStringLiteral("t:once")), -1);
        QCOMPARE(indexOf(engine, QStringLiteral("t:single")), -1);
        QCOMPARE(linksOf(engine, LinkKind::Tag).size(), 2);
        // Two occurrences of x on memory a give count 2, so the radius is 3.84.
        QCOMPARE(engine.nodes[indexOf(engine, QStringLiteral("t:x"))].radius, 2 * 0.22 + 3.4);
        // Duplicate entity ids: both nodes, links attach to the later one.
        const int laterQ = indexOf(engine, QStringLiteral("e:q"));
        QCOMPARE(engine.nodes[laterQ].label, QStringLiteral("second"));
        QCOMPARE(engine.nodes[laterQ - 1].label, QStringLiteral("first"));
        // The earlier q node gets only its hub link.
        QCOMPARE(engine.nodes[laterQ - 1].degree, 1);
        // An empty name falls back to the label "entity", and with only its hub link the node's
        // radius is 5.0.
        QCOMPARE(engine.nodes[indexOf(engine, QStringLiteral("e:alone"))].label, QStringLiteral("entity"));
        QCOMPARE(engine.nodes[indexOf(engine, QStringLiteral("e:alone"))].radius, 5.0);
        // Self relation: no relation link, two grounding links to the same entity.
        const int p = indexOf(engine, QStringLiteral("e:p"));
        const int grounded = indexOf(engine, QStringLiteral("m:grounded"));
        int groundToP = 0;
        for (const auto &link : linksOf(engine, LinkKind::Grounding))
            groundToP += link.a == grounded && link.b == p;
        // The self relation is grounded in memory grounded, once from each end, and both ends are
        // p.
        QCOMPARE(groundToP, 2);
        // Dangling relation: no relation link, grounding to its existing end only.
        const auto relations = linksOf(engine, LinkKind::Relation);
        QCOMPARE(relations.size(), 1);
        QCOMPARE(relations[0].a, p);
        QCOMPARE(relations[0].b, laterQ);
        // The plain relation's default weight of 1.0 plus 0.4 gives 1.4.
        QCOMPARE(relations[0].weight, 1.4);
        // Only the memory without other links hangs from the hub.
        const auto structural = linksOf(engine, LinkKind::Structural);
        const int loose = indexOf(engine, QStringLiteral("m:loose"));
        int memoryStructural = 0;
        for (const auto &link : structural) {
            QCOMPARE(link.a, 0);
            if (engine.nodes[link.b].kind == Kind::Memory) {
                ++memoryStructural;
                QCOMPARE(link.b, loose);
                QCOMPARE(link.weight, 0.22);
            } else {
                QCOMPARE(link.weight, 0.18);
            }
        }
        QCOMPARE(memoryStructural, 1);

        // Switches off: no tag nodes or tag links; no relation or grounding links.
        GraphParams off;
        off.showTags = false;
        off.showRelations = false;
        const GraphEngine bare = build(data, off);
        checkInvariants(bare);
        QCOMPARE(indexOf(bare, QStringLiteral("t:x")), -1);
        for (const auto &link : bare.links)
            QCOMPARE(link.kind, LinkKind::Structural);
        // With both switches off, every non-hub node has exactly one link, its hub link.
        QCOMPARE(int(bare.links.size()), int(bare.nodes.size()) - 1);
    }

    void hubAlone()
    {
        const GraphEngine engine = build({});
        checkInvariants(engine);
        // Empty data still yields the hub, with no links.
        QCOMPARE(engine.nodes.size(), size_t(1));
        QVERIFY(engine.links.empty());
    }

    void radii_data()
    {
        QTest::addColumn<int>("tagCount");
        QTest::addColumn<int>("relations");
        QTest::addColumn<double>("tagRadius");
        QTest::addColumn<double>("entityRadius");
        // Two tags give 2 × 0.22 + 3.4 = 3.84. With no relations the entity's degree is 1, for a
        // radius of 5.0. With 13 relations its degree is 14, which reaches the cap of 11.5.
        QTest::newRow("few") << 2 << 0 << 3.84 << 5.0;
        QTest::newRow("many") << 12 << 13 << 12 * 0.22 + 3.4 << 11.5;
        QTest::newRow("more than the caps") << 30 << 40 << 12 * 0.22 + 3.4 << 11.5;
    }

    void radii()
    {
        QFETCH(int, tagCount);
        QFETCH(int, relations);
        QFETCH(double, tagRadius);
        QFETCH(double, entityRadius);
        GraphData data;
        for (int i = 0; i < tagCount; ++i)
            data.memories.append(memory(QString::number(i), {QStringLiteral("shared")}));
        data.entities = {entity(QStringLiteral("hub-ish")), entity(QStringLiteral("other"))};
        for (int i = 0; i < relations; ++i)
            data.relations.append(relation(QString::number(i), QStringLiteral("hub-ish"), QStringLiteral("other")));
        GraphEngine engine = build(data);
        QCOMPARE(engine.nodes[indexOf(engine, QStringLiteral("t:shared"))].radius, tagRadius);
        QCOMPARE(engine.nodes[indexOf(engine, QStringLiteral("e:hub-ish"))].radius, entityRadius);
    }

    void memoryNodes_data()
    {
        QTest::addColumn<double>("importance");
        QTest::addColumn<bool>("evergreen");
        QTest::addColumn<bool>("recent");
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("glow");
        // Importance 1.4 is clamped to 1, giving radius 8 and glow 0.6.
        QTest::newRow("above 1") << 1.4 << false << false << 8.0 << 0.6;
        // Zero and negative importance both floor at 0.05.
        QTest::newRow("zero") << 0.0 << false << false << 0.05 * 5.4 + 2.6 << 0.05 * 0.6;
        QTest::newRow("negative") << -3.0 << false << false << 0.05 * 5.4 + 2.6 << 0.05 * 0.6;
        // Glow can exceed 1: 0.6 + 0.4 + 0.3 = 1.3.
        QTest::newRow("evergreen and recent") << 1.0 << true << true << 8.0 << 1.0 * 0.6 + 0.4 + 0.3;
        QTest::newRow("middle, recent") << 0.5 << false << true << 0.5 * 5.4 + 2.6 << 0.5 * 0.6 + 0.3;
    }

    void memoryNodes()
    {
        QFETCH(double, importance);
        QFETCH(bool, evergreen);
        QFETCH(bool, recent);
        QFETCH(double, radius);
        QFETCH(double, glow);
        // An hour old counts as recent and three days old does not, with the dates written without
        // fractional seconds.
        const QString created = (recent ? fixedNow.addSecs(-3600) : fixedNow.addDays(-3)).toString(Qt::ISODate);
        const GraphEngine engine = build({{memory(QStringLiteral("m"), {}, importance, evergreen, created)}, {}, {}});
        // With no entities and no tags, the single memory is node 1.
        const auto &node = engine.nodes[1];
        QCOMPARE(node.radius, radius);
        QCOMPARE(node.glow, glow);
        QCOMPARE(node.evergreen, evergreen);
        QCOMPARE(node.recent, recent);
        QVERIFY(node.memory.has_value());
        QCOMPARE(node.memory->id, QStringLiteral("m"));
    }

    void labels_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("label");
        // One grapheme cluster built from several code points joined by zero-width joiners.
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        // Inner line breaks become single spaces, and the ends are trimmed.
        QTest::newRow("line break and padding") << QStringLiteral("  two\nwords  ") << QStringLiteral("two words");
        QTest::newRow("tabs trimmed") << QStringLiteral("\tword\t") << QStringLiteral("word");
        QTest::newRow("26 characters") << QString(26, u'a') << QString(26, u'a');
        // Above 26 characters the label keeps 26 and appends an ellipsis.
        QTest::newRow("27 characters") << QString(27, u'a') << QString(26, u'a') + QChar(0x2026);
        // The cut counts grapheme clusters, not UTF-16 units. Twenty-five letters plus the emoji
        // make 26 clusters, and the emoji stays whole before the ellipsis.
        QTest::newRow("emoji at the cut stays whole")
            << QString(25, u'a') + family + QStringLiteral("bc") << QString(25, u'a') + family + QChar(0x2026);
        // Exactly 26 clusters, so nothing is cut and no ellipsis is added.
        QTest::newRow("26 clusters of emoji") << QString(25, u'a') + family << QString(25, u'a') + family;
    }

    void labels()
    {
        QFETCH(QString, content);
        QFETCH(QString, label);
        const GraphEngine engine = build({{memory(QStringLiteral("m"), {}, 0.5, false, {}, content)}, {}, {}});
        QCOMPARE(engine.nodes[1].label, label);
    }

    // Engine weights outside 0…1 would wreck the layout: NaN everywhere, no settling, or an
    // inverted spring.
    void relationWeightsAreBounded_data()
    {
        QTest::addColumn<double>("weight");
        QTest::addColumn<double>("linkWeight");
        // The link weight is the clamped weight plus 0.4. A weight of 0.5 gives 0.9, anything from
        // 1 up gives 1.4, and negatives, NaN and infinities give 0.4.
        QTest::newRow("usual") << 0.5 << 0.9;
        QTest::newRow("one") << 1.0 << 1.4;
        QTest::newRow("huge") << 1e308 << 1.4;
        QTest::newRow("million") << 1e6 << 1.4;
        QTest::newRow("negative") << -2.0 << 0.4;
        QTest::newRow("NaN") << std::nan("") << 0.4;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0.4;
        QTest::newRow("minus infinite") << -std::numeric_limits<double>::infinity() << 0.4;
    }

    void relationWeightsAreBounded()
    {
        QFETCH(double, weight);
        QFETCH(double, linkWeight);
        const GraphEngine engine = build({{}, {entity(QStringLiteral("a")), entity(QStringLiteral("b"))},
                                          {relation(QStringLiteral("r"), QStringLiteral("a"), QStringLiteral("b"), weight),
                                           relation(QStringLiteral("s"), QStringLiteral("b"), QStringLiteral("a"), weight)}});
        checkInvariants(engine);
        const auto relations = linksOf(engine, LinkKind::Relation);
        // Relations in opposite directions between the same pair stay two separate links.
        QCOMPARE(relations.size(), 2);
        QCOMPARE(relations[0].weight, linkWeight);
        // A layout that stayed bounded through warm-up ends with a small average energy.
        QVERIFY(engine.lastEnergy < 1);
    }

    void stepRules()
    {
        // Empty: nothing changes.
        GraphEngine empty;
        // A node-less engine returns at once, keeping its starting alpha of 1 and energy of 1.
        empty.step(1, {});
        QCOMPARE(empty.alpha, 1.0);
        QCOMPARE(empty.lastEnergy, 1.0);

        // Hub alone: no energy, alpha cools.
        GraphEngine hub = build({});
        hub.step(1, {});
        QCOMPARE(hub.lastEnergy, 0.0);
        // The pinned hub has no energy, but one step still cools 0.08 by 0.985.
        QCOMPARE(hub.alpha, 0.08 * 0.985);

        // Two free nodes 10 apart repel each other with force 14 (k / d²); gravity pulls
        // each towards the origin by 0.015 × its distance.
        GraphEngine pair;
        pair.nodes.resize(2);
        pair.neighbors.resize(2);
        pair.nodes[0].x = -5;
        pair.nodes[1].x = 5;
        pair.alpha = 0.1;
        pair.step(1, {});
        // For the node at -5, repulsion gives -14 and the pull to the origin gives +0.075. Scaled
        // by alpha 0.1 and damped by 0.86, that makes about -1.198.
        QVERIFY(std::abs(pair.nodes[0].vx - (-14 + 0.075) * 0.1 * 0.86) < 1e-12);
        QVERIFY(std::abs(pair.nodes[1].vx - (14 - 0.075) * 0.1 * 0.86) < 1e-12);

        // A huge repulsion is capped at 1200 and the velocity at 6 per axis: one step of
        // length dt moves a node at most 6 × dt.
        GraphParams strong;
        strong.charge = 1000;
        pair.nodes[0].x = -5;
        pair.nodes[1].x = 5;
        pair.nodes[0].vx = pair.nodes[1].vx = 0;
        pair.alpha = 1;
        // Charge 1000 gives k / d² = 1.4e6 / 100, capped at 1200. The velocity clamps to 6, so
        // with dt 2 each node moves 12, to ±17, and the energy is (36 + 36) / 2 = 36.
        pair.step(2, strong);
        QCOMPARE(pair.nodes[0].vx, -6.0);
        QCOMPARE(pair.nodes[0].x, -17.0);
        QCOMPARE(pair.nodes[1].x, 17.0);
        QCOMPARE(pair.lastEnergy, 36.0);

        // alpha 0 still integrates existing velocities, damped by 0.86.
        GraphEngine coasting;
        coasting.nodes.resize(2);
        coasting.neighbors.resize(2);
        coasting.nodes[0].pinned = true;
        coasting.nodes[1].x = 100;
        coasting.nodes[1].vx = 2;
        coasting.alpha = 0;
        // With alpha 0 forces are ignored, and the velocity is only damped, to 1.72, before it
        // moves the node by 0.5 × 1.72.
        coasting.step(0.5, {});
        QCOMPARE(coasting.nodes[1].vx, 2 * 0.86);
        QCOMPARE(coasting.nodes[1].x, 100 + 0.5 * 2 * 0.86);
        QCOMPARE(coasting.alpha, 0.0);
    }

    // The spring's rest length scales with spread, the weight's floor only bounds the rest length.
    void springRestLengths_data()
    {
        QTest::addColumn<double>("weight");
        QTest::addColumn<double>("spread");
        QTest::addColumn<double>("rest");
        // 64 / 1.4 ≈ 45.7.
        QTest::newRow("relation of weight 1") << 1.4 << 1.0 << 64 / 1.4;
        QTest::newRow("grounding") << 0.6 << 1.0 << 64 / 0.6;
        // 0.18 is under the 0.2 floor, so the rest length is 64 / 0.2 = 320.
        QTest::newRow("structural below the floor") << 0.18 << 1.0 << 320.0;
        QTest::newRow("spread doubles") << 0.7 << 2.0 << 128 / 0.7;
        QTest::newRow("light link") << 0.1 << 1.0 << 320.0;
    }

    void springRestLengths()
    {
        QFETCH(double, weight);
        QFETCH(double, spread);
        QFETCH(double, rest);
        // A pinned end at the origin and the other end at the rest length: no spring force,
        // and without charge no repulsion, only gravity.
        GraphParams params;
        params.spread = spread;
        params.charge = 0;
        GraphEngine engine;
        engine.nodes.resize(2);
        engine.neighbors.resize(2);
        engine.nodes[0].pinned = true;
        engine.links.push_back({0, 1, weight, LinkKind::Structural});
        engine.alpha = 1;
        engine.nodes[1].x = rest;
        engine.step(1, params);
        // At rest length only gravity acts: rest × -0.015 at alpha 1, damped by 0.86.
        QVERIFY(std::abs(engine.nodes[1].vx - rest * -0.015 * 0.86) < 1e-9);
        // Stretched by 10: the spring pulls with weight × 10 × 0.045 on top of gravity.
        engine.nodes[1].x = rest + 10;
        engine.nodes[1].vx = 0;
        engine.step(1, params);
        // By now alpha has cooled twice. Dividing by 0.985 recovers 0.985, the alpha the second
        // step used.
        const double expected = (-weight * 10 * 0.045 + (rest + 10) * -0.015) * engine.alpha / 0.985 * 0.86;
        QVERIFY2(std::abs(engine.nodes[1].vx - expected) < 1e-9, qPrintable(QString::number(engine.nodes[1].vx)));
    }

    void isRecent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("recent");
        // Recent means within 24 hours before the reference time.
        QTest::newRow("an hour ago") << QStringLiteral("2026-03-01T11:00:00Z") << true;
        QTest::newRow("fractional seconds") << QStringLiteral("2026-03-01T11:00:00.123456Z") << true;
        // An offset of +02:00 at 13:00 is 11:00 UTC, an hour before.
        QTest::newRow("offset") << QStringLiteral("2026-03-01T13:00:00+02:00") << true;
        // A minute inside the 24-hour window is recent, and an hour outside it is not.
        QTest::newRow("23 h 59 ago") << QStringLiteral("2026-02-28T12:01:00Z") << true;
        QTest::newRow("25 h ago") << QStringLiteral("2026-02-28T11:00:00Z") << false;
        // Any time after the reference counts as recent.
        QTest::newRow("in the future") << QStringLiteral("2026-03-05T00:00:00Z") << true;
        // A time with no zone designator, a bare date, an unparsable string and an empty one all
        // count as not recent.
        QTest::newRow("no zone") << QStringLiteral("2026-03-01T11:00:00") << false;
        QTest::newRow("date only") << QStringLiteral("2026-03-01") << false;
        QTest::newRow("garbage") << QStringLiteral("yesterday") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void isRecent()
    {
        QFETCH(QString, text);
        QFETCH(bool, recent);
        QCOMPARE(GraphEngine::isRecent(text, fixedNow), recent);
    }

    void entityColor_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("colour");
        // Type matching ignores case.
        QTest::newRow("person, any case") << QStringLiteral("Person") << QStringLiteral("#6b87b8");
        QTest::newRow("project") << QStringLiteral("project") << QStringLiteral("#6fa37c");
        QTest::newRow("place") << QStringLiteral("PLACE") << QStringLiteral("#c0925e");
        QTest::newRow("concept") << QStringLiteral("concept") << QStringLiteral("#9b84bc");
        QTest::newRow("org") << QStringLiteral("org") << QStringLiteral("#c2a455");
        // "Organization" maps to the same colour as "org".
        QTest::newRow("organization") << QStringLiteral("Organization") << QStringLiteral("#c2a455");
        // Only whole type names match, so "persons" falls back to the default colour, the same as
        // an empty type.
        QTest::newRow("part of a word") << QStringLiteral("persons") << QStringLiteral("#8fa4c9");
        QTest::newRow("empty") << QString() << QStringLiteral("#8fa4c9");
    }

    void entityColor()
    {
        QFETCH(QString, type);
        QFETCH(QString, colour);
        QCOMPARE(GraphEngine::entityColor(type).name(), colour);
        // Every colour is fully opaque.
        QCOMPARE(GraphEngine::entityColor(type).alphaF(), 1.0f);
    }

    // A build asked to stop between steps gives up.
    void cancelledBuildStops()
    {
        const GraphData data = generateGraph(30, 10, 2, 3, 5, fixedNow);
        int asked = 0;
        GraphEngine::BuildControl control;
        // The predicate returns true on its sixth call.
        control.cancelled = [&asked] { return ++asked > 5; };
        GraphEngine engine;
        QVERIFY(!engine.build(data.memories, data.entities, data.relations, {}, control));
        // The build stops at the first true answer and asks no more.
        QCOMPARE(asked, 6);
    }
};

QTEST_GUILESS_MAIN(TestGraphEngine)
#include "tst_engine.moc"
