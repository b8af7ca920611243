/*
 * Keeps the entities page's state: the loaded entities, an expertise board, the search text, the
 * sort key, the selected entity and the last error. filtered derives the visible list from the
 * search and sort every time it is called. The setters emit changed only when a value actually
 * changes. load fetches the entities first and the expertise second, and a cancelled request
 * leaves the state untouched.
 */
#include "pages/memories/EntitiesState.h"

#include "api/LibraryApi.h"
#include "api/ServicesApi.h"
#include "engine/Trim.h"
#include "model/TextOrder.h"

#include <algorithm>

namespace olvane::pages {

using model::Entity;
using namespace Qt::Literals::StringLiterals;

EntitiesState::EntitiesState(const PageEnvironment &environment, QObject *parent)
    : PageState(environment, Loading::onEveryShow, Reconnect::ignore, parent)
{
}

QString EntitiesState::sortLabel(SortKey key)
{
    switch (key) {
    case SortKey::name: return tr("Name");
    case SortKey::type: return tr("Type");
    case SortKey::created: return tr("Created");
    }
    return {};
}

QList<Entity> EntitiesState::filtered() const
{
    // The query is trimmed and lowercased; an empty query keeps every entity.
    const QString query = engine::trimmed(m_search, engine::Trim::Blanks).toLower();
    QList<Entity> rows;
    for (const Entity &entity : m_entities) {
        // Case-insensitive substring match on either the name or the entity type.
        if (query.isEmpty() || entity.name.toLower().contains(query) || entity.entityType.toLower().contains(query))
            rows.append(entity);
    }
    // Stable sorts keep the fetched order among entities with equal keys.
    switch (m_sort) {
    case SortKey::name:
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Entity &a, const Entity &b) { return model::normalizedCodePointLess(a.name.toLower(), b.name.toLower()); });
        break;
    case SortKey::type:
        std::stable_sort(rows.begin(), rows.end(), [](const Entity &a, const Entity &b) {
            return model::normalizedCodePointLess(a.entityType.toLower(), b.entityType.toLower());
        });
        break;
    case SortKey::created:
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Entity &a, const Entity &b) { return model::normalizedCodePointLess(b.createdAt, a.createdAt); });
        break;
    }
    return rows;
}

QString EntitiesState::countText() const
{
    // Recomputes filtered on each call. For example, it gives "3 of 10" when a search leaves three
    // of ten entities.
    return u"%1 of %2"_s.arg(filtered().size()).arg(m_entities.size());
}

void EntitiesState::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    Q_EMIT changed();
}

void EntitiesState::setSort(SortKey sort)
{
    if (sort == m_sort)
        return;
    m_sort = sort;
    Q_EMIT changed();
}

void EntitiesState::setShowExpertise(bool show)
{
    if (show == m_showExpertise)
        return;
    m_showExpertise = show;
    Q_EMIT changed();
}

void EntitiesState::toggleSelection(const QString &id)
{
    // Selecting the already selected entity again clears the selection.
    if (m_selected == id)
        m_selected.reset();
    else
        m_selected = id;
    Q_EMIT changed();
}

QCoro::Task<> EntitiesState::load()
{
    QPointer<EntitiesState> self(this);
    const api::RequestContext requests = this->requests();
    auto entities = co_await api::LibraryApi(requests).entities(entityLimit);
    if (!self)
        co_return;
    // A failed entity fetch keeps the previous entities and skips the expertise request.
    if (!entities) {
        // The error stays on screen while a refresh runs, and until a load succeeds.
        if (entities.error().kind() != api::ApiError::Kind::Cancelled) {
            m_error = entities.error().description();
            Q_EMIT changed();
        }
        co_return;
    }
    m_entities = std::move(*entities);
    Q_EMIT changed();
    // Expertise is fetched only after the entities succeed, using the same request context.
    auto expertise = co_await api::ServicesApi(requests).entityExpertise(expertiseMinFacts, expertiseLimit);
    if (!self)
        co_return;
    if (!expertise && expertise.error().kind() == api::ApiError::Kind::Cancelled)
        co_return;
    // The board has no words of its own for a failure: it is empty.
    m_expertise = expertise ? std::move(*expertise) : QList<model::EntityExpertise>();
    // The error clears only after both steps finish, so a cancelled expertise request leaves an
    // earlier error showing.
    m_error.reset();
    Q_EMIT changed();
}

QString expertiseSummary(const model::EntityExpertise &expertise)
{
    // For example, 1 fact of type person reads "1 fact · person"; any other count uses "facts".
    const QString unit = expertise.facts == 1 ? u" fact"_s : u" facts"_s;
    return QString::number(expertise.facts) + unit + u" \u00B7 "_s + expertise.entityType;
}

QString contributorChip(const model::EntityContributor &contributor)
{
    // A contributor without an author id is shown as "unattributed".
    return contributor.authorUserId.value_or(QObject::tr("unattributed")) + u" \u00B7 "_s + QString::number(contributor.facts);
}

} // namespace olvane::pages
