#include "ui/Backdrop.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace olvane::ui {

Backdrop::Backdrop(QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
    , m_ancestors(this)
{
    widget->installEventFilter(this);
    m_ancestors.watch(widget);
}

void Backdrop::refresh()
{
    if (m_fresh || !take())
        return;
    m_fresh = true;
    m_widget->setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void Backdrop::drop()
{
    if (!m_fresh)
        return;
    m_fresh = false;
    // Often called while the window paints: the widget turns transparent and repaints over its
    // ancestors once that pass is over.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_fresh)
                return;
            m_widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
            m_widget->update();
        },
        Qt::QueuedConnection);
}

bool Backdrop::take()
{
    if (!m_widget->isVisible() || m_widget->isWindow() || m_ancestors.ancestors().isEmpty() || m_widget->size().isEmpty())
        return false;
    // An effect draws its widget's children through itself; such a widget is left to Qt.
    if (m_widget->graphicsEffect())
        return false;
    for (const QPointer<QWidget> &ancestor : m_ancestors.ancestors()) {
        if (!ancestor || ancestor->graphicsEffect())
            return false;
    }
    const qreal ratio = m_widget->devicePixelRatioF();
    m_copy = QImage(m_widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    m_copy.setDevicePixelRatio(ratio);
    m_copy.fill(Qt::transparent);
    // Each ancestor paints itself alone, the window first, as the window's backing store has it.
    m_taking = true;
    for (auto it = m_ancestors.ancestors().crbegin(); it != m_ancestors.ancestors().crend(); ++it) {
        QWidget *ancestor = *it;
        const QRect place(m_widget->mapTo(ancestor, QPoint()), m_widget->size());
        const QRect painted = place & ancestor->rect();
        if (painted.isEmpty())
            continue;
        ancestor->render(&m_copy, painted.topLeft() - place.topLeft(), QRegion(painted),
                         ancestor->isWindow() ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
    }
    m_taking = false;
    return true;
}

void Backdrop::paint(QPainter &painter) const
{
    // An opaque widget must cover its rectangle: until it turns transparent after a drop, the old
    // copy is still the best guess.
    if (!m_widget->testAttribute(Qt::WA_OpaquePaintEvent) || m_copy.isNull())
        return;
    const QPainter::CompositionMode mode = painter.compositionMode();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(), m_copy);
    painter.setCompositionMode(mode);
}

bool Backdrop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget) {
        switch (event->type()) {
        case QEvent::ParentChange:
            m_ancestors.watch(m_widget);
            drop();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Hide: drop(); break;
        default: break;
        }
    } else if (event->type() == QEvent::ParentChange) {
        m_ancestors.watch(m_widget);
        drop();
    } else if (event->type() == QEvent::Paint && m_fresh && !m_taking) {
        // What an ancestor paints next to the widget it may also have changed under it.
        auto *ancestor = static_cast<QWidget *>(watched);
        const QRect around = QRect(m_widget->mapTo(ancestor, QPoint()), m_widget->size()).adjusted(-1, -1, 1, 1);
        if (static_cast<QPaintEvent *>(event)->region().intersects(around))
            drop();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace olvane::ui
