#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace olvane::ui {

// Sends the events of a widget's ancestors, up to its window, through an event filter: what a
// widget needs to see to know when it moved on screen without moving in its parent.
class AncestorWatch
{
public:
    explicit AncestorWatch(QObject *filter)
        : m_filter(filter)
    { }

    // The ancestors of widget from now on, nearest first, in place of those watched before.
    void watch(const QWidget *widget);
    void clear();
    const QList<QPointer<QWidget>> &ancestors() const { return m_ancestors; }

private:
    QObject *m_filter;
    QList<QPointer<QWidget>> m_ancestors;
};

} // namespace olvane::ui
