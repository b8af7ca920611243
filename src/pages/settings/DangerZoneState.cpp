/*
 * Erases all of the engine's data as a lengthy application action, armed only by the exact
 * confirmation word. The work coroutine captures the request context and guarded pointers to the
 * section and the outbox. It can therefore finish after the section is gone, and it sets the
 * status or error only while the section still exists. Changes in the action's state are relayed
 * as changed, so isWiping and canWipe are read again.
 */
#include "pages/settings/DangerZoneState.h"

#include "api/ApiClient.h"
#include "api/TenantsApi.h"
#include "engine/Sentences.h"
#include "pages/settings/SectionActions.h"
#include "ui/LoadState.h"

#include <QPointer>

namespace olvane::pages {

namespace {

const QString wipeAction = QStringLiteral("settings/danger-zone/wipe");

} // namespace

DangerZoneState::DangerZoneState(const PageEnvironment &environment, QObject *parent)
    : QObject(parent)
    , m_environment(environment)
{
    // Any start or end of the wipe re-emits changed, including one begun by another instance of
    // this section.
    followSectionActions(environment.actions, this, wipeAction,
                         [this](const QString &, const std::optional<ActionOutcome> &) { Q_EMIT changed(); });
}

bool DangerZoneState::isWiping() const
{
    // Without an action context no wipe can be running.
    return m_environment.actions && m_environment.actions->isRunning(wipeAction);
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
    if (!canWipe() || !m_environment.actions)
        co_return;
    // The previous wipe's line and error are dropped before the new one starts.
    m_error.reset();
    m_status.reset();
    Q_EMIT changed();

    const QPointer<DangerZoneState> self(this);
    const QPointer<Outbox> outbox = m_environment.outbox;
    // Taken now, so the work never reaches back through the section for its requests.
    const api::RequestContext requests = m_environment.actions->requests();
    const ActionContext::Work work = [self, outbox, requests]() -> QCoro::Task<ActionOutcome> {
        const api::ApiResult<qint64> removed = co_await api::TenantsApi(requests).wipeAllData();
        // On failure the outbox is left alone: the engine's data still exists, so its pending
        // items still apply.
        if (!removed) {
            const QString reason = ui::humanMessage(removed.error());
            if (self) {
                self->m_error = reason;
                Q_EMIT self->changed();
            }
            co_return ActionOutcome::failure(QStringLiteral("Could not erase the engine's data: ") + reason);
        }
        // Pending items are dropped only after the engine has confirmed the erase.
        if (outbox)
            outbox->dropPending();
        // The engine's data is gone, so the wipe succeeded; text the outbox could not take off the
        // disk is said with it wherever the wipe is told, never a bare "Erased".
        const QString leftover = outbox ? outbox->erasedLeftover() : QString();
        if (self) {
            // With 42 rows removed and no leftover, this reads "Erased — 42 rows removed".
            // Clearing the word disarms the button until it is typed again.
            self->m_status = engine::joinSentences(QStringLiteral("Erased — %1 rows removed").arg(*removed), leftover);
            self->m_confirmText.clear();
            Q_EMIT self->changed();
        }
        co_return ActionOutcome::success(
            engine::joinSentences(QStringLiteral("Erased the engine's data — %1 rows removed.").arg(*removed), leftover));
    };
    co_await performSectionAction(m_environment.actions, this, wipeAction, work, ActionSpan::lengthy);
}

} // namespace olvane::pages
