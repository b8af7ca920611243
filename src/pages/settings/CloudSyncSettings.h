#pragma once

#include "api/RequestContext.h"
#include "engine/CloudOAuthClient.h"
#include "engine/config/PatchError.h"
#include "model/SyncRecords.h"
#include "pages/settings/EngineTableForms.h"
#include "pages/settings/SectionActions.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace olvane::pages {

class EngineControl;
class PageState;

// Cloud sync: the [sync] table, the cloud sign-in whose tokens the engine is handed at launch,
// a pass on request and the state of both legs. The engine reads the table and the token when
// it starts, so a save, a sign-in and a sign-out each restart it. All four are actions of the
// application: they finish whatever the user does next, and a page opened again shows a sign-in
// or a pass that is still running. The state of the legs is a read of the page that holds it.
// A sign-in or sign-out whose tokens the secret store would not change holds for this session
// only, which the section says, with why.
class CloudSyncSettings : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds savedShownFor{2400};
    using SignIn = std::function<QCoro::Task<engine::CloudTokens>()>;

    // page holds this section and outlives it; its requests are the section's reads.
    CloudSyncSettings(PageState *page, DelayScheduler scheduler, QObject *parent = nullptr);

    // The browser sign-in; tests replace it.
    void setSignIn(SignIn signIn) { m_signIn = std::move(signIn); }

    const CloudSyncForm &form() const { return m_form; }
    // Applies a user's edit of the form.
    void edit(const std::function<void(CloudSyncForm &)> &change);
    bool isConnecting() const;
    // Why the last sign-in failed; cleared when the next one starts.
    const std::optional<QString> &connectError() const { return m_connectError; }
    bool isSaved() const { return m_saveStatus->isSaved(); }
    // The last failed save, sync pass, table write after a sign-in, or what a sign-out could not
    // do; cleared by the next save, pass or sign-out.
    const std::optional<QString> &error() const { return m_saveStatus->error(); }
    // Why the last sign-in or sign-out holds for this session only; cleared by the next one.
    const std::optional<QString> &sessionOnlyNotice() const { return m_sessionOnly; }
    // Why the stored sign-in could not be renewed when the engine last started, if it could not.
    std::optional<QString> refreshProblem() const;
    const std::optional<model::SyncStatusResponse> &status() const { return m_status; }
    void setStatus(const std::optional<model::SyncStatusResponse> &status);
    bool isRunning() const;

    // The form from the file and the stored token.
    void hydrate();
    // Signs in through the browser, stores the tokens, switches sync on in the file with the form
    // as it stood when the sign-in began, and restarts the engine.
    QCoro::Task<> connectAccount();
    // Forgets the tokens, writes the disabled defaults, restarts the engine and then revokes the
    // tokens with the cloud; says what of it failed.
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
    // The state of both legs, read again in the page's requests.
    QCoro::Task<> refreshStatus();
    void actionChanged(const QString &key, const std::optional<ActionOutcome> &ended);
    void setSessionOnlyNotice(std::optional<QString> notice);

    PageState *m_page;
    QPointer<EngineControl> m_engine;
    QPointer<ActionContext> m_actions;
    SignIn m_signIn;
    CloudSyncForm m_form;
    std::optional<QString> m_connectError;
    std::optional<QString> m_sessionOnly;
    std::optional<model::SyncStatusResponse> m_status;
    SaveStatus *m_saveStatus;
    QSet<QString> m_startedHere; // the actions this section started that run
};

} // namespace olvane::pages
