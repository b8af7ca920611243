/*
 * Paints one frame of the graph with QPainter. The passes run in order: background, links batched
 * by colour and width, node halos and bodies stamped from cached images, selection and hover
 * rings, then optional labels. paint builds the focus set (the hovered node, else the selected
 * one, plus its neighbours) and passes it to each pass, which fades whatever lies outside it. Each
 * appearance's palette is built once. The halo, body and label caches persist on the renderer
 * across frames and are cleared wholesale once they pass a byte or entry limit.
 */
#include "pages/graph/GraphRenderer.h"

#include "ui/Zel.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace olvane::pages {

using Kind = GraphEngine::Kind;
using LinkKind = GraphEngine::LinkKind;

namespace {

// Equal red, green and blue components at the given alpha, all in the 0–1 range.
QColor grey(double white, double alpha = 1.0)
{
    return QColor::fromRgbF(float(white), float(white), float(white), float(alpha));
}

QColor withAlpha(QColor colour, double alpha)
{
    // Clamping lets callers pass boosted factors above 1 or below 0.
    colour.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}

// A colour at some alpha as it shows over the opaque background: drawing it opaque costs a
// fraction of a translucent antialiased line.
QColor over(const QColor &colour, double alpha, const QColor &background)
{
    // Per-channel linear blend, rounded, with the result opaque; the colour's own alpha is
    // ignored. For example c = 200, b = 10 and alpha 0.5 give 105.
    const auto mix = [alpha](int c, int b) { return int(std::lround(c * alpha + b * (1 - alpha))); };
    return QColor(mix(colour.red(), background.red()), mix(colour.green(), background.green()),
                  mix(colour.blue(), background.blue()));
}

// Relation links, hub ink and the selection ring use the same blue token in both appearances. Only
// the dark palette turns on the inner highlight.
GraphPalette makePalette(bool dark)
{
    const QColor blue = ui::ZEL::vizBlue.resolve(dark);
    // The ink token resolved for the light appearance; it is the dark ink used by the light
    // palette.
    const QColor nearBlack = ui::ZEL::ink.resolve(false);
    GraphPalette p;
    p.relationLink = blue;
    p.hubInk = blue;
    p.selectedRing = blue;
    if (dark) {
        p.background = QColor(0x0A0A0A);
        p.groundingLink = grey(0.8);
        p.otherLink = grey(0.65);
        p.entityInk = QColor(0xCFE0FF);
        p.tagInk = QColor(0xBFC6D2);
        p.memoryInk = QColor(0xF2ECDD);
        p.innerHighlight = true;
        p.hoveredRing = Qt::white;
        p.labelText = grey(0.92);
        p.labelPill = grey(0.1, 0.7);
    } else {
        p.background = ui::ZEL::bgPage.resolve(false);
        p.groundingLink = QColor(0x6A6A66);
        p.otherLink = QColor(0x8A8A86);
        p.entityInk = QColor(0x2A3550);
        p.tagInk = nearBlack;
        p.memoryInk = nearBlack;
        p.hoveredRing = nearBlack;
        p.labelText = nearBlack;
        p.labelPill = grey(1, 0.78);
    }
    return p;
}

// Halo radii are bucketed to whole powers of this factor.
constexpr double haloStep = 1.03;
// Byte budgets past which the matching sprite cache is dropped entirely.
constexpr qsizetype maxHaloBytes = 48 * 1024 * 1024;
constexpr qsizetype maxBodyBytes = 32 * 1024 * 1024;

} // namespace

const GraphPalette &GraphPalette::of(bool dark)
{
    // Each appearance's palette is built once, on first use.
    static const GraphPalette light = makePalette(false);
    static const GraphPalette darkPalette = makePalette(true);
    return dark ? darkPalette : light;
}

const QColor &GraphPalette::ink(const GraphEngine::Node &node) const
{
    // Memory falls out of the switch to the shared return below.
    switch (node.kind) {
    case Kind::Hub:
        return hubInk;
    case Kind::Entity:
        return entityInk;
    case Kind::Tag:
        return tagInk;
    case Kind::Memory:
        break;
    }
    return memoryInk;
}

double GraphRenderer::linkWidth(const GraphEngine::Link &link, double zoom)
{
    // Relation widths grow with weight, and other kinds use 0.6. For weight 1 at zoom 1: 1.5 × 0.9
    // = 1.35. Below zoom of about 0.56 the multiplier holds at 0.5, and the result never exceeds
    // 3.
    const double w = link.kind == LinkKind::Relation ? link.weight * 0.9 + 0.6 : 0.6;
    return std::min(w * std::max(zoom * 0.9, 0.5), 3.0);
}

double GraphRenderer::linkAlpha(const GraphEngine::Link &link, double edgeOpacity, std::optional<bool> focused)
{
    // Structural links keep this default factor.
    double factor = 0.16;
    switch (link.kind) {
    case LinkKind::Relation:
        factor = 0.9;
        break;
    case LinkKind::Grounding:
        factor = 0.5;
        break;
    case LinkKind::Tag:
        factor = 0.4;
        break;
    case LinkKind::Structural:
        break;
    }
    const double base = edgeOpacity * factor;
    // With no focus the base is returned. Touching the focus gives ×1.5, otherwise ×0.22. For
    // example, opacity 0.55 on a relation gives 0.495, or 0.7425 when focused.
    if (!focused)
        return base;
    return *focused ? base * 1.5 : base * 0.22;
}

double GraphRenderer::drawnRadius(const GraphEngine::Node &node, double zoom, double nodeScale, double pulse)
{
    // The floor of 1.6 applies before the pulse and the evergreen factor, which both multiply on
    // top. A recent evergreen dot at pulse 1.14 reaches about 2.15.
    double r = node.radius * zoom * nodeScale;
    if (r <= 1.6)
        r = 1.6;
    if (node.recent)
        r *= pulse;
    if (node.evergreen)
        r *= 1.18;
    return r;
}

bool GraphRenderer::labelVisibleAtZoom(const GraphEngine::Node &node, double zoom)
{
    switch (node.kind) {
    case Kind::Hub:
        return true;
    case Kind::Tag:
        return zoom > 0.7;
    case Kind::Entity:
        return zoom > 0.45;
    case Kind::Memory:
        break;
    }
    // Memories show their label only when zoomed past 1.25 or when glowing above 0.75.
    return zoom > 1.25 || node.glow > 0.75;
}

void GraphRenderer::paint(QPainter &painter, const GraphScene &scene)
{
    const GraphPalette &palette = GraphPalette::of(scene.dark);
    // The background is filled even when there is no engine, so an empty scene still clears.
    painter.fillRect(QRectF(QPointF(0, 0), scene.camera.size), palette.background);
    if (!scene.engine)
        return;
    const GraphEngine &engine = *scene.engine;
    const int n = int(engine.nodes.size());

    // Hover takes precedence over selection. An index outside the node range leaves no focus at
    // all.
    const std::optional<int> f = scene.hovered ? scene.hovered : scene.selected;
    const bool hasFocus = f && *f >= 0 && *f < n;
    std::vector<char> focus(n, 0);
    if (hasFocus) {
        focus[*f] = 1;
        for (int i : engine.neighbors[*f])
            focus[i] = 1;
    }

    // The passes change hints, opacity, pen, brush and font; restore hands the painter back
    // unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    paintLinks(painter, scene, focus, hasFocus);
    paintNodes(painter, scene, focus, hasFocus);
    if (scene.params.showLabels)
        paintLabels(painter, scene, focus, hasFocus);
    painter.restore();
}

void GraphRenderer::paintLinks(QPainter &painter, const GraphScene &scene, const std::vector<char> &focus,
                               bool hasFocus)
{
    const GraphPalette &palette = GraphPalette::of(scene.dark);
    const GraphEngine &engine = *scene.engine;
    // Each node's widget position is computed once and reused by every link touching it.
    std::vector<QPointF> points(engine.nodes.size());
    for (size_t i = 0; i < engine.nodes.size(); ++i)
        points[i] = scene.camera.graphToWidget(engine.nodes[i].x, engine.nodes[i].y);

    // Lines of one colour and width are drawn together.
    struct Batch {
        QColor colour;
        double width;
        QList<QLineF> lines;
    };
    std::vector<Batch> batches;
    // Keys are the opaque RGB and the pen width. over() always returns opaque colours, so the RGB
    // fully identifies a colour.
    QHash<QPair<QRgb, double>, int> batchOf;
    for (const GraphEngine::Link &link : engine.links) {
        std::optional<bool> focused;
        if (hasFocus)
            focused = focus[link.a] || focus[link.b];
        // The cap is applied after the focus boost, since ×1.5 can pass 1.
        const double alpha = std::min(linkAlpha(link, scene.params.edgeOpacity, focused), 1.0);
        const QColor &base = link.kind == LinkKind::Relation    ? palette.relationLink
                             : link.kind == LinkKind::Grounding ? palette.groundingLink
                                                                : palette.otherLink;
        double width = linkWidth(link, scene.camera.zoom);
        double coverage = alpha;
        // A link of width 0.6 at alpha 0.5 becomes a width-0 cosmetic pen at coverage 0.3.
        if (width < 1) {
            // A one-pixel hairline covering as much as the thin line would: the same ink,
            // drawn on Qt's fast path for hairlines.
            coverage *= width;
            width = 0;
        }
        // The link colour is pre-blended over the background, so every line is drawn opaque.
        const QColor colour = over(base, coverage, palette.background);
        const auto key = qMakePair(colour.rgb(), width);
        auto found = batchOf.constFind(key);
        if (found == batchOf.cend()) {
            // Batches are kept in first-seen link order, so the stacking of batches stays
            // deterministic.
            found = batchOf.insert(key, int(batches.size()));
            batches.push_back(Batch{colour, width, {}});
        }
        batches[*found].lines.append(QLineF(points[link.a], points[link.b]));
    }
    for (const Batch &batch : batches) {
        // Flat caps end each line exactly at the node centres.
        painter.setPen(QPen(batch.colour, batch.width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLines(batch.lines);
    }
}

const QImage &GraphRenderer::haloSprite(const QColor &ink, bool gradient, double radius, int &size)
{
    // Sizes come in steps of 3 %, so the few hundred sprites a zoom range needs are made once.
    const int step = int(std::ceil(std::log(std::max(radius, 0.5)) / std::log(haloStep)));
    const double bucketRadius = std::pow(haloStep, step);
    size = int(std::ceil(bucketRadius * 2)) + 2;
    // The key takes the ink's RGB without alpha, so inks differing only in alpha share a sprite.
    const SpriteKey key{ink.rgb(), gradient, step};
    auto found = m_haloSprites.find(key);
    if (found != m_haloSprites.end())
        return *found;
    // The budget is checked before inserting, so the cache can exceed it by one sprite before
    // clearing.
    if (m_haloBytes > maxHaloBytes) {
        m_haloSprites.clear();
        m_haloBytes = 0;
    }
    // At full strength: the node's strength and fade come in as opacity.
    QImage sprite(size, size, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    QPainter p(&sprite);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF centre(size / 2.0, size / 2.0);
    if (gradient) {
        QRadialGradient fill(centre, bucketRadius);
        // Strongest at the centre, 0.16 at about a third of the way out, and clear at the bucket
        // radius.
        fill.setColorAt(0, withAlpha(ink, 0.55));
        fill.setColorAt(0.35, withAlpha(ink, 0.16));
        fill.setColorAt(1, withAlpha(ink, 0));
        p.setBrush(fill);
        p.drawEllipse(centre, bucketRadius, bucketRadius);
    } else {
        // The flat variant is a faint disc at 0.7 of the bucket radius.
        p.setBrush(withAlpha(ink, 0.1));
        p.drawEllipse(centre, bucketRadius * 0.7, bucketRadius * 0.7);
    }
    p.end();
    m_haloBytes += sprite.sizeInBytes();
    // The returned reference lasts only until the next call, which may rehash or clear the hash.
    return *m_haloSprites.insert(key, sprite);
}

GraphRenderer::BodyKey GraphRenderer::bodyKey(const QColor &ink, bool faded, bool highlight, double radius,
                                              QPointF centre)
{
    // Radii in steps of 1.5 % (at least 1/16 point), centres in quarters of a pixel.
    const int step = radius < 4 ? int(std::lround(radius * 16)) : 64 + int(std::lround(std::log(radius / 4) / std::log(1.015)));
    // The fractional pixel is binned into quarters 0–3; x = 10.6 gives phase 2.
    const int phaseX = int(std::floor((centre.x() - std::floor(centre.x())) * 4));
    const int phaseY = int(std::floor((centre.y() - std::floor(centre.y())) * 4));
    // Two pixels of margin around the rounded-up radius keep the antialiased rim inside the
    // sprite.
    const int half = int(std::ceil(radius)) + 2;
    return BodyKey{ink.rgb(), faded, highlight, step, phaseX, phaseY, half};
}

const QImage &GraphRenderer::bodySprite(const BodyKey &key, bool dark)
{
    auto found = m_bodySprites.find(key);
    if (found != m_bodySprites.end())
        return *found;
    if (m_bodyBytes > maxBodyBytes) {
        m_bodySprites.clear();
        m_bodyBytes = 0;
    }
    // Inverts the step encoding: step 40 gives 2.5, and step 111 gives about 8.03.
    const double radius = key.step < 64 ? key.step / 16.0 : 4 * std::pow(1.015, key.step - 64);
    const double fade = key.faded ? 0.3 : 1.0;
    const int size = key.half * 2 + 1;
    QImage sprite(size, size, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    QPainter p(&sprite);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Centres the disc mid-bin within the pixel at (half, half), matching the floor used when
    // stamping, so it lands within an eighth of a pixel of the true centre.
    const QPointF centre(key.half + (key.phaseX + 0.5) / 4.0, key.half + (key.phaseY + 0.5) / 4.0);
    // Unfocused bodies take 0.3 of the body alpha, which is 0.95 on dark and 0.92 on light.
    p.setBrush(withAlpha(QColor::fromRgb(key.ink), fade * (dark ? 0.95 : 0.92)));
    p.drawEllipse(centre, radius, radius);
    if (key.highlight) {
        // The highlight is a white disc at half the radius, faded along with the body.
        p.setBrush(withAlpha(Qt::white, 0.9 * fade));
        p.drawEllipse(centre, radius * 0.5, radius * 0.5);
    }
    p.end();
    m_bodyBytes += sprite.sizeInBytes();
    return *m_bodySprites.insert(key, sprite);
}

void GraphRenderer::paintNodes(QPainter &painter, const GraphScene &scene, const std::vector<char> &focus,
                               bool hasFocus)
{
    const GraphPalette &palette = GraphPalette::of(scene.dark);
    const GraphEngine &engine = *scene.engine;
    const int n = int(engine.nodes.size());
    // The pulse swings between 1 and 1.14, with a period of about 2.86 seconds.
    const double pulse = 1 + 0.14 * (0.5 + 0.5 * std::sin(2.2 * scene.seconds));

    // Halos first, then the bodies with their highlights. Both are stamped from cached
    // images: Qt's raster engine draws a few thousand antialiased circles far slower.
    std::vector<QPointF> centres(n);
    std::vector<double> radii(n);
    for (int i = 0; i < n; ++i) {
        const GraphEngine::Node &node = engine.nodes[i];
        centres[i] = scene.camera.graphToWidget(node.x, node.y);
        radii[i] = drawnRadius(node, scene.camera.zoom, scene.params.nodeScale, pulse);
    }
    const QRectF visible = QRectF(QPointF(0, 0), scene.camera.size);
    for (int i = 0; i < n; ++i) {
        const GraphEngine::Node &node = engine.nodes[i];
        const double fade = !hasFocus || focus[i] ? 1.0 : 0.3;
        // Halo opacity is glow plus 0.55, capped at 1, so even glowless nodes keep a halo.
        const double g = std::min(node.glow + 0.55, 1.0);
        // The halo reaches 2.6× the body radius at glow 0 and 4.8× at glow 1. For r = 5 at glow
        // 0.5 that is 18.5.
        const double haloRadius = radii[i] * (2.6 + 2.2 * node.glow);
        const QRectF bounds(centres[i].x() - haloRadius, centres[i].y() - haloRadius, haloRadius * 2, haloRadius * 2);
        // Skips halos lying entirely outside the widget.
        if (haloRadius <= 0 || !bounds.intersects(visible))
            continue;
        int size = 0;
        // Dark scenes get the gradient halo, and light ones the flat disc.
        const QImage &sprite = haloSprite(palette.ink(node), scene.dark, haloRadius, size);
        painter.setOpacity(g * fade);
        // Whole-pixel placement centres the bucket-sized sprite on the node, avoiding resampled
        // drawing.
        painter.drawImage(QPointF(std::round(centres[i].x() - size / 2.0), std::round(centres[i].y() - size / 2.0)),
                          sprite);
    }
    // Reset so the bodies below are drawn fully opaque.
    painter.setOpacity(1);

    for (int i = 0; i < n; ++i) {
        const GraphEngine::Node &node = engine.nodes[i];
        const bool faded = hasFocus && !focus[i];
        const double r = radii[i];
        if (!QRectF(centres[i].x() - r, centres[i].y() - r, 2 * r, 2 * r).intersects(visible))
            continue;
        // The inner highlight appears only with palettes that enable it, and never on hubs.
        const BodyKey key = bodyKey(palette.ink(node), faded, palette.innerHighlight && node.kind != Kind::Hub, r,
                                    centres[i]);
        const QImage &sprite = bodySprite(key, scene.dark);
        // Uses the same floor as bodyKey's phase, so the pre-placed centre lines up.
        painter.drawImage(QPointF(std::floor(centres[i].x()) - key.half, std::floor(centres[i].y()) - key.half), sprite);
    }

    for (int i = 0; i < n; ++i) {
        // A node both selected and hovered gets one ring, in the selection colour.
        const bool isSelected = scene.selected == i;
        if (!isSelected && scene.hovered != i)
            continue;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withAlpha(isSelected ? palette.selectedRing : palette.hoveredRing, 0.9), 1.6));
        // The ring sits 5 points outside the drawn radius, pulse included.
        painter.drawEllipse(centres[i], radii[i] + 5, radii[i] + 5);
    }
}

void GraphRenderer::paintLabels(QPainter &painter, const GraphScene &scene, const std::vector<char> &focus,
                                bool hasFocus)
{
    const GraphPalette &palette = GraphPalette::of(scene.dark);
    const GraphEngine &engine = *scene.engine;
    const double zoom = scene.camera.zoom;
    for (int i = 0; i < int(engine.nodes.size()); ++i) {
        const GraphEngine::Node &node = engine.nodes[i];
        // Selected and hovered nodes, and the focus set, always get labels whatever the zoom.
        const bool focused = scene.selected == i || scene.hovered == i || (hasFocus && focus[i]);
        if (!focused && !labelVisibleAtZoom(node, zoom))
            continue;
        const QPointF s = scene.camera.graphToWidget(node.x, node.y);
        // Below the node: the pulse and the evergreen enlargement do not move it.
        const QPointF anchor(s.x(), s.y() + std::max(node.radius * zoom * scene.params.nodeScale, 1.6) + 3);
        // Labels are emphasised for focused nodes and hubs, and dimmed only when a focus exists
        // and the node lies outside it.
        drawLabel(painter, palette, node.label, anchor, focused || node.kind == Kind::Hub, hasFocus && !focused);
    }
}

void GraphRenderer::drawLabel(QPainter &painter, const GraphPalette &palette, const QString &label, QPointF anchor,
                              bool emphasised, bool dim)
{
    static const QFont emphasisedFont = ui::systemFont(11, QFont::Medium);
    static const QFont plainFont = ui::systemFont(9.5);
    const QFont &font = emphasised ? emphasisedFont : plainFont;
    // One cache per font, because each text is prepared against that font.
    QHash<QString, QStaticText> &cache = m_labels[emphasised ? 1 : 0];
    // The cap counts entries, not bytes, and the whole cache is dropped at once.
    if (cache.size() > 20000)
        cache.clear(); // labels of graphs long gone
    auto found = cache.find(label);
    if (found == cache.end()) {
        QStaticText text(label);
        text.setTextFormat(Qt::PlainText);
        text.setPerformanceHint(QStaticText::AggressiveCaching);
        // Laid out once with an identity transform; later draws reuse this layout.
        text.prepare(QTransform(), font);
        found = cache.insert(label, text);
    }
    const QSizeF size = found->size();
    // Centres the text horizontally on the anchor.
    const double x0 = anchor.x() - size.width() / 2;
    if (emphasised) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.labelPill);
        // The pill extends 3 points beyond the text on each side and has corner radius 3.
        painter.drawRoundedRect(QRectF(x0 - 3, anchor.y() + 0.6, size.width() + 6, size.height() + 3), 3, 3);
    }
    painter.setFont(font);
    // Dimming wins over emphasis: 0.3, else 1 when emphasised, else 0.78.
    painter.setPen(withAlpha(palette.labelText, dim ? 0.3 : emphasised ? 1.0 : 0.78));
    painter.drawStaticText(QPointF(x0, anchor.y() + 1.5), *found);
}

} // namespace olvane::pages
