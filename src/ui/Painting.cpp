/*
 * Paints the kit's square borders and bottom rules and lays out wrapped text. A border overlay is
 * a mouse-transparent child that tracks its owner's rect and re-raises itself above the owner's
 * children, so its stroke lands on top.
 */
#include "ui/Painting.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace olvane::ui {

void strokeBorder(QPainter &p, const QRectF &rect, const QColor &colour, qreal width)
{
    if (colour.alpha() == 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    // The stroke is centred on the path, so insetting by half the width keeps it inside rect: a
    // width of 0.5 insets 0.25 on each side.
    p.drawRect(rect.adjusted(width / 2, width / 2, -width / 2, -width / 2));
    p.restore();
}

namespace {

class BorderOverlay : public QWidget
{
public:
    BorderOverlay(QWidget *owner, const ZelToken &colour)
        : QWidget(owner)
        , m_colour(colour)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(owner->rect());
        owner->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A child added later would stack above the overlay and hide the border, hence the raise
        // on each of these events.
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest || event->type() == QEvent::ChildAdded) {
            setGeometry(parentWidget()->rect());
            raise();
        }
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        strokeBorder(p, QRectF(rect()), m_colour.resolve(this));
    }

private:
    ZelToken m_colour;
};

} // namespace

void addBorderOverlay(QWidget *widget, const ZelToken &colour)
{
    new BorderOverlay(widget, colour);
}

void fillBottomRule(QPainter &p, const QRectF &rect, const QColor &colour, qreal height)
{
    p.fillRect(QRectF(rect.left(), rect.bottom() - height, rect.width(), height), colour);
}

std::unique_ptr<QTextLayout> layOutWrapped(const QString &text, const QFont &font, qreal width, qreal lineGap)
{
    QString prepared = text;
    // QTextLayout breaks lines at a line separator, not at a newline, so newlines are swapped
    // first.
    prepared.replace(u'\n', QChar::LineSeparator);
    auto layout = std::make_unique<QTextLayout>(prepared, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height() + lineGap;
    }
    layout->endLayout();
    return layout;
}

} // namespace olvane::ui
