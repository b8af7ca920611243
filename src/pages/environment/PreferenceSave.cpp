/*
 * Turns a preference write into an action outcome and into a form's save status. report() updates
 * the session-only warning, raises the Saved flag only for writes that last, and returns the same
 * outcome that preferenceOutcome() gives. saveLlmDraft() saves through the client, discards the
 * draft whether or not the write lasts, and reports through the status while it exists.
 */
#include "pages/environment/PreferenceSave.h"

#include "api/ApiClient.h"

namespace olvane::pages {

ActionOutcome preferenceOutcome(const engine::PrefWrite &write)
{
    return write.lasts() ? ActionOutcome::success(QStringLiteral("Saved")) : ActionOutcome::failure(write.sessionOnlyNotice());
}

PreferenceSaveStatus::PreferenceSaveStatus(std::chrono::milliseconds savedFor, DelayScheduler scheduler, QObject *parent)
    : QObject(parent)
    , m_saved(new SavedFlag(savedFor, std::move(scheduler), this))
{
    connect(m_saved, &SavedFlag::changed, this, &PreferenceSaveStatus::changed);
}

ActionOutcome PreferenceSaveStatus::report(const engine::PrefWrite &write)
{
    const QString warning = write.sessionOnlyNotice();
    // changed() fires only when the sentence differs from the one already held, so repeated
    // identical saves stay quiet.
    if (warning != m_warning) {
        m_warning = warning;
        Q_EMIT changed();
    }
    // An earlier reset is not cancelled: two quick saves end the confirmation at the first's time.
    if (write.lasts())
        m_saved->raise();
    return preferenceOutcome(write);
}

ActionOutcome saveLlmDraft(const QPointer<api::ApiClient> &client, const api::LlmSettings &chosen,
                           const QPointer<api::LlmSettingsDraft> &draft, const QPointer<PreferenceSaveStatus> &status)
{
    // Without a client nothing is written and the draft is left as it is.
    if (!client)
        return ActionOutcome::failure(QStringLiteral("The assistant's settings could not be saved."));
    const engine::PrefWrite written = client->saveLlmSettings(chosen);
    if (draft)
        draft->discard();
    return status ? status->report(written) : preferenceOutcome(written);
}

} // namespace olvane::pages
