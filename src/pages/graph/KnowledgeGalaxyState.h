#pragma once

#include "model/EntityRecords.h"
#include "model/MemoryRecords.h"
#include "pages/environment/PageState.h"
#include "pages/graph/GraphParams.h"
#include "pages/graph/GraphSelection.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace olvane::pages {

// The knowledge graph page without pixels: the loaded memories, entities and relations, the
// graph settings (kept in GraphParamsStore), what the graph shows of the data, the selected
// node, the graph's counts, the path finder and the triggers that ask the graph to zoom or fit.
//
// Loads may overlap (the one at showing and "Reload graph"): each writes what it got when it
// arrives and ends the loading state when it ends. Nothing is written after the page is gone.
class KnowledgeGalaxyState : public PageState
{
    Q_OBJECT
public:
    static constexpr qint64 memoryLimit = 1500;
    static constexpr qint64 entityLimit = 500;
    static constexpr qint64 relationEntityCap = 30;
    static constexpr qint64 relationDepth = 1;

    // What the graph area shows, tested in this order.
    enum class Phase { loading, failed, empty, graph };

    explicit KnowledgeGalaxyState(const PageEnvironment &environment, QObject *parent = nullptr);

    const QList<model::MemoryUnit> &memories() const { return m_memories; }
    const QList<model::Entity> &entities() const { return m_entities; }
    const QList<model::Relation> &relations() const { return m_relations; }
    // Recomputed when their inputs change.
    const QList<model::MemoryUnit> &filteredMemories() const { return m_filteredMemories; }
    const QList<model::Relation> &filteredRelations() const { return m_filteredRelations; }
    const QStringList &relationTypeOptions() const { return m_relationTypeOptions; }

    bool loadingGraph() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    Phase phase() const;
    bool hasContent() const override { return true; }
    // Grows by one after each load that got its memories.
    int revision() const { return m_revision; }

    const GraphParams &params() const { return m_params; }
    // Every change is written back to the store at once.
    void setParams(const GraphParams &params);

    const std::optional<GraphSelection> &selection() const { return m_selection; }
    void setSelection(const std::optional<GraphSelection> &selection);
    const GraphStats &stats() const { return m_stats; }
    void setStats(const GraphStats &stats);

    // Path finder: ids of the chosen entities (empty: none) and the last answer (absent until
    // the first search, empty when there was no path).
    const QString &pathFrom() const { return m_pathFrom; }
    const QString &pathTo() const { return m_pathTo; }
    const std::optional<QStringList> &pathResult() const { return m_pathResult; }
    void setPathFrom(const QString &id);
    void setPathTo(const QString &id);
    bool canFindPath() const { return !m_pathFrom.isEmpty() && !m_pathTo.isEmpty() && m_pathFrom != m_pathTo; }
    // Searches every loaded relation, whatever the filters.
    void findPath();

    int fitTrigger() const { return m_fitTrigger; }
    int zoomInTrigger() const { return m_zoomInTrigger; }
    int zoomOutTrigger() const { return m_zoomOutTrigger; }
    void requestFit();
    void requestZoomIn();
    void requestZoomOut();

protected:
    QCoro::Task<> load() override;

private:
    void refilterMemories();
    void refilterRelations();

    QList<model::MemoryUnit> m_memories;
    QList<model::Entity> m_entities;
    QList<model::Relation> m_relations;
    QList<model::MemoryUnit> m_filteredMemories;
    QList<model::Relation> m_filteredRelations;
    QStringList m_relationTypeOptions;
    GraphParams m_params;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<GraphSelection> m_selection;
    GraphStats m_stats;
    int m_revision = 0;
    QString m_pathFrom;
    QString m_pathTo;
    std::optional<QStringList> m_pathResult;
    int m_fitTrigger = 0;
    int m_zoomInTrigger = 0;
    int m_zoomOutTrigger = 0;
};

} // namespace olvane::pages
