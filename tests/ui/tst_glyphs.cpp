/*
 * Tests the SVG path-data reader SVGPath and the client glyph tiles built on it. Token and element
 * lists are checked against hand-traced expectations, and arcs are checked directly through
 * appendArc. Fitted outlines are drawn both by SVGPath and by QtSvg and compared pixel by pixel.
 * TileInk renders a whole AppGlyphTile at 200 pixels and maps view-box points into its inner box,
 * so tests can probe where a logo puts ink. initTestCase loads the UI resources before any test
 * reads glyph data.
 */
#include "ui/ClientLogos.h"
#include "ui/Glyphs.h"
#include "ui/UiResources.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QSvgRenderer>
#include <QtTest>

#include <tuple>

using namespace olvane::ui;
using namespace Qt::Literals::StringLiterals;

namespace {

using Element = QPainterPath::Element;

// Lists every element of the path in order, curve control points included, so one cubic
// contributes three points after its start.
QList<QPointF> points(const QPainterPath &path)
{
    QList<QPointF> out;
    for (int i = 0; i < path.elementCount(); ++i)
        out.append(path.elementAt(i));
    return out;
}

// Each token holds either a letter or a value; numbers print through QString::number, so 1e-2
// reads back as 0.01 and 3E+1 as 30.
QString describe(const QList<SVGPath::Token> &tokens)
{
    QStringList parts;
    for (const auto &t : tokens)
        parts << (t.letter ? QString(*t.letter) : QString::number(*t.value));
    return parts.join(u' ');
}

// Compares each coordinate with an absolute tolerance, not a relative one.
bool near(QPointF a, QPointF b, double eps = 1e-9)
{
    return std::abs(a.x() - b.x()) < eps && std::abs(a.y() - b.y()) < eps;
}

QImage renderOurs(const QString &d, QSizeF viewBox, QSize size)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(SVGPath(d, viewBox).path(QRectF(QPointF(0, 0), QSizeF(size))), Qt::black);
    return img;
}

// Wraps the path data in a minimal SVG document with the same view box. KeepAspectRatio makes
// QtSvg scale uniformly and centre, matching the centring that the fitting test expects of
// SVGPath::path.
QImage renderQtSvg(const QString &d, QSizeF viewBox, QSize size)
{
    const QString svg = u"<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %2\"><path fill=\"#000\" d=\"%3\"/></svg>"_s
                            .arg(viewBox.width())
                            .arg(viewBox.height())
                            .arg(d);
    QSvgRenderer renderer(svg.toUtf8());
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(&p);
    return img;
}

// Every id drawn from path data: the client logos and the marks drawn for the other clients.
QStringList vectorIds()
{
    return ClientLogos::appIds() + QStringList{u"codex"_s, u"vscode"_s};
}

// A client's tile painted large in black on its chip, and where its glyph put ink.
struct TileInk {
    static constexpr int side = 200;
    QImage image;
    QRectF box;
    QSizeF viewBox;

    explicit TileInk(const QString &id)
        : image(side, side, QImage::Format_ARGB32_Premultiplied)
        , viewBox(AppGlyphs::viewBox(id))
    {
        AppGlyphTile tile(id, u"bolt.fill"_s, side, ZEL::fixed(0x000000));
        image.fill(Qt::transparent);
        tile.render(&image);
        // The glyph box is 56% of the tile, centred: for side 200 it is 112 pixels wide, from 44
        // to 156.
        const double b = side * 0.56;
        box = QRectF((side - b) / 2, (side - b) / 2, b, b);
    }
    // A pixel counts as ink when its grey level is below 100 of 255.
    bool inked(int x, int y) const { return qGray(image.pixel(x, y)) < 100; }
    int inkCount() const
    {
        int count = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                count += inked(x, y) ? 1 : 0;
        return count;
    }
    QRect inkBounds() const
    {
        // Starts empty; uniting the empty rect with a pixel yields that pixel, and each later
        // inked pixel grows it.
        QRect bounds;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (inked(x, y))
                    bounds |= QRect(x, y, 1, 1);
        return bounds;
    }
    // A point of the glyph's view box, as the tile fits it into its box.
    bool inkedAt(QPointF at) const
    {
        // Scales uniformly and centres the view box in the glyph box. For a 24 × 24 view box s is
        // 112 / 24 and the origin is (44, 44), so the view-box centre (12, 12) lands on pixel
        // (100, 100).
        const double s = std::min(box.width() / viewBox.width(), box.height() / viewBox.height());
        const QPointF origin = box.center() - QPointF(viewBox.width(), viewBox.height()) * s / 2;
        const QPoint px = (origin + at * s).toPoint();
        return inked(px.x(), px.y());
    }
};

} // namespace

class GlyphsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initResources(); }

    void tokenize_data()
    {
        QTest::addColumn<QString>("d");
        QTest::addColumn<QString>("tokens");
        QTest::newRow("compact signs") << u"M10-20L.5.5"_s << u"M 10 -20 L 0.5 0.5"_s;
        QTest::newRow("second point starts a number") << u"1.5.5"_s << u"1.5 0.5"_s;
        QTest::newRow("minus runs") << u"-1-2"_s << u"-1 -2"_s;
        QTest::newRow("exponent with sign") << u"1e-2,3E+1"_s << u"0.01 30"_s;
        QTest::newRow("plus is a separator") << u"+5"_s << u"5"_s;
        // Signs and points with no digit after them are dropped rather than read as zero.
        QTest::newRow("runs without digits emit nothing") << u"- . -. 4"_s << u"4"_s;
        QTest::newRow("dangling exponent") << u"1e 2"_s << u"2"_s;
        // An exponent marker needs digits and nothing after them; 1e5.5 yields neither 1e5 nor .5,
        // so only 7 survives.
        QTest::newRow("exponent then point") << u"1e5.5 7"_s << u"7"_s;
        // The flags are not split: 01 reads as the single number 1, so only six numbers follow the
        // letter.
        QTest::newRow("flags run together") << u"a1 1 0 01 5 5"_s << u"a 1 1 0 1 5 5"_s;
        QTest::newRow("trailing minus") << u"5-"_s << u"5"_s;
        QTest::newRow("non-ASCII digit is skipped") << u"3 \u0663 4"_s << u"3 4"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void tokenize()
    {
        QFETCH(QString, d);
        QFETCH(QString, tokens);
        QCOMPARE(describe(SVGPath::tokenize(d)), tokens);
    }

    void parsing_data()
    {
        QTest::addColumn<QString>("d");
        QTest::addColumn<QList<QPointF>>("expected");
        QTest::newRow("compact") << u"M10-20L.5.5"_s << QList<QPointF>{{10, -20}, {0.5, 0.5}};
        QTest::newRow("implicit lines after M") << u"M0 0 10 0 10 10"_s << QList<QPointF>{{0, 0}, {10, 0}, {10, 10}};
        QTest::newRow("relative m then lines") << u"m1 1 2 2"_s << QList<QPointF>{{1, 1}, {3, 3}};
        QTest::newRow("missing y reads 0") << u"M0 0 L5"_s << QList<QPointF>{{0, 0}, {5, 0}};
        // Everything after an unrecognised letter is ignored, including the valid L9 9.
        QTest::newRow("unknown letter stops") << u"M0 0 L1 1 X 5 5 L9 9"_s << QList<QPointF>{{0, 0}, {1, 1}};
        QTest::newRow("H and V, relative") << u"M1 2H5v3h-2V0"_s << QList<QPointF>{{1, 2}, {5, 2}, {5, 5}, {3, 5}, {3, 0}};
        // With no curve before S, its first control is the current point (2, 0).
        QTest::newRow("S after L uses current point") << u"M0 0L2 0S4 4 6 0"_s << QList<QPointF>{{0, 0}, {2, 0}, {2, 0}, {4, 4}, {6, 0}};
        // The previous control (2, 1) reflected about (3, 0) gives the first control (4, -1).
        QTest::newRow("S after C reflects") << u"M0 0C1 1 2 1 3 0S5 -1 6 0"_s
                                            << QList<QPointF>{{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, -1}, {5, -1}, {6, 0}};
        // After a close the next line starts a new subpath at the start point.
        QTest::newRow("Z returns to start") << u"M1 1L4 1L4 4ZL0 0"_s << QList<QPointF>{{1, 1}, {4, 1}, {4, 4}, {1, 1}, {1, 1}, {0, 0}};
        QTest::newRow("empty") << u" , "_s << QList<QPointF>{};
    }
    void parsing()
    {
        QFETCH(QString, d);
        QFETCH(QList<QPointF>, expected);
        // A 24 × 24 view box with unfittedPath keeps coordinates exactly as read.
        const QList<QPointF> got = points(SVGPath(d, {24, 24}).unfittedPath());
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(near(got[i], expected[i]), qPrintable(u"%1: %2,%3"_s.arg(i).arg(got[i].x()).arg(got[i].y())));
    }

    void quadraticReflection()
    {
        // Q's control (2, 4), then T reflects it about (4, 0) to (6, -4), converted to a cubic by the path.
        const QPainterPath path = SVGPath(u"M0 0Q2 4 4 0T8 0"_s, {24, 24}).unfittedPath();
        // Seven elements: the move plus two cubics of three points each. Element 4, the second
        // cubic's first control, is (4, 0) + 2/3 × (2, -4) = (16/3, -8/3).
        QCOMPARE(path.elementCount(), 7);
        // Cubic controls of a quadratic with control c from s: s + 2/3 (c - s).
        QVERIFY(near(path.elementAt(4), QPointF(4 + 2.0 / 3 * 2, -2.0 / 3 * 4)));
    }

    void arcs()
    {
        QPainterPath same;
        same.moveTo(3, 3);
        // Equal end points add nothing, leaving only the move.
        SVGPath::appendArc(same, {3, 3}, {3, 3}, 5, 5, 0, false, true);
        QCOMPARE(same.elementCount(), 1);

        QPainterPath flat;
        flat.moveTo(0, 0);
        // A zero radius turns the arc into a straight line to the end point.
        SVGPath::appendArc(flat, {0, 0}, {4, 2}, 0, 3, 0, false, true);
        QCOMPARE(flat.elementCount(), 2);
        QCOMPARE(QPointF(flat.elementAt(1)), QPointF(4, 2));

        // Radii 1 between (0,0) and (10,0) grow to 5: a half circle about (5,0) in two segments.
        QPainterPath half;
        half.moveTo(0, 0);
        SVGPath::appendArc(half, {0, 0}, {10, 0}, 1, 1, 0, false, true);
        // One move and two cubics; element 3 ends the first cubic a quarter turn round, at (5, 5)
        // or (5, -5).
        QCOMPARE(half.elementCount(), 1 + 2 * 3);
        QVERIFY(near(half.elementAt(3), QPointF(5, 5), 1e-9) || near(half.elementAt(3), QPointF(5, -5), 1e-9));
        QVERIFY(near(half.elementAt(6), QPointF(10, 0), 1e-9));
        // Control points lie off the circle, so the distance from the centre (5, 0) is only held
        // within 2.5 of the radius.
        for (int i = 1; i < half.elementCount(); ++i)
            QVERIFY(std::abs(std::hypot(half.elementAt(i).x - 5, half.elementAt(i).y) - 5) < 2.5);

        // A quarter arc is one segment; a sweep a little over a quarter is two.
        QPainterPath quarter;
        quarter.moveTo(5, 0);
        SVGPath::appendArc(quarter, {5, 0}, {0, 5}, 5, 5, 0, false, true);
        QCOMPARE(quarter.elementCount(), 4);
        QPainterPath more;
        more.moveTo(5, 0);
        // (-0.2, 4.996) is still about 5 from the origin, just past a quarter turn from (5, 0).
        SVGPath::appendArc(more, {5, 0}, {-0.2, 4.996}, 5, 5, 0, false, true);
        QCOMPARE(more.elementCount(), 7);

        // Through the parser the end point is exactly the one read.
        const QPainterPath parsed = SVGPath(u"M0 0a1 1 0 0 1 10 0"_s, {24, 24}).unfittedPath();
        QCOMPARE(QPointF(parsed.elementAt(parsed.elementCount() - 1)), QPointF(10, 0));
    }

    // Radii whose squares leave the double range (or are no numbers at all) give no centre: the arc
    // is a straight line to its end, never a cubic through NaN.
    void arcsWithRadiiOutOfRange_data()
    {
        QTest::addColumn<QString>("d");
        // 1e-170 squared underflows to zero, and 1e200 squared overflows to infinity.
        QTest::newRow("radius 1e-170") << u"M0 0A1e-170 1e-170 0 0 1 10 0"_s;
        QTest::newRow("radius 1e200") << u"M0 0A1e200 1e200 0 0 1 10 0"_s;
        QTest::newRow("radius 1e200, slanted") << u"M0 0A1e200 1e200 30 1 0 10 0"_s;
        QTest::newRow("one tiny radius") << u"M0 0A5 1e-170 0 0 1 10 0"_s;
        QTest::newRow("relative, tiny") << u"M0 0a1e-170 1e-170 0 0 0 10 0"_s;
    }
    void arcsWithRadiiOutOfRange()
    {
        QFETCH(QString, d);
        const QPainterPath path = SVGPath(d, {24, 24}).unfittedPath();
        QCOMPARE(path.elementCount(), 2);
        QVERIFY(path.elementAt(1).isLineTo());
        QCOMPARE(QPointF(path.elementAt(1)), QPointF(10, 0));
    }

    void arcsWithNonFiniteInputs()
    {
        const double nan = qQNaN();
        const double inf = qInf();
        // Each tuple puts NaN or infinity into a radius or the rotation; every case must fall back
        // to a line to (3, 4).
        for (const auto &[rx, ry, rotation] : {std::tuple(nan, 1.0, 0.0), std::tuple(1.0, inf, 0.0), std::tuple(1.0, 1.0, inf),
                                                std::tuple(inf, inf, nan)}) {
            QPainterPath path;
            path.moveTo(0, 0);
            SVGPath::appendArc(path, {0, 0}, {3, 4}, rx, ry, rotation, true, false);
            QCOMPARE(path.elementCount(), 2);
            QCOMPARE(QPointF(path.elementAt(1)), QPointF(3, 4));
        }
    }

    void fitting()
    {
        // 24 × 24 into 48 × 24 scales by min(2, 1) = 1 and centres horizontally. The margin is (48
        // - 24) / 2 = 12, so (0, 0) maps to (12, 0) and (24, 24) to (36, 24).
        const QPainterPath path = SVGPath(u"M0 0L24 24"_s, {24, 24}).path(QRectF(0, 0, 48, 24));
        QCOMPARE(QPointF(path.elementAt(0)), QPointF(12, 0));
        QCOMPARE(QPointF(path.elementAt(1)), QPointF(36, 24));
        // 9 × 7 into 18 × 18 scales by 2 to 18 × 14, leaving a vertical margin of 2, so the start
        // lands at (10, 22).
        const QPainterPath offset = SVGPath(u"M0 0L9 7"_s, {9, 7}).path(QRectF(10, 20, 18, 18));
        QCOMPARE(QPointF(offset.elementAt(0)), QPointF(10, 20 + (18 - 14) / 2.0));
        // A zero-width view box yields an empty path.
        QVERIFY(SVGPath(u"M0 0L1 1"_s, {0, 24}).path(QRectF(0, 0, 10, 10)).isEmpty());
    }

    // Our outlines agree with QtSvg drawing the same data.
    void matchesQtSvg_data()
    {
        QTest::addColumn<QString>("d");
        QTest::addColumn<QSizeF>("viewBox");
        QTest::newRow("polygon") << u"M12 2l8 10-8 10-8-10z"_s << QSizeF(24, 24);
        QTest::newRow("arcs and lines") << u"M4 4h16a2 2 0 0 1 2 2v9a2 2 0 0 1-2 2h-8l-5 4v-4H4a2 2 0 0 1-2-2V6a2 2 0 0 1 2-2z"_s
                                        << QSizeF(24, 24);
        QTest::newRow("curves") << u"M1 9c3-4 6-4 9 0s6 4 9 0l2 1.5c-4 2.5-8 2.5-11 0s-5-3.5-8 0z"_s << QSizeF(22, 13);
        QTest::newRow("rotated ellipse arc") << u"M2 12A8 4 30 1 0 22 12Z"_s << QSizeF(24, 24);
        QTest::newRow("quadratics") << u"M2 20Q6 2 12 12T22 4V20z"_s << QSizeF(24, 24);
        // Every client logo parses whole, its holes cut by the same fill rule as in an SVG file.
        for (const QString &id : ClientLogos::appIds())
            QTest::newRow(qPrintable(id)) << *AppGlyphs::path(id) << AppGlyphs::viewBox(id);
    }
    void matchesQtSvg()
    {
        QFETCH(QString, d);
        QFETCH(QSizeF, viewBox);
        const QSize size(96, 96);
        const QImage ours = renderOurs(d, viewBox, size);
        const QImage theirs = renderQtSvg(d, viewBox, size);
        int differing = 0, inked = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const int a = qGray(ours.pixel(x, y)), b = qGray(theirs.pixel(x, y));
                // Ink is counted in our image only, at grey below 128. A pixel differs when the
                // two grey levels are more than 96 apart, which lets antialiased edges disagree
                // slightly.
                inked += a < 128 ? 1 : 0;
                differing += std::abs(a - b) > 96 ? 1 : 0;
            }
        }
        // Requiring over 200 inked pixels makes sure the shape really drew before the comparison
        // means anything.
        QVERIFY(inked > 200);
        // The allowance is 2% of the ink plus 4 pixels: with 2000 inked pixels, up to 43 may
        // differ.
        QVERIFY2(differing < inked / 50 + 4, qPrintable(u"%1 of %2 pixels differ"_s.arg(differing).arg(inked)));
    }

    // Random data, tokens and bytes alike, always ends.
    void fuzzedDataEnds()
    {
        // A fixed seed makes any failing data reproducible.
        QRandomGenerator rng(20261212);
        const QString alphabet = u"MmLlHhVvCcSsQqTtAaZzXe.-+, 0123456789\n"_s;
        for (int round = 0; round < 3000; ++round) {
            QString d;
            const int length = rng.bounded(1, 80);
            for (int i = 0; i < length; ++i)
                d += round % 3 == 0 ? QChar(char16_t(rng.bounded(1, 0x3000))) : alphabet[rng.bounded(int(alphabet.size()))];
            const QPainterPath path = SVGPath(d, {24, 24}).path(QRectF(0, 0, 64, 64));
            // This check always holds; the test fails only if parsing never returns or crashes.
            QVERIFY(path.elementCount() >= 0);
        }
        // Numbers after Z with no new command.
        QCOMPARE(SVGPath(u"M0 0L1 1Z 5 5 5"_s, {24, 24}).unfittedPath().elementCount(), 3);
    }

    void glyphTable()
    {
        QCOMPARE(ClientLogos::appIds(),
                 (QStringList{u"claude-desktop"_s, u"claude-code"_s, u"cursor"_s, u"copilot"_s, u"opencode"_s, u"perplexity"_s,
                              u"raycast"_s, u"windsurf"_s}));
        QCOMPARE(AppGlyphs::viewBox(u"codex"_s), QSizeF(17, 17));
        // An unknown id falls back to a 24 × 24 view box.
        QCOMPARE(AppGlyphs::viewBox(u"unknown"_s), QSizeF(24, 24));
        QCOMPARE(AppGlyphs::extraPaths(u"vscode"_s).size(), 3);
        QVERIFY(!AppGlyphs::path(u"hermes"_s));
        QVERIFY(!AppGlyphs::path(u"Cursor"_s)); // ids are case-sensitive
        // Each vector glyph must parse to a non-empty outline inside its view box, with 0.01 of
        // slack on every side.
        for (const QString &id : vectorIds()) {
            const QPainterPath p = SVGPath(*AppGlyphs::path(id), AppGlyphs::viewBox(id)).unfittedPath();
            const QRectF bounds = p.boundingRect();
            const QSizeF box = AppGlyphs::viewBox(id);
            QVERIFY2(!p.isEmpty() && bounds.left() >= -0.01 && bounds.top() >= -0.01 && bounds.right() <= box.width() + 0.01
                         && bounds.bottom() <= box.height() + 0.01,
                     qPrintable(id));
        }
    }

    // Each glyph fills its tile's box: it reaches across most of the box one way and inks a good share of it.
    void glyphsFillTheirTile_data()
    {
        QTest::addColumn<QString>("id");
        for (const QString &id : vectorIds())
            QTest::newRow(qPrintable(id)) << id;
    }
    void glyphsFillTheirTile()
    {
        QFETCH(QString, id);
        const TileInk tile(id);
        const QRect ink = tile.inkBounds();
        // The ink must span at least 75% of the box on its longer side, that is 84 of 112 pixels.
        QVERIFY2(std::max(ink.width(), ink.height()) >= tile.box.width() * 0.75,
                 qPrintable(u"%1 × %2 of %3"_s.arg(ink.width()).arg(ink.height()).arg(tile.box.width())));
        // Ink is counted over the whole tile but divided by the box area of 12544 pixels, so 2258
        // or more inked pixels pass.
        const double share = double(tile.inkCount()) / (tile.box.width() * tile.box.height());
        QVERIFY2(share > 0.18, qPrintable(u"ink over %1 of the box"_s.arg(share)));
    }

    // Points of the logos in their 24 × 24 box: the marks people know them by, holes included.
    void logosShowTheirShapes_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QList<QPointF>>("inked");
        QTest::addColumn<QList<QPointF>>("clear");
        QTest::newRow("Claude: rays from an inked centre")
            << u"claude-desktop"_s << QList<QPointF>{{12, 12}, {6.5, 1.5}, {1.5, 11.7}} << QList<QPointF>{{12, 2}, {4, 3}, {22, 22}};
        QTest::newRow("Claude Code: two eyes and four legs")
            << u"claude-code"_s << QList<QPointF>{{12, 9}, {1, 12}, {5.25, 18}, {18.75, 18}}
            << QList<QPointF>{{6.75, 9}, {17.25, 9}, {12, 18}, {12, 2}};
        QTest::newRow("Cursor: a cube with a cut face")
            << u"cursor"_s << QList<QPointF>{{12, 1}, {3, 14}, {21, 14}} << QList<QPointF>{{12, 8}, {14, 11}};
        QTest::newRow("Copilot: eyes in a clear face")
            << u"copilot"_s << QList<QPointF>{{9.5, 16.25}, {14.5, 16.25}, {2, 15}} << QList<QPointF>{{12, 16.25}, {7, 19}};
        QTest::newRow("OpenCode: a frame") << u"opencode"_s << QList<QPointF>{{4, 12}, {12, 2}} << QList<QPointF>{{12, 12}};
    }
    void logosShowTheirShapes()
    {
        QFETCH(QString, id);
        QFETCH(QList<QPointF>, inked);
        QFETCH(QList<QPointF>, clear);
        const TileInk tile(id);
        // Each point goes through inkedAt into the 200-pixel tile, so it is checked on the single
        // pixel it rounds to.
        for (const QPointF &at : inked)
            QVERIFY2(tile.inkedAt(at), qPrintable(u"no ink at %1,%2"_s.arg(at.x()).arg(at.y())));
        for (const QPointF &at : clear)
            QVERIFY2(!tile.inkedAt(at), qPrintable(u"ink at %1,%2"_s.arg(at.x()).arg(at.y())));
    }

    void tiles()
    {
        // Content is Vector for an id with path data, Raster for hermes while the search paths
        // find its image, and Symbol for the rest.
        QCOMPARE(AppGlyphTile(u"cursor"_s, u"cursorarrow.rays"_s, 32, ZEL::ink).content(), AppGlyphTile::Content::Vector);
        QCOMPARE(AppGlyphTile(u"hermes"_s, u"globe"_s, 32, ZEL::ink).content(), AppGlyphTile::Content::Raster);
        QCOMPARE(AppGlyphTile(u"zed"_s, u"bolt.fill"_s, 32, ZEL::ink).content(), AppGlyphTile::Content::Symbol);
        // With the search paths pointing at an empty location, the raster glyph is not found and
        // the tile falls back to its symbol.
        AppGlyphs::setRasterSearchPaths({u":/nowhere"_s});
        QCOMPARE(AppGlyphTile(u"hermes"_s, u"globe"_s, 32, ZEL::ink).content(), AppGlyphTile::Content::Symbol);
        // Restores the search path, since the setting changes lookup for every later tile.
        AppGlyphs::setRasterSearchPaths({u":/olvane/ui/glyphs"_s});
        // The tile is square at the requested side, even for an id with no glyph.
        QCOMPARE(AppGlyphTile(u"x"_s, u"globe"_s, 40, ZEL::ink).size(), QSize(40, 40));
    }
};

QTEST_MAIN(GlyphsTest)
#include "tst_glyphs.moc"
