/*
 * Holds the cloud sync section's form and runs its four actions (sign in, sign out, save and sync
 * now) through the application's ActionContext, under keys that share one prefix, so an action
 * outlives the page that started it. followSectionActions reports each key's progress to
 * actionChanged. m_startedHere holds the keys this instance started, so when an action ends, only
 * an instance that did not start it rereads the form or the sync status. Results land in the form,
 * the save status and the session-only notice, and each change emits changed.
 */
#include "pages/settings/CloudSyncSettings.h"

#include "api/ServicesApi.h"
#include "engine/SyncCredentials.h"
#include "engine/config/SyncConfigPatcher.h"
#include "pages/environment/EngineRestart.h"
#include "pages/environment/PageState.h"
#include "ui/LoadState.h"

namespace olvane::pages {

namespace {

// Every action key starts with this prefix, and followSectionActions is given the prefix to watch.
const QString actionPrefix = QStringLiteral("settings/cloud-sync/");
const QString signInAction = actionPrefix + QStringLiteral("sign-in");
const QString signOutAction = actionPrefix + QStringLiteral("sign-out");
const QString saveAction = actionPrefix + QStringLiteral("save");
const QString syncNowAction = actionPrefix + QStringLiteral("sync-now");

// The cloud's address: the remote written on sign-in, and the save destination when the form
// leaves the remote empty.
QString cloudBaseUrl()
{
    return engine::CloudOAuthClient::baseUrl().toString();
}

} // namespace

CloudSyncSettings::CloudSyncSettings(PageState *page, DelayScheduler scheduler, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_engine(page->environment().engine)
    , m_actions(page->environment().actions)
    , m_signIn([] { return engine::CloudOAuthClient::connect(); })
    , m_saveStatus(new SaveStatus(savedShownFor, std::move(scheduler), this))
{
    connect(m_saveStatus, &SaveStatus::changed, this, &CloudSyncSettings::changed);
    // A change in the credentials' refresh problem is passed on as changed, so refreshProblem gets
    // read again.
    connect(engine::SyncRefreshNotifier::instance(), &engine::SyncRefreshNotifier::problemChanged, this, &CloudSyncSettings::changed);
    followSectionActions(m_actions, this, actionPrefix,
                         [this](const QString &key, const std::optional<ActionOutcome> &ended) { actionChanged(key, ended); });
}

std::optional<QString> CloudSyncSettings::refreshProblem() const
{
    return engine::SyncCredentials::refreshProblem();
}

bool CloudSyncSettings::isConnecting() const
{
    return m_actions && m_actions->isRunning(signInAction);
}

bool CloudSyncSettings::isRunning() const
{
    return m_actions && m_actions->isRunning(syncNowAction);
}

// Applies the change to a copy and emits changed only when the form actually differs.
void CloudSyncSettings::edit(const std::function<void(CloudSyncForm &)> &change)
{
    CloudSyncForm edited = m_form;
    change(edited);
    if (edited == m_form)
        return;
    m_form = edited;
    Q_EMIT changed();
}

void CloudSyncSettings::setStatus(const std::optional<model::SyncStatusResponse> &status)
{
    m_status = status;
    Q_EMIT changed();
}

void CloudSyncSettings::hydrate()
{
    m_form = CloudSyncForm::fromFile();
    Q_EMIT changed();
}

void CloudSyncSettings::setSessionOnlyNotice(std::optional<QString> notice)
{
    m_sessionOnly = std::move(notice);
    Q_EMIT changed();
}

void CloudSyncSettings::actionChanged(const QString &key, const std::optional<ActionOutcome> &ended)
{
    // A page opened again learns what an earlier one's action did; the one that started it was told.
    if (ended && !m_startedHere.remove(key)) {
        // Reached only for an action another instance started, because remove returns true for
        // this instance's own keys. Sync now rereads the status, save does nothing, and sign in or
        // sign out rereads the form.
        if (key == syncNowAction)
            refreshStatus();
        else if (key != saveAction)
            hydrate();
    }
    Q_EMIT changed();
}

// Builds sync settings from the form with the given switch and remote, always with no spaces, and
// hands them to SyncConfigPatcher::writeMerged; a set result means failure.
engine::SaveResult CloudSyncSettings::write(const CloudSyncForm &form, bool enabled, const QString &remoteUrl)
{
    engine::SyncSettings settings;
    settings.enabled = enabled;
    settings.remoteURL = remoteUrl;
    settings.intervalSecs = syncIntervalSecs(form.intervalMins);
    settings.includeBlocks = form.includeBlocks;
    settings.includeGraph = form.includeGraph;
    settings.spaces = {};
    settings.pullEnabled = form.pullEnabled;
    return engine::SyncConfigPatcher::writeMerged(settings);
}

QCoro::Task<> CloudSyncSettings::connectAccount()
{
    if (isConnecting() || !m_actions)
        co_return;
    m_connectError.reset();
    setSessionOnlyNotice(std::nullopt);

    const QPointer<CloudSyncSettings> self(this);
    // The work takes copies and guarded pointers because it runs under the action context and may
    // finish after this section is gone; each use of self checks it first.
    const CloudSyncForm form = m_form;
    const QPointer<EngineControl> engine = m_engine;
    const SignIn signIn = m_signIn;
    const ActionContext::Work work = [self, form, engine, signIn]() -> QCoro::Task<ActionOutcome> {
        std::optional<QString> signInFailure;
        engine::CloudTokens tokens;
        try {
            tokens = co_await signIn();
            // A sign-in that returns no access token is treated as an OAuth failure.
            if (tokens.access.isEmpty())
                throw engine::OAuthError::tokenFailed(QStringLiteral("empty access token"));
        } catch (const engine::OAuthError &error) {
            signInFailure = error.description();
        } catch (const engine::CloudTransportError &error) {
            signInFailure = error.message();
        }
        // A failed sign-in stops here: nothing is stored, written or restarted, and the error
        // shows in the section as well as in the outcome.
        if (signInFailure) {
            if (self) {
                self->m_connectError = signInFailure;
                Q_EMIT self->changed();
            }
            co_return ActionOutcome::failure(*signInFailure);
        }

        // kept is the session-only sentence built from the result of storing the tokens. When
        // present, it heads the outcome and shows as the section's notice.
        const std::optional<QString> kept =
            sessionOnlySentence(engine::SyncCredentials::storeSignIn(tokens), QStringLiteral("Signed in to the Olvane cloud"));
        const QString remoteUrl = cloudBaseUrl();
        // Sign-in always writes sync as enabled with the cloud's address, whatever the form held
        // for either.
        const engine::SaveResult writeFailure = write(form, true, remoteUrl);
        // The engine syncs once it has read the new table: signed in is not yet syncing.
        engine::LaunchResult restart = engine::LaunchResult::unsupervised();
        if (!writeFailure && engine)
            restart = co_await engine->restart();
        if (self) {
            // The form shows as connected even when the write or the restart failed; the save
            // status carries the reason.
            self->m_form.connected = true;
            self->m_form.enabled = true;
            self->m_form.remoteUrl = remoteUrl;
            // Signed in but not written: the section shows as connected, so the reason goes where
            // that state shows it, beside "Save & restart", which tries the write again.
            if (writeFailure)
                self->m_saveStatus->setError(writeFailure->description());
            else if (!restart.isRunning())
                self->m_saveStatus->setError(notRestartedSentence(restart));
            self->setSessionOnlyNotice(kept);
        }
        // The outcome uses the first case that applies: a session-only notice, then a write
        // failure, then an engine not running, else success. Example: tokens kept for the session
        // only and a restart that is not running give the kept sentence, then "Sync is not on
        // yet." and the restart's reason.
        if (kept) {
            const QString sync = writeFailure ? QStringLiteral("Could not switch sync on: ") + writeFailure->description()
                : !restart.isRunning()        ? QStringLiteral("Sync is not on yet. ") + notRestartedSentence(restart)
                                              : QStringLiteral("Sync is on.");
            co_return ActionOutcome::failure(*kept + u' ' + sync);
        }
        if (writeFailure)
            co_return ActionOutcome::failure(QStringLiteral("Signed in to the Olvane cloud, but could not switch sync on: ")
                                             + writeFailure->description());
        if (!restart.isRunning())
            co_return ActionOutcome::failure(QStringLiteral("Signed in to the Olvane cloud, but could not restart the engine, "
                                                            "so sync is not on yet: ")
                                             + restart.problem());
        co_return ActionOutcome::success(QStringLiteral("Signed in to the Olvane cloud — sync is on."));
    };
    // Marked before the action starts, so actionChanged skips this instance's own ending.
    m_startedHere.insert(signInAction);
    co_await performSectionAction(m_actions, this, signInAction, work, ActionSpan::lengthy);
}

void CloudSyncSettings::disconnectAccount()
{
    const QPointer<CloudSyncSettings> self(this);
    const std::function<void()> restart = engineRestart(m_actions, m_engine, m_saveStatus);
    const ActionContext::Work work = [self, restart]() -> QCoro::Task<ActionOutcome> {
        if (self) {
            self->m_saveStatus->setError(std::nullopt);
            self->setSessionOnlyNotice(std::nullopt);
        }
        // The local sign-out comes first. The credentials are forgotten, sync is written off and
        // the engine is restarted, all before the network revoke, so a slow or failed revoke still
        // leaves this computer signed out.
        const engine::SyncCredentials::Forgotten forgotten = engine::SyncCredentials::forget();
        const engine::SaveResult writeFailure = engine::SyncConfigPatcher::writeMerged(engine::SyncSettings{});
        // The token leaves the engine even when the file still says sync is on.
        restart();
        if (self) {
            self->m_form.connected = false;
            self->m_form.enabled = false;
            self->m_form.remoteUrl.clear();
            Q_EMIT self->changed();
        }
        const bool revoked = co_await engine::SyncCredentials::revoke(forgotten);

        // What did not happen, the table's own wording last since it may end without a full stop.
        QStringList failures;
        if (!revoked)
            failures.append(QStringLiteral("The Olvane cloud did not confirm that it revoked the sign-in."));
        if (writeFailure)
            failures.append(QStringLiteral("Could not switch sync off: ") + writeFailure->description());
        const std::optional<QString> kept = sessionOnlySentence(forgotten.removal, QStringLiteral("Signed out of the Olvane cloud"));
        if (self) {
            if (!failures.isEmpty())
                self->m_saveStatus->setError(failures.join(u' '));
            self->setSessionOnlyNotice(kept);
        }
        // Success needs every step to have happened and no session-only notice. Otherwise the
        // failures follow the notice, or follow a plain signed-out sentence when there is no
        // notice.
        if (failures.isEmpty() && !kept)
            co_return ActionOutcome::success();
        failures.prepend(kept.value_or(QStringLiteral("Signed out on this computer.")));
        co_return ActionOutcome::failure(failures.join(u' '));
    };
    m_startedHere.insert(signOutAction);
    // If the action did not start, the key is dropped, so a later ending of that action is not
    // taken for this instance's own.
    if (!runSectionAction(m_actions, this, signOutAction, work))
        m_startedHere.remove(signOutAction);
}

void CloudSyncSettings::save()
{
    const CloudSyncForm form = m_form;
    // An empty remote saves to the cloud's address; either address goes through
    // normalizedSyncBaseUrl.
    const QString destination = normalizedSyncBaseUrl(form.remoteUrl.isEmpty() ? cloudBaseUrl() : form.remoteUrl);
    runTableSave(
        m_actions, m_saveStatus, saveAction, QStringLiteral("the cloud sync settings"),
        [form, destination] { return write(form, form.enabled, destination); }, engineRestart(m_actions, m_engine, m_saveStatus));
}

QCoro::Task<> CloudSyncSettings::syncNow()
{
    if (isRunning() || !m_actions)
        co_return;
    m_saveStatus->setError(std::nullopt);

    const QPointer<CloudSyncSettings> self(this);
    const api::RequestContext requests = m_actions->requests();
    const ActionContext::Work work = [self, requests]() -> QCoro::Task<ActionOutcome> {
        const auto pass = co_await api::ServicesApi(requests).syncNow();
        if (!pass) {
            const QString reason = ui::humanMessage(pass.error());
            // A cancelled request sets no section error, but the outcome still reports the
            // failure.
            if (self && pass.error().kind() != api::ApiError::Kind::Cancelled)
                self->m_saveStatus->setError(reason);
            co_return ActionOutcome::failure(QStringLiteral("Could not run a sync pass: ") + reason);
        }
        // After a successful pass, the status is read again so the legs show its result.
        if (self)
            co_await self->refreshStatus();
        co_return ActionOutcome::success();
    };
    m_startedHere.insert(syncNowAction);
    co_await performSectionAction(m_actions, this, syncNowAction, work);
}

QCoro::Task<> CloudSyncSettings::refreshStatus()
{
    const QPointer<CloudSyncSettings> self(this);
    // Uses the page's requests, so the read ends with the page rather than with the action.
    const api::RequestContext requests = m_page->requests();
    const auto status = co_await api::ServicesApi(requests).syncStatus();
    // A read the page abandoned leaves the legs as they were; any other failure clears them.
    if (!self || (!status && status.error().kind() == api::ApiError::Kind::Cancelled))
        co_return;
    setStatus(status ? std::optional<model::SyncStatusResponse>(*status) : std::nullopt);
}

// Status "ok" reports the last pass and the running total; for example, past "sent", lastPushed 3
// and pushedTotal 40 give "Last pass sent 3 · 40 total". "skipped" gives only the total with the
// verb, and "error" gives the leg's error or "unknown error". An absent leg or any other status
// reads "Never run".
QString CloudSyncSettings::legLine(const std::optional<model::SyncStateSnapshot> &leg, const QString &verb, const QString &past)
{
    if (!leg)
        return QStringLiteral("Never run");
    if (leg->lastStatus == QLatin1String("ok"))
        return QStringLiteral("Last pass %1 %2 · %3 total").arg(past).arg(leg->lastPushed).arg(leg->pushedTotal);
    if (leg->lastStatus == QLatin1String("skipped"))
        return QStringLiteral("Up to date · %1 %2 in total").arg(leg->pushedTotal).arg(verb);
    if (leg->lastStatus == QLatin1String("error"))
        return QStringLiteral("Failed: ") + leg->lastError.value_or(QStringLiteral("unknown error"));
    return QStringLiteral("Never run");
}

// Follows legLine's cases: ok and skipped are ok, error is failed, and an absent leg or any other
// status is idle.
CloudSyncSettings::LegTone CloudSyncSettings::legTone(const std::optional<model::SyncStateSnapshot> &leg)
{
    if (!leg)
        return LegTone::idle;
    if (leg->lastStatus == QLatin1String("ok") || leg->lastStatus == QLatin1String("skipped"))
        return LegTone::ok;
    if (leg->lastStatus == QLatin1String("error"))
        return LegTone::failed;
    return LegTone::idle;
}

} // namespace olvane::pages
