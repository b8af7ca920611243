#pragma once

#include "engine/LaunchResult.h"
#include "pages/environment/ActionContext.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

namespace olvane::api {
class ApiClient;
class IngestOutbox;
} // namespace olvane::api

namespace olvane::pages {

// Whether the engine answers, as the dashboard's one monitor sees it. onlineGeneration grows by
// one each time the engine answers after not answering, its first answer included.
class Reachability : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool reachable() const = 0;
    virtual int onlineGeneration() const = 0;
    // Starts polling once; later calls do nothing.
    virtual void start() = 0;

Q_SIGNALS:
    void reachableChanged(bool reachable);
    void onlineGenerationChanged(int generation);
};

// The offline queue of conversations waiting to reach the engine.
class Outbox : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual int pendingCount() const = 0;
    virtual bool flushing() const = 0;
    virtual bool lastFailed() const = 0;
    // The queue could not be written to disk: it lives in memory only until it can.
    virtual bool heldInMemoryOnly() const { return false; }
    // Exchanges already sent or dropped could not be struck from the disk: a restart would queue
    // them again.
    virtual bool mayResendAfterRestart() const { return false; }
    // Sends what is queued, oldest first; does nothing while a pass runs or nothing is queued.
    virtual QCoro::Task<> flush() = 0;
    // Forgets what is queued, so a later flush sends none of it, and removes it from the disk.
    virtual void dropPending() = 0;
    // What of the erased conversations the disk still holds, and why, as one sentence; empty when
    // nothing does.
    virtual QString erasedLeftover() const { return {}; }
    // The queue that takes new exchanges for the engine to learn; null where there is none.
    virtual api::IngestOutbox *queue() const { return nullptr; }

Q_SIGNALS:
    // Any of the values above changed.
    void changed();
};

// Opens another dashboard page by its title ("Memories"); pages never reach each other directly.
class Navigator : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void open(const QString &pageTitle) = 0;
};

// Hands a file, folder or web address to the desktop (the user's default application, the file
// manager, the browser). Nothing is checked before or reported after.
class DesktopOpener : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void open(const QUrl &url) = 0;
};

// Starts, restarts and stops the local engine. Start and stop return at once; what follows shows
// in the engine's answers. A restart completes with whether the new engine runs, or why not.
class EngineControl : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual QCoro::Task<engine::LaunchResult> restart() = 0;
    virtual void stop() = 0;
    // Why a start would launch nothing (no engine executable), as one sentence; empty when a
    // start can go ahead.
    virtual QString launchProblem() const { return {}; }
    // The engine process this application launched is alive, whether or not it answers yet.
    virtual bool processRunning() const { return false; }
    // What the last check of the engine's configuration (at start-up and before every launch)
    // found that the user must fix (the file could not be read, the engine's admin key could not
    // be written into it or is not the one the client sends), a sentence each.
    virtual QStringList configurationProblems() const { return {}; }

Q_SIGNALS:
    void processRunningChanged(bool running);
    void configurationProblemsChanged();
};

// What the dashboard hands every page: the engine client, the reachability monitor, the outbox,
// the seams for opening another page, for controlling the engine and for opening files, and the
// application's action context. All of them outlive every page; any may be absent (a page then
// does without; without an action context its actions are refused).
struct PageEnvironment {
    QPointer<api::ApiClient> api;
    QPointer<Reachability> monitor;
    QPointer<Outbox> outbox;
    QPointer<Navigator> navigator;
    QPointer<EngineControl> engine;
    QPointer<DesktopOpener> desktop;
    QPointer<ActionContext> actions;
};

} // namespace olvane::pages
