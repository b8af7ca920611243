/*
 * Paints four small clickable controls for the assistant page. Each is a ZelClickable that takes
 * keyboard focus and passes activation to a stored callback. Colours come from ZEL tokens resolved
 * against the widget at paint time, and sizes come from font metrics or from Symbols point sizes.
 * The web-search toggle changes width with its state, so setOn asks for new geometry as well as a
 * repaint. The symbol and send buttons fade while disabled by reacting to enable changes.
 */
#include "pages/assistant/AssistantControls.h"

#include "ui/SmallViews.h"
#include "ui/Symbols.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>

namespace olvane::pages {

using namespace ui;

namespace {

constexpr qreal toggleHeight = 24;
constexpr qreal toggleRadius = 6;
constexpr qreal globePoints = 12;

QFont chipFont()
{
    return systemFont(11);
}

QFont webFont()
{
    return systemFont(9, QFont::Medium, true);
}

} // namespace

SuggestionChip::SuggestionChip(const QString &text, std::function<void()> action, QWidget *parent)
    : ZelClickable(parent, 0)
    , m_text(text)
    , m_action(std::move(action))
{
    enableKeyboard();
    setAccessibleName(text);
    setFont(chipFont());
}

QSize SuggestionChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Pads the text by 10 px on each side and 6 px above and below, so text 80 px wide in a font
    // 14 px high gives a 100 × 26 chip.
    return {metrics.horizontalAdvance(m_text) + 20, metrics.height() + 12};
}

void SuggestionChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ZEL::bgPill.resolve(this));
    painter.setPen(QPen(ZEL::hairlineSoft.resolve(this), 0.6));
    // Insets by half of the 0.6 pen width so the outline stays inside the widget and is not
    // clipped at its edges.
    painter.drawRect(QRectF(rect()).adjusted(0.3, 0.3, -0.3, -0.3));
    painter.setPen(ZEL::inkSoft.resolve(this));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

WebSearchToggle::WebSearchToggle(std::function<void()> action, QWidget *parent)
    : ZelClickable(parent, 0)
    , m_action(std::move(action))
{
    enableKeyboard();
    setAccessibleName(QStringLiteral("Web search"));
    // Goes through setOn so the off tooltip is in place from the start.
    setOn(false, QString());
}

void WebSearchToggle::setOn(bool on, const QString &toolName)
{
    m_on = on;
    // The tool name appears only in the on tooltip; the off text ignores it.
    setToolTip(on ? QStringLiteral("Web search on — the model can search the web (native ") + toolName + QStringLiteral(" tool)")
                  : QStringLiteral("Enable web search for this chat"));
    // The hint's width depends on m_on, so the layout must be told the hint changed, not only
    // repainted.
    updateGeometry();
    update();
}

QSize WebSearchToggle::sizeHint() const
{
    const qreal globe = Symbols::sideForPointSize(globePoints);
    // Off, the toggle is just the globe with no padding.
    if (!m_on)
        return {int(std::ceil(globe)), int(toggleHeight)};
    const qreal word = QFontMetricsF(webFont()).horizontalAdvance(QStringLiteral("Web"));
    // On, the width is 7 px padding, globe, 4 px gap, the word and 7 px padding: a 14 px globe and
    // a 20 px word give 52 px. The paint offsets below must match these numbers.
    return {int(std::ceil(7 + globe + 4 + word + 7)), int(toggleHeight)};
}

void WebSearchToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = (m_on ? ZEL::runBlue : ZEL::inkMid).resolve(this);
    if (m_on) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), toggleRadius, toggleRadius);
        // The rounded tinted pill is drawn only while on; off shows the bare globe.
        painter.fillPath(path, ZEL::runBlue.resolve(this, 0.12));
    }
    const qreal globe = Symbols::sideForPointSize(globePoints);
    // Matches the 7 px left padding of the on width in sizeHint; when off, the globe sits flush
    // left.
    const qreal x = m_on ? 7 : 0;
    Symbols::paint(&painter, QRectF(x, (height() - globe) / 2, globe, globe), QStringLiteral("globe"), colour);
    if (m_on) {
        painter.setFont(webFont());
        painter.setPen(colour);
        painter.drawText(QRectF(x + globe + 4, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Web"));
    }
}

SymbolButton::SymbolButton(qreal side, qreal points, std::function<void()> action, QWidget *parent)
    : ZelClickable(parent, 0)
    , m_side(side)
    , m_points(points)
    , m_action(std::move(action))
{
    enableKeyboard();
    // Fixes the size from sizeHint, which is m_side square, so the button never grows with its
    // layout.
    setFixedSize(sizeHint());
}

void SymbolButton::setSymbol(const QString &symbol, const ZelToken &tint)
{
    m_symbol = symbol;
    m_tint = tint;
    update();
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half opacity while disabled; changeEvent schedules the repaint that makes this show.
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    const qreal side = Symbols::sideForPointSize(m_points);
    // The symbol is centred at the size for m_points, which is independent of the button side
    // m_side.
    Symbols::paint(&painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), m_symbol, m_tint.resolve(this));
}

void SymbolButton::changeEvent(QEvent *event)
{
    ZelClickable::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

SendButton::SendButton(qreal size, std::function<void()> action, QWidget *parent)
    : ZelClickable(parent, 0)
    , m_size(size)
    , m_pill(new SendPill(size, this))
    , m_action(std::move(action))
{
    enableKeyboard();
    setAccessibleName(QStringLiteral("Send"));
    setFixedSize(int(size), int(size));
    m_pill->setGeometry(0, 0, int(size), int(size));
    // Clicks pass through the pill to the button underneath, which owns activation.
    m_pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    // changeEvent casts this effect back to QGraphicsOpacityEffect, so the pill must keep this
    // effect type.
    m_pill->setGraphicsEffect(new QGraphicsOpacityEffect(m_pill));
}

void SendButton::changeEvent(QEvent *event)
{
    ZelClickable::changeEvent(event);
    // Fades the pill to 0.55 through its effect instead of repainting the button.
    if (event->type() == QEvent::EnabledChange)
        static_cast<QGraphicsOpacityEffect *>(m_pill->graphicsEffect())->setOpacity(isEnabled() ? 1.0 : 0.55);
}

} // namespace olvane::pages
