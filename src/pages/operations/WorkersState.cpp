/*
 * Holds what the workers page shows and fills it in load through a chain of engine requests. The
 * chain fetches the worker flags, then the pending conversation count, then the embedding coverage
 * of the most recent memories. Each step stores its result and emits changed as soon as it lands,
 * so the view fills in piece by piece. The tuning and preview sub-states are owned children whose
 * changed signals are forwarded, so a view needs to watch only this object.
 */
#include "pages/operations/WorkersState.h"

#include "api/DiagnosticsApi.h"
#include "api/IngestApi.h"
#include "api/MemoriesApi.h"
#include "pages/operations/RetrievalTuningState.h"
#include "pages/operations/SearchPreviewState.h"
#include "ui/LoadState.h"

#include <QPointer>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;

const QList<WorkersState::WorkerRow> &WorkersState::workerRows()
{
    // The keys are looked up in the flags map the engine returns; the list order is the display
    // order.
    static const QList<WorkerRow> rows{
        {u"Embedder"_s, u"embedder_enabled"_s},
        {u"Conversation extraction"_s, u"conversation_enabled"_s},
        {u"NER extractor"_s, u"extractor_enabled"_s},
        {u"Reconciler"_s, u"reconciler_enabled"_s},
        {u"Observation synthesizer"_s, u"observation_enabled"_s},
        {u"Relation extraction"_s, u"relation_extraction_enabled"_s},
    };
    return rows;
}

QString WorkersState::statusWord(WorkerStatus status)
{
    switch (status) {
    case WorkerStatus::enabled: return u"enabled"_s;
    case WorkerStatus::disabled: return u"disabled"_s;
    // unknown falls through to the fallback after the switch, which also catches any value outside
    // the enum.
    case WorkerStatus::unknown: break;
    }
    return u"unknown"_s;
}

WorkersState::WorkersState(const PageEnvironment &environment, const QString &configPath, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::reload, parent)
    , m_tuning(new RetrievalTuningState(configPath, environment, this))
    , m_preview(new SearchPreviewState(this))
{
    connect(m_tuning, &RetrievalTuningState::changed, this, &PageState::changed);
    connect(m_preview, &SearchPreviewState::changed, this, &PageState::changed);
}

WorkersState::WorkerStatus WorkersState::workerStatus(const QString &key) const
{
    const auto found = m_workersConfig.constFind(key);
    // A key missing from the map reads as unknown, as before the first load or when the engine's
    // answer leaves that switch out.
    if (found == m_workersConfig.cend())
        return WorkerStatus::unknown;
    return found.value() ? WorkerStatus::enabled : WorkerStatus::disabled;
}

std::optional<QString> WorkersState::workerDetail(const QString &key) const
{
    // A detail line appears only once its figure has loaded; every other key has none.
    if (key == u"embedder_enabled"_s && m_coverage)
        return u"%1/%2 recent memories embedded"_s.arg(QString::number(m_coverage->embedded), QString::number(m_coverage->total));
    if (key == u"conversation_enabled"_s && m_pendingConversations)
        return u"%1 queued"_s.arg(QString::number(*m_pendingConversations));
    return std::nullopt;
}

QCoro::Task<> WorkersState::runPreview()
{
    return m_preview->run(requests());
}

QCoro::Task<> WorkersState::load()
{
    // Every resumption checks this pointer, so a state destroyed while a request was pending
    // returns without touching its members.
    QPointer<WorkersState> self(this);
    const api::RequestContext requests = this->requests();

    // The file's values replace unsaved slider edits before any request goes out.
    m_tuning->readFile();

    const auto flags = co_await api::DiagnosticsApi(requests).workerFlags();
    if (!self)
        co_return;
    if (!flags) {
        // A cancelled request leaves the previous error and flags in place and emits nothing.
        if (flags.error().kind() == api::ApiError::Kind::Cancelled)
            co_return;
        // Other failures record the message but keep the last flags, so the rows keep their last
        // known status.
        m_loadError = ui::humanMessage(flags.error());
    } else {
        m_loadError.reset();
        // A successful answer without a flags map clears the error but keeps the previous map.
        if (flags.value())
            m_workersConfig = *flags.value();
    }
    Q_EMIT changed();

    const auto pending = co_await api::IngestApi(requests).conversationPendingCount();
    if (!self)
        co_return;
    if (!pending && pending.error().kind() == api::ApiError::Kind::Cancelled)
        co_return;
    // A failure other than cancellation clears the count, which hides the "queued" detail.
    m_pendingConversations = pending ? std::optional<qint64>(pending.value()) : std::nullopt;
    Q_EMIT changed();

    const auto memories = co_await api::MemoriesApi(requests).memories(std::nullopt, std::nullopt, std::nullopt, true, recentMemoryCount);
    // Coverage needs the memory ids, so a failed or empty memory list ends the chain and the
    // previous coverage stays.
    if (!self || !memories || memories.value().isEmpty())
        co_return;
    QStringList ids;
    ids.reserve(memories.value().size());
    for (const model::MemoryUnit &memory : memories.value())
        ids.append(memory.id);

    const auto coverage = co_await api::DiagnosticsApi(requests).embeddingCoverage(ids);
    if (!self || !coverage)
        co_return;
    m_coverage = Coverage{coverage.value().embeddedIds, coverage.value().totalIds};
    Q_EMIT changed();
}

} // namespace olvane::pages
