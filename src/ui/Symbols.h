#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace olvane::ui {

// The one registry from the symbol names the views use to the packaged icons drawn for them.
// Icons are monochrome shapes tinted when painted.
namespace Symbols {

// Every registered name, in the registry's order.
QStringList names();
bool contains(const QString &name);

// Side of the square a symbol takes when set at a font size of `points`.
qreal sideForPointSize(qreal points);

// Paints the symbol fitted into rect in the tint. Unknown names draw nothing and warn once.
void paint(QPainter *painter, const QRectF &rect, const QString &name, const QColor &tint);

// The symbol as a tinted pixmap of side `side` logical pixels; null for unknown names.
QPixmap pixmap(const QString &name, qreal side, const QColor &tint, qreal devicePixelRatio = 1.0);

} // namespace Symbols

} // namespace olvane::ui
