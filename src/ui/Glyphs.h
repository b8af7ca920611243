#pragma once

#include "ui/Zel.h"

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace olvane::ui {

// A shape drawn from SVG path data (the "d" attribute), scaled uniformly and centred into any rectangle.
class SVGPath
{
public:
    struct Token {
        std::optional<QChar> letter;
        std::optional<double> value;
        bool operator==(const Token &) const = default;
    };

    SVGPath(QString d, QSizeF viewBox);

    // The outline fitted into rect (parsed again on every call).
    QPainterPath path(const QRectF &rect) const;
    // The outline in the data's own coordinates.
    QPainterPath unfittedPath() const;

    static QList<Token> tokenize(const QString &d);
    // Appends one elliptical arc from p1 to p2 as cubic segments; nothing when the ends coincide,
    // a line when a radius is 0, not a number, or too small or too large to compute with.
    static void appendArc(QPainterPath &path, QPointF p1, QPointF p2, double rx, double ry, double rotationDeg,
                          bool largeArc, bool sweep);

private:
    QPainterPath parse() const;
    QString m_d;
    QSizeF m_viewBox;
};

// Path data of the client applications' glyphs, keyed by application id.
namespace AppGlyphs {

std::optional<QString> path(const QString &appId);
QStringList extraPaths(const QString &appId);
QStringList cutOutPaths(const QString &appId);
QSizeF viewBox(const QString &appId);
// The raster image of the one id that has one; absent when it is missing or does not load.
std::optional<QImage> rasterImage(const QString &appId);
// Where raster images are looked up, in order (tests point this elsewhere).
void setRasterSearchPaths(const QStringList &folders);

} // namespace AppGlyphs

// The square tile showing an application's glyph, its raster image as a template, or a symbol.
class AppGlyphTile : public QWidget
{
    Q_OBJECT
public:
    enum class Content { Vector, Raster, Symbol };

    AppGlyphTile(const QString &appId, const QString &fallbackSymbol, qreal size, const ZelToken &tint, QWidget *parent = nullptr);

    Content content() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_appId;
    QString m_fallbackSymbol;
    qreal m_size;
    ZelToken m_tint;
};

} // namespace olvane::ui
