#pragma once

#include "model/SyncRecords.h"
#include "ui/FullHeightListView.h"
#include "ui/RowDelegate.h"

#include <QAbstractListModel>

namespace olvane::pages {

// The project folders the engine writes memory into, as it last reported them.
class ProjectTargetModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { FilesRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    void setTargets(const QList<model::MaterializerTarget> &targets);
    const QList<model::MaterializerTarget> &targets() const { return m_targets; }

    int rowCount(const QModelIndex &parent = {}) const override;
    // DisplayRole: the folder; FilesRole: the file names, or AGENTS.md when none are named.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<model::MaterializerTarget> m_targets;
};

// One folder row: its path over its file names on the surface, and "Remove" at the trailing edge.
class ProjectTargetDelegate : public ui::RowDelegate
{
    Q_OBJECT
public:
    explicit ProjectTargetDelegate(QObject *parent = nullptr);

    // Where "Remove" sits in a row drawn in rowRect.
    static QRectF removeRect(const QRect &rowRect);

Q_SIGNALS:
    void removeClicked(const QString &dir);

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

// The folder list: as tall as its rows, no scrolling of its own; Delete removes the current row.
class ProjectTargetListView : public ui::FullHeightListView
{
    Q_OBJECT
public:
    explicit ProjectTargetListView(ProjectTargetModel *model, QWidget *parent = nullptr);

Q_SIGNALS:
    void removeRequested(const QString &dir);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace olvane::pages
