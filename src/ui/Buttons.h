#pragma once

#include "ui/Binding.h"
#include "ui/Clickable.h"
#include "ui/Motion.h"
#include "ui/Zel.h"

#include <QAbstractButton>
#include <QFont>
#include <QMetaType>

#include <functional>
#include <optional>
#include <variant>

namespace olvane::ui {

enum class ZELControlSize { small, regular, large };

// The four button styles; a page builds a ZelButton and gives it one of them.
struct ZELPrimary {
    ZELControlSize size = ZELControlSize::regular;
};
struct ZELSecondary {
    ZELControlSize size = ZELControlSize::regular;
};
struct ZELGhost {
    ZELControlSize size = ZELControlSize::regular;
    ZelToken tint = ZEL::inkMid;
};
struct ZELDanger {
    ZELControlSize size = ZELControlSize::regular;
};
using ButtonStyle = std::variant<ZELPrimary, ZELSecondary, ZELGhost, ZELDanger>;

struct ButtonMetrics {
    qreal fontSize = 0;
    qreal horizontalInset = 0;
    qreal verticalInset = 0;
};
ButtonMetrics buttonMetrics(const ButtonStyle &style);

struct ButtonState {
    bool enabled = true;
    bool pressed = false;
    bool hovered = false;
};

// What a style draws in a state: tokens with the opacity they are drawn at.
struct ButtonLook {
    ZelToken label;
    qreal labelOpacity = 1.0;
    std::optional<ZelToken> fill;
    qreal fillOpacity = 1.0;
    std::optional<ZelToken> border;
    QFont::Weight weight = QFont::Normal;
};
ButtonLook buttonLook(const ButtonStyle &style, const ButtonState &state);

// A flat push button drawn in one of the four styles, with an optional leading symbol.
// A Tab stop with the focus ring; Space and Return press it.
class ZelButton : public QAbstractButton, public ZelAccessible
{
    Q_OBJECT
public:
    ZelButton(const QString &text, const ButtonStyle &style, QWidget *parent = nullptr);
    ZelButton(const QString &text, const QString &symbol, const ButtonStyle &style, QWidget *parent = nullptr);

    void setButtonStyle(const ButtonStyle &style);
    const ButtonStyle &buttonStyle() const { return m_style; }
    void setSymbol(const QString &symbol);
    QString symbol() const { return m_symbol; }
    bool isHovered() const { return m_hover.target(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    ZelAccessibleInfo accessibleInfo() const override;
    void accessiblePress() override { click(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void changeEvent(QEvent *) override;

    // Room and painting for something drawn before the label (the async button's spinner).
    virtual qreal leadingWidth() const { return 0; }
    virtual void paintLeading(QPainter &, const QRectF &, const QColor &) { }

    QFont labelFont() const;

private:
    QColor resolvedLabel() const;
    ButtonStyle m_style;
    QString m_symbol;
    Transition m_hover;
};

// A square icon control: a symbol that darkens and gets a pill fill while hovered; one click runs the action.
// It takes no keyboard focus unless it is made keyboard reachable.
class ZELIconButton : public ZelClickable
{
    Q_OBJECT
public:
    ZELIconButton(const QString &systemName, qreal size, qreal iconSize, const std::optional<QString> &help,
                  std::function<void()> action, QWidget *parent = nullptr);

    QString systemName() const { return m_systemName; }
    QSize sizeHint() const override;
    // Makes it a Tab stop with the focus ring that Space and Return press: a panel's close button,
    // so a keyboard user can always leave the panel.
    void setKeyboardReachable();

protected:
    void paintEvent(QPaintEvent *) override;
    void activate() override;

private:
    QString m_systemName;
    qreal m_size;
    qreal m_iconSize;
    std::function<void()> m_action;
};

// An on/off switch with an optional label; a click anywhere on the row, or Space, flips the bound value.
class ZELToggle : public ZelBoolControl
{
    Q_OBJECT
public:
    static constexpr qreal trackWidth = 34;
    static constexpr qreal trackHeight = 18;
    static constexpr qreal knobSide = 12;

    ZELToggle(Binding<bool> isOn, const std::optional<QString> &label = std::nullopt,
              const QFont &labelFont = systemFont(13), QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The track's rectangle inside the widget.
    QRectF trackRect() const;
    // The knob's rectangle inside the widget at the current animation position.
    QRectF knobRect() const;

    ZelAccessibleInfo accessibleInfo() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::optional<QString> m_label;
    QFont m_labelFont;
};

} // namespace olvane::ui

Q_DECLARE_METATYPE(olvane::ui::ButtonStyle)
