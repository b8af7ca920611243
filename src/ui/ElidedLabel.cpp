#include "ui/ElidedLabel.h"

#include <QResizeEvent>

namespace olvane::ui {

ElidedLabel::ElidedLabel(const QString &text, const QFont &font, const ZelToken &colour, QWidget *parent)
    : ZelLabel(text, font, colour, parent)
    , m_full(text)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text)
{
    if (m_full == text)
        return;
    m_full = text;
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
