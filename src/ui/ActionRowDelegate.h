#pragma once

#include "ui/RowDelegate.h"
#include "ui/TextRoles.h"

#include <QList>
#include <QRectF>

class QAbstractItemView;
class QMenu;

namespace olvane::ui {

// One borderless control painted at the trailing end of a list row ("Revoke", a trash symbol).
struct RowAction {
    QString id;
    QString label;  // empty for a symbol-only control
    QString symbol; // empty for a text-only control
    ZelToken colour = ZEL::inkSoft;
    bool enabled = true;
    QString menuLabel; // the entry in the row's menu; the label when empty
};

// A row painter whose rows end in borderless controls: it lays them out from the row's trailing
// edge, paints them (dimmed while disabled) and reports a click on an enabled one. Rows can be
// separated by a divider under every row but the last.
class ActionRowDelegate : public RowDelegate
{
    Q_OBJECT
public:
    static inline constexpr TextStyle actionStyle{11};
    static inline constexpr qreal actionGap = 10;

    ActionRowDelegate(int rowHeight, qreal trailingInset, QObject *parent = nullptr);

    void setDividers(bool dividers) { m_dividers = dividers; }

    // Where each control of a row is drawn, in the order actions() lists them (left to right).
    QList<QRectF> actionRects(const QRectF &row, const QModelIndex &index) const;
    // The left edge of the controls: the row's content ends before it.
    qreal actionsLeft(const QRectF &row, const QModelIndex &index) const;
    // The same controls as a menu for the keyboard (the Menu key, Shift+F10) and right clicks:
    // each enabled control is an entry that triggers it.
    QMenu *actionMenu(const QModelIndex &index, QWidget *parent);
    // Opens that menu on a view's context menu request, for the row under the pointer or the
    // current row.
    void attachActionMenu(QAbstractItemView *view);
    // The control under a point of a row, if any (disabled ones included).
    std::optional<RowAction> actionAt(const QRectF &row, const QModelIndex &index, const QPointF &point) const;

Q_SIGNALS:
    // An enabled control was clicked; rect is where it is drawn in the view's viewport.
    void actionTriggered(int row, const QString &id, const QRect &rect);

public:
    // The controls of a row, left to right.
    virtual QList<RowAction> actions(const QModelIndex &index) const = 0;

protected:
    // Paints the controls and the divider; the subclass calls it from paintRow.
    void paintActions(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    qreal widthOf(const RowAction &action) const;

    qreal m_trailingInset;
    bool m_dividers = true;
};

} // namespace olvane::ui
