#pragma once

#include "api/RequestContext.h"
#include "model/PageRecords.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

namespace olvane::api {
class ApiClient;
}

namespace olvane::pages {

// One page of the library with its sections and provenance, without pixels. It starts loading
// (the first frame shows the spinner) and loads when asked: once per appearance and on Retry.
// Its requests belong to it, so closing the panel that holds it ends them.
class PageDetailState : public QObject
{
    Q_OBJECT
public:
    PageDetailState(model::Page page, QPointer<api::ApiClient> api, QObject *parent = nullptr);

    const model::Page &page() const { return m_page; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    // The last loaded detail; a later load keeps it until its own answer arrives.
    const std::optional<model::PageDetail> &detail() const { return m_detail; }
    // Grows with every detail written, so a view rebuilds its sections only then.
    quint64 detailRevision() const { return m_detailRevision; }

    // Fetches the page by its path, with provenance.
    QCoro::Task<> load();

Q_SIGNALS:
    void changed();

private:
    model::Page m_page;
    api::RequestContext m_requests;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<model::PageDetail> m_detail;
    quint64 m_detailRevision = 0;
    quint64 m_loadGeneration = 0;
};

} // namespace olvane::pages
