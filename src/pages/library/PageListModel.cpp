#include "pages/library/PageListModel.h"

#include <algorithm>

namespace olvane::pages {

int PageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_pages.size());
}

QVariant PageListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const model::Page &page = m_pages.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return page.title;
    case Qt::AccessibleDescriptionRole: return page.badge() + u' ' + page.path;
    case IdRole: return page.id;
    case PathRole: return page.path;
    case BadgeRole: return page.badge();
    case IconRole: return page.icon();
    case PinnedRole: return page.pinned;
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

void PageListModel::setPages(const QList<model::Page> &pages)
{
    const bool sameRows = pages.size() == m_pages.size()
        && std::equal(pages.cbegin(), pages.cend(), m_pages.cbegin(),
                      [](const model::Page &a, const model::Page &b) { return a.id == b.id; });
    if (!sameRows) {
        beginResetModel();
        m_pages = pages;
        endResetModel();
        return;
    }
    if (pages == m_pages)
        return;
    m_pages = pages;
    Q_EMIT dataChanged(index(0), index(int(m_pages.size()) - 1));
}

void PageListModel::setOpenId(const std::optional<QString> &id)
{
    if (id == m_openId)
        return;
    const auto rowOf = [this](const std::optional<QString> &pageId) {
        if (!pageId)
            return -1;
        const auto found = std::find_if(m_pages.cbegin(), m_pages.cend(),
                                        [&](const model::Page &page) { return page.id == *pageId; });
        return found == m_pages.cend() ? -1 : int(found - m_pages.cbegin());
    };
    const int before = rowOf(m_openId);
    m_openId = id;
    const int after = rowOf(m_openId);
    for (const int row : {before, after}) {
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), {OpenRole});
    }
}

} // namespace olvane::pages
