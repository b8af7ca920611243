#include "ui/ZelLabel.h"

#include <QEvent>

namespace olvane::ui {

ZelLabel::ZelLabel(const QString &text, const QFont &font, const ZelToken &colour, QWidget *parent, qreal opacity)
    : QLabel(parent)
    , m_colour(colour)
    , m_opacity(opacity)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    applyColour();
    connect(&Appearance::instance(), &Appearance::changed, this, &ZelLabel::applyColour);
}

void ZelLabel::setColour(const ZelToken &colour, qreal opacity)
{
    m_colour = colour;
    m_opacity = opacity;
    applyColour();
}

void ZelLabel::applyColour()
{
    const QColor c = resolvedColour();
    if (palette().color(QPalette::WindowText) == c)
        return;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    setPalette(pal);
}

void ZelLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyColour();
    QLabel::changeEvent(event);
}

void ZelLabel::showEvent(QShowEvent *event)
{
    applyColour();
    QLabel::showEvent(event);
}

} // namespace olvane::ui
