#pragma once

#include "ui/Zel.h"

#include <QList>
#include <QWidget>

namespace olvane::pages {

// A stacked 6 pt bar: one segment per (colour, share), each share of the full width, 1 pt apart.
class BreakdownBar : public QWidget
{
    Q_OBJECT
public:
    struct Segment {
        ui::ZelToken colour;
        qreal fraction = 0;
        bool operator==(const Segment &) const = default;
    };
    explicit BreakdownBar(QWidget *parent = nullptr);

    void setSegments(QList<Segment> segments);
    const QList<Segment> &segments() const { return m_segments; }
    QSize sizeHint() const override { return {100, height()}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<Segment> m_segments;
};

} // namespace olvane::pages
