/*
 * Keeps the cloud-sync access token, refresh token and expiry in the keychain preference store,
 * and renews the access token when an engine launch needs one. refreshedAccessTokenIfNeeded checks
 * the stored expiry, starts runRefresh and waits on a single-shot timer, which the refresh
 * restarts at zero when it ends so the wait finishes early. A shared RefreshOutcome lets the
 * refresh outlive that wait and still store its tokens. Each refresh's result goes into one
 * process-wide RefreshReport and out through SyncRefreshNotifier signals. storeSignIn and forget
 * clear that report, because it describes the sign-in they replace.
 */
#include "engine/SyncCredentials.h"

#include "engine/NumberText.h"

#include <QTimer>

#include <QCoro/QCoroTimer>

#include <charconv>
#include <cmath>

namespace olvane::engine {

const QString SyncCredentials::accessTokenKey = QStringLiteral("olvane.secret.syncApiKey");
const QString SyncCredentials::refreshTokenKey = QStringLiteral("olvane.secret.syncRefreshToken");
const QString SyncCredentials::expiryKey = QStringLiteral("olvane.secret.syncTokenExpiry");

namespace {

// Example: an expiry 100 s ahead is within this margin, so the token is refreshed; one 121 s ahead
// is used as it is.
constexpr qint64 refreshMarginSeconds = 120;

// A function-local static, so the clock exists on first use; while it is empty, now() reads the
// real UTC clock.
std::function<QDateTime()> &testClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

QDateTime now()
{
    return testClock() ? testClock()() : QDateTime::currentDateTimeUtc();
}

// How the refreshes of the stored sign-in ended; they run on the main thread.
struct RefreshReport {
    std::optional<QString> problem;
    bool sessionOnlyTold = false;
};

RefreshReport &refreshReport()
{
    static RefreshReport report;
    return report;
}

} // namespace

SyncRefreshNotifier *SyncRefreshNotifier::instance()
{
    static SyncRefreshNotifier notifier;
    return &notifier;
}

// Shared by a launch waiting for the refresh and the refresh itself, which may outlive the wait.
struct SyncCredentials::RefreshOutcome {
    bool done = false;
    QString token;
    QTimer wake;
};

// A missing or unreadable stored expiry gives no value, which counts as expired and so refreshes.
QCoro::Task<QString> SyncCredentials::refreshedAccessTokenIfNeeded(QString current, QString refreshToken,
                                                                   std::chrono::milliseconds wait)
{
    const std::optional<QDateTime> expiry = parseExpiry(KeychainStore::getPref(expiryKey).value_or(QString()));
    if (expiry && *expiry > now().addSecs(refreshMarginSeconds))
        co_return current;

    auto outcome = std::make_shared<RefreshOutcome>();
    outcome->wake.setSingleShot(true);
    // The task is not awaited, so the refresh keeps running after the wait ends. Its coroutine
    // frame holds its own copy of the shared pointer, which keeps outcome alive.
    runRefresh(refreshToken, outcome);
    // A refresh that already finished before its first suspension needs no wait.
    if (!outcome->done) {
        outcome->wake.start(wait);
        co_await qCoro(outcome->wake).waitForTimeout();
    }
    // An empty token means the refresh failed, returned no access token, or was still running when
    // the wait ended; the launch then keeps the current token.
    co_return outcome->token.isEmpty() ? current : outcome->token;
}

QCoro::Task<> SyncCredentials::runRefresh(QString refreshToken, std::shared_ptr<RefreshOutcome> outcome)
{
    // A failed refresh keeps the stored credentials; the launch goes on with the current token.
    std::optional<QString> failure;
    try {
        const CloudTokens tokens = co_await refresh(refreshToken);
        if (!tokens.access.isEmpty()) {
            // Passing true keeps the stored refresh token when the reply carries none.
            const PrefWrite stored = store(tokens, true);
            outcome->token = tokens.access;
            // Refused by the secret store, the rotated refresh token is gone at the next start.
            RefreshReport &report = refreshReport();
            // sessionOnlyTold limits the signal to one per run of refused writes; a lasting write
            // re-arms it.
            if (stored.lasts()) {
                report.sessionOnlyTold = false;
            } else if (!report.sessionOnlyTold) {
                report.sessionOnlyTold = true;
                Q_EMIT SyncRefreshNotifier::instance()->keptForThisSessionOnly(
                    stored.sessionOnlySentence(QStringLiteral("The Olvane cloud sign-in is kept")));
            }
        }
    } catch (const OAuthError &error) {
        // An OAuth error's message is used if it has one, otherwise its description.
        failure = error.message().isEmpty() ? error.description() : error.message();
    } catch (const CloudTransportError &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    // A refresh that did not throw passes no value here, clearing any earlier problem, even when
    // the reply had no access token.
    setRefreshProblem(failure);
    outcome->done = true;
    // The timer is active only while a launch still waits; start(0) makes it time out on the next
    // event-loop turn. Once the wait is over, nothing is done here.
    if (outcome->wake.isActive())
        outcome->wake.start(0);
}

QCoro::Task<CloudTokens> SyncCredentials::refresh(QString refreshToken)
{
    const QString clientId = CloudOAuthClient::registeredClientId();
    // Throws before any request is made.
    if (clientId.isEmpty())
        throw OAuthError::tokenFailed(QStringLiteral("no registered client"));
    const FormFields fields{
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("refresh_token"), refreshToken},
        {QStringLiteral("client_id"), clientId},
    };
    const CloudTokens tokens = co_await CloudOAuthClient::exchange(fields);
    co_return tokens;
}

std::optional<QString> SyncCredentials::refreshProblem()
{
    const std::optional<QString> &reason = refreshReport().problem;
    if (!reason)
        return std::nullopt;
    return QStringLiteral("The Olvane cloud sign-in could not be renewed when the engine started (%1), so sync stops once "
                          "it expires. Disconnect and connect again to sign in anew.")
        .arg(*reason);
}

void SyncCredentials::setRefreshProblem(const std::optional<QString> &reason)
{
    RefreshReport &report = refreshReport();
    // Emits only on a change, so the same failure repeated does not signal again.
    if (report.problem == reason)
        return;
    report.problem = reason;
    Q_EMIT SyncRefreshNotifier::instance()->problemChanged();
}

void SyncCredentials::forgetRefreshOutcome()
{
    refreshReport().sessionOnlyTold = false;
    setRefreshProblem(std::nullopt);
}

PrefWrite SyncCredentials::storeSignIn(const CloudTokens &tokens)
{
    forgetRefreshOutcome();
    // Passing false lets an empty refresh token overwrite the stored one.
    return store(tokens, false);
}

PrefWrite SyncCredentials::store(const CloudTokens &tokens, bool keepRefreshWhenAbsent)
{
    // The three write results are combined with PrefWrite's operator|.
    PrefWrite write = KeychainStore::setPref(accessTokenKey, tokens.access);
    // A refresh reply may leave the refresh token out, which means the old one stays valid.
    if (!tokens.refresh.isEmpty() || !keepRefreshWhenAbsent)
        write = write | KeychainStore::setPref(refreshTokenKey, tokens.refresh);
    return write | KeychainStore::setPref(expiryKey, expiryText(tokens.expiresAt));
}

SyncCredentials::Forgotten SyncCredentials::forget()
{
    forgetRefreshOutcome();
    // The tokens are read before they are cleared, so revoke can still send them.
    Forgotten forgotten{
        KeychainStore::getPref(accessTokenKey).value_or(QString()), KeychainStore::getPref(refreshTokenKey).value_or(QString()), {}};
    for (const QString &key : {accessTokenKey, refreshTokenKey, expiryKey})
        forgotten.removal = forgotten.removal | KeychainStore::setPref(key, QString());
    return forgotten;
}

QCoro::Task<bool> SyncCredentials::revoke(Forgotten tokens)
{
    const QString clientId = CloudOAuthClient::registeredClientId();
    // Without a registered client nothing is sent, and this counts as success.
    if (clientId.isEmpty())
        co_return true;
    const auto revokeOne = [clientId](QString token, QString hint) -> QCoro::Task<bool> {
        // An absent token counts as revoked.
        if (token.isEmpty())
            co_return true;
        const FormFields fields{
            {QStringLiteral("token"), token},
            {QStringLiteral("token_type_hint"), hint},
            {QStringLiteral("client_id"), clientId},
        };
        co_return co_await CloudOAuthClient::revoke(fields);
    };
    // Both are sent before either answer is awaited, so the wait is one time-out at most.
    QCoro::Task<bool> access = revokeOne(tokens.access, QStringLiteral("access_token"));
    QCoro::Task<bool> refresh = revokeOne(tokens.refresh, QStringLiteral("refresh_token"));
    const bool accessRevoked = co_await access;
    const bool refreshRevoked = co_await refresh;
    const bool bothRevoked = accessRevoked && refreshRevoked;
    co_return bothRevoked;
}

QString SyncCredentials::expiryText(const QDateTime &expiry)
{
    // Milliseconds become fractional seconds, e.g. 1500 ms gives 1.5.
    const double seconds = double(expiry.toMSecsSinceEpoch()) / 1000.0;
    QString text = shortestText(seconds);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

std::optional<QDateTime> SyncCredentials::parseExpiry(const QString &text)
{
    // from_chars accepts no leading blanks or plus sign, and the end check rejects trailing
    // characters, so input such as "12x" gives no value.
    const QByteArray latin = text.toLatin1();
    double seconds = 0;
    const auto [end, error] = std::from_chars(latin.constData(), latin.constData() + latin.size(), seconds);
    if (latin.isEmpty() || error != std::errc() || end != latin.constData() + latin.size())
        return std::nullopt;
    // Far beyond any real expiry (or not a number): treat as unknown, which refreshes.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e12)
        return std::nullopt;
    // The 1e12-second bound keeps seconds × 1000 well inside qint64. Example: "1.5" gives 1500 ms
    // after the epoch, in UTC.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000)), Qt::UTC);
}

void SyncCredentials::setClockForTesting(std::function<QDateTime()> clock)
{
    testClock() = std::move(clock);
}

} // namespace olvane::engine
