/*
 * Loads a page's worth of memories and entities in parallel, then the aggregated relations of
 * those entities. It keeps filtered copies of the memories and relations in step with the graph
 * settings. The setters for params, stats and path ends compare before writing and emit changed
 * only on a real change; selection, path search and the three trigger requests always emit. The
 * triggers and the revision are counters, so a reader can spot a new request or new data by
 * comparing numbers. Filtering reads m_params, so the params are taken from the store before the
 * first refilter.
 */
#include "pages/graph/KnowledgeGalaxyState.h"

#include "api/GraphApi.h"
#include "api/LibraryApi.h"
#include "api/MemoriesApi.h"
#include "pages/graph/GraphFilters.h"

#include <QPointer>

namespace olvane::pages {

KnowledgeGalaxyState::KnowledgeGalaxyState(const PageEnvironment &environment, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::ignore, parent)
    , m_params(GraphParamsStore::shared().params())
{
    // Runs on the still-empty lists so the filtered lists and relation type options exist before
    // any load arrives.
    refilterMemories();
    refilterRelations();
}

KnowledgeGalaxyState::Phase KnowledgeGalaxyState::phase() const
{
    if (m_loading)
        return Phase::loading;
    if (m_error)
        return Phase::failed;
    if (m_memories.isEmpty() && m_entities.isEmpty())
        return Phase::empty;
    return Phase::graph;
}

QCoro::Task<> KnowledgeGalaxyState::load()
{
    // Each co_await may outlive this state; after every resume a null self ends the coroutine
    // before any member is touched.
    QPointer<KnowledgeGalaxyState> self(this);
    const api::RequestContext page = requests();
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();

    // Both first requests belong to one batch: a failure of the memories ends the entities.
    auto *batch = new QObject(page.owner());
    const api::RequestContext requests(page.client(), batch);
    auto memoriesReply = api::MemoriesApi(requests).memories(std::nullopt, std::nullopt, std::nullopt, true, memoryLimit);
    auto entitiesReply = api::LibraryApi(requests).entities(entityLimit);

    const auto memories = co_await memoriesReply;
    if (!self)
        co_return;
    if (!memories) {
        delete batch;
        // The entities reply is still awaited after its batch is gone, so loading ends only once
        // that request has come back.
        co_await entitiesReply;
        if (!self)
            co_return;
        // A load ended because the page let go of its requests reports nothing.
        if (memories.error().kind() != api::ApiError::Kind::Cancelled)
            m_error = memories.error().description();
        m_loading = false;
        Q_EMIT changed();
        co_return;
    }
    // Past this point only the memories count as required: failed entities or relations fall back
    // to empty lists through valueOr.
    m_memories = *memories;

    const auto entities = co_await entitiesReply;
    if (!self)
        co_return;
    delete batch;
    m_entities = entities.valueOr({});

    // The ids of every loaded entity (at most entityLimit, 500) are sent, capped server-side by
    // relationEntityCap 30 at depth 1.
    QStringList ids;
    ids.reserve(m_entities.size());
    for (const model::Entity &entity : std::as_const(m_entities))
        ids.append(entity.id);
    // Made with the page's own context, since the batch is deleted by now.
    const auto relations = co_await api::GraphApi(page).relationsAggregated(ids, relationEntityCap, relationDepth);
    if (!self)
        co_return;
    m_relations = relations.valueOr({});
    refilterMemories();
    refilterRelations();
    // Rises only here, so a load that failed on its memories leaves the revision, and the canvas's
    // data, as they were.
    ++m_revision;
    m_loading = false;
    Q_EMIT changed();
}

void KnowledgeGalaxyState::setParams(const GraphParams &params)
{
    if (params == m_params)
        return;
    const GraphParams before = m_params;
    m_params = params;
    GraphParamsStore::shared().setParams(m_params);
    // Memory filtering reads space, type, search and maxNodes, and relation filtering only
    // relationFilter, so each list is recomputed only when one of its own inputs moved; the
    // relation type options depend on loaded data alone and stay.
    if (before.spaceFilter != params.spaceFilter || before.typeFilter != params.typeFilter || before.search != params.search
        || before.maxNodes != params.maxNodes)
        refilterMemories();
    if (before.relationFilter != params.relationFilter)
        m_filteredRelations = graphfilter::relations(m_relations, m_params.relationFilter);
    Q_EMIT changed();
}

void KnowledgeGalaxyState::refilterMemories()
{
    m_filteredMemories = graphfilter::memories(m_memories, m_params);
}

void KnowledgeGalaxyState::refilterRelations()
{
    m_filteredRelations = graphfilter::relations(m_relations, m_params.relationFilter);
    m_relationTypeOptions = graphfilter::relationTypes(m_relations);
}

void KnowledgeGalaxyState::setSelection(const std::optional<GraphSelection> &selection)
{
    m_selection = selection;
    Q_EMIT changed();
}

void KnowledgeGalaxyState::setStats(const GraphStats &stats)
{
    if (stats == m_stats)
        return;
    m_stats = stats;
    Q_EMIT changed();
}

void KnowledgeGalaxyState::setPathFrom(const QString &id)
{
    if (id == m_pathFrom)
        return;
    m_pathFrom = id;
    Q_EMIT changed();
}

void KnowledgeGalaxyState::setPathTo(const QString &id)
{
    if (id == m_pathTo)
        return;
    m_pathTo = id;
    Q_EMIT changed();
}

void KnowledgeGalaxyState::findPath()
{
    // Uses the unfiltered entities and relations; an empty list means no path was found, which is
    // different from no search yet.
    m_pathResult = graphfilter::shortestPath(m_pathFrom, m_pathTo, m_entities, m_relations);
    Q_EMIT changed();
}

void KnowledgeGalaxyState::requestFit()
{
    // The value itself means nothing: a reader that sees it differ from the last one it saw treats
    // that as one request.
    ++m_fitTrigger;
    Q_EMIT changed();
}

void KnowledgeGalaxyState::requestZoomIn()
{
    ++m_zoomInTrigger;
    Q_EMIT changed();
}

void KnowledgeGalaxyState::requestZoomOut()
{
    ++m_zoomOutTrigger;
    Q_EMIT changed();
}

} // namespace olvane::pages
