/*
 * Tests the cloud sign-in end to end: client registration, the authorization URL handed to a
 * replaceable URL opener, the loopback listener that receives the browser's redirect, and the
 * token exchange. HttpPeer answers as the cloud. The opener records each URL and schedules
 * visitNext. visitNext sends the next queued path to the listener's port, taken from the last
 * opened URL's redirect_uri. Each finished reply is stored as a Page and starts the following
 * visit. init gives every test a fresh peer with default routes, clears the recorded state and
 * removes the stored client id.
 */
#include "engine/CloudOAuthClient.h"
#include "engine/LoopbackCallbackServer.h"
#include "support/HttpPeer.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace olvane::engine;
using namespace olvane::test;
using namespace std::chrono_literals;

namespace {

struct Page {
    // Zero when no HTTP answer arrived, as when nothing listens on the port.
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// Runs a sign-in and returns the error text, or an empty text when it returned tokens.
struct Outcome {
    CloudTokens tokens;
    QString error;
};

// Only OAuthError and CloudTransportError become text; any other exception still escapes to the
// test.
Outcome signIn()
{
    Outcome outcome;
    try {
        // A transport error is prefixed with "transport: ", so tests can tell it from an OAuth
        // description.
        outcome.tokens = waitForTask(CloudOAuthClient::connect());
    } catch (const OAuthError &error) {
        outcome.error = error.description();
    } catch (const CloudTransportError &error) {
        outcome.error = QStringLiteral("transport: ") + error.message();
    }
    return outcome;
}

// Lowers the limit on open descriptors to the ones in use, so the next socket() fails, until it ends.
class NoFreeDescriptors
{
public:
    NoFreeDescriptors()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        // F_DUPFD with 0 returns the lowest free descriptor number. Closing it again and making
        // that number the soft limit leaves every lower number in use. For example, with 0–5 open,
        // lowestFree is 6, the limit becomes 6 and the next socket() fails.
        const int lowestFree = ::fcntl(STDERR_FILENO, F_DUPFD, 0);
        ::close(lowestFree);
        rlimit tight = m_saved;
        tight.rlim_cur = rlim_t(lowestFree);
        ::setrlimit(RLIMIT_NOFILE, &tight);
    }
    // The saved limit comes back on destruction, so later tests can open sockets again.
    ~NoFreeDescriptors() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    // Copying is deleted so that the limit is restored only once.
    NoFreeDescriptors(const NoFreeDescriptors &) = delete;
    NoFreeDescriptors &operator=(const NoFreeDescriptors &) = delete;

private:
    rlimit m_saved{};
};

} // namespace

// The HTTP peer plays the cloud's authorization server; the browser is played by requests to
// the redirect address the sign-in hands to its URL opener.
class CloudSignInTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_userFolders;
    // Held by pointer so that init can replace the peer, with its routes and recorded requests,
    // before each test.
    std::unique_ptr<HttpPeer> m_cloud;
    QNetworkAccessManager m_browser;
    // visitNext reads only the last URL, so a later sign-in's URL takes over from an earlier one.
    QList<QUrl> m_opened;
    QList<Page> m_pages;
    // What the "browser" requests after the authorization page opened: paths and queries that are
    // appended to "http://127.0.0.1:<port>"; STATE stands for the sign-in's state.
    QStringList m_visits;

    void visit(const QUrl &url)
    {
        QNetworkRequest request(url);
        QNetworkReply *reply = m_browser.get(request);
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            // The status is 0 when no HTTP reply came; the network error is kept alongside it.
            m_pages.append({reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), reply->error()});
            reply->deleteLater();
            // Visits run one after another: each finished reply triggers the next.
            visitNext();
        });
    }

    void visitNext()
    {
        // Nothing is sent until an authorization URL has been opened; an empty queue ends the
        // chain.
        if (m_visits.isEmpty() || m_opened.isEmpty())
            return;
        const QUrlQuery query(m_opened.last());
        const QUrl redirect(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        QString next = m_visits.takeFirst();
        // STATE becomes the state the client put in the opened URL, so callbacks can carry a
        // matching or a forged value.
        next.replace(QStringLiteral("STATE"), query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
        // Only the port is taken from redirect_uri; the path and query come from the queue.
        visit(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(redirect.port()) + next));
    }

    void routeTokens(const QByteArray &json, int status = 200)
    {
        m_cloud->route("POST", "/oauth/token", HttpResponse::json(json, status));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The organisation and application names choose the QSettings store that holds the
        // registered client id.
        useTemporaryUserFolders(m_userFolders.path());
        QCoreApplication::setOrganizationName(QStringLiteral("OlvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("cloudsignin"));
        m_browser.setProxy(QNetworkProxy::NoProxy);
        CloudOAuthClient::setUrlOpener([this](const QUrl &url) {
            m_opened.append(url);
            // Deferring by one event-loop turn lets the sign-in reach its wait for the redirect
            // before the first visit arrives.
            QTimer::singleShot(0, this, &CloudSignInTest::visitNext);
        });
    }

    void init()
    {
        m_cloud = std::make_unique<HttpPeer>();
        CloudOAuthClient::setBaseUrl(m_cloud->baseUrl());
        // Ten seconds, so only timesOutAndClosesTheListener, which lowers it, reaches the timeout.
        CloudOAuthClient::setRedirectWait(10s);
        m_cloud->route("POST", "/oauth/register", HttpResponse::json(R"({"client_id":"client-1","client_name":"x"})", 201));
        // expires_in 120 gives signsInEndToEnd a lifetime it can check.
        routeTokens(R"({"access_token":"at-1","refresh_token":"rt-1","expires_in":120,"token_type":"Bearer"})");
        m_opened.clear();
        m_pages.clear();
        m_visits.clear();
        // With no stored id, every sign-in registers again and the registration request is checked
        // afresh.
        QSettings().remove(QStringLiteral("olvane.cloud.dcrClientId"));
    }

    void pkceAndRandomValues()
    {
        // RFC 7636, appendix B.
        QCOMPARE(CloudOAuthClient::pkceChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
                 QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
        // The base64url alphabet with no "=" padding.
        const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]+$"));
        // Unpadded base64 needs ceil(bytes × 4 / 3) characters: 32 bytes make 43 and 16 make 22.
        for (const auto &[bytes, length] : {std::pair{32, 43}, std::pair{16, 22}}) {
            const QString value = CloudOAuthClient::randomBase64Url(bytes);
            QCOMPARE(value.size(), length);
            QVERIFY(alphabet.match(value).hasMatch());
            QVERIFY(value != CloudOAuthClient::randomBase64Url(bytes));
        }
    }

    void formValuesKeepOnlyLettersMarksAndNumbers_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("encoded");
        // Everything but letters, marks and numbers is percent-encoded, including ".", "-", ":",
        // "/", "~" and "_".
        QTest::newRow("redirect URI") << QStringLiteral("http://127.0.0.1:5/oauth-callback")
                                      << QByteArray("http%3A%2F%2F127%2E0%2E0%2E1%3A5%2Foauth%2Dcallback");
        QTest::newRow("delimiters") << QStringLiteral("a b&c=d+e~_") << QByteArray("a%20b%26c%3Dd%2Be%7E%5F");
        // The combining accent, the ideograph and the Arabic-Indic digit pass through as raw UTF-8
        // bytes; only the space is encoded.
        QTest::newRow("letters and marks") << QStringLiteral("cafe\u0301 \u65e5\u0663") << QByteArray("cafe\xcc\x81%20\xe6\x97\xa5\xd9\xa3");
        // An emoji is neither letter, mark nor number, so all four of its UTF-8 bytes are encoded.
        QTest::newRow("emoji") << QStringLiteral("\U0001F600") << QByteArray("%F0%9F%98%80");
    }
    void formValuesKeepOnlyLettersMarksAndNumbers()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, encoded);
        // Pairs are joined with "&" in the order given.
        QCOMPARE(CloudOAuthClient::formEncode({{QStringLiteral("v"), value}, {QStringLiteral("x"), QStringLiteral("1")}}),
                 "v=" + encoded + "&x=1");
    }

    void signsInEndToEnd()
    {
        // The code is percent-encoded in the callback; the exchange must send it decoded as "c+1
        // x", not with "+" read as a space.
        m_visits = {QStringLiteral("/oauth-callback?code=c%2B1%20x&state=STATE")};
        const Outcome outcome = signIn();
        QCOMPARE(outcome.error, QString());
        QCOMPARE(outcome.tokens.access, QStringLiteral("at-1"));
        QCOMPARE(outcome.tokens.refresh, QStringLiteral("rt-1"));
        const qint64 lifetime = QDateTime::currentDateTimeUtc().secsTo(outcome.tokens.expiresAt);
        // expires_in is 120 s; the lower bound leaves ten seconds for the test to run.
        QVERIFY2(lifetime > 110 && lifetime <= 120, qPrintable(QString::number(lifetime)));

        // Registration: one redirect URI, nothing else, no credentials.
        const QList<HttpRequest> registrations = m_cloud->requests("POST", "/oauth/register");
        QCOMPARE(registrations.size(), 1);
        QCOMPARE(registrations.first().header("Content-Type"), QByteArrayLiteral("application/json"));
        QVERIFY(!registrations.first().hasHeader("Authorization"));
        QCOMPARE(m_opened.size(), 1);
        const QUrlQuery authorize(m_opened.first());
        const QString redirectUri = authorize.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
        QVERIFY(QRegularExpression(QStringLiteral("^http://127\\.0\\.0\\.1:\\d+/oauth-callback$")).match(redirectUri).hasMatch());
        // The registration body is exactly one redirect_uris array with the listener's address,
        // and nothing else.
        QCOMPARE(registrations.first().body, QByteArray(R"({"redirect_uris":[")" + redirectUri.toUtf8() + R"("]})"));
        // The client id from the registration reply is stored in settings.
        QCOMPARE(QSettings().value(QStringLiteral("olvane.cloud.dcrClientId")).toString(), QStringLiteral("client-1"));

        // The authorization request, its parameters in order.
        QCOMPARE(m_opened.first().toString(QUrl::RemoveQuery), m_cloud->url(QStringLiteral("/authorize")).toString());
        QStringList names;
        for (const auto &item : authorize.queryItems())
            names.append(item.first);
        // The parameters are compared in order, not just as a set.
        QCOMPARE(names, QStringList({QStringLiteral("response_type"), QStringLiteral("client_id"), QStringLiteral("redirect_uri"),
                                     QStringLiteral("code_challenge"), QStringLiteral("code_challenge_method"), QStringLiteral("state"),
                                     QStringLiteral("scope"), QStringLiteral("resource"), QStringLiteral("client_name")}));
        const QByteArray rawQuery = m_opened.first().query(QUrl::FullyEncoded).toUtf8();
        // In the authorization URL a space is %20, not "+".
        QVERIFY2(rawQuery.contains("&scope=mcp%20offline_access&"), rawQuery.constData());
        QVERIFY2(rawQuery.contains("&client_name=Olvane%20macOS"), rawQuery.constData());
        // The redirect_uri in the authorization URL keeps ":" and "/" unencoded, unlike the form
        // body checked below.
        QVERIFY2(rawQuery.contains("&redirect_uri=http://127.0.0.1:"), rawQuery.constData());
        QCOMPARE(authorize.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
        QCOMPARE(authorize.queryItemValue(QStringLiteral("client_id")), QStringLiteral("client-1"));
        QCOMPARE(authorize.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
        // 22 characters, the length randomBase64Url gives for 16 bytes.
        QCOMPARE(authorize.queryItemValue(QStringLiteral("state")).size(), 22);
        QCOMPARE(authorize.queryItemValue(QStringLiteral("resource"), QUrl::FullyDecoded), m_cloud->baseUrl().toString());

        // The code exchange carries the verifier behind the challenge.
        const QList<HttpRequest> exchanges = m_cloud->requests("POST", "/oauth/token");
        QCOMPARE(exchanges.size(), 1);
        QCOMPARE(exchanges.first().header("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded"));
        // In the form body the same URI has even "." and ":" encoded, as formEncode does.
        QVERIFY(exchanges.first().body.contains("redirect_uri=http%3A%2F%2F127%2E0%2E0%2E1%3A"));
        const QMap<QString, QString> form = formFields(exchanges.first().body);
        QCOMPARE(form.value(QStringLiteral("grant_type")), QStringLiteral("authorization_code"));
        QCOMPARE(form.value(QStringLiteral("code")), QStringLiteral("c+1 x"));
        QCOMPARE(form.value(QStringLiteral("redirect_uri")), redirectUri);
        QCOMPARE(form.value(QStringLiteral("client_id")), QStringLiteral("client-1"));
        const QString verifier = form.value(QStringLiteral("code_verifier"));
        // 43 characters, the length for 32 random bytes.
        QCOMPARE(verifier.size(), 43);
        // Hashing the verifier from the exchange gives the challenge sent in the authorization
        // URL.
        QCOMPARE(CloudOAuthClient::pkceChallenge(verifier), authorize.queryItemValue(QStringLiteral("code_challenge")));

        QCOMPARE(m_pages.size(), 1);
        QCOMPARE(m_pages.first().status, 200);
        // The browser sees the listener's success page after a good callback.
        QCOMPARE(m_pages.first().body, LoopbackCallbackServer::successPage());
        QCOMPARE(m_pages.first().body.size(), 127);
    }

    void checksTheRedirect_data()
    {
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("pageStatus");
        // An error with the right state reports the cloud's error code, and the browser gets the
        // failure page.
        QTest::newRow("error with the right state") << QStringLiteral("/oauth-callback?error=access_denied&state=STATE")
                                                    << QStringLiteral("Sign-in failed: access_denied") << 400;
        // A missing state fails the state check before the error parameter is read.
        QTest::newRow("error without state") << QStringLiteral("/oauth-callback?error=access_denied")
                                             << QStringLiteral("Sign-in failed: security check (state) did not match.") << 400;
        QTest::newRow("wrong state") << QStringLiteral("/oauth-callback?code=c&state=forged")
                                     << QStringLiteral("Sign-in failed: security check (state) did not match.") << 400;
        // The state matched, so the browser sees success even though the sign-in fails for lack of
        // a code.
        QTest::newRow("no code") << QStringLiteral("/oauth-callback?state=STATE")
                                 << QStringLiteral("Sign-in failed: the cloud returned no authorization code.") << 200;
        // An empty code counts as present, and the exchange is attempted.
        QTest::newRow("empty code goes on") << QStringLiteral("/oauth-callback?code=&state=STATE") << QString() << 200;
    }
    void checksTheRedirect()
    {
        QFETCH(QString, redirect);
        QFETCH(QString, error);
        QFETCH(int, pageStatus);
        m_visits = {redirect};
        QCOMPARE(signIn().error, error);
        // A token request is made only when the callback was accepted.
        QCOMPARE(m_cloud->requests("POST", "/oauth/token").size(), error.isEmpty() ? 1 : 0);
        // The page may finish after signIn has already returned, so the count is polled.
        QTRY_COMPARE(m_pages.size(), 1);
        QCOMPARE(m_pages.first().status, pageStatus);
        QCOMPARE(m_pages.first().body, pageStatus == 200 ? LoopbackCallbackServer::successPage() : LoopbackCallbackServer::failurePage());
        // Registration happened before the failure, and its client id stays.
        QCOMPARE(CloudOAuthClient::registeredClientId(), QStringLiteral("client-1"));
    }

    void listenerAnswersOnlyItsCallback()
    {
        // A listener with the state "s1"; callbacks must carry it.
        LoopbackCallbackServer listener(QStringLiteral("s1"));
        const std::optional<OAuthError> failure = listener.listen();
        QVERIFY(!failure);
        // A connection that sends nothing, as browsers open speculatively.
        QTcpSocket idle;
        idle.connectToHost(QHostAddress::LocalHost, listener.port());
        QVERIFY(idle.waitForConnected(2000));
        idle.close();
        QNetworkAccessManager other;
        other.setProxy(QNetworkProxy::NoProxy);
        // A POST to the callback path is answered with 405 and not taken as the callback.
        QNetworkRequest postRequest(QUrl(listener.redirectUri() + QStringLiteral("?state=s1")));
        postRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
        std::unique_ptr<QNetworkReply> post(other.post(postRequest, QByteArray("x")));
        QTRY_VERIFY(post->isFinished());
        QCOMPARE(post->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 405);
        // The first path is answered 404, and the listener keeps waiting for its callback.
        m_visits = {QStringLiteral("/favicon.ico"), QStringLiteral("/oauth-callback?code=c&state=s1")};
        // A made-up authorization URL gives visitNext the state and the listener's port; its host
        // is never contacted.
        m_opened = {QUrl(QStringLiteral("http://cloud.invalid/authorize?state=s1&redirect_uri=") + listener.redirectUri())};
        visitNext();
        const QString redirectUri = listener.redirectUri();
        const std::optional<QUrl> callback = waitForTask(listener.receiveCallback(5s));
        QVERIFY(callback);
        // The callback comes back as the full URL, query as sent.
        QCOMPARE(callback->toString(QUrl::FullyEncoded), redirectUri + QStringLiteral("?code=c&state=s1"));
        QTRY_COMPARE(m_pages.size(), 2);
        QCOMPARE(m_pages.at(0).status, 404);
        QCOMPARE(m_pages.at(1).status, 200);
    }

    // A listener that cannot be opened says which step failed: a port in use fails the bind, and a
    // process out of descriptors fails the socket, before anything is sent to the cloud.
    void listenerNamesTheStepThatFailed()
    {
        QTcpServer busy;
        QVERIFY(busy.listen(QHostAddress::LocalHost, 0));
        LoopbackCallbackServer listener(QStringLiteral("s"));
        // Listening on a port that is already bound makes the bind step fail.
        const std::optional<OAuthError> bindFailure = listener.listen(busy.serverPort());
        QVERIFY(bindFailure);
        QCOMPARE(bindFailure->description(), QStringLiteral("Could not register with the cloud: bind() failed"));

        // The lambda runs at once, so the descriptor limit lasts only until connect suspends or
        // fails, then is restored as the lambda returns.
        QCoro::Task<CloudTokens> refused = [] {
            const NoFreeDescriptors exhausted;
            return CloudOAuthClient::connect(); // fails before its first wait
        }();
        try {
            waitForTask(std::move(refused));
            QFAIL("the sign-in went on without a listener");
        } catch (const OAuthError &error) {
            QCOMPARE(error.description(), QStringLiteral("Could not register with the cloud: socket() failed"));
        }
        // Neither failure reached the cloud or opened a browser.
        QCOMPARE(m_cloud->requestCount(), 0);
        QVERIFY(m_opened.isEmpty());
    }

    void timesOutAndClosesTheListener()
    {
        // 300 ms makes the wait for the redirect expire without any visit queued.
        CloudOAuthClient::setRedirectWait(300ms);
        QCOMPARE(signIn().error, QStringLiteral("Sign-in timed out. Try again."));
        // A browser arriving late finds nothing listening.
        m_visits = {QStringLiteral("/oauth-callback?code=late&state=STATE")};
        // The late visit uses the state and port from the timed-out sign-in's URL.
        visitNext();
        QTRY_COMPARE(m_pages.size(), 1);
        QCOMPARE(m_pages.first().status, 0); // no HTTP answer at all
        // The late code was never exchanged.
        QCOMPARE(m_cloud->requests("POST", "/oauth/token").size(), 0);
    }

    void registrationFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // A failing status is enough, even when the body has a client_id.
        QTest::newRow("status 400") << 400 << QByteArray(R"({"client_id":"c"})") << QStringLiteral("Could not register with the cloud: HTTP 400");
        QTest::newRow("no client id") << 200 << QByteArray(R"({"client":"c"})") << QStringLiteral("Could not register with the cloud: no client_id in response");
        // An empty client_id counts as missing.
        QTest::newRow("empty client id") << 201 << QByteArray(R"({"client_id":""})") << QStringLiteral("Could not register with the cloud: no client_id in response");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << QStringLiteral("Could not register with the cloud: no client_id in response");
    }
    void registrationFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        m_cloud->route("POST", "/oauth/register", HttpResponse::json(body, status));
        QCOMPARE(signIn().error, error);
        // Registration failures stop before the browser opens, and no client id is stored.
        QVERIFY(m_opened.isEmpty());
        QVERIFY(CloudOAuthClient::registeredClientId().isEmpty());
    }

    // expires_in is a number of seconds, fractions kept, brought into 1 s … 1 year; anything else
    // is the default hour.
    void tokenReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("refresh");
        QTest::addColumn<qint64>("lifetimeMs");
        // Lifetimes in milliseconds, compared against the time around the exchange call.
        const qint64 hour = 3600 * 1000;
        const qint64 year = qint64(365) * 24 * hour;
        // 90.5 s keeps its fraction: 90500 ms.
        QTest::newRow("full") << 200 << QByteArray(R"({"access_token":"a","refresh_token":"r","expires_in":90.5})") << QString()
                              << QStringLiteral("r") << qint64(90500);
        QTest::newRow("no expires_in") << 200 << QByteArray(R"({"access_token":"a"})") << QString() << QString() << hour;
        // A numeric string is not accepted as a number and falls back to the hour.
        QTest::newRow("expires_in as text") << 200 << QByteArray(R"({"access_token":"a","expires_in":"120"})") << QString() << QString()
                                            << hour;
        QTest::newRow("expires_in null") << 200 << QByteArray(R"({"access_token":"a","expires_in":null})") << QString() << QString()
                                         << hour;
        // Zero, negative and sub-second values all clamp up to the 1 s minimum.
        QTest::newRow("zero") << 200 << QByteArray(R"({"access_token":"a","expires_in":0})") << QString() << QString() << qint64(1000);
        QTest::newRow("negative") << 200 << QByteArray(R"({"access_token":"a","expires_in":-3600})") << QString() << QString()
                                  << qint64(1000);
        QTest::newRow("under a second") << 200 << QByteArray(R"({"access_token":"a","expires_in":0.25})") << QString() << QString()
                                        << qint64(1000);
        QTest::newRow("a year") << 200 << QByteArray(R"({"access_token":"a","expires_in":31536000})") << QString() << QString() << year;
        QTest::newRow("beyond a year") << 200 << QByteArray(R"({"access_token":"a","expires_in":31536001})") << QString() << QString()
                                       << year;
        // 1e300 clamps to a year instead of overflowing.
        QTest::newRow("huge") << 200 << QByteArray(R"({"access_token":"a","expires_in":1e300})") << QString() << QString() << year;
        QTest::newRow("hugely negative") << 200 << QByteArray(R"({"access_token":"a","expires_in":-1e300})") << QString() << QString()
                                         << qint64(1000);
        // For a rejected reply, the body is placed in the description as text.
        QTest::newRow("status 400") << 400 << QByteArray(R"({"error":"invalid_grant"})")
                                    << QStringLiteral(R"(Could not finish sign-in: {"error":"invalid_grant"})") << QString() << qint64(0);
        // A body that is not valid UTF-8 is replaced by "HTTP error".
        QTest::newRow("status 400, not UTF-8") << 400 << QByteArray("\xff\xfe bad")
                                               << QStringLiteral("Could not finish sign-in: HTTP error") << QString() << qint64(0);
        // Status 201 fails here even with an access token; the body is quoted.
        QTest::newRow("status 201") << 201 << QByteArray(R"({"access_token":"a"})")
                                    << QStringLiteral(R"(Could not finish sign-in: {"access_token":"a"})") << QString() << qint64(0);
        // An empty access token counts as missing.
        QTest::newRow("no access token") << 200 << QByteArray(R"({"access_token":""})")
                                         << QStringLiteral("Could not finish sign-in: no access_token in response") << QString()
                                         << qint64(0);
    }
    void tokenReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(QString, refresh);
        QFETCH(qint64, lifetimeMs);
        routeTokens(body, status);
        try {
            const QDateTime before = QDateTime::currentDateTimeUtc();
            // exchange is called directly with a one-field form; these rows test only how the
            // reply is read.
            const CloudTokens tokens = waitForTask(CloudOAuthClient::exchange({{QStringLiteral("grant_type"), QStringLiteral("x")}}));
            const QDateTime after = QDateTime::currentDateTimeUtc();
            QVERIFY2(error.isEmpty(), "expected a failure");
            QCOMPARE(tokens.access, QStringLiteral("a"));
            QCOMPARE(tokens.refresh, refresh);
            // The lifetime counts from when the reply was handled, between the two readings.
            QVERIFY2(tokens.expiresAt >= before.addMSecs(lifetimeMs) && tokens.expiresAt <= after.addMSecs(lifetimeMs),
                     qPrintable(QString::number(before.msecsTo(tokens.expiresAt))));
        } catch (const OAuthError &failure) {
            QCOMPARE(failure.description(), error);
            // Every rejected token reply is of kind TokenFailed.
            QCOMPARE(failure.kind(), OAuthError::Kind::TokenFailed);
        }
    }

    void transportErrorsPassThrough()
    {
        // The registration request is sent to a local port where the peer is not; the test expects
        // a CloudTransportError, not an OAuthError.
        CloudOAuthClient::setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(freeLocalPort())));
        QVERIFY(signIn().error.startsWith(QStringLiteral("transport: ")));
    }
};

QTEST_GUILESS_MAIN(CloudSignInTest)
#include "tst_cloudsignin.moc"
