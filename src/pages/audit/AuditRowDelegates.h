#pragma once

#include "ui/RowDelegate.h"

namespace olvane::pages {

// One commit of the timeline: its operation's symbol, the title line, then the short hash, the
// author and the age; the selected commit's row is filled; a soft rule closes every row.
class CommitRowDelegate : public ui::RowDelegate
{
    Q_OBJECT
public:
    explicit CommitRowDelegate(QObject *parent = nullptr);
    static int rowHeight();

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// One change of a commit: the operation in capitals in its colour, then the memory id over the
// change's summary, wrapped to as many lines as it needs.
class ChangeRowDelegate : public ui::RowDelegate
{
    Q_OBJECT
public:
    explicit ChangeRowDelegate(QObject *parent = nullptr);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// One memory of a structural diff: its id and net status, then one wrapped line per change.
class DiffGroupDelegate : public ui::RowDelegate
{
    Q_OBJECT
public:
    explicit DiffGroupDelegate(QObject *parent = nullptr);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace olvane::pages
