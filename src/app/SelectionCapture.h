#pragma once

#include "pages/environment/ActionContext.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

namespace olvane::app {

// Saves text selected in another application (olvane --capture-selection) as a memory. On a cold
// start the text arrives before the client is configured and before the engine answers: it is
// held until both, within a bound. A save that fails, or cannot be tried in time, is reported,
// and the text is handed back (to quick capture), so it is never lost without a word.
//
// Each capture is an action of the application's (selectionKey), so the same selection sent again
// while it waits or saves is not stored twice.
class SelectionCapture : public QObject
{
    Q_OBJECT
public:
    using Reporter = std::function<void(const QString &title, const QString &message)>;
    // Takes a text that could not be saved, so the user can send it again.
    using Keeper = std::function<void(const QString &text)>;

    struct Timings {
        std::chrono::milliseconds engineWait{30000}; // from the capture to the engine's first answer
        std::chrono::milliseconds retryPause{500};   // between two health checks
    };

    SelectionCapture(pages::ActionContext *actions, Reporter reportFailure, Keeper keepText, QObject *parent = nullptr);
    SelectionCapture(pages::ActionContext *actions, Reporter reportFailure, Keeper keepText, Timings timings, QObject *parent = nullptr);

    // The action that saves this text: "capture-selection/" and a digest of it.
    static QString selectionKey(const QString &content);

    // Start-up configures the client later: captures wait for clientConfigured().
    void awaitClientConfiguration();
    void clientConfigured();

    // Trims the text; blank text sends nothing. Waits for the client and the engine, then sends.
    // True when the engine stored it; false also when the same text is on its way already.
    QCoro::Task<bool> capture(QString text);

Q_SIGNALS:
    void clientReady();

private:
    // The action's work: the waits, then the save in the action context's requests.
    QCoro::Task<pages::ActionOutcome> store(QString content, api::RequestContext requests);
    // Until the engine's health answers or the deadline passes; false on time-out.
    QCoro::Task<bool> waitForEngine(std::chrono::steady_clock::time_point deadline, QString *why);
    void fail(const QString &content, const QString &why);

    QPointer<pages::ActionContext> m_actions;
    QPointer<api::ApiClient> m_api;
    Reporter m_reportFailure;
    Keeper m_keepText;
    Timings m_timings;
    bool m_clientConfigured = true;
};

} // namespace olvane::app
