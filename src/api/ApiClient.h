#pragma once

#include "api/ApiResult.h"
#include "api/EngineTransport.h"
#include "api/LlmSettings.h"
#include "api/ModelProviders.h"
#include "api/RequestContext.h"
#include "engine/KeychainStore.h"
#include "engine/ServerManager.h"

#include <QByteArray>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace olvane::api {

// The application's one client of the local engine: the connection (base URL, admin
// token), the assistant's and the embedder's settings, the engine process's controls and
// the one transport. The endpoints live in one class per area (MemoriesApi, LibraryApi, ...),
// each made from a RequestContext that names who owns its requests.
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
    // Where the connection is kept between launches.
    static inline const QString baseUrlPreferenceKey = QStringLiteral("olvane.apiURL");
    static inline const QString adminTokenPreferenceKey = QStringLiteral("olvane.secret.adminToken");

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

    // The assistant's settings as they are now; a send takes them when the user sends.
    LlmSettings llmSettings() const { return m_llm; }
    LlmProvider llmProvider() const { return m_llm.provider; }
    void setLlmProvider(LlmProvider provider);
    QString llmModel() const { return m_llm.model; }
    void setLlmModel(const QString &model);
    QString llmApiKey() const { return m_llm.apiKey; }
    void setLlmApiKey(const QString &key);
    QString llmBaseUrl() const { return m_llm.baseUrl; }
    void setLlmBaseUrl(const QString &url);
    bool transcriptionEnabled() const { return m_llm.transcriptionEnabled; }
    void setTranscriptionEnabled(bool enabled);
    QString transcriptionApiKey() const { return m_llm.transcriptionApiKey; }
    void setTranscriptionApiKey(const QString &key);
    bool webSearchEnabled() const { return m_llm.webSearchEnabled; }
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
    // Writes them back; an empty value removes its key. Booleans are stored "on" / "off". The
    // answer says whether both keys lasted or one is kept for this session only.
    engine::PrefWrite persistLlmConfig() const;
    void persistEmbedderConfig() const;
    // Takes settings as the assistant's (what the next request uses) and stores them.
    engine::PrefWrite saveLlmSettings(const LlmSettings &settings);
    // Turns the web-search tool on or off and stores that switch alone.
    engine::PrefWrite saveWebSearchEnabled(bool enabled);

    bool webSearchAvailable() const { return m_llm.webSearchAvailable(); }
    QString resolvedTranscriptionKey() const { return m_llm.resolvedTranscriptionKey(); }

    // ---- the engine process ----------------------------------------------------------------

    engine::ServerManager *serverManager() const { return m_serverManager; }
    // Start-up hands the supervisor over after the dashboard is built, so watchers follow serverManagerChanged().
    void setServerManager(engine::ServerManager *manager)
    {
        if (m_serverManager == manager)
            return;
        m_serverManager = manager;
        Q_EMIT serverManagerChanged();
    }
    // Both return at once and report nothing; without a supervisor they do nothing. A
    // restart is the supervisor's bounded stop, then a start once the old engine is gone.
    void startServer();
    void restartServer();

    // ---- transport -------------------------------------------------------------------------

    // A request the application owns; pages send theirs through their own RequestContext and
    // the endpoint classes (MemoriesApi and the others). path is already encoded (see
    // EnginePath); body, when given, is sent as JSON. The answer may be as long as answerLimit;
    // without one, GET answers (lists, pages) get the list limit and the answers to writes the
    // record limit.
    QCoro::Task<ApiResult<QByteArray>> request(QString path, QByteArray method,
                                               std::optional<QJsonValue> body = std::nullopt,
                                               std::optional<qint64> answerLimit = std::nullopt);
    // GET of a path whose answer decodes as T ("/health" as model::HealthResponse); the answer
    // may be as long as a record, or a list when T is one.
    template <typename T>
    QCoro::Task<ApiResult<T>> get(QString path)
    {
        return RequestContext(this).get<T>(std::move(path));
    }

    // The request as it leaves now: base URL and token are read when a call starts.
    EngineRequest engineRequest(QByteArray method, QString path, std::optional<QByteArray> body,
                                qint64 answerLimit = engine::kRecordAnswerLimit) const;
    EngineTransport &transport() { return m_transport; }
    // Ends every engine request in flight (each completes with a Cancelled error).
    void cancelRequests() { m_transport.cancelAll(); }

    // A memory was stored from outside the dashboard's pages (quick capture), so pages that
    // count or list memories reload.
    void announceMemoriesChanged() { Q_EMIT memoriesChanged(); }

Q_SIGNALS:
    void serverManagerChanged();
    void memoriesChanged();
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
    LlmSettings m_llm;
    EmbedderBackend m_embedderBackend = EmbedderBackend::Fastembed;
    QString m_embedderModel;
    QString m_embedderApiKey;
    QString m_embedderBaseUrl;
    QPointer<engine::ServerManager> m_serverManager;
    EngineTransport m_transport;
};

} // namespace olvane::api
