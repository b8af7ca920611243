#pragma once

#include "api/RequestContext.h"
#include "model/SyncRecords.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

namespace olvane::pages {

// The engine's project-file materializer: the settings as the engine reports them, project
// folders added and removed, and a preview or a write on request. Everything goes through the
// engine; one request at a time, so no change is computed from targets another one is replacing.
class ProjectFilesSettings : public QObject
{
    Q_OBJECT
public:
    static inline const QString defaultFile = QStringLiteral("AGENTS.md");

    explicit ProjectFilesSettings(api::RequestContext requests, QObject *parent = nullptr);

    // Absent until the engine's settings have loaded.
    const std::optional<model::MaterializerSettings> &settings() const { return m_settings; }
    void setSettings(const std::optional<model::MaterializerSettings> &settings);
    bool isBusy() const { return m_busy; }
    // The outcome of the last successful save or run; failures leave it.
    const std::optional<QString> &note() const { return m_note; }
    // The last failure, or the folders the engine refused; cleared when the next request starts.
    const std::optional<QString> &error() const { return m_error; }

    // "On · refreshed every 300s · up to 800 tokens" or "Off".
    QString statusLine() const;

    // The folder moves to the end of the list, writing AGENTS.md, and the materializer is switched on.
    QCoro::Task<> addTarget(QString dir);
    // Removing never switches the materializer off.
    QCoro::Task<> removeTarget(QString dir);
    QCoro::Task<> run(bool dryRun);

    // The note of a run.
    static QString reportNote(const model::MaterializeReport &report, bool dryRun);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> save(bool enabled, QList<model::MaterializerTarget> targets);
    QList<model::MaterializerTarget> targetsWithout(const QString &dir) const;
    void begin();

    api::RequestContext m_requests;
    std::optional<model::MaterializerSettings> m_settings;
    bool m_busy = false;
    std::optional<QString> m_note;
    std::optional<QString> m_error;
};

} // namespace olvane::pages
