#pragma once

#include "connectors/ClientEnvironment.h"
#include "model/McpSetupClientStatus.h"
#include "pages/environment/PageEnvironment.h"
#include "pages/environment/SavedFlag.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace olvane::pages {

// Where the wizard finds the AI clients and how it waits. The application uses the defaults;
// tests point the clients at a temporary home and advance the waits by hand.
struct OnboardingSetup {
    connectors::ClientEnvironment clients = connectors::ClientEnvironment::fromSystem();
    DelayScheduler scheduler = mainLoopScheduler();
};

// The first-run wizard without widgets: the current step, the connection check's outcome and
// the AI clients found and wired. Views read it and call its actions; it emits changed(). The
// connection check (which saves the connection) and the wiring of a client are actions of the
// application: they finish when the wizard ends, and a wizard shown again meanwhile follows them.
class OnboardingState : public QObject
{
    Q_OBJECT
public:
    enum Step { welcome = 0, connect = 2, assistants = 3, ready = 4 };

    static inline const QString defaultUrl = QStringLiteral("http://127.0.0.1:8080");
    static inline const QString noTokenText
        = QStringLiteral("Couldn't read the engine's admin token — open Settings → Connection after finishing onboarding.");
    static inline const QString engineNotStartedText = QStringLiteral(
        "The local engine hasn't started yet — wait a moment and press Retry, or read server.log in the engine's data folder.");
    static constexpr int maxAttempts = 10;
    static constexpr std::chrono::milliseconds retryPause{700};
    static constexpr std::chrono::milliseconds advancePause{450};

    OnboardingState(const PageEnvironment &environment, std::function<void()> onFinish, OnboardingSetup setup = {},
                    QObject *parent = nullptr);

    Step step() const { return m_step; }
    QString urlInput() const { return m_urlInput; }
    bool isValidating() const;
    std::optional<QString> connectError() const { return m_connectError; }
    bool connected() const { return m_connected; }
    // Connected, but the admin token is kept for this session only: the sentence that says why.
    std::optional<QString> sessionOnlyNotice() const { return m_sessionOnly; }
    const QList<model::McpSetupClientStatus> &clients() const { return m_clients; }
    bool isDetecting() const { return m_detecting > 0; }
    bool isConfiguring(const QString &appId) const;
    bool isConfigured(const model::McpSetupClientStatus &client) const;
    const QSet<QString> &configured() const { return m_configured; }
    // Why the last installation of that client failed, as the installer put it; empty otherwise.
    QString installError(const QString &appId) const { return m_installErrors.value(appId); }

    // Moves to the next step (ready stays ready) and back; each entry runs the step's appearance action.
    void advance();
    void back();
    // The connect step's primary button: moves on once connected, else checks again.
    void connectPrimaryAction();
    // Checks the engine's health and, with an admin token, saves the connection and moves on.
    void validateAndAdvance();
    // Finds the AI clients installed on this computer (off the main thread).
    void detectClients();
    // Wires one client to the engine (off the main thread); refused while that client is being wired.
    void configure(const model::McpSetupClientStatus &client);
    // "Enter Olvane": hands the end of the wizard to its caller.
    void finish();

    QString assistantsRecap() const;
    bool anyAssistantWired() const;
    // The engine's configuration path the installer is given.
    QString serverConfigPath() const;

    // The connection check's reports; they arrive whatever the step, also after the user left it.
    // A success whose token holds for this session only carries the sentence that says so.
    void checkSucceeded(std::optional<QString> sessionOnly = std::nullopt);
    void checkFinished(std::optional<QString> error);
    // The pause after a success is over: moves on only while the connect step shows.
    void checkPauseEnded();

Q_SIGNALS:
    void changed();
    void stepChanged(olvane::pages::OnboardingState::Step step);

private:
    void setStep(Step step);
    void stepAppeared();
    QCoro::Task<> readClients(quint64 generation);
    void clientsDetected(quint64 generation, QList<model::McpSetupClientStatus> found);
    void installFinished(const QString &appId, std::optional<QString> error);
    // A check or a wiring that another wizard started has ended.
    void followedActionEnded(const QString &key, const ActionOutcome &outcome);

    PageEnvironment m_environment;
    std::function<void()> m_onFinish;
    OnboardingSetup m_setup;
    Step m_step = welcome;
    QString m_urlInput = defaultUrl;
    std::optional<QString> m_connectError;
    std::optional<QString> m_sessionOnly;
    bool m_connected = false;
    QList<model::McpSetupClientStatus> m_clients;
    QSet<QString> m_configured;
    QSet<QString> m_startedHere; // the actions this wizard started that run
    QMap<QString, QString> m_installErrors;
    quint64 m_detectGeneration = 0;
    int m_detecting = 0;
};

} // namespace olvane::pages
