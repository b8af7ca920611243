#pragma once

#include "model/SyncRecords.h"
#include "pages/environment/ActionContext.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <optional>

namespace olvane::pages {

class PageState;

// The engine's project-file materializer: the settings as the engine reports them, project
// folders added and removed, and a preview or a write on request. Everything goes through the
// engine; one request at a time, so no change is computed from targets another one is replacing.
// Adding, removing and writing are actions of the application, which a page opened again shows
// running; the settings and the preview are reads of the page that holds the section.
class ProjectFilesSettings : public QObject
{
    Q_OBJECT
public:
    static inline const QString defaultFile = QStringLiteral("AGENTS.md");

    // page holds this section and outlives it; its requests are the section's reads.
    explicit ProjectFilesSettings(PageState *page, QObject *parent = nullptr);

    // Absent until the engine's settings have loaded.
    const std::optional<model::MaterializerSettings> &settings() const { return m_settings; }
    void setSettings(const std::optional<model::MaterializerSettings> &settings);
    // A request of this card runs, whichever page started it.
    bool isBusy() const;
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
    // A dry run previews what a write would do; otherwise the files are written now.
    QCoro::Task<> run(bool dryRun);

    // The note of a run.
    static QString reportNote(const model::MaterializeReport &report, bool dryRun);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> changeTargets(QString key, bool enabled, QList<model::MaterializerTarget> targets);
    QCoro::Task<> preview();
    QCoro::Task<> writeNow();
    // The settings as the engine holds them now, after an action another page started.
    QCoro::Task<> reloadSettings();
    QList<model::MaterializerTarget> targetsWithout(const QString &dir) const;
    void setError(std::optional<QString> error);

    PageState *m_page;
    QPointer<ActionContext> m_actions;
    std::optional<model::MaterializerSettings> m_settings;
    bool m_previewing = false;
    bool m_startedHere = false; // the action that runs was started by this section
    std::optional<QString> m_note;
    std::optional<QString> m_error;
};

} // namespace olvane::pages
