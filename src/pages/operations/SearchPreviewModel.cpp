/*
 * Serves a list of search hits to the preview list. Each row shows its rank, its score and its
 * retrieval stage, all worked out in data from the row's position and the hit. setResults swaps
 * the whole list in one model reset.
 */
#include "pages/operations/SearchPreviewModel.h"

#include "engine/NumberText.h"

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;

int SearchPreviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_results.size());
}

QVariant SearchPreviewModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const model::SearchResult &hit = m_results.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return hit.memory.content;
    // The rank comes from the row's position, so row 0 reads "#1".
    case RankRole: return u"#"_s + QString::number(index.row() + 1);
    // The score is written with three decimals by fixedText, giving text such as "score 0.873".
    case ScoreRole: return u"score "_s + engine::fixedText(hit.score, 3);
    case StageRole: return hit.stage;
    default: return {};
    }
}

Qt::ItemFlags SearchPreviewModel::flags(const QModelIndex &index) const
{
    // Shown only: no selection, no actions.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

void SearchPreviewModel::setResults(const QList<model::SearchResult> &results)
{
    // A reset, so an empty list simply clears the view.
    beginResetModel();
    m_results = results;
    endResetModel();
}

} // namespace olvane::pages
