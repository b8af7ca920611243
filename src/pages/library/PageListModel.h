#pragma once

#include "model/PageRecords.h"
#include "ui/RecordListModel.h"

#include <optional>

namespace olvane::pages {

// The listed pages, one row each by page id, with whether a row's page is open in the detail
// panel. A new list changes only the rows that differ (the view keeps its scroll position and
// current row, and rows are measured again only where a text changed).
class PageListModel : public ui::RecordListModel<model::Page>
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

    explicit PageListModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setPages(const QList<model::Page> &pages) { setRecords(pages); }
    void setOpenId(const std::optional<QString> &id);

    const model::Page &pageAt(int row) const { return recordAt(row); }

private:
    std::optional<QString> m_openId;
};

} // namespace olvane::pages
