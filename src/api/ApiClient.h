#pragma once

#include "api/ApiRecords.h"
#include "api/ApiResult.h"
#include "api/EnginePath.h"
#include "api/EngineTransport.h"
#include "api/ModelProviders.h"
#include "engine/ServerManager.h"
#include "model/AuditRecords.h"
#include "model/EntityRecords.h"
#include "model/GatewayRecords.h"
#include "model/McpRecords.h"
#include "model/MemoryBlockRecords.h"
#include "model/MemoryRecords.h"
#include "model/PageProposalRecords.h"
#include "model/PageRecords.h"
#include "model/ProfileRecords.h"
#include "model/SyncRecords.h"
#include "model/TenantRecords.h"

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace olvane::api {

template <typename T>
inline constexpr bool isListAnswer = false;
template <typename T>
inline constexpr bool isListAnswer<QList<T>> = true;
template <typename K, typename V>
inline constexpr bool isListAnswer<QMap<K, V>> = true;

// The application's one client of the local engine: the connection (base URL, admin
// token), the assistant's and the embedder's settings, and one method per engine endpoint.
//
// Error style: every endpoint is a QCoro::Task<ApiResult<T>> and never throws; a failure
// (unusable URL, transport, HTTP status >= 400, an answer that does not decode) completes
// the task with the ApiError that ended it. ApiResult<void> carries nothing on success.
// Identifiers and names go into a path as one percent-encoded segment and query values are
// fully encoded (EnginePath), so no argument can change which route a request reaches.
//
// Lives on the main thread. Each settings property notifies on every assignment, also when
// the value does not change. Secrets (admin token, keys) are never logged.
class ApiClient : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString baseUrl READ baseUrl WRITE setBaseUrl NOTIFY baseUrlChanged)
    Q_PROPERTY(QString adminToken READ adminToken WRITE setAdminToken NOTIFY adminTokenChanged)
    Q_PROPERTY(QString pendingNavigation READ pendingNavigation WRITE setPendingNavigation NOTIFY pendingNavigationChanged)
    Q_PROPERTY(olvane::api::LlmProvider llmProvider READ llmProvider WRITE setLlmProvider NOTIFY llmProviderChanged)
    Q_PROPERTY(QString llmModel READ llmModel WRITE setLlmModel NOTIFY llmModelChanged)
    Q_PROPERTY(QString llmApiKey READ llmApiKey WRITE setLlmApiKey NOTIFY llmApiKeyChanged)
    Q_PROPERTY(QString llmBaseUrl READ llmBaseUrl WRITE setLlmBaseUrl NOTIFY llmBaseUrlChanged)
    Q_PROPERTY(bool transcriptionEnabled READ transcriptionEnabled WRITE setTranscriptionEnabled NOTIFY transcriptionEnabledChanged)
    Q_PROPERTY(QString transcriptionApiKey READ transcriptionApiKey WRITE setTranscriptionApiKey NOTIFY transcriptionApiKeyChanged)
    Q_PROPERTY(bool webSearchEnabled READ webSearchEnabled WRITE setWebSearchEnabled NOTIFY webSearchEnabledChanged)
    Q_PROPERTY(olvane::api::EmbedderBackend embedderBackend READ embedderBackend WRITE setEmbedderBackend NOTIFY embedderBackendChanged)
    Q_PROPERTY(QString embedderModel READ embedderModel WRITE setEmbedderModel NOTIFY embedderModelChanged)
    Q_PROPERTY(QString embedderApiKey READ embedderApiKey WRITE setEmbedderApiKey NOTIFY embedderApiKeyChanged)
    Q_PROPERTY(QString embedderBaseUrl READ embedderBaseUrl WRITE setEmbedderBaseUrl NOTIFY embedderBaseUrlChanged)

public:
    static inline const QString defaultBaseUrlText = QStringLiteral("http://127.0.0.1:8080");

    explicit ApiClient(QObject *parent = nullptr);
    ~ApiClient() override;

    // The application's instance, created on first use on the main thread.
    static ApiClient *shared();

    // ---- connection and settings ---------------------------------------------------------

    QString baseUrl() const { return m_baseUrl; }
    void setBaseUrl(const QString &url);
    QString adminToken() const { return m_adminToken; }
    void setAdminToken(const QString &token);
    // The identifier of a dashboard page someone asked to open; empty when none. The
    // dashboard opens it and clears it.
    QString pendingNavigation() const { return m_pendingNavigation; }
    void setPendingNavigation(const QString &page);
    bool isFirstRun() const { return m_isFirstRun; }
    void setFirstRun(bool firstRun) { m_isFirstRun = firstRun; }

    LlmProvider llmProvider() const { return m_llmProvider; }
    void setLlmProvider(LlmProvider provider);
    QString llmModel() const { return m_llmModel; }
    void setLlmModel(const QString &model);
    QString llmApiKey() const { return m_llmApiKey; }
    void setLlmApiKey(const QString &key);
    QString llmBaseUrl() const { return m_llmBaseUrl; }
    void setLlmBaseUrl(const QString &url);
    bool transcriptionEnabled() const { return m_transcriptionEnabled; }
    void setTranscriptionEnabled(bool enabled);
    QString transcriptionApiKey() const { return m_transcriptionApiKey; }
    void setTranscriptionApiKey(const QString &key);
    bool webSearchEnabled() const { return m_webSearchEnabled; }
    void setWebSearchEnabled(bool enabled);

    EmbedderBackend embedderBackend() const { return m_embedderBackend; }
    void setEmbedderBackend(EmbedderBackend backend);
    QString embedderModel() const { return m_embedderModel; }
    void setEmbedderModel(const QString &model);
    QString embedderApiKey() const { return m_embedderApiKey; }
    void setEmbedderApiKey(const QString &key);
    QString embedderBaseUrl() const { return m_embedderBaseUrl; }
    void setEmbedderBaseUrl(const QString &url);

    // Reads the assistant's (or the embedder's) settings from the preference store; an
    // absent model or base URL takes the default of the provider (backend) then chosen.
    void loadLlmConfig();
    void loadEmbedderConfig();
    // Writes them back; an empty value removes its key. Booleans are stored "on" / "off".
    void persistLlmConfig() const;
    void persistEmbedderConfig() const;

    // The direct providers whose calls can carry a web-search tool; ignores webSearchEnabled.
    bool webSearchAvailable() const;
    // The transcription key, else the LLM key when the provider is automatic or OpenAI.
    QString resolvedTranscriptionKey() const;

    // ---- the engine process ----------------------------------------------------------------

    engine::ServerManager *serverManager() const { return m_serverManager; }
    void setServerManager(engine::ServerManager *manager) { m_serverManager = manager; }
    // Both return at once and report nothing; without a supervisor they do nothing. A
    // restart is the supervisor's bounded stop, then a start once the old engine is gone.
    void startServer();
    void restartServer();

    // ---- transport -------------------------------------------------------------------------

    // path is already encoded (see EnginePath); body, when given, is sent as JSON. The answer
    // may be as long as answerLimit; without one, GET answers (lists, pages) get the list
    // limit and the answers to writes the record limit.
    QCoro::Task<ApiResult<QByteArray>> request(QString path, QByteArray method,
                                               std::optional<QJsonValue> body = std::nullopt,
                                               std::optional<qint64> answerLimit = std::nullopt);
    // GET of a path whose answer decodes as T ("/health" as model::HealthResponse); the answer
    // may be as long as a record, or a list when T is one.
    template <typename T>
    QCoro::Task<ApiResult<T>> get(QString path)
    {
        co_return decodeReply<T>(co_await request(std::move(path), QByteArrayLiteral("GET"), std::nullopt,
                                                  answerLimitFor<T>().value_or(engine::kRecordAnswerLimit)));
    }

    EngineTransport &transport() { return m_transport; }
    // Ends every engine request in flight (each completes with a Cancelled error).
    void cancelRequests() { m_transport.cancelAll(); }

    // ---- memories, search and audit ---------------------------------------------------------

    QCoro::Task<ApiResult<QList<model::MemoryUnit>>> memories(std::optional<QString> space,
                                                              std::optional<QString> memoryType,
                                                              std::optional<QString> lifecycle, bool recent,
                                                              qint64 limit);
    QCoro::Task<ApiResult<void>> createMemory(QString content, QString memoryType, QString space, QStringList tags,
                                              bool evergreen);
    QCoro::Task<ApiResult<qint64>> addMemoriesBatch(QList<BatchMemoryItem> items); // the count inserted
    QCoro::Task<ApiResult<void>> deleteMemory(QString id);
    QCoro::Task<ApiResult<bool>> addMemoryTag(QString id, QString tag); // whether it was added
    QCoro::Task<ApiResult<void>> updateMemory(QString id, QString content);
    QCoro::Task<ApiResult<QList<model::SearchResult>>> searchMemories(QString query, qint64 topK);
    QCoro::Task<ApiResult<void>> transitionMemory(QString id, QString to);
    QCoro::Task<ApiResult<LifecycleReport>> applyLifecycle();
    // Memory id -> author label; ids kept exactly as the engine sent them.
    QCoro::Task<ApiResult<QMap<QString, QString>>> lookupMemoryAuthors(QStringList memoryIds);
    QCoro::Task<ApiResult<QList<model::AuditCommit>>> commitHistory(qint64 limit);
    QCoro::Task<ApiResult<QList<model::AuditCommit>>> memoryHistory(QString id);
    // The memory detail's name for the same call.
    QCoro::Task<ApiResult<QList<model::AuditCommit>>> memoryAudit(QString id) { return memoryHistory(std::move(id)); }
    QCoro::Task<ApiResult<model::StructuralDiff>> diffMemoryStructural(QString from, QString to);
    // The store as it was at an instant, sent in UTC with whole seconds.
    QCoro::Task<ApiResult<QList<model::MemoryUnit>>> timeTravel(QString query, QDateTime at, qint64 topK);

    // ---- gateway and fine-tuning -------------------------------------------------------------

    QCoro::Task<ApiResult<model::ProxyUsageSummary>> proxyUsage(qint64 windowDays);
    QCoro::Task<ApiResult<QList<model::ProxyTurnRecord>>> proxyTurns(qint64 limit, qint64 offset);
    QCoro::Task<ApiResult<void>> submitTurnFeedback(QString turnId, qint64 rating, std::optional<QString> correction);
    QCoro::Task<ApiResult<model::FinetuneStats>> finetuneStats();
    QCoro::Task<ApiResult<QList<model::FinetuneWeightSuggestion>>> finetuneWeightSuggestions();
    QCoro::Task<ApiResult<QList<model::FinetuneWeightBias>>> finetuneWeightBias();
    // The biases in force afterwards.
    QCoro::Task<ApiResult<QList<model::FinetuneWeightBias>>> applyFinetuneWeightSuggestions(double learningRate);

    // ---- memory packs ------------------------------------------------------------------------

    // The engine's pack bytes, unchanged.
    QCoro::Task<ApiResult<QByteArray>> exportPackData(QString name, bool includeEmbeddings);
    QCoro::Task<ApiResult<QByteArray>> exportFrozenPackData(QString name, QStringList memoryIds);
    // The pack travels byte for byte; it must be exactly one JSON object, else an Encoding
    // error and nothing is sent.
    QCoro::Task<ApiResult<PackImportReport>> importPack(QByteArray pack, PackImportMode mode, bool confirm);

    // ---- library pages, blocks, entities, profiles ---------------------------------------------

    QCoro::Task<ApiResult<QList<model::Page>>> pages();
    // The same list with the engine's count.
    QCoro::Task<ApiResult<model::PageListResponse>> listPages();
    QCoro::Task<ApiResult<model::PageSyncResponse>> syncPages();
    QCoro::Task<ApiResult<model::PageDetail>> page(QString id, bool provenance);
    QCoro::Task<ApiResult<QList<model::PageProposal>>> pageProposals(QString status);
    // Success also when the engine answers with no body at all (204).
    QCoro::Task<ApiResult<void>> approvePageProposal(QString id, std::optional<QString> content);
    QCoro::Task<ApiResult<void>> rejectPageProposal(QString id);

    QCoro::Task<ApiResult<QList<model::MemoryBlock>>> memoryBlocks();
    QCoro::Task<ApiResult<model::MemoryBlock>> upsertMemoryBlock(QString name, QString content,
                                                                 std::optional<QString> kind,
                                                                 std::optional<bool> enabled);
    QCoro::Task<ApiResult<qint64>> seedMemoryBlocks(); // the count created
    QCoro::Task<ApiResult<QList<model::AuditCommit>>> memoryBlockHistory(QString name);
    QCoro::Task<ApiResult<void>> deleteMemoryBlock(QString name);

    QCoro::Task<ApiResult<model::McpToolUsageReport>> mcpToolUsage(qint64 windowDays);
    QCoro::Task<ApiResult<QList<model::Entity>>> entities(qint64 limit);

    QCoro::Task<ApiResult<QList<model::UserProfile>>> profiles(qint64 limit);
    QCoro::Task<ApiResult<model::UserProfile>> profile(QString userId);
    QCoro::Task<ApiResult<QList<model::UserTrait>>> traits(QString userId);
    QCoro::Task<ApiResult<void>> saveTrait(QString userId, QString key, QString value, double confidence,
                                           QString source);
    QCoro::Task<ApiResult<void>> deleteTrait(QString userId, QString key);

    // ---- tenant administration -------------------------------------------------------------

    QCoro::Task<ApiResult<QList<model::Tenant>>> tenants();
    QCoro::Task<ApiResult<model::Tenant>> createTenant(QString name, QString slug, QString plan);
    QCoro::Task<ApiResult<model::Tenant>> updateTenant(QString tenantId, QString name, QString slug, QString plan);
    QCoro::Task<ApiResult<void>> deleteTenant(QString tenantId);
    QCoro::Task<ApiResult<model::TenantUsage>> tenantUsage(QString tenantId);
    QCoro::Task<ApiResult<QList<model::ApiKeyMetadata>>> tenantKeys(QString tenantId);
    // userId is trimmed of spaces and tabs; blank or none sends no "user_id".
    QCoro::Task<ApiResult<model::CreatedApiKey>> createKey(QString tenantId, QString name, QString role,
                                                           std::optional<QString> userId);
    QCoro::Task<ApiResult<void>> revokeKey(QString tenantId, QString keyId);
    QCoro::Task<ApiResult<QList<model::ApiKeyLogEntry>>> keyLogs(QString tenantId, QString keyId, qint64 limit);
    QCoro::Task<ApiResult<QList<model::TenantMember>>> tenantMembers(QString tenantId);
    QCoro::Task<ApiResult<model::TenantMember>> upsertMember(QString tenantId, QString userId, QString role);
    QCoro::Task<ApiResult<model::TenantMember>> updateMemberRole(QString tenantId, QString userId, QString role);
    QCoro::Task<ApiResult<model::RemovedMemberResponse>> removeMember(QString tenantId, QString userId);
    QCoro::Task<ApiResult<model::CreatedApiKey>> createMemberKey(QString tenantId, QString userId,
                                                                 std::optional<QString> name);
    QCoro::Task<ApiResult<qint64>> wipeAllData(); // the rows removed

    // ---- sync, materializer, webhooks, connections, instructions, router ----------------------

    QCoro::Task<ApiResult<model::SyncStatusResponse>> syncStatus();
    QCoro::Task<ApiResult<model::SyncCycleReport>> syncNow();
    QCoro::Task<ApiResult<model::MaterializerSettings>> materializerSettings();
    QCoro::Task<ApiResult<model::MaterializerSettings>> setMaterializerSettings(bool enabled,
                                                                               QList<model::MaterializerTarget> targets);
    QCoro::Task<ApiResult<model::MaterializeReport>> materializeNow(bool dryRun);
    QCoro::Task<ApiResult<QList<model::EntityExpertise>>> entityExpertise(qint64 minFacts, qint64 limit);
    QCoro::Task<ApiResult<QList<model::WebhookEndpoint>>> webhooks();
    QCoro::Task<ApiResult<model::WebhookEndpoint>> createWebhook(QString url, QString secret, QStringList events);
    QCoro::Task<ApiResult<void>> deleteWebhook(QString id);
    QCoro::Task<ApiResult<void>> triggerWebhook(QString event, QMap<QString, QString> payload);
    QCoro::Task<ApiResult<QList<model::McpConnection>>> connections(qint64 limit, bool activeOnly);
    QCoro::Task<ApiResult<QList<model::McpToolCallActivity>>> connectionActivity(qint64 limit);
    QCoro::Task<ApiResult<QString>> getMcpInstructions(); // the custom part
    QCoro::Task<ApiResult<void>> updateMcpInstructions(QString customInstructions);
    QCoro::Task<ApiResult<QString>> mcpInstructions(QString transport, bool includeCustom); // the full text
    // The router's classification, keys exactly as sent.
    QCoro::Task<ApiResult<QMap<QString, QString>>> routerIntent(QString query);

    // ---- conversation ingest and transcript import --------------------------------------------

    QCoro::Task<ApiResult<void>> ingestConversation(QString userMessage, QString assistantResponse, QString sessionId);
    QCoro::Task<ApiResult<ConversationQueueStats>> conversationQueueStats();
    QCoro::Task<ApiResult<qint64>> conversationPendingCount();
    QCoro::Task<ApiResult<TranscriptImportSettings>> transcriptImportSettings();
    // The settings as the engine reports them after the change (a second request).
    QCoro::Task<ApiResult<TranscriptImportSettings>> setTranscriptImport(bool enabled, QStringList sources,
                                                                         QStringList includeDirs);
    QCoro::Task<ApiResult<TranscriptScanReport>> scanTranscripts(std::optional<QString> source, bool dryRun);
    QCoro::Task<ApiResult<TranscriptPurgeResult>> purgeTranscriptSource(QString source);
    // Every turn is sent, in order; choosing which is the caller's.
    QCoro::Task<ApiResult<BatchIngestResult>> ingestConversationBatch(QList<IngestTurn> turns, QString source);
    // Any list of records with userMessage and assistantResponse (the import page's turns).
    template <typename Turns>
        requires(!std::is_same_v<std::decay_t<Turns>, QList<IngestTurn>>)
    QCoro::Task<ApiResult<BatchIngestResult>> ingestConversationBatch(const Turns &turns, QString source)
    {
        QList<IngestTurn> sent;
        sent.reserve(turns.size());
        for (const auto &turn : turns)
            sent.append({turn.userMessage, turn.assistantResponse});
        return ingestConversationBatch(std::move(sent), std::move(source));
    }

    // ---- context and graph --------------------------------------------------------------------

    // The engine's memory context for a text; empty when it has none.
    QCoro::Task<ApiResult<QString>> getContext(QString input);
    // The relations around the first entityCap entities, asked one after another and merged
    // by relation id (the first seen wins); an entity whose request fails is skipped, so
    // this never fails. The order is not defined.
    QCoro::Task<ApiResult<QList<model::Relation>>> relationsAggregated(QStringList entityIds, qint64 entityCap,
                                                                       qint64 depth);

Q_SIGNALS:
    void baseUrlChanged();
    void adminTokenChanged();
    void pendingNavigationChanged();
    void llmProviderChanged();
    void llmModelChanged();
    void llmApiKeyChanged();
    void llmBaseUrlChanged();
    void transcriptionEnabledChanged();
    void transcriptionApiKeyChanged();
    void webSearchEnabledChanged();
    void embedderBackendChanged();
    void embedderModelChanged();
    void embedderApiKeyChanged();
    void embedderBaseUrlChanged();

private:
    template <typename T>
    static ApiResult<T> decodeReply(const ApiResult<QByteArray> &reply)
    {
        if (!reply)
            return reply.error();
        model::DecodeResult<T> decoded = model::decodeJson<T>(*reply);
        if (!decoded)
            return ApiError::decoding(decoded.error());
        return std::move(decoded).value();
    }
    template <typename T>
    static ApiResult<T> decodeReplyMember(const ApiResult<QByteArray> &reply, QLatin1StringView key)
    {
        if (!reply)
            return reply.error();
        model::DecodeResult<T> decoded = model::decodeJsonMember<T>(*reply, key);
        if (!decoded)
            return ApiError::decoding(decoded.error());
        return std::move(decoded).value();
    }

    template <typename Wrapper, typename Member>
    static ApiResult<Member> unwrap(ApiResult<Wrapper> reply, Member Wrapper::*member)
    {
        if (!reply)
            return reply.error();
        return std::move(reply.value().*member);
    }

    // The request as it leaves now: base URL and token are read when a call starts.
    EngineRequest engineRequest(QByteArray method, QString path, std::optional<QByteArray> body,
                                qint64 answerLimit = engine::kRecordAnswerLimit) const;

    // Answers that decode as a list may be long whatever the method.
    template <typename T>
    static std::optional<qint64> answerLimitFor()
    {
        return isListAnswer<T> ? std::optional<qint64>(engine::kListAnswerLimit) : std::nullopt;
    }

    // The request helpers behind the endpoints: a path that failed to build is reported
    // without sending anything.
    QCoro::Task<ApiResult<QByteArray>> send(ApiResult<QString> path, QByteArray method,
                                            std::optional<QJsonValue> body = std::nullopt,
                                            std::optional<qint64> answerLimit = std::nullopt);
    QCoro::Task<ApiResult<void>> perform(ApiResult<QString> path, QByteArray method,
                                         std::optional<QJsonValue> body = std::nullopt);
    template <typename T>
    QCoro::Task<ApiResult<T>> fetch(ApiResult<QString> path, QByteArray method,
                                    std::optional<QJsonValue> body = std::nullopt)
    {
        co_return decodeReply<T>(co_await send(std::move(path), std::move(method), std::move(body), answerLimitFor<T>()));
    }
    template <typename T>
    QCoro::Task<ApiResult<T>> fetchMember(ApiResult<QString> path, QByteArray method, QLatin1StringView key,
                                          std::optional<QJsonValue> body = std::nullopt)
    {
        co_return decodeReplyMember<T>(co_await send(std::move(path), std::move(method), std::move(body), answerLimitFor<T>()),
                                       key);
    }
    QCoro::Task<ApiResult<void>> performProposalAction(ApiResult<QString> path, std::optional<QJsonValue> body);

    template <typename T, typename Signal>
    void assign(T &member, const T &value, Signal changed)
    {
        member = value;
        Q_EMIT(this->*changed)();
    }

    QString m_baseUrl = defaultBaseUrlText;
    QString m_adminToken;
    QString m_pendingNavigation;
    bool m_isFirstRun = false;
    LlmProvider m_llmProvider = LlmProvider::Auto;
    QString m_llmModel;
    QString m_llmApiKey;
    QString m_llmBaseUrl;
    bool m_transcriptionEnabled = false;
    QString m_transcriptionApiKey;
    bool m_webSearchEnabled = false;
    EmbedderBackend m_embedderBackend = EmbedderBackend::Fastembed;
    QString m_embedderModel;
    QString m_embedderApiKey;
    QString m_embedderBaseUrl;
    QPointer<engine::ServerManager> m_serverManager;
    EngineTransport m_transport;
};

} // namespace olvane::api
