#pragma once

#include "api/ApiRecords.h"
#include "api/RequestContext.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace olvane::pages {

// The import page's control panel for the engine's own import of Claude Code transcripts: whether
// it is on, the folders it would read, a scan or a preview and its result, and the purge of what it
// imported. At most one switch, scan or purge runs at a time (busy()).
class LocalTranscriptsState : public QObject
{
    Q_OBJECT
public:
    // The source this section purges.
    static inline const QString purgedSource = QStringLiteral("claude_code");

    // requests gives the page's current context; refreshQueue re-reads the queue figures after a
    // scan or a purge.
    LocalTranscriptsState(std::function<api::RequestContext()> requests, std::function<QCoro::Task<>()> refreshQueue,
                          QObject *parent = nullptr);

    const std::optional<api::TranscriptImportSettings> &settings() const { return m_settings; }
    bool isEnabled() const { return m_settings && m_settings->enabled; }
    bool isBusy() const { return m_busy; }
    // The last failure of a switch, scan or purge, or the notice of a purge that found nothing.
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<api::TranscriptScanReport> &lastScan() const { return m_lastScan; }
    // The source whose purge awaits confirmation.
    const std::optional<QString> &confirmingPurge() const { return m_confirmingPurge; }

    // The folders the engine would read: every available source's roots, in order.
    QStringList directories() const;
    bool canSwitch() const { return m_settings && !m_busy; }
    bool canScan() const { return isEnabled() && !m_busy; }
    bool canPurge() const { return !m_busy; }

    QCoro::Task<> refreshSettings();
    // Saves the import switched on (every available source and its roots) or off (nothing);
    // the settings on screen change only to what the engine reads back.
    QCoro::Task<> setImportEnabled(bool enabled);
    QCoro::Task<> runScan(bool dryRun);

    void askToPurge();
    void cancelPurge();
    // Purges the source that awaited confirmation, closing the confirmation at once.
    void confirmPurge();
    QCoro::Task<> purge(QString source);

Q_SIGNALS:
    void changed();

private:
    void setBusy(bool busy);
    void keepFailure(const api::ApiError &error);

    std::function<api::RequestContext()> m_requests;
    std::function<QCoro::Task<>()> m_refreshQueue;
    std::optional<api::TranscriptImportSettings> m_settings;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<api::TranscriptScanReport> m_lastScan;
    std::optional<QString> m_confirmingPurge;
};

// The line under the buttons for a scan report, worded by the report's own dryRun.
QString scanResultLine(const api::TranscriptScanReport &report);

} // namespace olvane::pages
