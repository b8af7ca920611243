/*
 * Tests GraphRenderer by building tiny GraphEngine fixtures by hand, painting them through a
 * GraphScene into an image and measuring the ink left in chosen pixels. The helpers node and link
 * fill the engine, render wires engine, camera, hover, palette and params into a scene and paints
 * it, and coverage and inked read the result back. The fixtures place nodes so that, with the
 * camera's default pan, graph origin lands at the image centre and one graph unit spans zoom
 * pixels. The tests cover link widths, minimum node size, hover dimming, labels by zoom, and
 * screenshots of a generated graph.
 */
#include "GraphViewHarness.h"

#include "pages/graph/GraphRenderer.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <cmath>

using namespace olvane;
using namespace olvane::graphtest;
using pages::GraphEngine;
using pages::GraphRenderer;
using pages::GraphScene;
using pages::GraphView;
using Kind = GraphEngine::Kind;
using LinkKind = GraphEngine::LinkKind;

namespace {

// Glow starts at 0, so only a test that raises it, as labelsByZoom does, gets glow.
GraphEngine::Node node(Kind kind, double x, double y, double radius, const QString &label = QStringLiteral("label"))
{
    GraphEngine::Node n;
    n.kind = kind;
    n.x = x;
    n.y = y;
    n.radius = radius;
    n.glow = 0;
    n.label = label;
    return n;
}

// The nodes must be assigned first: neighbors is resized to the node count so indices a and b are
// in range, and each link is recorded in both directions.
void link(GraphEngine &engine, int a, int b, double weight, LinkKind kind)
{
    engine.links.push_back({a, b, weight, kind});
    engine.neighbors.resize(engine.nodes.size());
    engine.neighbors[a].insert(b);
    engine.neighbors[b].insert(a);
}

QImage render(const GraphEngine &engine, double zoom, QSize size = {400, 300}, bool dark = false,
              std::optional<int> hovered = {}, pages::GraphParams params = {})
{
    GraphScene scene;
    scene.engine = &engine;
    scene.camera = pages::GraphCamera{QSizeF(size), zoom, {}};
    scene.hovered = hovered;
    scene.dark = dark;
    scene.params = params;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    GraphRenderer renderer;
    renderer.paint(painter, scene);
    return image;
}

// How much of a pixel an ink of red value inkRed covers on white.
double coverage(const QImage &image, int x, int y, int inkRed)
{
    // Example: with inkRed 0x6B (107), a pixel of red 181 gives (255 − 181) / (255 − 107) = 74 /
    // 148 = 0.5.
    return (255.0 - qRed(image.pixel(x, y))) / (255.0 - inkRed);
}

// Pixels in a rectangle that differ from white.
int inked(const QImage &image, QRect rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += qGray(image.pixel(x, y)) < 200;
    return count;
}

} // namespace

class TestGraphRenderer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The ink across a horizontal link adds up to its width (a thin one is a fainter hairline).
    void linkWidths_data()
    {
        QTest::addColumn<double>("weight");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("width");
        QTest::newRow("relation of weight 1 at zoom 1") << 1.4 << int(LinkKind::Relation) << 1.0 << 1.674;
        QTest::newRow("floor at zoom 0.3") << 1.4 << int(LinkKind::Relation) << 0.3 << 0.93;
        QTest::newRow("never above 3") << 1.4 << int(LinkKind::Relation) << 4.0 << 3.0;
        QTest::newRow("structural at zoom 1") << 0.18 << int(LinkKind::Structural) << 1.0 << 0.54;
    }

    void linkWidths()
    {
        QFETCH(double, weight);
        QFETCH(int, kind);
        QFETCH(double, zoom);
        QFETCH(double, width);
        GraphEngine engine;
        // At ±150 / zoom the ends land at widget x 50 and 350 at any zoom, so column 200 is
        // mid-link and far from the 0.1-radius nodes.
        engine.nodes = {node(Kind::Hub, -150 / zoom, 0.3, 0.1), node(Kind::Entity, 150 / zoom, 0.3, 0.1)};
        link(engine, 0, 1, weight, LinkKind(kind));
        pages::GraphParams params;
        params.showLabels = false;
        // Alpha 1 for the measured kind: the link shows in its palette colour.
        params.edgeOpacity = kind == int(LinkKind::Relation) ? 1 / 0.9 : 1 / 0.16;
        const QImage image = render(engine, zoom, {400, 300}, false, {}, params);
        // The red channel of the kind's light-palette colour, used as the full-ink reference for
        // coverage.
        const int inkRed = kind == int(LinkKind::Relation) ? 0x6B : 0x8A;
        double sum = 0;
        // Rows 130 to 169 straddle the link at y 150, so the sum collects every antialiased row of
        // the stroke.
        for (int y = 130; y < 170; ++y)
            sum += coverage(image, 200, y, inkRed);
        QVERIFY2(std::abs(sum - width) < 0.12, qPrintable(QString::number(sum)));
    }

    void nodesAndFocus()
    {
        // A node drawn below 1.6 points still shows 1.6; hovering dims all but its neighbourhood.
        GraphEngine engine;
        // At zoom 1 these centres fall at widget x 80, 200, 260 and 320, all on row 150.
        engine.nodes = {node(Kind::Hub, -120, 0, 11), node(Kind::Memory, 0, 0, 0.5), node(Kind::Memory, 60, 0, 6),
                        node(Kind::Memory, 120, 0, 6)};
        // Only nodes 1 and 2 are linked, so hovering node 2 leaves node 3 outside its
        // neighbourhood.
        link(engine, 1, 2, 0.7, LinkKind::Tag);
        engine.neighbors.resize(4);
        pages::GraphParams params;
        params.showLabels = false;
        // Zero edge opacity hides the link, so only node ink is measured.
        params.edgeOpacity = 0;
        const QImage plain = render(engine, 1, {400, 300}, false, {}, params);
        QVERIFY(coverage(plain, 201, 150, 0x12) > 0.4); // 1 point from the centre of the tiny node
        QVERIFY(coverage(plain, 203, 150, 0x12) < 0.15);

        // Node 2, at widget x 260, is hovered.
        const QImage hovered = render(engine, 1, {400, 300}, false, 2, params);
        QVERIFY(std::abs(coverage(hovered, 260, 150, 0x12) - 0.92) < 0.05); // focused
        QVERIFY(std::abs(coverage(hovered, 320, 150, 0x12) - 0.3 * 0.92) < 0.05); // outside the focus
        QVERIFY(std::abs(coverage(plain, 320, 150, 0x12) - 0.92) < 0.05); // nothing dimmed without focus
        // The hover ring, 5 points outside the body.
        QVERIFY(coverage(hovered, 260, 150 - 11, 0x12) > 0.5);
        // Row 139 is 11 points above centre: radius 6 plus 5, where only the hovered node has a
        // ring.
        QVERIFY(coverage(hovered, 320, 150 - 11, 0x12) < 0.1);
    }

    // Which labels show at which zoom, below their node; none with labels off.
    void labelsByZoom_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("entity");
        QTest::addColumn<bool>("tag");
        QTest::addColumn<bool>("memory");
        QTest::newRow("0.4") << 0.4 << false << false << false;
        QTest::newRow("0.5") << 0.5 << true << false << false;
        QTest::newRow("0.8") << 0.8 << true << true << false;
        QTest::newRow("1.3") << 1.3 << true << true << true;
    }

    void labelsByZoom()
    {
        QFETCH(double, zoom);
        QFETCH(bool, entity);
        QFETCH(bool, tag);
        QFETCH(bool, memory);
        GraphEngine engine;
        // Step keeps the nodes 150 pixels apart on screen, at x 75, 225, 375 and 525 in the
        // 600-wide image.
        const double step = 150 / zoom;
        engine.nodes = {node(Kind::Hub, -step * 1.5, 0, 1, QStringLiteral("Olvane")),
                        node(Kind::Entity, -step * 0.5, 0, 1, QStringLiteral("Entity")),
                        node(Kind::Tag, step * 0.5, 0, 1, QStringLiteral("#tag")),
                        node(Kind::Memory, step * 1.5, 0, 1, QStringLiteral("memory"))};
        engine.nodes[3].glow = 0.7;
        engine.neighbors.resize(4);
        const QImage image = render(engine, zoom, {600, 300});
        // An 80 × 20 box centred under node i, from 6 points below its centre; more than 5 inked
        // pixels count as a label.
        const auto labelAt = [&](int i) { return inked(image, QRect(75 + 150 * i - 40, 156, 80, 20)) > 5; };
        // The hub's label is expected at every zoom in the table.
        QVERIFY(labelAt(0));
        QCOMPARE(labelAt(1), entity);
        QCOMPARE(labelAt(2), tag);
        QCOMPARE(labelAt(3), memory);
        // Rows 100 to 144 stay blank, so labels are never placed above their node.
        QCOMPARE(inked(image, QRect(0, 100, 600, 45)), 0); // nothing above the nodes

        pages::GraphParams noLabels;
        noLabels.showLabels = false;
        // Node 1 is hovered so its ring is drawn; the checked box starts at row 160 to clear that
        // ring.
        const QImage hidden = render(engine, zoom, {600, 300}, false, 1, noLabels);
        QCOMPARE(inked(hidden, QRect(0, 160, 600, 36)), 0); // below the hover ring
    }

    // A fixture graph in both palettes, plain and with a hovered node, for people to look at.
    void screenshots()
    {
        GraphView view;
        view.resize(700, 480);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QVERIFY(installGraph(view, generateGraph(40, 14, 4, 4, 8, now)));
        view.fit();
        // Images go to OLVANE_BUILD_DIR when set, otherwise the current directory.
        const QString folder = qEnvironmentVariable("OLVANE_BUILD_DIR", QDir::currentPath());
        int hub = 0;
        for (bool dark : {false, true}) {
            for (bool hovered : {false, true}) {
                view.setDark(dark);
                GraphScene scene = view.scene();
                if (hovered)
                    scene.hovered = int(view.engine().nodes.size()) / 3;
                QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
                QPainter painter(&image);
                GraphRenderer().paint(painter, scene);
                // The painter is ended before saving so the image holds the finished frame.
                painter.end();
                const QString name = QStringLiteral("%1/graph-%2%3.png")
                                         .arg(folder, dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                              hovered ? QStringLiteral("-hovered") : QString());
                QVERIFY(image.save(name));
                // The hub sits where the camera puts it, in its own ink.
                const QPointF s = scene.camera.graphToWidget(view.engine().nodes[hub].x, view.engine().nodes[hub].y);
                const QColor centre = image.pixelColor(s.toPoint());
                // The hub's ink is blue-dominant in both palettes, by more than 20 over red.
                QVERIFY2(centre.blue() > centre.red() + 20, qPrintable(centre.name()));
            }
        }
    }
};

QTEST_MAIN(TestGraphRenderer)
#include "tst_renderer.moc"
