#include "pages/settings/EngineTableForms.h"

#include "api/ApiClient.h"
#include "engine/CloudOAuthClient.h"
#include "engine/KeychainStore.h"
#include "engine/SyncCredentials.h"
#include "engine/config/EmbedderConfigPatcher.h"
#include "engine/config/ProxyConfigPatcher.h"
#include "engine/config/SyncConfigPatcher.h"
#include "pages/settings/WebAccessSettings.h"

#include <algorithm>
#include <limits>

namespace olvane::pages {

GatewayForm GatewayForm::fromFile()
{
    const engine::ProxySettings file = engine::ProxyConfigPatcher::readCurrent();
    GatewayForm form;
    form.enabled = file.enabled;
    form.backendUrl = file.backendURL;
    form.apiKey = file.backendApiKey;
    form.injectFormat = file.injectFormat;
    form.provider = file.provider;
    form.autoSave = file.autoSaveMemories;
    form.timeout = QString::number(file.requestTimeoutSecs);
    form.retries = QString::number(file.maxRetries);
    return form;
}

CloudSyncForm CloudSyncForm::fromFile()
{
    const engine::SyncSettings file = engine::SyncConfigPatcher::readCurrent();
    CloudSyncForm form;
    form.enabled = file.enabled;
    form.remoteUrl = file.remoteURL.isEmpty() ? engine::CloudOAuthClient::baseUrl().toString() : file.remoteURL;
    form.connected = engine::KeychainStore::getPref(engine::SyncCredentials::accessTokenKey).has_value();
    form.intervalMins = QString::number(file.intervalSecs >= 60 ? file.intervalSecs / 60 : 1);
    form.includeBlocks = file.includeBlocks;
    form.includeGraph = file.includeGraph;
    form.pullEnabled = file.pullEnabled;
    return form;
}

std::optional<qint64> parseWholeNumber(const QString &text)
{
    qsizetype digitsFrom = 0;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-'))
        digitsFrom = 1;
    if (digitsFrom == text.size())
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

qint64 syncIntervalSecs(const QString &minutes)
{
    constexpr qint64 fallbackMinutes = 15;
    constexpr qint64 minimumSecs = 60;
    constexpr qint64 largestMinutes = std::numeric_limits<qint64>::max() / 60;
    const qint64 parsed = parseWholeNumber(minutes).value_or(fallbackMinutes);
    // Minutes beyond what 64 bits of seconds hold are taken as the most they can.
    if (parsed > largestMinutes)
        return largestMinutes * 60;
    return std::max(parsed < 0 ? 0 : parsed * 60, minimumSecs);
}

QString normalizedSyncBaseUrl(const QString &url)
{
    QString text = trimSpacesAndTabs(url);
    const auto dropTrailingSlashes = [&text] {
        while (text.endsWith(u'/'))
            text.chop(1);
    };
    dropTrailingSlashes();
    if (text.endsWith(QLatin1String("/v1")))
        text.chop(3);
    if (text.endsWith(QLatin1String("/mcp")))
        text.chop(4);
    dropTrailingSlashes();
    return text;
}

} // namespace olvane::pages
