#include "pages/settings/DangerZoneState.h"

#include "api/ApiClient.h"
#include "api/TenantsApi.h"
#include "ui/LoadState.h"

#include <QPointer>

namespace olvane::pages {

DangerZoneState::DangerZoneState(const PageEnvironment &environment, QObject *parent)
    : QObject(parent)
    , m_environment(environment)
{
}

void DangerZoneState::setConfirmText(const QString &text)
{
    if (text == m_confirmText)
        return;
    m_confirmText = text;
    Q_EMIT changed();
}

QCoro::Task<> DangerZoneState::wipeAll()
{
    if (!canWipe())
        co_return;
    m_wiping = true;
    m_error.reset();
    m_status.reset();
    Q_EMIT changed();

    QPointer<DangerZoneState> self(this);
    QPointer<Outbox> outbox = m_environment.outbox;
    const api::RequestContext application(m_environment.api);
    const api::ApiResult<qint64> removed = co_await api::TenantsApi(application).wipeAllData();
    if (removed && outbox)
        outbox->dropPending();
    if (!self)
        co_return;
    if (removed) {
        m_status = QStringLiteral("Erased — %1 rows removed").arg(*removed);
        m_confirmText.clear();
    } else {
        m_error = ui::humanMessage(removed.error());
    }
    m_wiping = false;
    Q_EMIT changed();
}

} // namespace olvane::pages
