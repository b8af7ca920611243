/*
 * Keeps the app-wide list of modal panels in ZELModalCenter and renders it in ZELModalHost, which
 * gives each item a ModalLayer: a dimmed backdrop over the window with the panel centred and sized
 * by modalPanelSize. On every change of the list, reconcile drops layers whose items are gone,
 * fading the top one out from a snapshot, creates layers for new items in list order and raises
 * them. It then hands the keyboard to a newly pushed top panel, or back to where it was before a
 * closed panel opened. ZELModal turns a Boolean binding into pushes and removals. Each pushed
 * panel carries its dismiss action in a named child object that zelDismiss finds from any widget
 * inside.
 */
#include "ui/Modal.h"

#include "ui/FocusRing.h"
#include "ui/ModalKeyboard.h"
#include "ui/Motion.h"
#include "ui/MotionEffect.h"
#include "ui/Overlay.h"
#include "ui/Painting.h"
#include "ui/Zel.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace olvane::ui {

ZELModalCenter &ZELModalCenter::shared()
{
    // Allocated once and never freed, so it outlives every host connected to it.
    static ZELModalCenter *center = new ZELModalCenter;
    return *center;
}

void ZELModalCenter::dropRemovedContent(const QList<Item> &before)
{
    for (const Item &old : before) {
        // Items are matched by id, not by content; only content whose id left the list is dropped.
        const bool kept = std::any_of(m_items.begin(), m_items.end(), [&](const Item &i) { return i.id == old.id; });
        if (!kept && old.content)
            old.content->deleteLater();
    }
}

void ZELModalCenter::setItems(QList<Item> items)
{
    const QList<Item> before = m_items;
    m_items = std::move(items);
    Q_EMIT itemsChanged();
    // Deletion follows the signal so hosts reconcile while the content still exists; deleteLater
    // defers it further to the event loop.
    dropRemovedContent(before);
}

// Appending drops nothing, so it skips the comparison setItems makes.
void ZELModalCenter::append(Item item)
{
    m_items.append(std::move(item));
    Q_EMIT itemsChanged();
}

void ZELModalCenter::remove(const QUuid &id)
{
    QList<Item> kept;
    for (const Item &i : std::as_const(m_items)) {
        if (i.id != id)
            kept.append(i);
    }
    // An unknown id leaves the same list, but itemsChanged is still emitted.
    setItems(kept);
}

QSizeF modalPanelSize(const QSizeF &host, qreal maxWidth, std::optional<qreal> maxHeight, qreal contentMinWidth,
                      const std::function<qreal(qreal)> &contentHeightForWidth)
{
    // A 24 pt margin on each side. For a 900 x 600 host, maxWidth 480 and content minimum 300: w =
    // max(min(852, 480), 300) = 480; with no maxHeight and content 700 tall, h = min(552, 700) =
    // 552.
    const qreal offeredW = qMax(qreal(0), host.width() - 48);
    const qreal offeredH = qMax(qreal(0), host.height() - 48);
    // The content's minimum width wins over both the window and maxWidth.
    const qreal w = qMax(qMin(offeredW, maxWidth), contentMinWidth);
    const qreal contentH = contentHeightForWidth(w);
    // A given maxHeight replaces the content height rather than capping it, so the panel takes
    // that height (negatives count as 0) unless the window offers less.
    const qreal h = qMin(offeredH, maxHeight ? qMax(*maxHeight, qreal(0)) : contentH);
    return {w, h};
}

namespace {

const char *const dismissHolderName = "zelDismissHolder";

// Holds a panel's dismiss action as a child object found by its object name.
class DismissHolder : public QObject
{
public:
    DismissHolder(QObject *parent, std::function<void()> dismiss)
        : QObject(parent)
        , action(std::move(dismiss))
    {
        setObjectName(QLatin1String(dismissHolderName));
    }
    std::function<void()> action;
};

// The panel's surface: page fill, content, and the strong hairline on its edge.
class PanelFrame : public QWidget
{
public:
    PanelFrame(QWidget *content, QWidget *parent)
        : QWidget(parent)
        , m_content(content)
    {
        holdFocusRings(this);
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        if (content) {
            content->setParent(this);
            box->addWidget(content, 0, Qt::AlignVCenter);
            content->show();
        }
    }

    qreal contentMinWidth() const { return m_content ? m_content->minimumSizeHint().width() : 0; }
    qreal contentHeight(qreal w) const
    {
        if (!m_content)
            return 0;
        // Asking the frame's layout gives wrapping content the height it needs at the panel's
        // actual width; other content gives its size hint.
        if (layout()->hasHeightForWidth())
            return layout()->heightForWidth(int(w));
        return m_content->sizeHint().height();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ZEL::bgPage.resolve(this));
    }
private:
    QPointer<QWidget> m_content;
};

class ModalLayer : public QWidget
{
public:
    ModalLayer(const ZELModalCenter::Item &item, QWidget *host)
        : QWidget(host)
        , m_id(item.id)
        , m_maxWidth(item.maxWidth)
        , m_maxHeight(item.maxHeight)
        , m_focusReturn(host->window()->focusWidget())
    {
        setObjectName(QStringLiteral("zelModalLayer"));
        m_frame = new PanelFrame(item.content, this);
        addBorderOverlay(m_frame, ZEL::hairlineStrong);
        setGeometry(host->rect());
        layoutPanel();
    }

    QUuid id() const { return m_id; }
    PanelFrame *frame() const { return m_frame; }
    // Where the keyboard was when the panel opened.
    const FocusReturn &focusReturn() const { return m_focusReturn; }

    void layoutPanel()
    {
        const QSizeF s = modalPanelSize(size(), m_maxWidth, m_maxHeight, m_frame->contentMinWidth(),
                                        [this](qreal w) { return m_frame->contentHeight(w); });
        // The panel is centred in the layer, which covers the whole host.
        const QPointF origin((width() - s.width()) / 2, (height() - s.height()) / 2);
        m_frame->setGeometry(QRectF(origin, s).toRect());
    }

    // The backdrop fades in over the whole window; only the panel grows from 0.97 of its size.
    void animateIn()
    {
        const Motion::Spring spring = Motion::spring(0.28, 0.86);
        auto *effect = new MotionEffect(m_frame);
        m_frame->setGraphicsEffect(effect);
        auto *entrance = new QVariantAnimation(this);
        entrance->setDuration(spring.durationMs);
        entrance->setEasingCurve(spring.curve);
        entrance->setStartValue(0.0);
        entrance->setEndValue(1.0);
        // One progress value drives the backdrop alpha and the panel's opacity together, while the
        // scale goes from 0.97 to 1.0.
        const auto step = [this, effect](qreal progress) {
            m_backdrop = qBound(0.0, progress, 1.0);
            effect->setOpacity(m_backdrop);
            effect->setScale(0.97 + 0.03 * progress);
            update();
        };
        // Applied at 0 before the animation starts, so the first paint shows neither the panel nor
        // the dim.
        step(0.0);
        connect(entrance, &QVariantAnimation::valueChanged, this, [step](const QVariant &v) { step(v.toReal()); });
        connect(entrance, &QVariantAnimation::finished, this, [this] {
            m_backdrop = 1.0;
            // The effect is removed once the panel stands at full size and opacity.
            m_frame->setGraphicsEffect(nullptr);
            update();
        });
        entrance->start(QAbstractAnimation::DeleteWhenStopped);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Black at up to 35% alpha: 0.35 x 255 rounds to 89 when fully in.
        p.fillRect(rect(), QColor(0, 0, 0, qRound(0.35 * 255 * m_backdrop)));
    }
    void resizeEvent(QResizeEvent *) override { layoutPanel(); }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Every press is accepted, so no click reaches the page beneath the backdrop.
        event->accept();
        // Dismissal needs a left press outside the panel and a release outside it too; a drag that
        // starts inside and ends outside does nothing.
        m_pressOnBackdrop = event->button() == Qt::LeftButton && !m_frame->geometry().contains(event->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!m_pressOnBackdrop || m_frame->geometry().contains(event->position().toPoint()))
            return;
        m_pressOnBackdrop = false;
        for (const auto &item : ZELModalCenter::shared().items()) {
            if (item.id == m_id && item.dismiss) {
                // Copied first, because calling it can change the item list this reference points
                // into.
                const auto dismiss = item.dismiss;
                dismiss();
                return;
            }
        }
    }
    bool event(QEvent *event) override
    {
        // Content whose size hint changes posts LayoutRequest, so the panel is resized and
        // recentred.
        if (event->type() == QEvent::LayoutRequest)
            layoutPanel();
        return QWidget::event(event);
    }
    // Tab and Shift+Tab go round the panel's own controls only.
    bool focusNextPrevChild(bool next) override
    {
        // A hidden layer does not capture Tab.
        if (!isVisible())
            return QWidget::focusNextPrevChild(next);
        if (QWidget *stop = nextTabStop(m_frame, window()->focusWidget(), next))
            stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        // Returns true even when no stop is found, so Tab never moves the keyboard out of the
        // panel.
        return true;
    }

private:
    QUuid m_id;
    qreal m_maxWidth;
    std::optional<qreal> m_maxHeight;
    FocusReturn m_focusReturn;
    PanelFrame *m_frame;
    qreal m_backdrop = 1.0;
    bool m_pressOnBackdrop = false;
};

// A picture of a removed top panel that fades out and then goes away.
class FadingSnapshot : public QWidget
{
public:
    FadingSnapshot(const QPixmap &picture, QWidget *host)
        : QWidget(host)
        , m_picture(picture)
    {
        // The picture takes no clicks, so what lies beneath it can be used while it fades.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(host->rect());
        auto *effect = new MotionEffect(this);
        setGraphicsEffect(effect);
        auto *fade = new QPropertyAnimation(effect, "opacity", this);
        const Motion::Spring spring = Motion::spring(0.28, 0.86);
        fade->setDuration(spring.durationMs);
        fade->setEasingCurve(spring.curve);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        // The snapshot deletes itself when the fade ends, and its destroyed signal tells the host.
        connect(fade, &QPropertyAnimation::finished, this, &QObject::deleteLater);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
        show();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
};

} // namespace

ZELModalHost::ZELModalHost(ZELModalCenter &center, QWidget *parent)
    : QWidget(parent)
    , m_center(center)
    , m_keyboard(new ModalKeyboard(parent, this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    if (parent) {
        // Watching the parent keeps the host covering it on resize and raised over widgets added
        // later.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    connect(&center, &ZELModalCenter::itemsChanged, this, &ZELModalHost::reconcile);
    reconcile();
}

QWidget *ZELModalHost::panelFor(const QUuid &id) const
{
    for (const auto &layer : m_layers) {
        // Layers are QPointers, so a deleted layer reads as null and is skipped.
        auto *l = static_cast<ModalLayer *>(layer.data());
        if (l && l->id() == id)
            return l->frame();
    }
    return nullptr;
}

void ZELModalHost::reconcile()
{
    const auto &items = m_center.items();
    // Remembered before any layer is dropped, so only the closing of the top panel hands the
    // keyboard back.
    auto *oldTop = m_layers.isEmpty() ? nullptr : static_cast<ModalLayer *>(m_layers.last().data());
    std::optional<FocusReturn> focusReturn;
    // The panels change under the keyboard: nothing is held until the new top is known.
    m_keyboard->setTopPanel(nullptr);
    // Shown before its layers, which animate in only on screen.
    if (!items.isEmpty())
        show();

    // Drop layers whose item is gone; the top one fades out from a picture of itself.
    QList<QPointer<QWidget>> kept;
    for (const auto &layer : std::as_const(m_layers)) {
        auto *l = static_cast<ModalLayer *>(layer.data());
        if (!l)
            continue;
        const bool present = std::any_of(items.begin(), items.end(), [&](const auto &i) { return i.id == l->id(); });
        if (present) {
            kept.append(layer);
            continue;
        }
        if (l == oldTop) {
            focusReturn = l->focusReturn();
            if (isVisible()) {
                // m_fading counts the live snapshots; followItems keeps the host visible while any
                // remains, and the queued connection runs once the snapshot is gone.
                ++m_fading;
                connect(
                    new FadingSnapshot(l->grab(), this), &QObject::destroyed, this,
                    [this] {
                        --m_fading;
                        followItems();
                    },
                    Qt::QueuedConnection);
            }
        }
        // Let go of the keyboard here rather than have Qt pass it to whatever follows in the chain.
        if (QWidget *focus = window()->focusWidget(); focus && l->isAncestorOf(focus))
            focus->clearFocus();
        // Hidden at once and deleted later, so nothing of it paints during the fade.
        l->hide();
        l->deleteLater();
    }
    m_layers = kept;

    // Add layers for new items, in stack order.
    QList<QPointer<QWidget>> ordered;
    bool pushed = false;
    for (const auto &item : items) {
        QWidget *layer = nullptr;
        for (const auto &existing : std::as_const(m_layers)) {
            // Only the layers kept above are searched, so none of them is null.
            if (static_cast<ModalLayer *>(existing.data())->id() == item.id)
                layer = existing;
        }
        if (!layer) {
            auto *created = new ModalLayer(item, this);
            created->show();
            // Ends true only when the last item got a new layer, so a panel set lower in the list
            // neither animates nor takes the keyboard.
            pushed = item.id == items.last().id;
            if (pushed && isVisible())
                created->animateIn();
            layer = created;
        }
        ordered.append(layer);
    }
    m_layers = ordered;
    // Raising in list order puts the last item on top.
    for (const auto &layer : std::as_const(m_layers))
        layer->raise();

    if (items.isEmpty()) {
        // The inner overlay host exists only while panels are open, and is raised above them.
        delete m_overlayHost;
    } else {
        if (!m_overlayHost)
            m_overlayHost = new ZELOverlayHost(ZELOverlayCenter::shared(), false, m_center, this);
        m_overlayHost->raise();
    }
    // With no items, clicks pass through the host to the page.
    setAttribute(Qt::WA_TransparentForMouseEvents, items.isEmpty());
    if (!items.isEmpty())
        raise();
    followItems();

    // The top panel holds the keyboard; a panel that closed gives it back where it came from.
    auto *top = m_layers.isEmpty() ? nullptr : static_cast<ModalLayer *>(m_layers.last().data());
    m_keyboard->setTopPanel(top ? top->frame() : nullptr);
    // A newly pushed panel takes the keyboard. If the old top closed instead, the keyboard returns
    // to where it was when that panel opened, restored within the new top frame, or the window
    // when none is left.
    if (pushed)
        m_keyboard->focusPanel();
    else if (focusReturn)
        focusReturn->restore(top ? static_cast<QWidget *>(top->frame()) : window());
}

void ZELModalHost::followItems()
{
    // Hidden with no panel and no fading picture of one: lying over the whole window, even an
    // empty host has every repaint under it composed through it.
    setVisible(!m_center.items().isEmpty() || m_fading > 0);
}

bool ZELModalHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != parentWidget())
        return false;
    if (event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        for (const auto &layer : std::as_const(m_layers)) {
            if (layer)
                layer->setGeometry(rect());
        }
    } else if (event->type() == QEvent::ChildAdded && !m_center.items().isEmpty()
               && static_cast<QChildEvent *>(event)->child()->isWidgetType()) {
        // A widget added to the page later would lie above the backdrop and take clicks.
        raise();
    }
    // The parent's events are never consumed.
    return false;
}

void installOverlayAndModalHosts(QWidget *root)
{
    setOverlayRoot(root, true);
    // Each host shows itself while it has something to show.
    new ZELOverlayHost(ZELOverlayCenter::shared(), true, ZELModalCenter::shared(), root);
    auto *modal = new ZELModalHost(ZELModalCenter::shared(), root);
    // Raised so panels lie above the overlay host created just before.
    modal->raise();
}

std::function<void()> zelDismiss(const QWidget *widget)
{
    // Walks up from the widget, and the nearest panel with a holder wins; outside any panel the
    // result does nothing.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *holder = w->findChild<DismissHolder *>(QLatin1String(dismissHolderName), Qt::FindDirectChildrenOnly))
            return holder->action;
    }
    return [] {};
}

void setZelDismiss(QWidget *panel, std::function<void()> dismiss)
{
    // Owned by the panel, so the action is deleted together with it.
    new DismissHolder(panel, std::move(dismiss));
}

QUuid pushModalPanel(QWidget *content, qreal maxWidth, std::optional<qreal> maxHeight, std::function<void()> dismiss)
{
    const QUuid id = QUuid::createUuid();
    // The same dismiss is stored twice: on the content for zelDismiss, and in the item for
    // backdrop clicks.
    setZelDismiss(content, dismiss);
    ZELModalCenter::shared().append({id, maxWidth, maxHeight, content, std::move(dismiss)});
    return id;
}

ZELModal::ZELModal(QWidget *presenter, Binding<bool> isPresented, qreal maxWidth, std::function<QWidget *()> panel)
    : QObject(presenter)
    , m_isPresented(std::move(isPresented))
    , m_maxWidth(maxWidth)
    , m_panel(std::move(panel))
    , m_last(m_isPresented.get())
{
    if (auto *n = m_isPresented.notifier())
        connect(n, &Notifier::changed, this, &ZELModal::changed);
}

void ZELModal::changed()
{
    const bool now = m_isPresented.get();
    // Repeated notifications of the same value are ignored, so a panel is not pushed twice.
    if (now == m_last)
        return;
    m_last = now;
    if (now) {
        // The id is known only after pushModalPanel returns, so the closure reads it through a
        // shared holder filled just after.
        auto holder = std::make_shared<QUuid>();
        QPointer<ZELModal> self(this);
        const Binding<bool> binding = m_isPresented;
        const QUuid id = pushModalPanel(m_panel(), m_maxWidth, std::nullopt, [self, binding, holder] {
            // Writing the flag can drop the stored copy of this closure: keep what it needs on the stack.
            const QUuid pushed = *holder;
            const QPointer<ZELModal> presenter = self;
            const Binding<bool> flag = binding;
            // The presenter may be gone; the panel still closes.
            if (presenter)
                flag.set(false);
            // If writing the flag already removed the panel through changed(), this removal finds
            // nothing to drop.
            ZELModalCenter::shared().remove(pushed);
        });
        *holder = id;
        m_pushedId = id;
    } else if (m_pushedId) {
        // Reset before removing, so a change that arrives during the removal sees no pushed panel.
        const QUuid id = *m_pushedId;
        m_pushedId.reset();
        ZELModalCenter::shared().remove(id);
    }
}

ZELModal *zelModal(QWidget *presenter, Binding<bool> isPresented, qreal maxWidth, std::function<QWidget *()> panel)
{
    // The presenter owns the result through QObject parentage.
    return new ZELModal(presenter, std::move(isPresented), maxWidth, std::move(panel));
}

} // namespace olvane::ui
