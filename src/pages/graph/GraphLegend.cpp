/*
 * Builds the graph legend as a column: an overline header, then one row per entry of a table built
 * once, each row a LegendDot beside a callout label. A padded hairline rule is inserted just
 * before the final row. Each LegendDot has a fixed size taken from its size hint and paints a
 * radial glow of its own ink under a solid disc.
 */
#include "pages/graph/GraphLegend.h"

#include "ui/Rule.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QBoxLayout>
#include <QPainter>
#include <QRadialGradient>

namespace olvane::pages {

using namespace ui;

const QList<GraphLegend::Entry> &GraphLegend::entries()
{
    // A function-local static, built on the first call, so every legend reads the same list.
    static const QList<Entry> list{
        {ZEL::fixed(0xF2ECDD), 7, QStringLiteral("Memory")},          {ZEL::fixed(0xF2ECDD), 9, QStringLiteral("Evergreen / important")},
        {ZEL::fixed(0xCFE0FF), 8, QStringLiteral("Entity")},          {ZEL::fixed(0xBFC6D2), 5, QStringLiteral("Tag")},
        {ZEL::runBlueDot, 9, QStringLiteral("Hub \u00B7 relations")},
    };
    return list;
}

GraphLegend::GraphLegend(QWidget *parent)
    : QWidget(parent)
{
    auto *stack = column(this, Spacing::xs);
    stack->addWidget(label(TextRole::overline, QStringLiteral("LEGEND"), ZEL::inkGhost, this));
    const QList<Entry> &rows = entries();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // True only for the last entry, so the rule lands between the last two rows; with a single
        // entry it would come straight after the header.
        if (i == rows.size() - 1) {
            auto *divider = new Rule(Qt::Horizontal, ZEL::hairlineSoft, this);
            auto *padded = column(nullptr, 0, QMargins(0, Spacing::xxs, 0, Spacing::xxs));
            padded->addWidget(divider);
            stack->addLayout(padded);
        }
        auto *line = row(nullptr, Spacing::xs);
        line->addWidget(new LegendDot(rows.at(i).colour, rows.at(i).diameter, this));
        line->addWidget(label(TextRole::callout, rows.at(i).label, ZEL::inkSoft, this));
        line->addStretch(1);
        stack->addLayout(line);
    }
}

LegendDot::LegendDot(const ZelToken &colour, qreal diameter, QWidget *parent)
    : QWidget(parent)
    , m_colour(colour)
    , m_diameter(diameter)
{
    // Pins the widget to its hint so layouts never stretch it. For diameter 9 the glow radius is
    // 3.15, giving 11 × ceil(15.3) = 11 × 16.
    setFixedSize(sizeHint());
}

QSize LegendDot::sizeHint() const
{
    // The glow may spill out of the slot's width, as a shadow does; the height holds it.
    return QSize(int(GraphLegend::dotSlot), qCeil(m_diameter + 2 * glowRadius()));
}

void LegendDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();
    const QColor ink = m_colour.resolve(this);
    const qreal radius = m_diameter / 2;
    QColor glow = ink;
    // Scales the ink's own alpha, so a translucent token keeps a proportionally fainter glow.
    glow.setAlphaF(0.7 * ink.alphaF());
    QColor clear = ink;
    clear.setAlpha(0);
    QRadialGradient halo(centre, radius + glowRadius());
    // The gradient is full glow colour out to the dot's rim and clear at the outer edge. For
    // diameter 9 the radius is 4.5 and the outer radius 7.65, so the stop sits at about 0.59.
    halo.setColorAt(radius / (radius + glowRadius()), glow);
    halo.setColorAt(1, clear);
    painter.setBrush(halo);
    // The halo goes down first so the solid disc covers its inner part.
    painter.drawEllipse(centre, radius + glowRadius(), radius + glowRadius());
    painter.setBrush(ink);
    painter.drawEllipse(centre, radius, radius);
}

} // namespace olvane::pages
