#pragma once

#include <QWidget>

class QPainter;

namespace olvane::pages {

// The dashboard card's edge: a 1 pt soft hairline lying wholly inside rect, square corners.
void paintCardBorder(QPainter &painter, const QRectF &rect, const QWidget *widget);

// A flat card: the surface fill and the card edge behind whatever the caller lays out in it.
class Card : public QWidget
{
    Q_OBJECT
public:
    explicit Card(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

} // namespace olvane::pages
