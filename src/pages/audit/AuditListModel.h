#pragma once

#include "model/AuditRecords.h"
#include "model/MemoryRecords.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace olvane::pages {

// Rows of engine records for the audit views, in the order given. A list whose ids match the
// rows in order changes them in place (the view keeps its scroll position); any other list
// resets. Without an id function a row is kept only when its record is unchanged, for rows whose
// height follows their text. The display text is what accessibility reads for a row; delegates
// read the record.
template<typename Record>
class AuditListModel : public QAbstractListModel
{
public:
    using Text = std::function<QString(const Record &)>;

    AuditListModel(Text idOf, Text spokenText, QObject *parent = nullptr)
        : QAbstractListModel(parent)
        , m_idOf(std::move(idOf))
        , m_spokenText(std::move(spokenText))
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
        case Qt::AccessibleTextRole: return m_spokenText(record);
        case Qt::UserRole: return m_idOf ? m_idOf(record) : QVariant(index.row());
        default: return {};
        }
    }

    void setRecords(const QList<Record> &records)
    {
        if (sameIds(records)) {
            m_records = records;
            refreshRows();
            return;
        }
        beginResetModel();
        m_records = records;
        endResetModel();
    }

    void refreshRows()
    {
        if (!m_records.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_records.size()) - 1));
    }

    const QList<Record> &records() const { return m_records; }
    const Record &recordAt(int row) const { return m_records.at(row); }

    // The model behind an index given to a delegate, when it holds these records.
    static const AuditListModel *of(const QModelIndex &index)
    {
        return dynamic_cast<const AuditListModel *>(index.model());
    }

private:
    bool sameIds(const QList<Record> &records) const
    {
        if (records.size() != m_records.size())
            return false;
        for (qsizetype i = 0; i < records.size(); ++i) {
            const bool same = m_idOf ? m_idOf(records.at(i)) == m_idOf(m_records.at(i)) : records.at(i) == m_records.at(i);
            if (!same)
                return false;
        }
        return true;
    }

    Text m_idOf;
    Text m_spokenText;
    QList<Record> m_records;
};

// The timeline's commits; the row of the selected hash is marked.
class CommitListModel : public AuditListModel<model::AuditCommit>
{
public:
    static constexpr int SelectedRole = Qt::UserRole + 1;

    explicit CommitListModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    // Marks the row whose hash equals this one (compared exactly), after every reload too.
    void setSelectedHash(const std::optional<QString> &hash);
    int rowOf(const QString &hash) const;

private:
    std::optional<QString> m_selectedHash;
};

// The changes of one commit, in the commit's order (an id may repeat: rows are kept by position).
class ChangeListModel : public AuditListModel<model::MemoryDelta>
{
public:
    explicit ChangeListModel(QObject *parent = nullptr);
};

// The memories a structural diff touched, in the engine's order.
class DiffGroupModel : public AuditListModel<model::MemoryDiffGroup>
{
public:
    explicit DiffGroupModel(QObject *parent = nullptr);
};

// The memories a time travel search found, in the engine's order.
class MemoryResultModel : public AuditListModel<model::MemoryUnit>
{
public:
    explicit MemoryResultModel(QObject *parent = nullptr);
};

} // namespace olvane::pages
