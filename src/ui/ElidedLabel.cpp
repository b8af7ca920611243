/*
 * ElidedLabel keeps the full text apart from what it shows and cuts it again to the current width
 * whenever the text, elide mode or size changes. The Ignored horizontal policy lets layouts narrow
 * it below the text's width.
 */
#include "ui/ElidedLabel.h"

#include <QResizeEvent>

namespace olvane::ui {

ElidedLabel::ElidedLabel(const QString &text, const QFont &font, const ZelToken &colour, QWidget *parent)
    : ZelLabel(text, font, colour, parent)
    , m_full(labelText(text))
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text)
{
    QString cut = labelText(text);
    if (m_full == cut)
        return;
    m_full = std::move(cut);
    elide();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_mode = mode;
    elide();
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    ZelLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    setText(fontMetrics().elidedText(m_full, m_mode, width()));
}

} // namespace olvane::ui
