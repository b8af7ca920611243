#pragma once

#include "api/RequestContext.h"
#include "engine/CloudOAuthClient.h"
#include "engine/config/PatchError.h"
#include "model/SyncRecords.h"
#include "pages/settings/EngineTableForms.h"
#include "pages/environment/SavedFlag.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace olvane::pages {

class EngineControl;

// Cloud sync: the [sync] table, the cloud sign-in whose tokens the engine is handed at launch,
// a pass on request and the state of both legs. The engine reads the table and the token when
// it starts, so a save, a sign-in and a sign-out each restart it.
class CloudSyncSettings : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds savedShownFor{2400};
    using SignIn = std::function<QCoro::Task<engine::CloudTokens>()>;

    CloudSyncSettings(api::RequestContext requests, EngineControl *engine, DelayScheduler scheduler,
                      QObject *parent = nullptr);

    // The browser sign-in; tests replace it.
    void setSignIn(SignIn signIn) { m_signIn = std::move(signIn); }

    const CloudSyncForm &form() const { return *m_form; }
    // Applies a user's edit of the form.
    void edit(const std::function<void(CloudSyncForm &)> &change);
    bool isConnecting() const { return m_connecting; }
    // Why the last sign-in failed; cleared when the next one starts.
    const std::optional<QString> &connectError() const { return m_connectError; }
    bool isSaved() const { return m_saved->isOn(); }
    // The last failed save, sync pass or table write after a sign-in; cleared by the next save or pass.
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<model::SyncStatusResponse> &status() const { return m_status; }
    void setStatus(const std::optional<model::SyncStatusResponse> &status);
    bool isRunning() const { return m_running; }

    // The form from the file and the stored token.
    void hydrate();
    // Signs in through the browser, stores the tokens, switches sync on in the file and restarts
    // the engine. It finishes also when the page is gone meanwhile, with the form as it last stood.
    QCoro::Task<> connectAccount();
    // Forgets and revokes the tokens, writes the disabled defaults and restarts the engine.
    void disconnectAccount();
    // Writes the form; a failure keeps it and restarts nothing.
    void save();
    // One pass at once, then the state of both legs again.
    QCoro::Task<> syncNow();

    // The one-line state of a leg ("Last pass sent 12 · 340 total", "Never run").
    static QString legLine(const std::optional<model::SyncStateSnapshot> &leg, const QString &verb, const QString &past);
    enum class LegTone { idle, ok, failed };
    static LegTone legTone(const std::optional<model::SyncStateSnapshot> &leg);

Q_SIGNALS:
    void changed();

private:
    static engine::SaveResult write(const CloudSyncForm &form, bool enabled, const QString &remoteUrl);

    api::RequestContext m_requests;
    QPointer<EngineControl> m_engine;
    SignIn m_signIn;
    // Shared with a sign-in in flight, which may outlive this object.
    std::shared_ptr<CloudSyncForm> m_form = std::make_shared<CloudSyncForm>();
    bool m_connecting = false;
    std::optional<QString> m_connectError;
    std::optional<QString> m_error;
    std::optional<model::SyncStatusResponse> m_status;
    bool m_running = false;
    SavedFlag *m_saved;
};

} // namespace olvane::pages
