/*
 * Turns SVG path data into QPainterPaths and paints application glyph tiles. SVGPath::tokenize
 * splits the string into letters and numbers. parse walks them, keeping the current point, the
 * subpath start and the last control points for smooth curves, and turns arcs into cubics through
 * appendArc; path() then scales the result into a rectangle. AppGlyphs answers per app id from a
 * static table of vector paths or, for one id, a raster file found in search folders. AppGlyphTile
 * fills a bordered chip and draws the vector glyph, else the tinted raster, else a fallback
 * symbol.
 */
#include "ui/Glyphs.h"

#include "ui/ClientLogos.h"
#include "ui/Painting.h"
#include "ui/Symbols.h"
#include "ui/UiResources.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <cfloat>
#include <cmath>

namespace olvane::ui {

namespace {

// The tokenizer's isDigit also accepts non-ASCII digits; this check lets through only runs that
// read as ASCII decimals, rejecting for example a lone minus, a lone point or 1e.
bool isAsciiDecimal(const QString &run)
{
    // Optional minus, digits, optional point and digits, optional exponent; at least one mantissa digit.
    int i = 0;
    const int n = int(run.size());
    if (i < n && run[i] == QLatin1Char('-'))
        ++i;
    int digits = 0;
    while (i < n && run[i] >= QLatin1Char('0') && run[i] <= QLatin1Char('9'))
        ++i, ++digits;
    if (i < n && run[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && run[i] >= QLatin1Char('0') && run[i] <= QLatin1Char('9'))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (run[i] == QLatin1Char('e') || run[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (run[i] == QLatin1Char('+') || run[i] == QLatin1Char('-')))
            ++i;
        int expDigits = 0;
        while (i < n && run[i] >= QLatin1Char('0') && run[i] <= QLatin1Char('9'))
            ++i, ++expDigits;
        if (expDigits == 0)
            return false;
    }
    // A run like 1e5e3, which the tokenizer takes whole, fails here.
    return i == n;
}

// Gives the signed angle from a to b in radians, with the magnitude from the dot product and the
// sign from the cross product. DBL_MIN keeps a zero-length vector from dividing by zero, and the
// clamp keeps rounding from pushing acos outside its domain. E.g. (1,0) to (0,1) gives +π/2.
double vectorAngle(QPointF a, QPointF b)
{
    const double dot = a.x() * b.x() + a.y() * b.y();
    const double len = std::hypot(a.x(), a.y()) * std::hypot(b.x(), b.y());
    const double q = std::clamp(dot / std::max(len, DBL_MIN), -1.0, 1.0);
    const double angle = std::acos(q);
    return (a.x() * b.y() < a.y() * b.x()) ? -angle : angle;
}

} // namespace

SVGPath::SVGPath(QString d, QSizeF viewBox)
    : m_d(std::move(d))
    , m_viewBox(viewBox)
{
}

// Splits path data into command letters and numbers; every other character separates. A letter is
// always a command token, so a stray e outside a number becomes an unknown command.
QList<SVGPath::Token> SVGPath::tokenize(const QString &d)
{
    QList<Token> tokens;
    const int n = int(d.size());
    int i = 0;
    while (i < n) {
        const QChar c = d[i];
        if (c.isLetter()) {
            tokens.append({c, std::nullopt});
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') || c == QLatin1Char('.') || c.isDigit()) {
            const int start = i;
            if (c == QLatin1Char('-')) {
                ++i;
                // A minus sign at the very end stops tokenizing.
                if (i >= n)
                    break;
            }
            bool hasDigit = false;
            bool seenDot = false;
            while (i < n) {
                const QChar r = d[i];
                if (r.isDigit()) {
                    hasDigit = true;
                    ++i;
                } else if (r == QLatin1Char('.') && !seenDot) {
                    seenDot = true;
                    ++i;
                } else if (r == QLatin1Char('e') || r == QLatin1Char('E')) {
                    // Takes an exponent with an optional sign, as in 2e-3.
                    ++i;
                    if (i < n && (d[i] == QLatin1Char('-') || d[i] == QLatin1Char('+')))
                        ++i;
                } else {
                    break;
                }
            }
            const QString run = d.mid(start, i - start);
            // A run with no digit or that is no valid decimal, such as a minus followed by a
            // point, is dropped rather than read as 0. 1.5.3 gives 1.5, then .3.
            if (hasDigit && isAsciiDecimal(run))
                tokens.append({std::nullopt, run.toDouble()});
            // Every branch moves i forward by at least one character, so the loop ends.
            continue;
        }
        ++i; // separators: blanks, commas, line breaks, "+"
    }
    return tokens;
}

// Converts an endpoint arc to its centre and angles, then appends it as cubic Béziers.
void SVGPath::appendArc(QPainterPath &path, QPointF p1, QPointF p2, double rx, double ry, double rotationDeg, bool largeArc,
                        bool sweep)
{
    // Identical endpoints draw nothing, and a zero radius draws a straight line.
    if (p1 == p2)
        return;
    if (rx == 0 || ry == 0) {
        path.lineTo(p2);
        return;
    }
    const double phi = rotationDeg * M_PI / 180.0;
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    // Half the chord, rotated into the ellipse's own axes.
    const double dx = (p1.x() - p2.x()) / 2, dy = (p1.y() - p2.y()) / 2;
    const double x1p = cosPhi * dx + sinPhi * dy;
    const double y1p = -sinPhi * dx + cosPhi * dy;
    rx = std::abs(rx);
    ry = std::abs(ry);
    const double lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
    // Above 1 the radii cannot reach from p1 to p2, so both are scaled until the ellipse just
    // spans the chord. E.g. (0,0) to (10,0) with radii 2: x1p = -5 and lambda = 6.25, so the radii
    // become 5, a half circle about (5,0).
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    // The centre needs rx²·ry² as a finite, non-zero double: radii beyond that (1e-170, 1e200)
    // or that are no numbers draw as a line.
    const double radiiProduct = rx * rx * ry * ry;
    if (!(std::isfinite(radiiProduct) && radiiProduct > 0)) {
        path.lineTo(p2);
        return;
    }
    const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    double coef = 0;
    if (den != 0) {
        // The clamp at 0 absorbs rounding once the radii were scaled. When largeArc equals sweep,
        // the centre on the other side of the chord is taken.
        const double num = std::max(0.0, rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p);
        coef = std::sqrt(num / den);
        if (largeArc == sweep)
            coef = -coef;
    }
    const double cxp = coef * rx * y1p / ry;
    const double cyp = -coef * ry * x1p / rx;
    const double cx = cosPhi * cxp - sinPhi * cyp + (p1.x() + p2.x()) / 2;
    const double cy = sinPhi * cxp + cosPhi * cyp + (p1.y() + p2.y()) / 2;
    // Start and end directions on the unit circle, which give the start angle and the signed
    // sweep.
    const QPointF u((x1p - cxp) / rx, (y1p - cyp) / ry);
    const QPointF v((-x1p - cxp) / rx, (-y1p - cyp) / ry);
    const double theta1 = vectorAngle(QPointF(1, 0), u);
    double delta = vectorAngle(u, v);
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(theta1) || !std::isfinite(delta)) {
        path.lineTo(p2);
        return;
    }
    // The sweep flag fixes the turn: 0 runs with decreasing angle, 1 with increasing.
    if (!sweep && delta > 0)
        delta -= 2 * M_PI;
    else if (sweep && delta < 0)
        delta += 2 * M_PI;

    // Each cubic covers at most a quarter turn, e.g. a sweep of 3π/2 takes three. The handle
    // length t is 4/3·tan(step/4), about 0.552 of the radius for a quarter turn, along the tangent
    // at each end.
    const int segments = std::max(1, int(std::ceil(std::abs(delta) / (M_PI / 2))));
    const double step = delta / segments;
    const double t = 4.0 / 3.0 * std::tan(step / 4);
    auto point = [&](double theta) {
        return QPointF(cx + cosPhi * rx * std::cos(theta) - sinPhi * ry * std::sin(theta),
                       cy + sinPhi * rx * std::cos(theta) + cosPhi * ry * std::sin(theta));
    };
    auto derivative = [&](double theta) {
        return QPointF(-cosPhi * rx * std::sin(theta) - sinPhi * ry * std::cos(theta),
                       -sinPhi * rx * std::sin(theta) + cosPhi * ry * std::cos(theta));
    };
    // The first cubic starts exactly at p1 so the path joins the current point.
    QPointF s = p1;
    for (int k = 0; k < segments; ++k) {
        const double theta = theta1 + k * step;
        const QPointF end = point(theta + step);
        path.cubicTo(s + t * derivative(theta), end - t * derivative(theta + step), end);
        s = end;
    }
}

QPainterPath SVGPath::unfittedPath() const
{
    QPainterPath path = parse();
    // Filled with the non-zero rule, so inner contours drawn the other way round are holes.
    if (!path.isEmpty())
        path.setFillRule(Qt::WindingFill);
    return path;
}

QPainterPath SVGPath::parse() const
{
    QPainterPath path;
    const QList<Token> tokens = tokenize(m_d);
    qsizetype index = 0;
    // Numbers before any letter are read as a moveto.
    QChar command = QLatin1Char('M');
    QPointF current(0, 0), start(0, 0);
    std::optional<QPointF> lastCubic, lastQuad;

    auto number = [&] {
        // A missing operand reads as 0; index advances regardless, so the loop always progresses.
        const double v = index < tokens.size() && tokens[index].value ? *tokens[index].value : 0.0;
        ++index;
        return v;
    };

    while (index < tokens.size()) {
        // Without a letter the previous command repeats; after a moveto that is a lineto, set
        // below.
        if (tokens[index].letter) {
            command = *tokens[index].letter;
            ++index;
        }
        const bool relative = command.isLower();
        const QChar op = command.toUpper();
        auto point = [&] {
            const double x = number();
            const double y = number();
            return relative ? current + QPointF(x, y) : QPointF(x, y);
        };
        // Control points survive only to the next command, so S or T after any other command uses
        // the current point as its first control.
        std::optional<QPointF> nextCubic, nextQuad;
        const qsizetype before = index;
        switch (op.unicode()) {
        case 'M':
            current = start = point();
            path.moveTo(current);
            command = relative ? QLatin1Char('l') : QLatin1Char('L');
            break;
        case 'L':
            current = point();
            path.lineTo(current);
            break;
        case 'H': {
            const double x = number();
            current.setX(relative ? current.x() + x : x);
            path.lineTo(current);
            break;
        }
        case 'V': {
            const double y = number();
            current.setY(relative ? current.y() + y : y);
            path.lineTo(current);
            break;
        }
        case 'C': {
            const QPointF c1 = point(), c2 = point(), end = point();
            path.cubicTo(c1, c2, end);
            current = end;
            nextCubic = c2;
            break;
        }
        case 'S': {
            // Reflects the previous second control about the current point: current (10,10) and
            // last (8,6) give (12,14).
            const QPointF c1 = lastCubic ? 2 * current - *lastCubic : current;
            const QPointF c2 = point(), end = point();
            path.cubicTo(c1, c2, end);
            current = end;
            nextCubic = c2;
            break;
        }
        case 'Q': {
            const QPointF c = point(), end = point();
            path.quadTo(c, end);
            current = end;
            nextQuad = c;
            break;
        }
        case 'T': {
            const QPointF c = lastQuad ? 2 * current - *lastQuad : current;
            const QPointF end = point();
            path.quadTo(c, end);
            current = end;
            nextQuad = c;
            break;
        }
        case 'A': {
            const double rx = number(), ry = number(), rotation = number();
            // Any non-zero flag value counts as set.
            const bool large = number() != 0;
            const bool sweepFlag = number() != 0;
            const QPointF end = point();
            appendArc(path, current, end, rx, ry, rotation, large, sweepFlag);
            current = end;
            break;
        }
        case 'Z':
            path.closeSubpath();
            // Later relative commands measure from the subpath's start.
            current = start;
            // A number standing after "Z" would repeat it without end: skip it.
            if (index == before && index < tokens.size() && !tokens[index].letter)
                ++index;
            break;
        default:
            // An unknown command ends parsing, keeping what was drawn so far.
            return path;
        }
        lastCubic = nextCubic;
        lastQuad = nextQuad;
    }
    return path;
}

QPainterPath SVGPath::path(const QRectF &rect) const
{
    const double W = m_viewBox.width(), H = m_viewBox.height();
    if (W <= 0 || H <= 0)
        return {};
    // Uniform scale that fits the viewBox in rect, centred: a 17x17 box in a 40x20 rect gets s =
    // 20/17, width 20 and tx = 10. A viewBox with no area gives an empty path.
    const double s = std::min(rect.width() / W, rect.height() / H);
    const double tx = rect.left() + (rect.width() - W * s) / 2;
    const double ty = rect.top() + (rect.height() - H * s) / 2;
    return QTransform(s, 0, 0, s, tx, ty).map(unfittedPath());
}

namespace AppGlyphs {

namespace {

// main and extras are filled in the tint, and cutOuts in the chip colour on top.
struct Glyph {
    QSizeF viewBox;
    QString main;
    QStringList extras;
    QStringList cutOuts;
};

// The clients' own logos where the set has them, and marks drawn for this application for the others.
const QHash<QString, Glyph> &table()
{
    // Built once on first use; the two entries inserted after the logos replace any logo under the
    // same id.
    static const QHash<QString, Glyph> glyphs = [] {
        QHash<QString, Glyph> t;
        auto s = [](const char *text) { return QString::fromLatin1(text); };
        for (const QString &id : ClientLogos::appIds())
            t.insert(id, {ClientLogos::viewBox, *ClientLogos::path(id), {}, {}});
        t.insert(s("codex"), {{17, 17}, s("M8.5 1l6.5 3.75v7.5L8.5 16 2 12.25v-7.5z M8.5 5.5a3 3 0 1 0 0 6 3 3 0 1 0 0-6z"), {}, {}});
        t.insert(s("vscode"),
                 {{17, 17},
                  s("M12 1l4 2v11l-4 2-7-6.5L2 12 1 11V6l1-1 3 2.5z"),
                  {s("M12 5L7.5 8.5 12 12z"), s("M2.5 7v3l1.5-1.5z"), s("M13 3.5v10l2-1v-8z")},
                  {}});
        return t;
    }();
    return glyphs;
}

QStringList &searchPaths()
{
    // Searched in order, and the first folder holding the file decides. setRasterSearchPaths
    // replaces the list.
    static QStringList paths = {QStringLiteral(":/olvane/ui/glyphs/ConnectorIcons"), QStringLiteral(":/olvane/ui/glyphs")};
    return paths;
}

} // namespace

std::optional<QString> path(const QString &appId)
{
    const auto it = table().find(appId);
    if (it == table().end())
        return std::nullopt;
    return it->main;
}

QStringList extraPaths(const QString &appId)
{
    // An unknown id yields a default Glyph, so an empty list.
    return table().value(appId).extras;
}

QStringList cutOutPaths(const QString &appId)
{
    return table().value(appId).cutOuts;
}

QSizeF viewBox(const QString &appId)
{
    const auto it = table().find(appId);
    // Unknown ids fall back to a 24x24 box.
    return it == table().end() ? QSizeF(24, 24) : it->viewBox;
}

void setRasterSearchPaths(const QStringList &folders)
{
    searchPaths() = folders;
}

std::optional<QImage> rasterImage(const QString &appId)
{
    // Only this id is looked up on disk; every other id has no raster.
    if (appId != QLatin1String("hermes"))
        return std::nullopt;
    initResources();
    for (const QString &folder : searchPaths()) {
        // In each folder png is tried before svg. The first existing file is the answer, and if it
        // fails to load no later file is tried.
        for (const char *ext : {"png", "svg"}) {
            const QString file = QStringLiteral("%1/%2.%3").arg(folder, appId, QLatin1String(ext));
            if (!QFile::exists(file))
                continue;
            if (QLatin1String(ext) == QLatin1String("svg")) {
                QSvgRenderer renderer(file);
                if (!renderer.isValid())
                    return std::nullopt;
                // Drawn at four times its default size into a transparent image.
                QImage image(renderer.defaultSize() * 4, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter p(&image);
                renderer.render(&p);
                return image;
            }
            QImage image(file);
            if (image.isNull())
                return std::nullopt;
            return image;
        }
    }
    return std::nullopt;
}

} // namespace AppGlyphs

AppGlyphTile::AppGlyphTile(const QString &appId, const QString &fallbackSymbol, qreal size, const ZelToken &tint, QWidget *parent)
    : QWidget(parent)
    , m_appId(appId)
    , m_fallbackSymbol(fallbackSymbol)
    , m_size(size)
    , m_tint(tint)
{
    // A square of the given side, rounded to whole pixels.
    setFixedSize(sizeHint());
}

QSize AppGlyphTile::sizeHint() const
{
    return QSizeF(m_size, m_size).toSize();
}

AppGlyphTile::Content AppGlyphTile::content() const
{
    // Same order of preference as paintEvent: vector, raster, symbol.
    if (AppGlyphs::path(m_appId))
        return Content::Vector;
    if (AppGlyphs::rasterImage(m_appId))
        return Content::Raster;
    return Content::Symbol;
}

void AppGlyphTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, m_size, m_size);
    const QColor chip = ZEL::bgChip.resolve(this);
    p.fillRect(tile, chip);
    strokeBorder(p, tile, ZEL::hairline.resolve(this));
    const QColor tint = m_tint.resolve(this);
    // The glyph fits a centred box 56% of the tile: a tile of 32 gets a box of 17.92 at offset
    // 7.04.
    const qreal box = m_size * 0.56;
    const QRectF boxRect((m_size - box) / 2, (m_size - box) / 2, box, box);
    if (const auto main = AppGlyphs::path(m_appId)) {
        const QSizeF vb = AppGlyphs::viewBox(m_appId);
        p.setPen(Qt::NoPen);
        p.fillPath(SVGPath(*main, vb).path(boxRect), tint);
        for (const QString &extra : AppGlyphs::extraPaths(m_appId))
            p.fillPath(SVGPath(extra, vb).path(boxRect), tint);
        // Cut-outs repaint the chip colour over the tinted shapes, so they show as holes.
        for (const QString &cut : AppGlyphs::cutOutPaths(m_appId))
            p.fillPath(SVGPath(cut, vb).path(boxRect), chip);
        return;
    }
    if (const auto image = AppGlyphs::rasterImage(m_appId)) {
        // Drawn as a template: its shape in the tint, fitted keeping its aspect ratio.
        QImage shape = image->convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter tp(&shape);
            // SourceIn keeps each pixel's alpha and replaces its colour with the tint.
            tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tp.fillRect(shape.rect(), tint);
        }
        const QSizeF fitted = QSizeF(shape.size()).scaled(boxRect.size(), Qt::KeepAspectRatio);
        const QRectF target(boxRect.center().x() - fitted.width() / 2, boxRect.center().y() - fitted.height() / 2, fitted.width(),
                            fitted.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, shape);
        return;
    }
    // The fallback symbol is sized for a point size of 42% of the tile.
    const qreal side = Symbols::sideForPointSize(m_size * 0.42);
    Symbols::paint(&p, QRectF((m_size - side) / 2, (m_size - side) / 2, side, side), m_fallbackSymbol, tint);
}

} // namespace olvane::ui
