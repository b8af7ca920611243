#pragma once

#include <QAbstractListModel>

namespace olvane::ui {

// A list model of records followed, while there may be more, by a "Load more" row that also says
// whether the next page is on its way. Subclasses count their records and answer data() for every
// row, the footer's included (isFooter()).
class FooterListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : recordCount() + (m_footer ? 1 : 0);
    }

    bool hasFooter() const { return m_footer; }
    bool footerLoading() const { return m_footerLoading; }
    bool isFooter(int row) const { return m_footer && row == recordCount(); }

    // Adds or removes the footer row, or repaints it when only its loading state changes.
    void setFooter(bool shown, bool loading)
    {
        const int footerRow = recordCount();
        if (shown != m_footer) {
            if (shown) {
                beginInsertRows({}, footerRow, footerRow);
                m_footer = true;
                m_footerLoading = loading;
                endInsertRows();
            } else {
                beginRemoveRows({}, footerRow, footerRow);
                m_footer = false;
                m_footerLoading = false;
                endRemoveRows();
            }
            return;
        }
        if (m_footer && loading != m_footerLoading) {
            m_footerLoading = loading;
            Q_EMIT dataChanged(index(footerRow), index(footerRow));
        }
    }

protected:
    virtual int recordCount() const = 0;

private:
    bool m_footer = false;
    bool m_footerLoading = false;
};

} // namespace olvane::ui
