#include "pages/library/PageDetailState.h"

#include "api/ApiClient.h"
#include "api/LibraryApi.h"
#include "ui/LoadState.h"

namespace olvane::pages {

PageDetailState::PageDetailState(model::Page page, QPointer<api::ApiClient> api, QObject *parent)
    : QObject(parent)
    , m_page(std::move(page))
    // Owned by this object: closing the panel aborts its load.
    , m_requests(api, new QObject(this))
{
}

QCoro::Task<> PageDetailState::load()
{
    QPointer<PageDetailState> self(this);
    const api::RequestContext requests = m_requests;
    const QString path = m_page.path;
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();

    const api::ApiResult<model::PageDetail> loaded = co_await api::LibraryApi(requests).page(path, true);
    // Only the newest load writes: an earlier, slower answer never replaces what a retry found.
    if (!self || generation != self->m_loadGeneration)
        co_return;
    if (loaded) {
        m_detail = *loaded;
        ++m_detailRevision;
    } else if (loaded.error().kind() != api::ApiError::Kind::Cancelled) {
        m_error = ui::humanMessage(loaded.error());
    }
    m_loading = false;
    Q_EMIT changed();
}

} // namespace olvane::pages
