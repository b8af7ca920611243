/*
 * Cuts text to a limit of user-perceived characters with an ellipsis, and keeps a label's text
 * colour tied to a token. The resolved colour is written into the palette's WindowText and Text
 * roles at construction, on every Appearance change, on palette and parent changes and when the
 * label is shown.
 */
#include "ui/ZelLabel.h"

#include "model/GraphemeText.h"

#include <QEvent>

namespace olvane::ui {

QString labelText(const QString &text, qsizetype limit)
{
    // With a limit of 2000, a 2500-character text keeps its first 2000 characters plus "…"; a cut
    // at or past the end returns the text unchanged.
    const qsizetype cut = model::graphemeCutPosition(text, limit);
    if (cut >= text.size())
        return text;
    return text.first(cut) + QChar(0x2026);
}

ZelLabel::ZelLabel(const QString &text, const QFont &font, const ZelToken &colour, QWidget *parent, qreal opacity)
    : QLabel(parent)
    , m_colour(colour)
    , m_opacity(opacity)
{
    setTextFormat(Qt::PlainText);
    // Text given to the constructor goes through the same cut as later setText calls.
    ZelLabel::setText(text);
    setFont(font);
    applyColour();
    connect(&Appearance::instance(), &Appearance::changed, this, &ZelLabel::applyColour);
}

void ZelLabel::setText(const QString &text)
{
    QLabel::setText(labelText(text));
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
    // Returning early on an unchanged colour matters: setPalette sends a PaletteChange back into
    // changeEvent, which would call this again.
    if (palette().color(QPalette::WindowText) == c)
        return;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    setPalette(pal);
}

void ZelLabel::changeEvent(QEvent *event)
{
    // A new parent or palette can change the appearance the widget resolves to, so the colour is
    // resolved again.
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
