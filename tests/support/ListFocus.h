#pragma once

#include "support/TabStops.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QListView>
#include <QMetaMethod>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace olvane::test {

// Whether anything listens to one of object's signals; QObject answers this only to itself and
// its subclasses, so the question goes through a member pointer taken in one.
inline bool hasListener(const QObject *object, const QMetaMethod &signal)
{
    struct Peek : QObject {
        static bool connected(const QObject *o, const QMetaMethod &s) { return (o->*&Peek::isSignalConnected)(s); }
    };
    return Peek::connected(object, signal);
}

// The first cell of each row of a view.
inline QModelIndex rowIndex(const QAbstractItemView *view, int row)
{
    const auto *list = qobject_cast<const QListView *>(view);
    return view->model()->index(row, list ? list->modelColumn() : 0, view->rootIndex());
}

// The signals a view's own classes add to Qt's (a row tapped, a removal asked for).
inline QList<QMetaMethod> ownSignals(const QAbstractItemView *view)
{
    const QMetaObject *own = view->metaObject();
    const QMetaObject *qt = own;
    while (qt && !QByteArray(qt->className()).startsWith('Q'))
        qt = qt->superClass();
    QList<QMetaMethod> added;
    for (int i = qt ? qt->methodCount() : 0; i < own->methodCount(); ++i) {
        if (own->method(i).methodType() == QMetaMethod::Signal)
            added.append(own->method(i));
    }
    return added;
}

// Whether the user can do something with a list's rows: select them, edit or check them, have a
// click or activation of one answered, or open a row's menu. A view that reports rows in signals
// of its own answers Qt's itself, so there what counts is whether anything answers its own.
inline bool actsOnRows(const QAbstractItemView *view)
{
    const QAbstractItemModel *model = view->model();
    if (!model)
        return false;
    bool selectable = false;
    bool editable = false;
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        const Qt::ItemFlags flags = model->flags(rowIndex(view, row));
        if (!(flags & Qt::ItemIsEnabled))
            continue;
        selectable |= bool(flags & Qt::ItemIsSelectable);
        editable |= bool(flags & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
    }
    if (view->selectionMode() != QAbstractItemView::NoSelection && selectable)
        return true;
    if (editable && view->editTriggers() != QAbstractItemView::NoEditTriggers)
        return true;
    QList<QMetaMethod> reports = ownSignals(view);
    if (reports.isEmpty()) {
        for (const auto signal :
             {&QAbstractItemView::clicked, &QAbstractItemView::activated, &QAbstractItemView::pressed, &QAbstractItemView::doubleClicked})
            reports.append(QMetaMethod::fromSignal(signal));
    }
    for (const QMetaMethod &signal : std::as_const(reports)) {
        if (hasListener(view, signal))
            return true;
    }
    if (view->contextMenuPolicy() == Qt::CustomContextMenu)
        return hasListener(view, QMetaMethod::fromSignal(&QWidget::customContextMenuRequested));
    return view->contextMenuPolicy() == Qt::ActionsContextMenu && !view->actions().isEmpty();
}

// Whether a list taller than its space scrolls by keys (Page Down), its position left as it was.
inline bool scrollsByKeys(QAbstractItemView *view)
{
    QScrollBar *bar = view->verticalScrollBar();
    if (!view->isVisible() || bar->maximum() <= bar->minimum())
        return false;
    const int before = bar->value();
    bar->setValue(bar->minimum());
    view->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view, Qt::Key_PageDown);
    const bool moved = bar->value() > bar->minimum();
    bar->setValue(before);
    view->clearFocus();
    return moved;
}

// The lists under root, a shown widget of an active window, that take Tab without being worth it:
// one that takes focus has an accessible name and either scrolls by keys while it is taller than
// its space, or has rows to act on and, once it has rows on screen, looks different when the
// keyboard is on it. Moves the keyboard.
inline QStringList silentListStops(QWidget *root)
{
    QStringList stops;
    const auto item = [](const QAbstractItemView *view) {
        return view->accessibleName().isEmpty() ? describe(view) : describe(view) + QLatin1String(" \"") + view->accessibleName() + u'"';
    };
    for (QAbstractItemView *view : root->findChildren<QAbstractItemView *>()) {
        if (!(view->focusPolicy() & Qt::TabFocus))
            continue;
        if (view->accessibleName().trimmed().isEmpty())
            stops.append(QLatin1String("takes Tab without a name: ") + item(view));
        if (!actsOnRows(view)) {
            if (scrollsByKeys(view))
                continue;
            stops.append(QLatin1String("takes Tab with nothing to act on: ") + item(view));
            continue;
        }
        const QAbstractItemModel *model = view->model();
        if (!view->isVisible() || model->rowCount(view->rootIndex()) == 0)
            continue;
        view->setFocus(Qt::TabFocusReason);
        if (!view->currentIndex().isValid())
            view->setCurrentIndex(rowIndex(view, 0));
        const QImage focused = view->grab().toImage();
        view->clearFocus();
        if (view->grab().toImage() == focused)
            stops.append(QLatin1String("takes Tab and shows no focus: ") + item(view));
    }
    return stops;
}

} // namespace olvane::test
