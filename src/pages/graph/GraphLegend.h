#pragma once

#include "ui/Zel.h"

#include <QWidget>

namespace olvane::pages {

// The legend under the graph sidebar: the kinds of node with their glowing dots. Static: it
// reads no page state. The first four dots keep the pale inks of the dark graph in both
// appearances; only the tokens (header, labels, divider, hub dot) follow the appearance.
class GraphLegend : public QWidget
{
    Q_OBJECT
public:
    struct Entry {
        ui::ZelToken colour;
        qreal diameter;
        QString label;
    };
    // The rows in order; a divider stands before the last.
    static const QList<Entry> &entries();
    // The width every dot is centred in, so the labels line up.
    static constexpr qreal dotSlot = 11;

    explicit GraphLegend(QWidget *parent = nullptr);
};

// One dot with its glow (a shadow of its own colour at 0.7, blurred by 0.35 × the diameter).
class LegendDot : public QWidget
{
    Q_OBJECT
public:
    LegendDot(const ui::ZelToken &colour, qreal diameter, QWidget *parent = nullptr);
    qreal glowRadius() const { return 0.35 * m_diameter; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ui::ZelToken m_colour;
    qreal m_diameter;
};

} // namespace olvane::pages
