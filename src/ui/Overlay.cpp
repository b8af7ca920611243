/*
 * Shows popup menus above page content through one shared centre that holds at most one item: an
 * anchor frame, a preferred width and a content widget. Each ZELOverlayHost watches that centre
 * and the modal centre. The host that shows reparents the content, places it beside the anchor
 * with placeOverlay and fades it in; a host that stops showing hides its children. SelectBase
 * opens a SelectMenu of SelectRows. It goes through the centre when its overlay root says a host
 * is available, and otherwise lies inline over the root. Every menu leaves through moveMenu.
 */
#include "ui/Overlay.h"

#include "ui/Clickable.h"
#include "ui/Modal.h"
#include "ui/MotionEffect.h"
#include "ui/Painting.h"
#include "ui/Pointer.h"
#include "ui/Symbols.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"

#include <QEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace olvane::ui {

namespace {

// Set by setOverlayRoot and read by walking up the parent chain in overlayRoot and
// overlayHostAvailable.
const char *const rootProperty = "zelOverlayRoot";
const char *const hostProperty = "zelOverlayHostAvailable";
// Marks a menu on its way out, which its host leaves alone until it has gone.
const char *const leavingProperty = "zelLeaving";
// How far above its place a menu is when it has faded out.
constexpr qreal menuLift = 4;

// A menu comes and goes the same way: a fade combined with a move from 4 pt above its place. One
// that leaves is deleted once it has faded; one that leaves within 0 ms at once.
void moveMenu(QWidget *menu, bool entering, int durationMs)
{
    if (!entering) {
        menu->setProperty(leavingProperty, true);
        // A fading menu lets clicks pass through to whatever lies beneath it.
        menu->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A zero duration or a hidden menu has nothing to fade out, so it is deleted at once.
        if (durationMs <= 0 || !menu->isVisible()) {
            menu->hide();
            menu->deleteLater();
            return;
        }
    }
    // A menu closed while it still comes in goes back from where it got to.
    const auto *current = qobject_cast<MotionEffect *>(menu->graphicsEffect());
    // The start values are read from the old effect before setGraphicsEffect replaces it, since Qt
    // deletes an effect that is replaced.
    auto *effect = new MotionEffect(menu);
    effect->setOpacity(current ? current->opacity() : entering ? 0.0 : 1.0);
    effect->setOffsetY(current ? current->offsetY() : entering ? -menuLift : 0.0);
    menu->setGraphicsEffect(effect);
    // The group is a child of the effect, so replacing the effect also ends an animation that is
    // still running.
    auto *group = new QParallelAnimationGroup(effect);
    for (const auto &[property, to] : {std::pair{"opacity", entering ? 1.0 : 0.0}, std::pair{"offsetY", entering ? 0.0 : -menuLift}}) {
        auto *a = new QPropertyAnimation(effect, property, group);
        a->setDuration(durationMs);
        a->setEasingCurve(Motion::easeOut());
        a->setEndValue(to);
        group->addAnimation(a);
    }
    QPointer<QWidget> target(menu);
    // Entering removes the effect so the settled menu draws without the offscreen pass; leaving
    // hides and deletes the menu.
    QObject::connect(group, &QAbstractAnimation::finished, menu, [target, entering] {
        if (!target)
            return;
        if (entering) {
            target->setGraphicsEffect(nullptr);
        } else {
            target->hide();
            target->deleteLater();
        }
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

ZELOverlayCenter &ZELOverlayCenter::shared()
{
    // Created once and never deleted, so it outlives every host and select that refers to it.
    static ZELOverlayCenter *center = new ZELOverlayCenter;
    return *center;
}

void ZELOverlayCenter::setItem(std::optional<Item> item, int leaveMs)
{
    // Taken before the replacement. Only content that is gone or changed leaves, so setting an
    // item with the same content keeps it on screen.
    QPointer<QWidget> previous = m_item ? m_item->content : nullptr;
    m_item = std::move(item);
    if (previous && (!m_item || m_item->content != previous))
        moveMenu(previous, false, leaveMs);
    Q_EMIT itemChanged();
}

OverlayPlacement placeOverlay(const QRectF &a, qreal pw, const QSizeF &host)
{
    OverlayPlacement out;
    const qreal spaceBelow = host.height() - a.bottom();
    // A menu flips above the anchor when fewer than 180 points lie below it and more than 180 lie
    // above. Example: in a host 400 high, an anchor from 300 to 324 flips, and y becomes 294.
    out.flipped = spaceBelow < 180 && a.top() > 180;
    const qreal left = qMax(a.left(), qreal(8));
    // Example: with a host 600 wide and pw 140, x is at most 452, so an anchor at 500 moves left
    // to 452; a negative limit clamps to 8.
    const qreal rightLimit = qMax(host.width() - pw - 8, qreal(8));
    out.x = qMin(rightLimit, left);
    // When flipped, y is the menu's bottom edge, and refresh subtracts the height.
    out.y = out.flipped ? qMax(a.top() - 6, qreal(0)) : a.bottom() + 6;
    return out;
}

void setOverlayRoot(QWidget *root, bool hostAvailable)
{
    root->setProperty(rootProperty, true);
    root->setProperty(hostProperty, hostAvailable);
}

QWidget *overlayRoot(const QWidget *widget)
{
    for (QWidget *w = const_cast<QWidget *>(widget); w; w = w->parentWidget()) {
        if (w->property(rootProperty).toBool())
            return w;
    }
    // With no marked root on the chain, the window is the root; a null widget gives null.
    return widget ? widget->window() : nullptr;
}

bool overlayHostAvailable(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property(rootProperty).toBool())
            return w->property(hostProperty).toBool();
    }
    // With no marked root, no host is available.
    return false;
}

ZELOverlayHost::ZELOverlayHost(ZELOverlayCenter &center, bool suppressWhileModalOpen, ZELModalCenter &modalCenter, QWidget *parent)
    : QWidget(parent)
    , m_center(center)
    , m_modalCenter(modalCenter)
    , m_suppress(suppressWhileModalOpen)
{
    setAttribute(Qt::WA_NoSystemBackground);
    if (parent) {
        parent->installEventFilter(this);
        // The host covers its parent, and the event filter keeps it covering the parent after a
        // resize.
        setGeometry(parent->rect());
    }
    connect(&center, &ZELOverlayCenter::itemChanged, this, &ZELOverlayHost::refresh);
    connect(&modalCenter, &ZELModalCenter::itemsChanged, this, &ZELOverlayHost::refresh);
    refresh();
}

bool ZELOverlayHost::isShowing() const
{
    // With suppression on, an open modal hides the menu even though the centre still holds it.
    return m_center.item() && !(m_suppress && !m_modalCenter.items().isEmpty());
}

void ZELOverlayHost::refresh()
{
    const bool showing = isShowing();
    // An idle host lets every click through to the page.
    setAttribute(Qt::WA_TransparentForMouseEvents, !showing);
    if (!showing) {
        // Hand back content this host showed, so the other host can take it; a menu that leaves
        // fades out first.
        bool leaving = false;
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!child->property(leavingProperty).toBool()) {
                child->hide();
            } else {
                leaving = true;
                // Queued so refresh runs after the menu is gone. UniqueConnection stops repeated
                // refreshes from stacking connections.
                connect(child, &QObject::destroyed, this, &ZELOverlayHost::refresh,
                        Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
            }
        }
        // Hidden while idle: lying over the whole window, even a host that paints nothing has
        // every repaint under it (a spinner's, a blinking dot's) composed through it.
        if (!leaving)
            hide();
        return;
    }
    show();
    // Raised so it sits above siblings added after it.
    raise();
    QWidget *content = m_center.item()->content;
    if (!content)
        return;
    // Only content that is new to this host fades in; a refresh caused by a resize just moves the
    // content.
    const bool arriving = content->parentWidget() != this;
    if (arriving)
        content->setParent(this);
    const auto &item = *m_center.item();
    const OverlayPlacement at = placeOverlay(item.anchorFrame, item.preferredWidth, size());
    const QSize hint = content->sizeHint();
    // Width is at least the preferred width; height comes from the size hint.
    const qreal w = qMax(item.preferredWidth, qreal(hint.width()));
    const qreal h = hint.height();
    const qreal top = at.flipped ? at.y - h : at.y;
    content->setGeometry(QRectF(at.x, top, w, h).toRect());
    content->show();
    content->raise();
    // No fade when the host is not visible.
    if (arriving && isVisible())
        moveMenu(content, true, Motion::hoverMs);
}

bool ZELOverlayHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // Returns false so the parent still receives its own resize.
    return false;
}

void ZELOverlayHost::resizeEvent(QResizeEvent *)
{
    // Places the menu again against the new size.
    if (isShowing())
        refresh();
}

void ZELOverlayHost::mousePressEvent(QMouseEvent *event)
{
    // Clicks on the menu reach the menu; anything else lands here and closes it.
    event->accept();
    m_center.setItem(std::nullopt);
}

namespace {

class SelectRow : public ZelClickable
{
public:
    SelectRow(SelectBase *owner, int index, QWidget *parent)
        : ZelClickable(parent, 0)
        , m_owner(owner)
        , m_index(index)
    {
    }

    // Matches the painted layout: 10 points of padding on each side, the label, a 12-point gap and
    // the tick.
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(systemFont(12));
        qreal w = fm.horizontalAdvance(m_owner->labelAt(m_index)) + 20 + 12 + 8 + Symbols::sideForPointSize(9);
        return QSizeF(std::ceil(w), std::ceil(fm.height()) + 12).toSize();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A menu that fades out may outlive its select.
        if (!m_owner)
            return;
        QPainter p(this);
        // Only a hovered row gets the pill background.
        if (isHovered())
            p.fillRect(rect(), ZEL::bgPill.resolve(this));
        const bool selected = m_owner->isSelected(m_index);
        p.setFont(systemFont(12));
        p.setPen((selected ? ZEL::ink : ZEL::inkSoft).resolve(this));
        const qreal tick = Symbols::sideForPointSize(9);
        p.drawText(QRectF(10, 0, width() - 20 - tick - 12, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(p.font()).elidedText(labelText(m_owner->labelAt(m_index)), Qt::ElideRight, width() - 20 - tick - 12));
        if (selected)
            Symbols::paint(&p, QRectF(width() - 10 - tick, (height() - tick) / 2, tick, tick), QStringLiteral("checkmark"),
                           ZEL::ink.resolve(this));
    }
    void activate() override
    {
        // The guard is null once the select is gone, so a late click does nothing.
        if (m_owner)
            m_owner->chooseRow(m_index);
    }
    ZelAccessibleInfo accessibleInfo() const override
    {
        ZelAccessibleInfo info = ZelClickable::accessibleInfo();
        info.role = QAccessible::MenuItem;
        if (m_owner) {
            info.label = m_owner->labelAt(m_index);
            info.checked = m_owner->isSelected(m_index);
        }
        return info;
    }

private:
    QPointer<SelectBase> m_owner;
    int m_index;
};

class SelectMenu : public QWidget
{
public:
    SelectMenu(SelectBase *owner, qreal minWidth)
        : m_minWidth(minWidth)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The rows are fixed when the menu is built, and SelectBase builds a new menu on each
        // open.
        for (int i = 0; i < owner->optionCount(); ++i)
            column->addWidget(new SelectRow(owner, i, this));
    }

    QSize sizeHint() const override
    {
        QSize s = layout()->sizeHint();
        // An empty menu has width minWidth and height 0.
        if (layout()->count() == 0)
            s = QSize(0, 0);
        return QSize(qMax(s.width(), int(std::ceil(m_minWidth))), s.height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ZEL::bgSurface.resolve(this));
        strokeBorder(p, QRectF(rect()), ZEL::hairlineStrong.resolve(this));
    }

private:
    qreal m_minWidth;
};

} // namespace

SelectBase::SelectBase(std::optional<qreal> width, QWidget *parent)
    : ZelClickable(parent, 0)
    , m_width(width)
    , m_open(this, Motion::hoverMs)
{
    if (width)
        setFixedWidth(int(std::lround(*width)));
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Follow the centre: a menu closed from outside (the host's catcher, another select) closes this select too.
    connect(&ZELOverlayCenter::shared(), &ZELOverlayCenter::itemChanged, this, [this] {
        const auto &item = ZELOverlayCenter::shared().item();
        // Inline menus never enter the centre, so this applies only to selects that have a host.
        if (isOpen() && overlayHostAvailable(this) && (!item || item->content != m_menu))
            m_open.setTarget(false);
    });
}

SelectBase::~SelectBase()
{
    // A menu still held by the centre is cleared at once (0 ms); otherwise an inline menu is
    // removed at once.
    const auto &item = ZELOverlayCenter::shared().item();
    if (m_menu && item && item->content == m_menu)
        ZELOverlayCenter::shared().setItem(std::nullopt, 0);
    else
        closeInlineMenu(0);
}

void SelectBase::watch(Notifier *notifier)
{
    // A null notifier is ignored.
    if (notifier) {
        connect(notifier, &Notifier::changed, this, [this] {
            update();
            notifyAccessibleValue(this, currentLabel());
        });
    }
}

ZelAccessibleInfo SelectBase::accessibleInfo() const
{
    ZelAccessibleInfo info = ZelClickable::accessibleInfo();
    info.role = QAccessible::ComboBox;
    info.value = currentLabel();
    info.expanded = isOpen();
    return info;
}

QSize SelectBase::sizeHint() const
{
    const QFontMetricsF fm(systemFont(12));
    const qreal chevron = Symbols::sideForPointSize(8);
    // Example: a 50-point label and chevron c give 78 + c. Without a fixed width the result is at
    // least 90.
    const qreal natural = fm.horizontalAdvance(currentLabel()) + 6 + chevron + 20 + 2;
    const qreal w = m_width ? *m_width : qMax(natural, qreal(90));
    return QSizeF(w, std::ceil(fm.height()) + 12).toSize();
}

QSize SelectBase::minimumSizeHint() const
{
    return QSize(m_width ? int(std::lround(*m_width)) : 90, sizeHint().height());
}

void SelectBase::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r(rect());
    p.fillRect(r, ZEL::bgPill.resolve(this));
    const QColor rest = (isHovered() ? ZEL::hairlineStrong : ZEL::hairline).resolve(this);
    // The border moves from its resting colour toward ink at 0.4 as the open progress rises.
    strokeBorder(p, r, m_open.mix(rest, ZEL::ink.resolve(this, 0.4)));
    const qreal chevron = Symbols::sideForPointSize(8);
    const QRectF textRect(10, 0, width() - 20 - chevron - 6, height());
    p.setFont(systemFont(12));
    p.setPen(ZEL::inkSoft.resolve(this));
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(p.font()).elidedText(labelText(currentLabel()), Qt::ElideRight, textRect.width()));
    const QRectF chevronRect(width() - 10 - chevron, (height() - chevron) / 2, chevron, chevron);
    p.save();
    p.translate(chevronRect.center());
    // The chevron turns with the progress, from 0 degrees when closed to 180 when open.
    p.rotate(180.0 * m_open.progress());
    p.translate(-chevronRect.center());
    Symbols::paint(&p, chevronRect, QStringLiteral("chevron.down"), ZEL::inkMid.resolve(this));
    p.restore();
}

QWidget *SelectBase::buildMenu()
{
    // Without a fixed width the menu is at least 140 wide, the same width given to the centre as
    // the preferred width.
    return new SelectMenu(this, m_width.value_or(140));
}

void SelectBase::setOpen(bool open)
{
    setOpen(open, Motion::hoverMs);
}

void SelectBase::setOpen(bool open, int durationMs)
{
    if (open == isOpen())
        return;
    // The chevron and border follow this transition over durationMs.
    m_open.setTargetWithin(open, durationMs);
    QAccessible::State expanded;
    expanded.expanded = true;
    notifyAccessibleState(this, expanded);
    const bool hosted = overlayHostAvailable(this);
    if (open) {
        QWidget *root = overlayRoot(this);
        if (hosted) {
            m_menu = buildMenu();
            // The anchor is expressed in the root's coordinates, which are the coordinates the
            // host places the menu in.
            const QRectF frame(mapTo(root, QPoint(0, 0)), QSizeF(size()));
            // Replacing the item makes the centre emit itemChanged, which closes any other open
            // select.
            ZELOverlayCenter::shared().setItem(ZELOverlayCenter::Item{frame, m_width.value_or(140), m_menu});
        } else if (root) {
            // No host: the menu lies over the window, 32 pt below the select's top, above its siblings.
            m_menu = buildMenu();
            m_menu->setParent(root);
            const QPoint at = mapTo(root, QPoint(0, 32));
            m_menu->setGeometry(QRect(at, m_menu->sizeHint()));
            m_menu->show();
            m_menu->raise();
            moveMenu(m_menu, true, Motion::hoverMs);
        }
    } else if (hosted) {
        const auto &item = ZELOverlayCenter::shared().item();
        if (item && item->content == m_menu)
            ZELOverlayCenter::shared().setItem(std::nullopt, durationMs);
        // Cleared even when the centre now holds another select's menu, which that select closes
        // itself.
        m_menu = nullptr;
    } else {
        closeInlineMenu(durationMs);
    }
    update();
}

void SelectBase::closeInlineMenu(int leaveMs)
{
    if (m_menu)
        moveMenu(m_menu, false, leaveMs);
    m_menu = nullptr;
}

void SelectBase::chooseRow(int index)
{
    if (index < 0 || index >= optionCount())
        return;
    write(index);
    // Closes over the shorter rowChosenMs rather than the hover duration.
    setOpen(false, Motion::rowChosenMs);
}

void SelectBase::activate()
{
    setOpen(!isOpen());
}

void SelectBase::hideEvent(QHideEvent *)
{
    // Hiding closes the select, so its menu does not stay on screen.
    setOpen(false);
}

} // namespace olvane::ui
