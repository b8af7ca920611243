/*
 * watch() removes the filter from the previous ancestors, then installs it on each parent up to
 * and including the window. QPointer lets clear() skip ancestors that were already destroyed.
 */
#include "ui/AncestorWatch.h"

namespace olvane::ui {

void AncestorWatch::watch(const QWidget *widget)
{
    clear();
    for (QWidget *ancestor = widget->isWindow() ? nullptr : widget->parentWidget(); ancestor;
         ancestor = ancestor->isWindow() ? nullptr : ancestor->parentWidget()) {
        ancestor->installEventFilter(m_filter);
        m_ancestors.append(ancestor);
    }
}

void AncestorWatch::clear()
{
    for (const QPointer<QWidget> &ancestor : std::as_const(m_ancestors)) {
        if (ancestor)
            ancestor->removeEventFilter(m_filter);
    }
    m_ancestors.clear();
}

} // namespace olvane::ui
