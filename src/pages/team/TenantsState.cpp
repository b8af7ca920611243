#include "pages/team/TenantsState.h"

#include "api/TenantsApi.h"

#include <QPointer>

namespace olvane::pages {

using model::Tenant;

TenantsState::TenantsState(const PageEnvironment &environment, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::ignore, parent)
{
}

void TenantsState::setNewName(const QString &name)
{
    if (name == m_newName)
        return;
    m_newName = name;
    Q_EMIT changed();
}

void TenantsState::setNewSlug(const QString &slug)
{
    if (slug == m_newSlug)
        return;
    m_newSlug = slug;
    Q_EMIT changed();
}

void TenantsState::toggleCreate()
{
    m_showCreate = !m_showCreate;
    Q_EMIT changed();
}

void TenantsState::resetForm()
{
    m_showCreate = false;
    m_newName.clear();
    m_newSlug.clear();
    Q_EMIT changed();
}

void TenantsState::select(const Tenant &tenant)
{
    if (m_selected && m_selected->id == tenant.id)
        return;
    m_selected = tenant;
    Q_EMIT changed();
}

void TenantsState::tenantChanged()
{
    reload();
}

QCoro::Task<> TenantsState::load()
{
    const api::RequestContext requests = this->requests();
    QPointer<TenantsState> self(this);
    const quint64 generation = ++m_generation;
    auto result = co_await api::TenantsApi(requests).tenants();
    if (!self || generation != m_generation)
        co_return;
    if (!result) {
        if (result.error().kind() == api::ApiError::Kind::Cancelled)
            co_return;
        m_error = result.error().description();
        Q_EMIT changed();
        co_return;
    }
    m_tenants = *result;
    if (m_selected) {
        const auto fresh = std::find_if(m_tenants.cbegin(), m_tenants.cend(),
                                        [this](const Tenant &t) { return t.id == m_selected->id; });
        if (fresh != m_tenants.cend())
            m_selected = *fresh;
        else
            m_selected.reset();
    }
    m_error.reset();
    Q_EMIT changed();
}

QCoro::Task<void> TenantsState::createTenant()
{
    const api::RequestContext requests = this->requests();
    QPointer<TenantsState> self(this);
    auto created = co_await api::TenantsApi(requests).createTenant(m_newName, m_newSlug, createdPlan);
    if (!self)
        co_return;
    if (!created)
        throw created.error();
    resetForm();
    co_await reload();
}

} // namespace olvane::pages
