#pragma once

#include "model/MemoryRecords.h"

#include <QAbstractListModel>
#include <QList>

namespace olvane::pages {

// The hits of the search preview in the engine's order; a row is its position, nothing more.
class SearchPreviewModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        RankRole = Qt::UserRole + 1, // "#1" for the first hit
        ScoreRole,                   // "score 0.873"
        StageRole,                   // the retrieval stage, verbatim
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const QList<model::SearchResult> &results() const { return m_results; }
    void setResults(const QList<model::SearchResult> &results);

private:
    QList<model::SearchResult> m_results;
};

} // namespace olvane::pages
