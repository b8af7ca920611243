#pragma once

#include "engine/CloudOAuthClient.h"
#include "engine/KeychainStore.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace olvane::engine {

// Announces how refreshes of the stored cloud sign-in end, for the tray and the cloud card.
class SyncRefreshNotifier : public QObject
{
    Q_OBJECT
public:
    static SyncRefreshNotifier *instance();

Q_SIGNALS:
    // SyncCredentials::refreshProblem() changed.
    void problemChanged();
    // The secret store refused the refreshed tokens: the sentence that says so, once until a
    // refresh is kept again or the sign-in is replaced or removed.
    void keptForThisSessionOnly(const QString &sentence);

private:
    SyncRefreshNotifier() = default;
};

// The cloud-sync credentials in the preference store: keeping the access token fresh for an
// engine launch, storing tokens, and disconnecting.
class SyncCredentials
{
public:
    static const QString accessTokenKey; // "olvane.secret.syncApiKey"
    static const QString refreshTokenKey; // "olvane.secret.syncRefreshToken"
    static const QString expiryKey; // "olvane.secret.syncTokenExpiry"

    // The token to hand the engine: current while its expiry is more than 120 s ahead, otherwise
    // the refreshed one if the refresh finishes within the wait. A refresh still running then
    // goes on and stores its tokens for the next launch. Never fails: how the refresh ended,
    // also after the wait, is told through SyncRefreshNotifier.
    static QCoro::Task<QString> refreshedAccessTokenIfNeeded(QString current, QString refreshToken,
                                                             std::chrono::milliseconds wait = std::chrono::seconds(10));

    // A refresh-token grant for the registered client. Throws like CloudOAuthClient::exchange.
    static QCoro::Task<CloudTokens> refresh(QString refreshToken);

    // Why the last refresh of the stored sign-in failed, as a sentence for the user; none after a
    // refresh that worked, a sign-in or a sign-out.
    static std::optional<QString> refreshProblem();

    // Stores the tokens of a sign-in; an empty refresh token removes the stored one. Says whether
    // they last or are kept for this session only.
    static PrefWrite storeSignIn(const CloudTokens &tokens);

    // What a sign-out took out of the store: the tokens to revoke, and whether their removal lasts.
    struct Forgotten {
        QString access;
        QString refresh;
        PrefWrite removal;
    };
    // Clears the three credentials.
    static Forgotten forget();
    // Revokes both tokens with the cloud at once, each bounded by the request time-out. True when
    // the cloud confirmed every one it was sent; without a registered client nothing is sent.
    static QCoro::Task<bool> revoke(Forgotten tokens);

    // Seconds since 1970 as the shortest text that reads back the same, always with a fraction.
    static QString expiryText(const QDateTime &expiry);
    // The whole text as such a number; none for anything else (blanks included).
    static std::optional<QDateTime> parseExpiry(const QString &text);

    // Tests replace the clock; an empty function restores the real one.
    static void setClockForTesting(std::function<QDateTime()> clock);

private:
    struct RefreshOutcome;
    static QCoro::Task<> runRefresh(QString refreshToken, std::shared_ptr<RefreshOutcome> outcome);
    static PrefWrite store(const CloudTokens &tokens, bool keepRefreshWhenAbsent);
    // The stored sign-in was replaced or removed: what earlier refreshes reported no longer holds.
    static void forgetRefreshOutcome();
    static void setRefreshProblem(const std::optional<QString> &reason);
};

} // namespace olvane::engine
