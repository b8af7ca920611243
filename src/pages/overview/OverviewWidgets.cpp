/*
 * Small painted widgets for the overview's sections: flat swatches, rules and panels drawn in
 * theme colours resolved at paint time, a label that elides to its width, a dot that pulses while
 * shown, a segmented bar, and a grid that re-flows its items into as many equal columns as the
 * width allows.
 */
#include "pages/overview/OverviewWidgets.h"

#include "ui/Painting.h"

#include <QGridLayout>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace olvane::pages {

Swatch::Swatch(qreal side, const ui::ZelToken &colour, bool round, QWidget *parent, qreal opacity)
    : QWidget(parent)
    , m_colour(colour)
    , m_round(round)
    , m_opacity(opacity)
{
    // Fractional sides round up so the shape is never clipped; a side of 7.5 gives an 8 by 8
    // widget.
    setFixedSize(qCeil(side), qCeil(side));
}

void Swatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, m_round);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour.resolve(this, m_opacity));
    if (m_round)
        painter.drawEllipse(QRectF(rect()));
    else
        painter.drawRect(rect());
}

ElidedLabel::ElidedLabel(const QString &text, const QFont &font, const ui::ZelToken &colour, QWidget *parent)
    : ui::ZelLabel(text, font, colour, parent)
    , m_full(ui::labelText(text))
{
    // The ignored horizontal policy lets layouts make the label narrower than its text;
    // resizeEvent then elides the text to fit.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    ui::ZelLabel::resizeEvent(event);
    // Elides from the kept full text rather than the text shown now, so widening the label brings
    // back what was cut.
    setText(fontMetrics().elidedText(m_full, Qt::ElideRight, event->size().width()));
}

BlinkingDot::BlinkingDot(qreal side, const ui::ZelToken &colour, double duration, QWidget *parent)
    : QWidget(parent)
    , m_colour(colour)
    , m_duration(duration)
{
    setFixedSize(qCeil(side), qCeil(side));
    m_clock.start();
}

// Opacity follows a triangle wave over two durations, eased in and out quadratically, going from 1
// down to 0.35 and back. Example with duration 1 at 1.5 seconds: phase 1.5, t 0.5, eased 0.5,
// opacity 0.675.
qreal BlinkingDot::opacityAt(double seconds, double duration)
{
    const double phase = std::fmod(seconds / duration, 2.0);
    const double t = phase < 1.0 ? phase : 2.0 - phase; // 0 at full, 1 at the faint end
    const double eased = t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
    return 1.0 - 0.65 * eased;
}

void BlinkingDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour.resolve(this, opacityAt(m_clock.elapsed() / 1000.0, m_duration)));
    painter.drawEllipse(QRectF(rect()));
}

// Repaints every 100 ms, and only while shown; the guard keeps a second show from starting another
// timer.
void BlinkingDot::showEvent(QShowEvent *)
{
    if (!m_timer)
        m_timer = startTimer(100);
}

void BlinkingDot::hideEvent(QHideEvent *)
{
    if (m_timer)
        killTimer(m_timer);
    // Zeroed so that the next show starts a fresh timer.
    m_timer = 0;
}

void BlinkingDot::timerEvent(QTimerEvent *)
{
    update();
}

Rule::Rule(Qt::Orientation orientation, const ui::ZelToken &colour, QWidget *parent)
    : QWidget(parent)
    , m_colour(colour)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
}

void Rule::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), m_colour.resolve(this));
}

Panel::Panel(const ui::ZelToken &fill, qreal fillOpacity, QWidget *parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_fillOpacity(fillOpacity)
{
}

// Stores the border and repaints; until this is called, paintEvent draws only the fill.
void Panel::setBorder(const ui::ZelToken &colour, qreal opacity, qreal width)
{
    m_border = colour;
    m_borderOpacity = opacity;
    m_borderWidth = width;
    update();
}

void Panel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_fill.resolve(this, m_fillOpacity));
    if (m_border)
        ui::strokeBorder(painter, QRectF(rect()), m_border->resolve(this, m_borderOpacity), m_borderWidth);
}

BreakdownBar::BreakdownBar(QList<Segment> segments, QWidget *parent)
    : QWidget(parent)
    , m_segments(std::move(segments))
{
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BreakdownBar::paintEvent(QPaintEvent *)
{
    // Widths ignore the gaps, so the last segments may run past the edge and are clipped.
    QPainter painter(this);
    qreal x = 0;
    for (const Segment &segment : m_segments) {
        const qreal w = width() * segment.fraction;
        painter.fillRect(QRectF(x, 0, w, height()), segment.colour.resolve(this));
        x += w + 1;
    }
}

AdaptiveGrid::AdaptiveGrid(int minimumColumnWidth, int spacing, QWidget *parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
    , m_minimum(minimumColumnWidth)
    , m_spacing(spacing)
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(spacing);
    m_grid->setVerticalSpacing(spacing);
    setMinimumWidth(minimumColumnWidth);
}

int AdaptiveGrid::columnsFor(int width, int minimumColumnWidth, int spacing)
{
    // Counts how many columns of at least the minimum width fit with spacing between them, never
    // fewer than one. Example: width 700, minimum 200 and spacing 16 give 716 / 216 = 3, because
    // three columns need 632 and four need 848.
    return std::max(1, (width + spacing) / (minimumColumnWidth + spacing));
}

void AdaptiveGrid::addWidget(QWidget *widget)
{
    m_items.append(widget);
    // Re-flows all items with the current column count, using one column while none has been set.
    arrange(std::max(m_columns, 1));
}

void AdaptiveGrid::resizeEvent(QResizeEvent *event)
{
    const int columns = columnsFor(event->size().width(), m_minimum, m_spacing);
    // Only a change in the column count re-flows the items; any other resize leaves the layout
    // alone.
    if (columns != m_columns)
        arrange(columns);
}

void AdaptiveGrid::arrange(int columns)
{
    for (QWidget *item : std::as_const(m_items))
        m_grid->removeWidget(item);
    // Clears the stretch of every column the grid has had, so columns left empty by a narrower
    // layout take no width.
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnStretch(c, 0);
    // Items fill the grid row by row: with 3 columns, item 4 goes to row 1, column 1.
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_grid->addWidget(m_items[i], int(i / columns), int(i % columns));
    for (int c = 0; c < columns; ++c)
        m_grid->setColumnStretch(c, 1);
    m_columns = columns;
}

} // namespace olvane::pages
