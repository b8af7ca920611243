#pragma once

#include "pages/graph/GraphCamera.h"
#include "pages/graph/GraphEngine.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QStaticText>

#include <optional>

class QPainter;

namespace olvane::pages {

// The colours of the graph in one appearance.
struct GraphPalette {
    QColor background;
    QColor relationLink;
    QColor groundingLink;
    QColor otherLink; // tag and structural links
    QColor hubInk;
    QColor entityInk;
    QColor tagInk;
    QColor memoryInk;
    bool innerHighlight = false;
    QColor selectedRing;
    QColor hoveredRing;
    QColor labelText;
    QColor labelPill;

    static const GraphPalette &of(bool dark);
    const QColor &ink(const GraphEngine::Node &node) const;
};

// What one frame shows.
struct GraphScene {
    const GraphEngine *engine = nullptr;
    GraphCamera camera;
    std::optional<int> hovered;
    std::optional<int> selected;
    double seconds = 0; // since the view started: the pulse of recent memories
    bool dark = false;
    GraphParams params;
};

// Paints the whole graph: background, links, halos and bodies, rings and labels.
class GraphRenderer
{
public:
    void paint(QPainter &painter, const GraphScene &scene);

    // Width in points of a link drawn at a zoom.
    static double linkWidth(const GraphEngine::Link &link, double zoom);
    // Alpha of a link before the cap at 1; focused: with a focus set, whether it touches it.
    static double linkAlpha(const GraphEngine::Link &link, double edgeOpacity, std::optional<bool> focused);
    // Drawn radius of a node, pulse and evergreen enlargement included.
    static double drawnRadius(const GraphEngine::Node &node, double zoom, double nodeScale, double pulse);
    // Whether an unfocused node shows its label at a zoom.
    static bool labelVisibleAtZoom(const GraphEngine::Node &node, double zoom);

private:
    void paintLinks(QPainter &painter, const GraphScene &scene, const std::vector<char> &focus, bool hasFocus);
    void paintNodes(QPainter &painter, const GraphScene &scene, const std::vector<char> &focus, bool hasFocus);
    void paintLabels(QPainter &painter, const GraphScene &scene, const std::vector<char> &focus, bool hasFocus);
    void drawLabel(QPainter &painter, const GraphPalette &palette, const QString &label, QPointF anchor,
                   bool emphasised, bool dim);
    // A halo at full strength: a radial gradient, or the flat disc of the light palette.
    const QImage &haloSprite(const QColor &ink, bool gradient, double radius, int &size);

    struct SpriteKey {
        QRgb ink;
        bool gradient;
        int step;
        bool operator==(const SpriteKey &) const = default;
        friend size_t qHash(const SpriteKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.ink, key.gradient, key.step);
        }
    };
    QHash<SpriteKey, QImage> m_haloSprites;

    // A node's body (and inner highlight) at one size and quarter-pixel position.
    struct BodyKey {
        QRgb ink;
        bool faded;
        bool highlight;
        int step;
        int phaseX;
        int phaseY;
        int half; // pixels from the sprite's edge to the pixel holding the centre
        bool operator==(const BodyKey &) const = default;
        friend size_t qHash(const BodyKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.ink, key.faded, key.highlight, key.step, key.phaseX, key.phaseY);
        }
    };
    static BodyKey bodyKey(const QColor &ink, bool faded, bool highlight, double radius, QPointF centre);
    const QImage &bodySprite(const BodyKey &key, bool dark);
    QHash<BodyKey, QImage> m_bodySprites;
    qsizetype m_bodyBytes = 0;
    qsizetype m_haloBytes = 0;
    QHash<QString, QStaticText> m_labels[2];
};

} // namespace olvane::pages
