#pragma once

#include "ui/Binding.h"
#include "ui/Clickable.h"
#include "ui/Motion.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

namespace olvane::ui {

class ZELModalCenter;

// The one anchored overlay of the window (a select's open menu); assigning replaces or closes it.
class ZELOverlayCenter : public QObject
{
    Q_OBJECT
public:
    struct Item {
        QRectF anchorFrame; // in the overlay root's coordinates
        qreal preferredWidth = 140;
        QPointer<QWidget> content; // owned by the centre from now on
    };

    static ZELOverlayCenter &shared();

    const std::optional<Item> &item() const { return m_item; }
    // Notifies on every assignment; replaced content fades out over leaveMs, then is deleted.
    void setItem(std::optional<Item> item, int leaveMs = Motion::hoverMs);

Q_SIGNALS:
    void itemChanged();

private:
    ZELOverlayCenter() = default;
    std::optional<Item> m_item;
};

// Where the host puts an overlay: x of the left edge; y of the top edge when opening below,
// of the bottom edge when flipped above the anchor.
struct OverlayPlacement {
    qreal x = 0;
    qreal y = 0;
    bool flipped = false;
};
OverlayPlacement placeOverlay(const QRectF &anchor, qreal preferredWidth, const QSizeF &host);

// The window root whose coordinates anchor overlays; the dashboard window marks its content widget.
void setOverlayRoot(QWidget *root, bool hostAvailable);
QWidget *overlayRoot(const QWidget *widget);
bool overlayHostAvailable(const QWidget *widget);

// Draws the centre's item over the widget it is laid on and closes it on a click outside.
// Takes no clicks while nothing is shown, or while suppressed by an open modal panel.
class ZELOverlayHost : public QWidget
{
    Q_OBJECT
public:
    ZELOverlayHost(ZELOverlayCenter &center, bool suppressWhileModalOpen, ZELModalCenter &modalCenter, QWidget *parent);

    bool isShowing() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void refresh();
    ZELOverlayCenter &m_center;
    ZELModalCenter &m_modalCenter;
    bool m_suppress;
};

// The untyped part of the drop-down select: the button, its open state and its menu.
// It has no keyboard handling; accessibility sees a combo box with the chosen option as its value.
class SelectBase : public ZelClickable
{
    Q_OBJECT
public:
    virtual int optionCount() const = 0;
    virtual QString labelAt(int index) const = 0;
    virtual QString currentLabel() const = 0;
    virtual bool isSelected(int index) const = 0;

    bool isOpen() const { return m_open.target(); }
    // How open the button looks as it turns (0 closed, 1 open): its chevron and border follow it.
    qreal openLook() const { return m_open.progress(); }
    // Opens or closes the menu, as a click on the button does.
    void setOpen(bool open);
    // Chooses a row of the open menu, as a click on it does.
    void chooseRow(int index);
    QWidget *menu() const { return m_menu; }

    ZelAccessibleInfo accessibleInfo() const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    ~SelectBase() override;

protected:
    SelectBase(std::optional<qreal> width, QWidget *parent);
    void watch(Notifier *notifier);
    virtual void write(int index) = 0;

    void paintEvent(QPaintEvent *) override;
    void activate() override;
    void hideEvent(QHideEvent *) override;

private:
    void setOpen(bool open, int durationMs);
    QWidget *buildMenu();
    void closeInlineMenu(int leaveMs);
    std::optional<qreal> m_width;
    Transition m_open;
    QPointer<QWidget> m_menu;
};

template<typename T>
class ZELSelect : public SelectBase
{
public:
    ZELSelect(QList<T> options, Binding<T> selection, std::function<QString(const T &)> display,
              std::optional<qreal> width = std::nullopt, QWidget *parent = nullptr)
        : SelectBase(width, parent)
        , m_options(std::move(options))
        , m_selection(std::move(selection))
        , m_display(std::move(display))
    {
        watch(m_selection.notifier());
    }

    int optionCount() const override { return int(m_options.size()); }
    QString labelAt(int index) const override { return m_display(m_options.at(index)); }
    QString currentLabel() const override { return m_display(m_selection.get()); }
    bool isSelected(int index) const override { return m_options.at(index) == m_selection.get(); }

protected:
    void write(int index) override { m_selection.set(m_options.at(index)); }

private:
    QList<T> m_options;
    Binding<T> m_selection;
    std::function<QString(const T &)> m_display;
};

} // namespace olvane::ui

namespace olvane::ui {

// A select option's own text when the page gives no display function.
inline QString displayText(const QString &value)
{
    return value;
}
template<typename T>
    requires std::is_arithmetic_v<T>
QString displayText(T value)
{
    return QString::number(value);
}

template<typename T>
ZELSelect<T> *makeSelect(QList<T> options, Binding<T> selection, std::optional<qreal> width = std::nullopt,
                         QWidget *parent = nullptr)
{
    return new ZELSelect<T>(std::move(options), std::move(selection), [](const T &v) { return displayText(v); }, width, parent);
}

} // namespace olvane::ui
