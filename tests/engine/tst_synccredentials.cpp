/*
 * Tests SyncCredentials, which keeps the cloud access token, refresh token and expiry through
 * KeychainStore, renews them through CloudOAuthClient against a local HttpPeer, and revokes them
 * at sign-out. Before each case, init resets the shared state: a fixed clock, a fresh peer with
 * default token and revoke routes, a registered client id in QSettings, cleared credentials, then
 * a stored token pair with no expiry. Cases cover the expiry text format, when a refresh is due,
 * what a failed or slow refresh does, how ServerManager hands the renewed token to the engine, how
 * sign-out clears then revokes, and what a store that refuses writes reports.
 */
#include "engine/CloudOAuthClient.h"
#include "engine/KeychainStore.h"
#include "engine/ServerManager.h"
#include "engine/SyncCredentials.h"
#include "support/HttpPeer.h"
#include "support/RefusedCredentials.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace olvane::engine;
using namespace olvane::test;
using namespace std::chrono_literals;

namespace {

// The clock SyncCredentials is given for deciding whether a refresh is due; every expiry in
// refreshesOnlyNearExpiry is measured from it.
const QDateTime fixedNow = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

// Returns an empty optional when the key is absent, which the !pref(key) checks rely on.
std::optional<QString> pref(const QString &key)
{
    return KeychainStore::getPref(key);
}

} // namespace

class SyncCredentialsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_userFolders;
    // A new peer is made in each init, so routes and request counts never carry over from one case
    // to the next.
    std::unique_ptr<HttpPeer> m_cloud;

    void storeCredentials(const QString &access, const QString &refresh, const QString &expiry)
    {
        KeychainStore::setPref(SyncCredentials::accessTokenKey, access);
        KeychainStore::setPref(SyncCredentials::refreshTokenKey, refresh);
        // An empty expiry reads as no expiry, which makes a refresh due.
        KeychainStore::setPref(SyncCredentials::expiryKey, expiry);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // User folders are redirected into m_userFolders, and the organisation and application
        // names keep QSettings apart from anything else on the machine.
        useTemporaryUserFolders(m_userFolders.path());
        QCoreApplication::setOrganizationName(QStringLiteral("OlvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("synccredentials"));
    }

    void init()
    {
        SyncCredentials::setClockForTesting([] { return fixedNow; });
        m_cloud = std::make_unique<HttpPeer>();
        CloudOAuthClient::setBaseUrl(m_cloud->baseUrl());
        // The request time-out is reset to 60 s in every init because one revocation row lowers it
        // to 300 ms.
        CloudOAuthClient::setRequestTimeout(60s);
        m_cloud->route("POST", "/oauth/token", HttpResponse::json(R"({"access_token":"new-at","refresh_token":"new-rt","expires_in":3600})"));
        m_cloud->route("POST", "/oauth/revoke", HttpResponse::json("{}"));
        // Refresh and revoke requests send this id as client_id; rows that need no registered
        // client remove it.
        QSettings().setValue(QStringLiteral("olvane.cloud.dcrClientId"), QStringLiteral("client-1"));
        SyncCredentials::forget(); // what an earlier test's refresh reported goes with it
        // These are stored only after forget, so the removal cannot wipe them.
        storeCredentials(QStringLiteral("old-at"), QStringLiteral("old-rt"), QString());
    }

    void expiryText_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<QString>("text");
        // Expiry text is seconds since the epoch with a fractional part: 0 ms gives .0, 500 ms
        // gives .5 and 123 ms gives .123.
        QTest::newRow("whole second") << qint64(1700000000000) << QStringLiteral("1700000000.0");
        QTest::newRow("half second") << qint64(1700000000500) << QStringLiteral("1700000000.5");
        QTest::newRow("milliseconds") << qint64(1700000000123) << QStringLiteral("1700000000.123");
    }
    void expiryText()
    {
        QFETCH(qint64, msecs);
        QFETCH(QString, text);
        const QDateTime expiry = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
        QCOMPARE(SyncCredentials::expiryText(expiry), text);
        // Parsing the text must give back the same instant, millisecond for millisecond.
        QCOMPARE(SyncCredentials::parseExpiry(text), std::optional<QDateTime>(expiry));
    }

    void refreshesOnlyNearExpiry_data()
    {
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<bool>("refreshes");
        const auto ahead = [](int seconds) { return SyncCredentials::expiryText(fixedNow.addSecs(seconds)); };
        QTest::newRow("121 s ahead") << ahead(121) << false;
        // A refresh is due only when at most 120 s remain. At 120.001 s it is not due, and at
        // exactly 120 s it is.
        QTest::newRow("120.001 s ahead") << SyncCredentials::expiryText(fixedNow.addMSecs(120001)) << false;
        QTest::newRow("exactly 120 s ahead") << ahead(120) << true;
        QTest::newRow("past") << ahead(-5) << true;
        QTest::newRow("none") << QString() << true;
        // Text that does not parse, whether by a leading blank or a trailing s, counts as no
        // expiry and so makes a refresh due.
        QTest::newRow("leading blank") << QStringLiteral(" ") + ahead(3600) << true;
        QTest::newRow("trailing text") << ahead(3600) + QStringLiteral("s") << true;
        // A whole number without a decimal point still parses, so an hour ahead is not due.
        QTest::newRow("whole number") << QString::number(fixedNow.toSecsSinceEpoch() + 3600) << false;
    }
    void refreshesOnlyNearExpiry()
    {
        QFETCH(QString, expiry);
        QFETCH(bool, refreshes);
        KeychainStore::setPref(SyncCredentials::expiryKey, expiry);
        const QString token = waitForTask(SyncCredentials::refreshedAccessTokenIfNeeded(QStringLiteral("old-at"), QStringLiteral("old-rt")));
        QCOMPARE(token, refreshes ? QStringLiteral("new-at") : QStringLiteral("old-at"));
        // No request at all reaches the peer when the refresh is not due.
        QCOMPARE(m_cloud->requestCount(), refreshes ? 1 : 0);
        if (!refreshes)
            return;
        const QMap<QString, QString> form = formFields(m_cloud->lastRequest().body);
        QCOMPARE(form, (QMap<QString, QString>{{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                               {QStringLiteral("refresh_token"), QStringLiteral("old-rt")},
                                               {QStringLiteral("client_id"), QStringLiteral("client-1")}}));
        QCOMPARE(pref(SyncCredentials::accessTokenKey), QStringLiteral("new-at"));
        QCOMPARE(pref(SyncCredentials::refreshTokenKey), QStringLiteral("new-rt"));
        const std::optional<QDateTime> stored = SyncCredentials::parseExpiry(pref(SyncCredentials::expiryKey).value_or(QString()));
        QVERIFY(stored);
        // expires_in 3600 makes the stored expiry about an hour from the real current time, not
        // from fixedNow, with a 10 s allowance.
        QVERIFY(qAbs(QDateTime::currentDateTimeUtc().addSecs(3600).secsTo(*stored)) < 10);
    }

    void replyWithoutRefreshTokenKeepsTheStoredOne()
    {
        // The reply carries no refresh_token, so only the access token may change.
        m_cloud->route("POST", "/oauth/token", HttpResponse::json(R"({"access_token":"new-at"})"));
        QCOMPARE(waitForTask(SyncCredentials::refreshedAccessTokenIfNeeded(QStringLiteral("old-at"), QStringLiteral("old-rt"))),
                 QStringLiteral("new-at"));
        QCOMPARE(pref(SyncCredentials::accessTokenKey), QStringLiteral("new-at"));
        QCOMPARE(pref(SyncCredentials::refreshTokenKey), QStringLiteral("old-rt"));
    }

    // A failed refresh keeps the stored values and is said, with why, for the cloud card, until a
    // refresh works.
    void failedRefreshKeepsEverything_data()
    {
        QTest::addColumn<bool>("clientRegistered");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("reason");
        // Without a client id nothing is sent. A rejected request reports the raw reply body as
        // the reason, and a 200 without access_token reports its own reason.
        QTest::newRow("no registered client") << false << 200 << QByteArray(R"({"access_token":"x"})") << 0
                                              << QStringLiteral("no registered client");
        QTest::newRow("rejected") << true << 400 << QByteArray(R"({"error":"invalid_grant"})") << 1
                                  << QStringLiteral(R"({"error":"invalid_grant"})");
        QTest::newRow("no access token") << true << 200 << QByteArray(R"({"refresh_token":"x"})") << 1
                                         << QStringLiteral("no access_token in response");
    }
    void failedRefreshKeepsEverything()
    {
        QFETCH(bool, clientRegistered);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, requests);
        QFETCH(QString, reason);
        if (!clientRegistered)
            QSettings().remove(QStringLiteral("olvane.cloud.dcrClientId"));
        m_cloud->route("POST", "/oauth/token", HttpResponse::json(body, status));
        // An expiry of 12.5 seconds since the epoch is long past, so a refresh is due.
        storeCredentials(QStringLiteral("old-at"), QStringLiteral("old-rt"), QStringLiteral("12.5"));
        QSignalSpy problemChanged(SyncRefreshNotifier::instance(), &SyncRefreshNotifier::problemChanged);
        QCOMPARE(waitForTask(SyncCredentials::refreshedAccessTokenIfNeeded(QStringLiteral("old-at"), QStringLiteral("old-rt"))),
                 QStringLiteral("old-at"));
        QCOMPARE(m_cloud->requestCount(), requests);
        QCOMPARE(pref(SyncCredentials::accessTokenKey), QStringLiteral("old-at"));
        QCOMPARE(pref(SyncCredentials::refreshTokenKey), QStringLiteral("old-rt"));
        QCOMPARE(pref(SyncCredentials::expiryKey), QStringLiteral("12.5"));
        QCOMPARE(SyncCredentials::refreshProblem(),
                 QStringLiteral("The Olvane cloud sign-in could not be renewed when the engine started (%1), so sync stops "
                                "once it expires. Disconnect and connect again to sign in anew.")
                     .arg(reason));
        // Exactly one problemChanged signal fires for the failure.
        QCOMPARE(problemChanged.size(), 1);

        QSettings().setValue(QStringLiteral("olvane.cloud.dcrClientId"), QStringLiteral("client-1"));
        // A later successful refresh clears the problem and signals a second time.
        m_cloud->route("POST", "/oauth/token", HttpResponse::json(R"({"access_token":"new-at","expires_in":3600})"));
        QCOMPARE(waitForTask(SyncCredentials::refreshedAccessTokenIfNeeded(QStringLiteral("old-at"), QStringLiteral("old-rt"))),
                 QStringLiteral("new-at"));
        QVERIFY(!SyncCredentials::refreshProblem());
        QCOMPARE(problemChanged.size(), 2);
    }

    void slowCloudIsWaitedForAtMostTheBound()
    {
        m_cloud->route("POST", "/oauth/token",
                       HttpResponse::json(R"({"access_token":"late-at","refresh_token":"late-rt"})").after(700ms));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(waitForTask(SyncCredentials::refreshedAccessTokenIfNeeded(QStringLiteral("old-at"), QStringLiteral("old-rt"), 200ms)),
                 QStringLiteral("old-at"));
        // The lower bound allows for timer slack, and staying under 650 ms shows the call did not
        // wait for the 700 ms reply.
        QVERIFY2(clock.elapsed() >= 190 && clock.elapsed() < 650, qPrintable(QString::number(clock.elapsed())));
        // The refresh goes on and leaves its tokens for the next launch.
        QTRY_COMPARE(pref(SyncCredentials::accessTokenKey), QStringLiteral("late-at"));
        QCOMPARE(pref(SyncCredentials::refreshTokenKey), QStringLiteral("late-rt"));
    }

    void engineLaunchHandsOverTheRefreshedToken()
    {
        QTemporaryDir home;
        EngineHome engineHome(home.path());
        QDir().mkpath(engineHome.olvaneDir());
        const QString record = home.filePath(QStringLiteral("record.json"));
        qputenv("OLVANE_STANDIN_RECORD", QFile::encodeName(record));
        ServerManager manager(engineHome);
        manager.setServerBinaryPath(standInEnginePath());
        // The stored expiry from init is empty, so starting the server first renews the token and
        // then passes new-at to the engine as OLVANE_SYNC_API_KEY.
        waitForTask(manager.startServer());
        const QJsonObject environment = waitForStandInRecord(record).value(QStringLiteral("environment")).toObject();
        qunsetenv("OLVANE_STANDIN_RECORD");
        QCOMPARE(environment.value(QStringLiteral("OLVANE_SYNC_API_KEY")).toString(), QStringLiteral("new-at"));
        manager.shutdownNow();
    }

    // Signing out clears the three values; both tokens are then sent for revocation before either
    // answer is awaited, their values form-encoded.
    void signOutForgetsThenRevokesBothAtOnce()
    {
        // &, + and = in the values check that they are form-encoded.
        storeCredentials(QStringLiteral("at&x+y"), QStringLiteral("rt=1"), QStringLiteral("1.0"));
        m_cloud->route("POST", "/oauth/revoke", HttpResponse::json("{}").after(300ms));
        const SyncCredentials::Forgotten forgotten = SyncCredentials::forget();
        // Here the store accepts the removal, so lasts() is true.
        QVERIFY(forgotten.removal.lasts());
        QCOMPARE(forgotten.access, QStringLiteral("at&x+y"));
        QCOMPARE(forgotten.refresh, QStringLiteral("rt=1"));
        for (const QString &key : {SyncCredentials::accessTokenKey, SyncCredentials::refreshTokenKey, SyncCredentials::expiryKey})
            QVERIFY(!pref(key));

        QCoro::Task<bool> revoking = SyncCredentials::revoke(forgotten);
        // Both revoke requests arrive while the 300 ms delayed replies keep the task unfinished,
        // which shows they were sent before either answer came back.
        QVERIFY(m_cloud->waitForRequests(2));
        QVERIFY(!revoking.isReady());
        QVERIFY(waitForTask(std::move(revoking)));
        QList<QByteArray> bodies;
        for (const HttpRequest &request : m_cloud->requests("POST", "/oauth/revoke")) {
            QCOMPARE(request.header("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded"));
            bodies.append(request.body);
        }
        // The two requests may arrive in either order, so the bodies are sorted before comparing.
        std::sort(bodies.begin(), bodies.end());
        QCOMPARE(bodies,
                 (QList<QByteArray>{"token=at%26x%2By&token_type_hint=access%5Ftoken&client_id=client%2D1",
                                    "token=rt%3D1&token_type_hint=refresh%5Ftoken&client_id=client%2D1"}));
        // Signing out keeps the registered client id.
        QCOMPARE(CloudOAuthClient::registeredClientId(), QStringLiteral("client-1"));
    }

    // Only a 200 for every token sent is a confirmation; a cloud that stays silent is given up on
    // after the request time-out.
    void revocationIsConfirmedOrNot_data()
    {
        QTest::addColumn<QString>("cloud");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<int>("requests");
        // A 503 or a single 400 after both requests were sent means not confirmed. A silent cloud
        // is given up on after the time-out. An unreachable one gets no requests at all. With no
        // client nothing is sent, yet the revocation counts as confirmed.
        QTest::newRow("both confirmed") << QStringLiteral("ok") << true << 2;
        QTest::newRow("refused") << QStringLiteral("refused") << false << 2;
        QTest::newRow("refresh token refused") << QStringLiteral("refresh refused") << false << 2;
        QTest::newRow("never answers") << QStringLiteral("silent") << false << 2;
        QTest::newRow("unreachable") << QStringLiteral("unreachable") << false << 0;
        QTest::newRow("no registered client: nothing sent") << QStringLiteral("no client") << true << 0;
    }
    void revocationIsConfirmedOrNot()
    {
        QFETCH(QString, cloud);
        QFETCH(bool, confirmed);
        QFETCH(int, requests);
        if (cloud == QLatin1String("refused"))
            m_cloud->route("POST", "/oauth/revoke", HttpResponse::json(R"({"error":"server_error"})", 503));
        if (cloud == QLatin1String("refresh refused"))
            m_cloud->route("POST", "/oauth/revoke", [](const HttpRequest &request) {
                return request.body.contains("refresh") ? HttpResponse::json(R"({"error":"invalid_request"})", 400)
                                                        : HttpResponse::json("{}");
            });
        if (cloud == QLatin1String("silent")) {
            m_cloud->route("POST", "/oauth/revoke", HttpResponse::json("{}").after(20s));
            CloudOAuthClient::setRequestTimeout(300ms);
        }
        if (cloud == QLatin1String("unreachable"))
            CloudOAuthClient::setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(freeLocalPort())));
        if (cloud == QLatin1String("no client"))
            QSettings().remove(QStringLiteral("olvane.cloud.dcrClientId"));

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(waitForTask(SyncCredentials::revoke(SyncCredentials::forget())), confirmed);
        // Finishing within 10 s shows the silent row gave up well before the 20 s reply.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(m_cloud->requests("POST", "/oauth/revoke").size(), requests);
        QVERIFY(!pref(SyncCredentials::accessTokenKey));
    }

    // A store that refuses the credentials: a sign-in's tokens and a sign-out's removal hold for
    // this session only, and both say so and why.
    void refusedCredentialsAreSaidToLastThisSessionOnly()
    {
        // With refused in scope, writes report its reason as why they hold for this session only,
        // yet reads still see the values.
        const RefusedCredentials refused;
        const PrefWrite signIn = SyncCredentials::storeSignIn({QStringLiteral("at-2"), QStringLiteral("rt-2"), fixedNow.addSecs(3600)});
        QCOMPARE(signIn.sessionOnlyBecause, RefusedCredentials::reason());
        QCOMPARE(pref(SyncCredentials::accessTokenKey), QStringLiteral("at-2"));
        const SyncCredentials::Forgotten signOut = SyncCredentials::forget();
        // The removal is reported as session-only for the same reason, and forget still returns
        // the removed access token.
        QCOMPARE(signOut.removal.sessionOnlyBecause, RefusedCredentials::reason());
        QCOMPARE(signOut.access, QStringLiteral("at-2"));
        QVERIFY(!pref(SyncCredentials::accessTokenKey));
    }
};

QTEST_GUILESS_MAIN(SyncCredentialsTest)
#include "tst_synccredentials.moc"
