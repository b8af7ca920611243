#pragma once

#include <QString>
#include <QStringList>

namespace olvane::api {
class ApiClient;
}

namespace olvane::pages {

// The gateway section's form: the [proxy] table as typed. Numbers are kept as typed text.
struct GatewayForm {
    bool enabled = false;
    QString backendUrl = QStringLiteral("http://127.0.0.1:11434/v1");
    QString apiKey;
    QString injectFormat = QStringLiteral("xml");
    QString provider = QStringLiteral("auto");
    bool autoSave = true;
    QString timeout = QStringLiteral("60");
    QString retries = QStringLiteral("2");

    static inline const QStringList injectFormats{QStringLiteral("xml"), QStringLiteral("markdown"), QStringLiteral("json"),
                                                  QStringLiteral("plain")};
    static inline const QStringList providers{QStringLiteral("auto"),      QStringLiteral("openai"), QStringLiteral("anthropic"),
                                              QStringLiteral("gemini"),    QStringLiteral("ollama"), QStringLiteral("mistral")};

    // From the [proxy] table (its defaults when the file, table or key is missing).
    static GatewayForm fromFile();
    bool operator==(const GatewayForm &) const = default;
};

// The cloud sync section's form: the [sync] table and whether a cloud token is stored.
struct CloudSyncForm {
    bool enabled = false;
    QString remoteUrl;
    QString intervalMins = QStringLiteral("15");
    bool includeBlocks = true;
    bool includeGraph = true;
    bool pullEnabled = false;
    bool connected = false;

    // From the [sync] table; an empty remote means the cloud service, and the interval is
    // shown in whole minutes, at least 1.
    static CloudSyncForm fromFile();
    bool operator==(const CloudSyncForm &) const = default;
};

// The embedder settings of the client, overwritten from the [embeddings] table: a backend the
// file names exactly sets the client's, and that backend's model, base URL (and key) follow.
void hydrateEmbedder(api::ApiClient &client);

} // namespace olvane::pages
