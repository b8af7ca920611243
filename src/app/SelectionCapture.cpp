#include "app/SelectionCapture.h"

#include "api/ApiClient.h"
#include "api/MemoriesApi.h"
#include "engine/Trim.h"
#include "ui/LoadState.h"

namespace olvane::app {

SelectionCapture::SelectionCapture(api::ApiClient *api, Reporter reportFailure, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_reportFailure(std::move(reportFailure))
{
}

QCoro::Task<bool> SelectionCapture::capture(QString text)
{
    const QString content = engine::trimmed(text, engine::Trim::BlanksAndLineBreaks);
    if (content.isEmpty() || !m_api)
        co_return false;
    QPointer<SelectionCapture> self(this);
    QStringList tags;
    tags.append(QStringLiteral("service_capture"));
    // The application's request: the save runs on if this object goes away.
    const api::ApiResult<void> result = co_await api::MemoriesApi(api::RequestContext(m_api))
                                            .createMemory(content, QStringLiteral("episodic"), QStringLiteral("user"), tags, false);
    if (result)
        co_return true;
    if (self && m_reportFailure)
        m_reportFailure(tr("Couldn't save the selection to Olvane"), ui::humanMessage(result.error()));
    co_return false;
}

} // namespace olvane::app
