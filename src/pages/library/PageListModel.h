#pragma once

#include "model/PageRecords.h"

#include <QAbstractListModel>

#include <optional>

namespace olvane::pages {

// The listed pages, one row each, with whether a row's page is open in the detail panel. A new
// list with the same ids in the same order changes the rows in place (the view keeps its scroll
// position and current row); any other list resets the model.
class PageListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        PathRole,
        BadgeRole,
        IconRole,
        PinnedRole,
        OpenRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setPages(const QList<model::Page> &pages);
    void setOpenId(const std::optional<QString> &id);

    const model::Page &pageAt(int row) const { return m_pages.at(row); }

private:
    QList<model::Page> m_pages;
    std::optional<QString> m_openId;
};

} // namespace olvane::pages
