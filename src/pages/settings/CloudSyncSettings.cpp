#include "pages/settings/CloudSyncSettings.h"

#include "api/ServicesApi.h"
#include "engine/SyncCredentials.h"
#include "engine/config/SyncConfigPatcher.h"
#include "pages/environment/PageEnvironment.h"
#include "ui/LoadState.h"

namespace olvane::pages {

namespace {

QString cloudBaseUrl()
{
    return engine::CloudOAuthClient::baseUrl().toString();
}

} // namespace

CloudSyncSettings::CloudSyncSettings(api::RequestContext requests, EngineControl *engine, DelayScheduler scheduler,
                                     QObject *parent)
    : QObject(parent)
    , m_requests(std::move(requests))
    , m_engine(engine)
    , m_signIn([] { return engine::CloudOAuthClient::connect(); })
    , m_saved(new SavedFlag(savedShownFor, std::move(scheduler), this))
{
    connect(m_saved, &SavedFlag::changed, this, &CloudSyncSettings::changed);
}

void CloudSyncSettings::edit(const std::function<void(CloudSyncForm &)> &change)
{
    CloudSyncForm edited = *m_form;
    change(edited);
    if (edited == *m_form)
        return;
    *m_form = edited;
    Q_EMIT changed();
}

void CloudSyncSettings::setStatus(const std::optional<model::SyncStatusResponse> &status)
{
    m_status = status;
    Q_EMIT changed();
}

void CloudSyncSettings::hydrate()
{
    *m_form = CloudSyncForm::fromFile();
    Q_EMIT changed();
}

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
    if (m_connecting)
        co_return;
    m_connectError.reset();
    m_connecting = true;
    Q_EMIT changed();

    QPointer<CloudSyncSettings> self(this);
    const std::shared_ptr<CloudSyncForm> form = m_form;
    const QPointer<EngineControl> engine = m_engine;
    std::optional<QString> signInFailure;
    std::optional<QString> writeFailure;
    engine::CloudTokens tokens;
    try {
        tokens = co_await m_signIn();
        if (tokens.access.isEmpty())
            throw engine::OAuthError::tokenFailed(QStringLiteral("empty access token"));
    } catch (const engine::OAuthError &error) {
        signInFailure = error.description();
    } catch (const engine::CloudTransportError &error) {
        signInFailure = error.message();
    }

    if (!signInFailure) {
        engine::SyncCredentials::storeSignIn(tokens);
        form->connected = true;
        form->enabled = true;
        form->remoteUrl = cloudBaseUrl();
        if (const engine::SaveResult failed = write(*form, true, form->remoteUrl))
            writeFailure = failed->description();
        else if (engine)
            engine->restart();
    }

    if (!self)
        co_return;
    m_connectError = signInFailure;
    // Signed in but not written: the section shows as connected, so the reason goes where
    // that state shows it, beside "Save & restart", which tries the write again.
    if (writeFailure)
        m_error = writeFailure;
    m_connecting = false;
    Q_EMIT changed();
}

void CloudSyncSettings::disconnectAccount()
{
    // Clears the three values at once; the revocations go on by themselves.
    engine::SyncCredentials::disconnect();
    m_form->connected = false;
    m_form->enabled = false;
    m_form->remoteUrl.clear();
    // The engine must not go on syncing whatever the file says; a failed write is not reported.
    engine::SyncConfigPatcher::writeMerged(engine::SyncSettings{});
    if (m_engine)
        m_engine->restart();
    Q_EMIT changed();
}

void CloudSyncSettings::save()
{
    m_error.reset();
    const QString destination = normalizedSyncBaseUrl(m_form->remoteUrl.isEmpty() ? cloudBaseUrl() : m_form->remoteUrl);
    if (const engine::SaveResult failed = write(*m_form, m_form->enabled, destination)) {
        m_error = failed->description();
        Q_EMIT changed();
        return;
    }
    m_saved->raise();
    if (m_engine)
        m_engine->restart();
    Q_EMIT changed();
}

QCoro::Task<> CloudSyncSettings::syncNow()
{
    if (m_running)
        co_return;
    m_error.reset();
    m_running = true;
    Q_EMIT changed();

    QPointer<CloudSyncSettings> self(this);
    const auto pass = co_await api::ServicesApi(m_requests).syncNow();
    if (!self)
        co_return;
    if (!pass) {
        if (pass.error().kind() != api::ApiError::Kind::Cancelled)
            m_error = ui::humanMessage(pass.error());
    } else {
        const auto status = co_await api::ServicesApi(m_requests).syncStatus();
        if (!self)
            co_return;
        m_status = status ? std::optional<model::SyncStatusResponse>(*status) : std::nullopt;
    }
    m_running = false;
    Q_EMIT changed();
}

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
