#pragma once

#include "ui/Zel.h"

#include <QColor>
#include <QRectF>
#include <QTextLayout>

#include <memory>

class QPainter;
class QWidget;

namespace olvane::ui {

// Strokes a square-cornered border of the given width just inside rect (mitred joins, flat caps).
void strokeBorder(QPainter &painter, const QRectF &rect, const QColor &colour, qreal width = 0.5);

// Draws a 0.5 pt border in a token over a widget and its children (children paint over their parent).
void addBorderOverlay(QWidget *widget, const ZelToken &colour);

// A 1 pt rule along the bottom edge of rect.
void fillBottomRule(QPainter &painter, const QRectF &rect, const QColor &colour, qreal height = 1.0);

// Plain text laid out in lines of width, broken between words (anywhere inside a word longer than a
// line), "\n" starting a new line, with lineGap of extra space between lines; the first line at 0.
std::unique_ptr<QTextLayout> layOutWrapped(const QString &text, const QFont &font, qreal width, qreal lineGap = 0);

} // namespace olvane::ui
