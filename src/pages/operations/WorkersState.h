#pragma once

#include "pages/environment/PageState.h"

#include <QMap>
#include <QString>

#include <optional>

namespace olvane::pages {

class RetrievalTuningState;
class SearchPreviewState;

// The workers page: which background workers the engine's configuration switches on, the
// conversation queue, the embedding coverage of recent memories, and the page's two sections
// over the configuration file (tuning) and the running engine (search preview).
class WorkersState : public PageState
{
    Q_OBJECT
public:
    static constexpr qint64 recentMemoryCount = 100;

    enum class WorkerStatus { enabled, disabled, unknown };
    struct WorkerRow {
        QString label;
        QString key; // the switch under "workers" in the debug configuration
    };
    // The rows in display order.
    static const QList<WorkerRow> &workerRows();
    static QString statusWord(WorkerStatus status);

    struct Coverage {
        qint64 embedded = 0;
        qint64 total = 0;
    };

    // configPath is the engine's configuration file the tuning reads and writes.
    WorkersState(const PageEnvironment &environment, const QString &configPath, QObject *parent = nullptr);

    const QMap<QString, bool> &workersConfig() const { return m_workersConfig; }
    WorkerStatus workerStatus(const QString &key) const;
    // "87/100 recent memories embedded" on the embedder, "3 queued" on conversation extraction.
    std::optional<QString> workerDetail(const QString &key) const;
    const std::optional<qint64> &pendingConversations() const { return m_pendingConversations; }
    const std::optional<Coverage> &coverage() const { return m_coverage; }
    // Why the last debug-configuration read failed.
    const std::optional<QString> &loadError() const { return m_loadError; }

    RetrievalTuningState *tuning() const { return m_tuning; }
    SearchPreviewState *preview() const { return m_preview; }
    // Runs the preview under the page's requests.
    QCoro::Task<> runPreview();

protected:
    // Each step writes its own fields when it completes; overlapping loads are not ordered.
    QCoro::Task<> load() override;

private:
    RetrievalTuningState *m_tuning;
    SearchPreviewState *m_preview;
    QMap<QString, bool> m_workersConfig;
    std::optional<qint64> m_pendingConversations;
    std::optional<Coverage> m_coverage;
    std::optional<QString> m_loadError;
};

} // namespace olvane::pages
