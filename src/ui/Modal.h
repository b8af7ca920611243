#pragma once

#include "ui/Binding.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

namespace olvane::ui {

class ModalKeyboard;

// The application's one stack of modal panels; the last item is on top.
class ZELModalCenter : public QObject
{
    Q_OBJECT
public:
    struct Item {
        QUuid id;
        qreal maxWidth = 380;
        std::optional<qreal> maxHeight;
        QPointer<QWidget> content; // owned by the stack from the push on
        std::function<void()> dismiss;
    };

    static ZELModalCenter &shared();

    const QList<Item> &items() const { return m_items; }
    void setItems(QList<Item> items);
    void append(Item item);
    // Removes every item with this id, keeping the order of the rest; notifies once even when none matched.
    void remove(const QUuid &id);

Q_SIGNALS:
    void itemsChanged();

private:
    ZELModalCenter() = default;
    void dropRemovedContent(const QList<Item> &before);
    QList<Item> m_items;
};

// Size of a panel frame in a host of `host` size: at most maxWidth wide and the host less 48 pt,
// never narrower than the content needs; as tall as the content, or maxHeight, and never taller than
// the host less 48 pt (content taller than that scrolls, as a long dialog message does).
QSizeF modalPanelSize(const QSizeF &host, qreal maxWidth, std::optional<qreal> maxHeight, qreal contentMinWidth,
                      const std::function<qreal(qreal width)> &contentHeightForWidth);

// Draws the stack over the widget it is laid on: per item a dimming backdrop and the panel; a click on
// a backdrop dismisses that item. While any panel is open it also carries an overlay host above them.
// The top panel holds the keyboard: a panel that opens takes it (on its first control, unless it put
// it somewhere itself), Tab goes round the top panel's controls, nothing under the backdrop reacts to
// keys, and a panel that closes hands it back to the control that had it when it opened.
class ZELModalHost : public QWidget
{
    Q_OBJECT
public:
    ZELModalHost(ZELModalCenter &center, QWidget *parent);

    // The panel frame that shows the item with this id, if any.
    QWidget *panelFor(const QUuid &id) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reconcile();
    void followItems();
    ZELModalCenter &m_center;
    ModalKeyboard *m_keyboard;
    QList<QPointer<QWidget>> m_layers;
    QPointer<QWidget> m_overlayHost;
    int m_fading = 0; // pictures of closed panels still fading out
};

// Lays the overlay and modal hosts over a window's content and marks it as the overlay root.
void installOverlayAndModalHosts(QWidget *root);

// The closing action of the panel a widget sits in; calling it outside a panel does nothing.
std::function<void()> zelDismiss(const QWidget *widget);
void setZelDismiss(QWidget *panel, std::function<void()> dismiss);

// Presents a panel while a Boolean binding is true. Only changes act: the value the binding has when
// this is attached shows nothing. Dismissal (backdrop, zelDismiss) writes false and removes the panel.
class ZELModal : public QObject
{
    Q_OBJECT
public:
    ZELModal(QWidget *presenter, Binding<bool> isPresented, qreal maxWidth, std::function<QWidget *()> panel);
    std::optional<QUuid> pushedId() const { return m_pushedId; }

private:
    void changed();
    Binding<bool> m_isPresented;
    qreal m_maxWidth;
    std::function<QWidget *()> m_panel;
    bool m_last = false;
    std::optional<QUuid> m_pushedId;
};

ZELModal *zelModal(QWidget *presenter, Binding<bool> isPresented, qreal maxWidth, std::function<QWidget *()> panel);

// Pushes one panel for the pushed id; shared by the item variant.
QUuid pushModalPanel(QWidget *content, qreal maxWidth, std::optional<qreal> maxHeight, std::function<void()> dismiss);

// Presents a panel while an optional item holds a value; a new item id replaces the panel.
template<typename Item>
class ZELItemModal : public QObject
{
public:
    using Id = std::decay_t<decltype(std::declval<Item>().id)>;

    ZELItemModal(QWidget *presenter, Binding<std::optional<Item>> item, qreal maxWidth, std::function<QWidget *(const Item &)> panel)
        : QObject(presenter)
        , m_item(std::move(item))
        , m_maxWidth(maxWidth)
        , m_panel(std::move(panel))
    {
        m_lastId = idOf(m_item.get());
        if (auto *n = m_item.notifier())
            connect(n, &Notifier::changed, this, [this] { changed(); });
    }

    std::optional<QUuid> pushedId() const { return m_pushedId; }

private:
    static std::optional<Id> idOf(const std::optional<Item> &it)
    {
        if (!it)
            return std::nullopt;
        return it->id;
    }

    void changed()
    {
        const auto current = m_item.get();
        const auto id = idOf(current);
        if (id == m_lastId)
            return;
        m_lastId = id;
        if (m_pushedId) {
            ZELModalCenter::shared().remove(*m_pushedId);
            m_pushedId.reset();
        }
        if (!current)
            return;
        auto holder = std::make_shared<QUuid>();
        auto binding = m_item;
        QPointer<QObject> self(this);
        QUuid pushed = pushModalPanel(m_panel(*current), m_maxWidth, 680.0, [self, binding, holder] {
            // Writing the item can drop the stored copy of this closure: keep what it needs on the stack.
            const QUuid id = *holder;
            const QPointer<QObject> presenter = self;
            const auto item = binding;
            // The presenter may be gone; the panel still closes.
            if (presenter)
                item.set(std::nullopt);
            ZELModalCenter::shared().remove(id);
        });
        *holder = pushed;
        m_pushedId = pushed;
    }

    Binding<std::optional<Item>> m_item;
    qreal m_maxWidth;
    std::function<QWidget *(const Item &)> m_panel;
    std::optional<Id> m_lastId;
    std::optional<QUuid> m_pushedId;
};

template<typename Item>
ZELItemModal<Item> *zelModal(QWidget *presenter, Binding<std::optional<Item>> item, qreal maxWidth,
                             std::function<QWidget *(const Item &)> panel)
{
    return new ZELItemModal<Item>(presenter, std::move(item), maxWidth, std::move(panel));
}

} // namespace olvane::ui
