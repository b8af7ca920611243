#pragma once

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

namespace olvane::test {

// Whether a scroll area is something the user works in (a list, a text editor or a text to read),
// which may take the keyboard, rather than a container of other controls, which never does.
inline bool worksInItself(const QAbstractScrollArea *area)
{
    return qobject_cast<const QAbstractItemView *>(area) || qobject_cast<const QPlainTextEdit *>(area)
        || qobject_cast<const QTextEdit *>(area);
}

inline QString describe(const QWidget *widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName() + QLatin1String(" in ")
        + QString::fromLatin1(widget->parentWidget() ? widget->parentWidget()->metaObject()->className() : "nothing");
}

// The containers the keyboard stops at under root, a shown widget of an active window: every
// scroll area made under root, shown or not, that is not worked in itself and takes Tab; then
// each such area the Tab key reaches, pressed from the widget that has the keyboard until it
// comes round again.
inline QStringList containerTabStops(QWidget *root, int maxStops = 400)
{
    QStringList stops;
    for (const QAbstractScrollArea *area : root->findChildren<QAbstractScrollArea *>()) {
        if (!worksInItself(area) && (area->focusPolicy() & Qt::TabFocus))
            stops.append(QLatin1String("takes Tab: ") + describe(area));
    }
    QList<QWidget *> reached;
    for (int i = 0; i < maxStops; ++i) {
        QWidget *from = QApplication::focusWidget() ? QApplication::focusWidget() : root->window();
        QTest::keyClick(from, Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        if (!focus || reached.contains(focus))
            break;
        reached.append(focus);
        const auto *area = qobject_cast<const QAbstractScrollArea *>(focus);
        if (area && !worksInItself(area))
            stops.append(QLatin1String("reached by Tab: ") + describe(area));
    }
    return stops;
}

} // namespace olvane::test
