#pragma once

#include "api/ModelProviders.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace olvane::api {

class ApiClient;

// The assistant's LLM settings as one value: what the client holds, what a send takes when the
// user sends, and what a settings form edits before it is saved.
struct LlmSettings {
    LlmProvider provider = LlmProvider::Auto;
    QString model;
    QString apiKey;
    QString baseUrl;
    bool transcriptionEnabled = false;
    QString transcriptionApiKey;
    bool webSearchEnabled = false;

    bool operator==(const LlmSettings &) const = default;

    // The direct providers whose calls can carry a web-search tool; ignores webSearchEnabled.
    bool webSearchAvailable() const;
    // The web-search tool is asked for: switched on, and the provider has one.
    bool usesWebSearch() const { return webSearchEnabled && webSearchAvailable(); }
    // The transcription key, else the LLM key when the provider is automatic or OpenAI.
    QString resolvedTranscriptionKey() const;
    // Another provider, with the model and base URL moved along (endpointAfterProviderChange).
    void switchProvider(LlmProvider next);
    // The provider's own model and base URL, whatever was typed.
    void resetEndpoint();
};

// Edits of the client's LLM settings that are not saved yet: each field the user changed, over
// whatever the client holds for the others. Requests and the stored preferences keep using the
// client's values until the page saves values() through ApiClient::saveLlmSettings.
class LlmSettingsDraft : public QObject
{
    Q_OBJECT
public:
    explicit LlmSettingsDraft(ApiClient *client, QObject *parent = nullptr);

    // The edits over the client's settings (defaults without a client).
    LlmSettings values() const;
    bool isEdited() const;
    // Changes the draft; only the fields the change touches become edits.
    void edit(const std::function<void(LlmSettings &)> &change);
    // Forgets every edit: the form shows the client's values again.
    void discard();

Q_SIGNALS:
    // values() changed: an edit, a discard, or a change of the client's settings.
    void changed();

private:
    struct Edits {
        std::optional<LlmProvider> provider;
        std::optional<QString> model;
        std::optional<QString> apiKey;
        std::optional<QString> baseUrl;
        std::optional<bool> transcriptionEnabled;
        std::optional<QString> transcriptionApiKey;
        std::optional<bool> webSearchEnabled;
    };
    template <typename Visit>
    static void forEachField(Visit &&visit);

    QPointer<ApiClient> m_client;
    Edits m_edits;
};

} // namespace olvane::api
