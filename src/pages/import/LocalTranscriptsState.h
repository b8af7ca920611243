#pragma once

#include "api/ApiRecords.h"
#include "api/RequestContext.h"
#include "pages/environment/ActionContext.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace olvane::pages {

// The import page's control panel for the engine's own import of Claude Code transcripts: whether
// it is on, the folders it would read, a scan or a preview and its result, and the purge of what it
// imported. At most one switch, scan, preview or purge runs at a time (busy()).
//
// The switch, the scan and the purge change the engine: they are actions of the application and
// finish when the page goes. The preview only reads, and ends with the page.
class LocalTranscriptsState : public QObject
{
    Q_OBJECT
public:
    // The source this section purges.
    static inline const QString purgedSource = QStringLiteral("claude_code");
    // The keys of this section's actions begin with it.
    static inline const QString actionPrefix = QStringLiteral("import/transcripts/");
    static inline const QString switchAction = actionPrefix + QStringLiteral("switch");
    static inline const QString scanAction = actionPrefix + QStringLiteral("scan");
    static QString purgeAction(const QString &source) { return actionPrefix + QStringLiteral("purge/") + source; }

    // reads gives the page's current context for reads; actions runs the switch, the scan and the
    // purge; refreshQueue re-reads the queue figures after a scan or a purge.
    LocalTranscriptsState(std::function<api::RequestContext()> reads, ActionContext *actions, std::function<QCoro::Task<>()> refreshQueue,
                          QObject *parent = nullptr);

    const std::optional<api::TranscriptImportSettings> &settings() const { return m_settings; }
    bool isEnabled() const { return m_settings && m_settings->enabled; }
    // A switch, scan, preview or purge runs, this page's or one an import page closed since started.
    bool isBusy() const;
    // The last failure of a switch, scan or purge, or the notice of a purge that found nothing.
    const std::optional<QString> &error() const { return m_error; }
    // The line for the last scan or preview, worded by its report's own dryRun.
    const std::optional<QString> &resultLine() const { return m_resultLine; }
    // The source whose purge awaits confirmation.
    const std::optional<QString> &confirmingPurge() const { return m_confirmingPurge; }

    // The folders the engine would read: every available source's roots, in order.
    QStringList directories() const;
    bool canSwitch() const { return m_settings && !isBusy(); }
    bool canScan() const { return isEnabled() && !isBusy(); }
    bool canPurge() const { return !isBusy(); }

    QCoro::Task<> refreshSettings();
    // Saves the import switched on (every available source and its roots) or off (nothing);
    // the settings on screen change only to what the engine reads back.
    QCoro::Task<> setImportEnabled(bool enabled);
    // A scan imports (an action); a dry run previews (a read).
    QCoro::Task<> runScan(bool dryRun);

    void askToPurge();
    void cancelPurge();
    // Purges the source that awaited confirmation, closing the confirmation at once.
    void confirmPurge();
    QCoro::Task<> purge(QString source);

    // One of this section's actions ended. One that an import page closed since started is shown
    // here as it ended.
    void actionEnded(const QString &key, const ActionOutcome &outcome);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> preview();
    QCoro::Task<std::optional<ActionOutcome>> perform(const QString &key, const ActionContext::Work &work, ActionSpan span);
    QCoro::Task<> showScan(QString line);
    QCoro::Task<> showPurge(bool nothingDeleted);
    static const QString &nothingImported();
    void showFailure(const api::ApiError &error);

    std::function<api::RequestContext()> m_reads;
    QPointer<ActionContext> m_actions;
    std::function<QCoro::Task<>()> m_refreshQueue;
    std::optional<api::TranscriptImportSettings> m_settings;
    bool m_previewing = false;
    QSet<QString> m_startedHere;
    std::optional<QString> m_error;
    std::optional<QString> m_resultLine;
    std::optional<QString> m_confirmingPurge;
};

// The line under the buttons for a scan report, worded by the report's own dryRun.
QString scanResultLine(const api::TranscriptScanReport &report);

} // namespace olvane::pages
