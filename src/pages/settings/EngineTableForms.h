#pragma once

#include <QString>
#include <QStringList>

#include <optional>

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

// An optional sign and decimal digits, nothing else (no blanks, no fraction), within 64 bits;
// independent of the locale.
std::optional<qint64> parseWholeNumber(const QString &text);

// Seconds between sync passes from the minutes typed: 15 minutes when the text is no whole
// number, never less than 60 s, and never past what 64 bits hold.
qint64 syncIntervalSecs(const QString &minutes);

// The sync destination as it is saved: blanks at the ends, trailing slashes and one "/v1" and
// then one "/mcp" suffix removed.
QString normalizedSyncBaseUrl(const QString &url);

} // namespace olvane::pages
