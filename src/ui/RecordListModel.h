#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <concepts>
#include <functional>

namespace olvane::ui {

// A list of engine records, one row each, identified by the record's id. A new list with the same
// ids in the same order changes the rows in place (the view keeps its scroll position and hover);
// any other list resets the rows. Without an id function (records whose ids may repeat) a row is
// kept only when its record is unchanged, so rows whose height follows their text are measured
// again. The display text is what accessibility reads for a row.
template<typename Record>
class RecordListModel : public QAbstractListModel
{
public:
    using Text = std::function<QString(const Record &)>;

    RecordListModel(Text idOf, Text displayText, QObject *parent = nullptr)
        : QAbstractListModel(parent)
        , m_idOf(std::move(idOf))
        , m_displayText(std::move(displayText))
    {
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_records.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const Record &record = m_records.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return m_displayText(record);
        case Qt::UserRole:
            return m_idOf ? QVariant(m_idOf(record)) : QVariant(index.row());
        default:
            return {};
        }
    }

    void setRecords(const QList<Record> &records)
    {
        if (sameIds(records)) {
            m_records = records;
            if (!m_records.isEmpty())
                Q_EMIT dataChanged(index(0), index(int(m_records.size()) - 1));
            return;
        }
        beginResetModel();
        m_records = records;
        endResetModel();
    }

    // Repaints every row (a change of what rows show beside their record, like the selection).
    void refreshRows()
    {
        if (!m_records.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_records.size()) - 1));
    }

    const QList<Record> &records() const { return m_records; }
    const Record &recordAt(int row) const { return m_records.at(row); }
    QString idAt(int row) const { return m_idOf ? m_idOf(m_records.at(row)) : QString(); }
    int rowOf(const QString &id) const
    {
        if (!m_idOf)
            return -1;
        for (qsizetype i = 0; i < m_records.size(); ++i) {
            if (m_idOf(m_records.at(i)) == id)
                return int(i);
        }
        return -1;
    }

    // The model behind an index given to a delegate, when it holds these records.
    static const RecordListModel *of(const QModelIndex &index)
    {
        return dynamic_cast<const RecordListModel *>(index.model());
    }

private:
    bool sameIds(const QList<Record> &records) const
    {
        if (records.size() != m_records.size())
            return false;
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (m_idOf) {
                if (m_idOf(records.at(i)) != m_idOf(m_records.at(i)))
                    return false;
            } else if constexpr (std::equality_comparable<Record>) {
                if (records.at(i) != m_records.at(i))
                    return false;
            } else {
                return false;
            }
        }
        return true;
    }

    Text m_idOf;
    Text m_displayText;
    QList<Record> m_records;
};

} // namespace olvane::ui
