/*
 * Serves each page record to the list view through custom roles and marks the one row whose id
 * equals the open id. The base record model gets the page's id as each row's key and its title as
 * its text. setOpenId repaints only the rows that gain or lose the open mark.
 */
#include "pages/library/PageListModel.h"

namespace olvane::pages {

PageListModel::PageListModel(QObject *parent)
    : RecordListModel([](const model::Page &page) { return page.id; }, [](const model::Page &page) { return page.title; }, parent)
{ }

QVariant PageListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const model::Page &page = recordAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return page.title;
    case Qt::AccessibleDescriptionRole: return page.badge() + u' ' + page.path;
    case IdRole: return page.id;
    case PathRole: return page.path;
    case BadgeRole: return page.badge();
    case IconRole: return page.icon();
    case PinnedRole: return page.pinned;
    // While no id is open, OpenRole is false for every row.
    case OpenRole: return m_openId && *m_openId == page.id;
    default: return {};
    }
}

QHash<int, QByteArray> PageListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert({{IdRole, "id"}, {PathRole, "path"}, {BadgeRole, "badge"}, {IconRole, "icon"},
                  {PinnedRole, "pinned"}, {OpenRole, "open"}});
    return names;
}

void PageListModel::setOpenId(const std::optional<QString> &id)
{
    if (id == m_openId)
        return;
    // Rows are looked up before and after the swap, and a negative row gets no signal. For
    // example, if the open page moves from row 3 to row 7, rows 3 and 7 each get one dataChanged
    // limited to OpenRole.
    const int before = m_openId ? rowOf(*m_openId) : -1;
    m_openId = id;
    const int after = m_openId ? rowOf(*m_openId) : -1;
    for (const int row : {before, after}) {
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), {OpenRole});
    }
}

} // namespace olvane::pages
