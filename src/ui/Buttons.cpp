/*
 * Turns a ButtonStyle variant into sizes and colour tokens, and draws three controls from them.
 * ZelButton asks buttonMetrics for font size and insets and buttonLook for tokens, computing each
 * look twice (at rest and hovered) and letting its hover Transition blend the two, so hover fades
 * rather than jumps. Subclasses may reserve and paint a square before the symbol and label through
 * leadingWidth and paintLeading, which sizeHint and paintEvent lay out the same way. ZELIconButton
 * paints a symbol on a hover-faded pill, and ZELToggle draws a track and knob placed by the bound
 * value's on() progress.
 */
#include "ui/Buttons.h"

#include "ui/FocusRing.h"
#include "ui/Painting.h"
#include "ui/Pointer.h"
#include "ui/Symbols.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace olvane::ui {

namespace {

constexpr qreal symbolSpacing = 5;

// The enum order small, regular, large gives indices 0, 1, 2 into the metric tables below.
int sizeIndex(ZELControlSize size)
{
    return int(size);
}

ZELControlSize sizeOf(const ButtonStyle &style)
{
    return std::visit([](const auto &s) { return s.size; }, style);
}

} // namespace

// For example ZELSecondary at regular size gives index 1: font 12.5 with insets 14 and 6; ZELGhost
// at regular gets 12.5 with the text insets 11 and 5.
ButtonMetrics buttonMetrics(const ButtonStyle &style)
{
    static constexpr qreal fonts[] = {11, 12.5, 13.5};
    static constexpr qreal filledH[] = {10, 14, 22};
    static constexpr qreal filledV[] = {4, 6, 10};
    static constexpr qreal textH[] = {7, 11, 19};
    static constexpr qreal textV[] = {3, 5, 9};
    const int i = sizeIndex(sizeOf(style));
    // Primary and Secondary use the larger filled insets; Ghost and Danger use the tighter text
    // insets.
    const bool filledFamily = std::holds_alternative<ZELPrimary>(style) || std::holds_alternative<ZELSecondary>(style);
    return {fonts[i], filledFamily ? filledH[i] : textH[i], filledFamily ? filledV[i] : textV[i]};
}

ButtonLook buttonLook(const ButtonStyle &style, const ButtonState &state)
{
    ButtonLook look;
    if (std::holds_alternative<ZELPrimary>(style)) {
        look.label = ZEL::onInk;
        look.fill = ZEL::ink;
        look.weight = QFont::Medium;
        // Checked in order, so disabled outranks pressed and pressed outranks hovered.
        if (!state.enabled)
            look.fillOpacity = 0.3;
        else if (state.pressed)
            look.fillOpacity = 0.75;
        else if (state.hovered)
            look.fillOpacity = 0.85;
    } else if (std::holds_alternative<ZELSecondary>(style)) {
        look.label = state.enabled ? ZEL::inkSoft : ZEL::inkGhost;
        // Secondary has no fill at rest, only the hairline border, which strengthens while
        // hovered.
        if (state.hovered || state.pressed)
            look.fill = ZEL::bgPill;
        look.border = state.hovered ? ZEL::hairlineStrong : ZEL::hairline;
    } else if (const auto *ghost = std::get_if<ZELGhost>(&style)) {
        // Ghost shows its own tint at rest and plain ink when hovered.
        look.label = state.hovered ? ZEL::ink : ghost->tint;
        if (state.hovered || state.pressed)
            look.fill = ZEL::bgPill;
    } else {
        // Danger is red text, with a faint red fill at 0.1 opacity while hovered or pressed.
        look.label = ZEL::errorRed;
        if (state.hovered || state.pressed) {
            look.fill = ZEL::errorRed;
            look.fillOpacity = 0.1;
        }
    }
    return look;
}

ZelButton::ZelButton(const QString &text, const ButtonStyle &style, QWidget *parent)
    : ZelButton(text, QString(), style, parent)
{
}

ZelButton::ZelButton(const QString &text, const QString &symbol, const ButtonStyle &style, QWidget *parent)
    : QAbstractButton(parent)
    , m_style(style)
    , m_symbol(symbol)
    , m_hover(this, Motion::hoverMs)
{
    setText(text);
    setAttribute(Qt::WA_Hover);
    // Tab focus only, so a mouse click does not take focus.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    zelPointer(this);
    zelFocusRing(this);
}

ZelAccessibleInfo ZelButton::accessibleInfo() const
{
    ZelAccessibleInfo info;
    info.role = QAccessible::Button;
    info.label = text();
    info.pressed = isDown();
    info.pressable = true;
    return info;
}

void ZelButton::keyPressEvent(QKeyEvent *event)
{
    // Space is the base class's (press on key down, click on release); Return clicks at once.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, which is masked off; any other modifier falls
    // through to the base class.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Auto-repeat is ignored, so holding Return clicks once.
        if (!event->isAutoRepeat())
            click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ZelButton::setButtonStyle(const ButtonStyle &style)
{
    m_style = style;
    updateGeometry();
    update();
}

void ZelButton::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    updateGeometry();
    update();
}

QFont ZelButton::labelFont() const
{
    const ButtonMetrics m = buttonMetrics(m_style);
    // Only the style decides the weight in buttonLook, so the default state is enough here.
    return systemFont(m.fontSize, buttonLook(m_style, {}).weight);
}

QSize ZelButton::sizeHint() const
{
    const ButtonMetrics m = buttonMetrics(m_style);
    const QFontMetricsF fm(labelFont());
    qreal w = fm.horizontalAdvance(text());
    if (!m_symbol.isEmpty())
        w += Symbols::sideForPointSize(m.fontSize) + (text().isEmpty() ? 0 : symbolSpacing);
    // A leading square is followed by a 6-point gap, as paintEvent lays it out.
    if (leadingWidth() > 0)
        w += leadingWidth() + 6;
    const qreal h = qMax(fm.height(), m_symbol.isEmpty() ? 0.0 : Symbols::sideForPointSize(m.fontSize));
    // The extra pixel of width keeps the text from being clipped when toSize rounds the fractional
    // width down.
    return QSizeF(w + 2 * m.horizontalInset, h + 2 * m.verticalInset).toSize() + QSize(1, 0);
}

QColor ZelButton::resolvedLabel() const
{
    // Hover is left false here and both looks are built; m_hover's progress picks the blend
    // between them.
    ButtonState state{isEnabled(), isDown(), false};
    const ButtonLook rest = buttonLook(m_style, state);
    state.hovered = true;
    const ButtonLook hover = buttonLook(m_style, state);
    return m_hover.mix(rest.label.resolve(this, rest.labelOpacity), hover.label.resolve(this, hover.labelOpacity));
}

void ZelButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    ButtonState state{isEnabled(), isDown(), false};
    const ButtonLook rest = buttonLook(m_style, state);
    state.hovered = true;
    const ButtonLook hover = buttonLook(m_style, state);
    // A missing fill counts as transparent, so a fill that exists only when hovered fades in from
    // nothing.
    auto fillOf = [this](const ButtonLook &l) { return l.fill ? l.fill->resolve(this, l.fillOpacity) : QColor(0, 0, 0, 0); };
    const QColor fill = m_hover.mix(fillOf(rest), fillOf(hover));
    if (fill.alpha() > 0)
        p.fillRect(rect(), fill);
    // The border is stroked if either look has one, so it can fade in or out with hover.
    if (rest.border || hover.border) {
        auto borderOf = [this](const ButtonLook &l) { return l.border ? l.border->resolve(this) : QColor(0, 0, 0, 0); };
        strokeBorder(p, QRectF(rect()), m_hover.mix(borderOf(rest), borderOf(hover)));
    }

    const ButtonMetrics m = buttonMetrics(m_style);
    const QColor label = resolvedLabel();
    const QFont font = labelFont();
    const QFontMetricsF fm(font);
    const qreal symbolSide = m_symbol.isEmpty() ? 0 : Symbols::sideForPointSize(m.fontSize);
    qreal contentWidth = fm.horizontalAdvance(text()) + symbolSide + (symbolSide > 0 && !text().isEmpty() ? symbolSpacing : 0);
    if (leadingWidth() > 0)
        contentWidth += leadingWidth() + 6;
    // Content is centred as a block: with width 100 and content 60, x starts at 20.
    qreal x = (width() - contentWidth) / 2;
    const qreal cy = height() / 2.0;
    if (leadingWidth() > 0) {
        // The leading area is a square of side leadingWidth, vertically centred, handed the
        // current label colour.
        paintLeading(p, QRectF(x, cy - leadingWidth() / 2, leadingWidth(), leadingWidth()), label);
        x += leadingWidth() + 6;
    }
    if (symbolSide > 0) {
        Symbols::paint(&p, QRectF(x, cy - symbolSide / 2, symbolSide, symbolSide), m_symbol, label);
        x += symbolSide + symbolSpacing;
    }
    p.setFont(font);
    p.setPen(label);
    // The text rectangle runs from x to the right edge, left aligned, so it starts right after the
    // symbol.
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

void ZelButton::enterEvent(QEnterEvent *event)
{
    m_hover.setTarget(true);
    QAbstractButton::enterEvent(event);
}

void ZelButton::leaveEvent(QEvent *event)
{
    m_hover.setTarget(false);
    QAbstractButton::leaveEvent(event);
}

void ZelButton::changeEvent(QEvent *event)
{
    // The look depends on the enabled state, and tokens are resolved against the widget, so both
    // changes need a repaint.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
    QAbstractButton::changeEvent(event);
}

ZELIconButton::ZELIconButton(const QString &systemName, qreal size, qreal iconSize, const std::optional<QString> &help,
                             std::function<void()> action, QWidget *parent)
    : ZelClickable(parent, Motion::hoverMs)
    , m_systemName(systemName)
    , m_size(size)
    , m_iconSize(iconSize)
    , m_action(std::move(action))
{
    // Fixed to the given side, matching sizeHint.
    setFixedSize(QSizeF(size, size).toSize());
    setToolTip(help.value_or(QString()));
}

QSize ZELIconButton::sizeHint() const
{
    return QSizeF(m_size, m_size).toSize();
}

void ZELIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The pill fill's opacity is the hover progress itself, so it appears and disappears with the
    // animation.
    if (hover().progress() > 0)
        p.fillRect(rect(), ZEL::bgPill.resolve(this, hover().progress()));
    const qreal side = Symbols::sideForPointSize(m_iconSize);
    const QRectF r(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
    Symbols::paint(&p, r, m_systemName, hover().mix(ZEL::inkMid.resolve(this), ZEL::ink.resolve(this)));
}

void ZELIconButton::setKeyboardReachable()
{
    enableKeyboard(ReturnKey::activates);
}

void ZELIconButton::activate()
{
    // A button built without an action does nothing when activated.
    if (m_action)
        m_action();
}

ZELToggle::ZELToggle(Binding<bool> isOn, const std::optional<QString> &label, const QFont &labelFont, QWidget *parent)
    : ZelBoolControl(std::move(isOn), Motion::toggleMs, parent)
    , m_label(label)
    , m_labelFont(labelFont)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Qt 6.4 has no switch role; a check box is what screen readers announce as on or off.
ZelAccessibleInfo ZELToggle::accessibleInfo() const
{
    ZelAccessibleInfo info = ZelBoolControl::accessibleInfo();
    info.label = m_label.value_or(QString());
    return info;
}

QSize ZELToggle::sizeHint() const
{
    // Without a label the hint is the bare track.
    if (!m_label)
        return QSize(int(trackWidth), int(trackHeight));
    const QFontMetricsF fm(m_labelFont);
    // Label width, rounded up, then an 8-point gap before the track; height is whichever of track
    // and text is taller.
    return QSizeF(std::ceil(fm.horizontalAdvance(*m_label)) + 8 + trackWidth, qMax(trackHeight, fm.height())).toSize();
}

QRectF ZELToggle::trackRect() const
{
    // The track is right-aligned and vertically centred, leaving the left side for the label.
    return QRectF(width() - trackWidth, (height() - trackHeight) / 2, trackWidth, trackHeight);
}

QRectF ZELToggle::knobRect() const
{
    const QRectF track = trackRect();
    // With the constants, travel is 34 - 12 - 6 = 16: the knob's left edge moves from 3 to 19
    // inside the track, keeping a 3-point margin at both ends.
    const qreal travel = trackWidth - knobSide - 6;
    return QRectF(track.left() + 3 + travel * on().progress(), track.top() + 3, knobSide, knobSide);
}

void ZELToggle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_label) {
        p.setFont(m_labelFont);
        p.setPen(ZEL::inkSoft.resolve(this));
        // The label stops 8 points before the track, the same gap sizeHint reserves.
        p.drawText(QRectF(0, 0, width() - trackWidth - 8, height()), Qt::AlignLeft | Qt::AlignVCenter, *m_label);
    }
    const QRectF track = trackRect();
    p.fillRect(track, on().mix(ZEL::bgChip.resolve(this), ZEL::ink.resolve(this)));
    const QColor offBorder = (isHovered() ? ZEL::hairlineStrong : ZEL::hairline).resolve(this);
    // The border fades to transparent as the toggle turns on, and is skipped once fully gone.
    const QColor border = on().mix(offBorder, QColor(0, 0, 0, 0));
    if (border.alpha() > 0)
        strokeBorder(p, track, border);
    p.fillRect(knobRect(), on().mix(ZEL::inkMid.resolve(this), ZEL::onInk.resolve(this)));
}


} // namespace olvane::ui
