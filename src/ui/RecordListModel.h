#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <concepts>
#include <functional>

namespace olvane::ui {

// A list of engine records, one row each, identified by the record's id. A new list changes only
// what differs from the rows shown: the rows of records no longer listed are removed, those of new
// records inserted where the list has them, and a kept row whose record changed is changed in
// place, so the view keeps its scroll position, hover and current row, and a row painter measures
// again only the rows that changed. A list with nothing in common with the rows, or one that
// orders the kept records otherwise, resets the rows; a repeated id is shown as listed. Without
// an id function (records whose ids may repeat) the rows are kept only when every record is
// unchanged, so rows whose height follows their text are measured again. The display text is what
// accessibility reads for a row.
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
        if (m_idOf ? changeRows(records) : sameRecords(records))
            return;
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
    bool sameRecords(const QList<Record> &records) const
    {
        if constexpr (std::equality_comparable<Record>)
            return records == m_records;
        else
            return false;
    }

    static bool differs(const Record &a, const Record &b)
    {
        if constexpr (std::equality_comparable<Record>)
            return !(a == b);
        else
            return true;
    }

    // Turns the rows into records by removals, insertions and changes in place; false, having
    // changed nothing, when that takes a reset.
    bool changeRows(const QList<Record> &records)
    {
        if (m_records.isEmpty() || records.isEmpty())
            return m_records.isEmpty() && records.isEmpty();
        const auto idAt = [this](const QList<Record> &list, qsizetype i) { return m_idOf(list.at(i)); };
        // Rows that keep their place at either end need no look-up.
        const qsizetype shorter = std::min(m_records.size(), records.size());
        qsizetype head = 0;
        while (head < shorter && idAt(m_records, head) == idAt(records, head))
            ++head;
        qsizetype tail = 0;
        while (tail < shorter - head && idAt(m_records, m_records.size() - 1 - tail) == idAt(records, records.size() - 1 - tail))
            ++tail;
        const qsizetype beforeEnd = m_records.size() - tail;
        const qsizetype afterEnd = records.size() - tail;
        QSet<QString> before;
        QSet<QString> after;
        for (qsizetype i = head; i < beforeEnd; ++i)
            before.insert(idAt(m_records, i));
        for (qsizetype j = head; j < afterEnd; ++j)
            after.insert(idAt(records, j));
        if (head == 0 && tail == 0 && !before.intersects(after))
            return false;

        // The new rows whose kept record changed. Between the ends, the kept records must come in the
        // same order in both lists.
        QList<qsizetype> changed;
        for (qsizetype j = 0; j < head; ++j) {
            if (differs(m_records.at(j), records.at(j)))
                changed.append(j);
        }
        for (qsizetype i = head, j = head;; ++i, ++j) {
            while (i < beforeEnd && !after.contains(idAt(m_records, i)))
                ++i;
            while (j < afterEnd && !before.contains(idAt(records, j)))
                ++j;
            if (i == beforeEnd || j == afterEnd) {
                if (i != beforeEnd || j != afterEnd)
                    return false;
                break;
            }
            if (idAt(m_records, i) != idAt(records, j))
                return false;
            if (differs(m_records.at(i), records.at(j)))
                changed.append(j);
        }
        for (qsizetype j = afterEnd; j < records.size(); ++j) {
            if (differs(m_records.at(j - records.size() + m_records.size()), records.at(j)))
                changed.append(j);
        }

        // Removals from the bottom, so the rows above keep their numbers, then insertions from the
        // top, so each run goes where the new list has it. Unless a kept record changed (which it
        // does only once told), the last step takes the new list whole rather than copying rows.
        const QList<std::pair<qsizetype, qsizetype>> removals = runsOf(m_records, head, beforeEnd, after);
        const QList<std::pair<qsizetype, qsizetype>> insertions = runsOf(records, head, afterEnd, before);
        for (qsizetype k = removals.size() - 1; k >= 0; --k) {
            const auto [first, end] = removals.at(k);
            beginRemoveRows({}, int(first), int(end - 1));
            if (k == 0 && insertions.isEmpty() && changed.isEmpty())
                m_records = records;
            else
                m_records.remove(first, end - first);
            endRemoveRows();
        }
        for (qsizetype k = 0; k < insertions.size(); ++k) {
            const auto [first, end] = insertions.at(k);
            beginInsertRows({}, int(first), int(end - 1));
            if (k == insertions.size() - 1 && changed.isEmpty()) {
                m_records = records;
            } else {
                m_records.insert(first, end - first, records.at(first));
                std::copy(records.cbegin() + first + 1, records.cbegin() + end, m_records.begin() + first + 1);
            }
            endInsertRows();
        }
        m_records = records;
        for (qsizetype k = 0; k < changed.size();) {
            qsizetype end = k + 1;
            while (end < changed.size() && changed.at(end) == changed.at(end - 1) + 1)
                ++end;
            Q_EMIT dataChanged(index(int(changed.at(k))), index(int(changed.at(end - 1))));
            k = end;
        }
        return true;
    }

    // The runs [first, end) of rows between from and to whose ids are not among ids.
    QList<std::pair<qsizetype, qsizetype>> runsOf(const QList<Record> &list, qsizetype from, qsizetype to, const QSet<QString> &ids) const
    {
        QList<std::pair<qsizetype, qsizetype>> runs;
        for (qsizetype first = from; first < to; ++first) {
            if (ids.contains(m_idOf(list.at(first))))
                continue;
            qsizetype end = first + 1;
            while (end < to && !ids.contains(m_idOf(list.at(end))))
                ++end;
            runs.append({first, end});
            first = end;
        }
        return runs;
    }

    Text m_idOf;
    Text m_displayText;
    QList<Record> m_records;
};

} // namespace olvane::ui
