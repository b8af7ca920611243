#pragma once

#include "ui/RowDelegate.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

class QListView;

namespace olvane::api {
class ConversationStore;
}

namespace olvane::pages {

// The saved conversations, most recent first, with their number of turns and which one is active.
class ConversationListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { IdRole = Qt::UserRole + 1, CountRole, ActiveRole };

    explicit ConversationListModel(api::ConversationStore *store, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // "6 msg": user and assistant turns both count.
    static QString countText(qsizetype turns);

private:
    QPointer<api::ConversationStore> m_store;
};

// Paints a history row: bubble, title over its count, trash, and the focus ring on the keyboard's
// row; a click on the trash deletes, a click anywhere else selects.
class ConversationRowDelegate : public ui::RowDelegate
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 36;
    static constexpr qreal trashSide = 16;

    ConversationRowDelegate(std::function<void(const QUuid &)> onSelect, std::function<void(const QUuid &)> onDelete,
                            QObject *parent = nullptr);

    static QRectF trashRect(const QRect &row);
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index) override;

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    std::function<void(const QUuid &)> m_onSelect;
    std::function<void(const QUuid &)> m_onDelete;
};

// The history of conversations in a popup under its button, exactly 300 wide: "New", and one row
// per conversation to select or delete. It lists the store and asks its page for every change;
// an outside click or Escape closes it. From the keyboard the arrows move between rows, Return
// opens one and Delete removes it.
class HistoryPopover : public QWidget
{
    Q_OBJECT
public:
    static constexpr int fixedWidth = 300;
    static constexpr int maxListHeight = 280;

    explicit HistoryPopover(api::ConversationStore *store, QWidget *parent = nullptr);

    // Shows it under the anchor's bottom edge.
    void popUp(QWidget *anchor);
    QListView *list() const { return m_list; }
    QWidget *emptyText() const { return m_empty; }
    QWidget *newButton() const { return m_new; }

Q_SIGNALS:
    void closed();
    void newRequested();
    void selectRequested(const QUuid &id);
    void deleteRequested(const QUuid &id);

protected:
    void paintEvent(QPaintEvent *) override;
    void hideEvent(QHideEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    // The keyboard's row: the active conversation's, or the same place after a change.
    void placeCurrentRow(int preferred);

    ConversationListModel *m_model;
    QListView *m_list;
    QWidget *m_empty;
    QWidget *m_new;
    int m_rowBeforeReset = -1;
};

} // namespace olvane::pages
