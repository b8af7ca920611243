/*
 * Tests the settings sections that write tables of the engine's configuration file: the LAN-access
 * and MCP-tool switches, the gateway, the embedder and cloud sync. Each test checks the bytes on
 * disk, the restarts logged by rig.engine, and the requests seen by the local cloud peer. A
 * PageRig supplies the page environment, and a ManualClock scheduler lets a test move time by hand
 * to watch the saved badge lapse. initTestCase sets a temporary home and routes the OAuth client's
 * browser opening to finishSignInInBrowser. init removes the config and the sync tokens and starts
 * a fresh cloud with register, token and revoke routes, so every test begins signed out with no
 * config file.
 */
#include "SettingsFixture.h"
#include "api/ApiClient.h"
#include "engine/CloudOAuthClient.h"
#include "engine/KeychainStore.h"
#include "engine/SyncCredentials.h"
#include "pages/PageFakes.h"
#include "pages/environment/PageState.h"
#include "pages/settings/CloudSyncSettings.h"
#include "pages/settings/EmbedderSetup.h"
#include "pages/settings/EngineSwitchSettings.h"
#include "pages/settings/EngineTableForms.h"
#include "pages/settings/GatewaySettings.h"
#include "support/RefusedCredentials.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSettings>
#include <QUrlQuery>
#include <QtTest>

// The settings that write a table of the engine's configuration file: what each writes (read
// back with Python's tomllib), what it leaves alone, when it restarts the engine, and what it
// says when the write fails.

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using engine::KeychainStore;
using engine::SyncCredentials;
using pagetest::PageRig;
using settingstest::ManualClock;
using test::HttpResponse;

namespace {

// Parses the config file through test::tomlFileAsJson and returns the named table. A missing table
// gives an empty object, because value() of an absent key is undefined and toObject() of that is
// empty.
QJsonObject configTable(const QString &name)
{
    return QJsonDocument::fromJson(test::tomlFileAsJson(settingstest::configPath())).object().value(name).toObject();
}

// Two unrelated tables with a full-line comment and an inline comment. Tests put this text first
// in the file and later check that the file still starts with it, which shows a save rewrites only
// its own table and keeps comments and order.
const QByteArray otherTables = "# kept as written\n[server]\nport = 8080 # the engine's port\n\n[retrieval]\nk = 5\n";

} // namespace

// The fixture. m_browser plays the user's browser for OAuth redirects, and m_cloud is the local
// authorization server, recreated before each test.
class EngineTablesTest : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_browser;
    // Recreated in init, so that routes a test overrides (token errors, revoke failures) and the
    // requests it records never reach the next test. The OAuth client's base URL is pointed at
    // each new instance.
    std::unique_ptr<test::HttpPeer> m_cloud;

    // The browser: follows the sign-in's redirect back to its loopback listener with a code.
    void finishSignInInBrowser(const QUrl &authorization)
    {
        // The authorization URL carries redirect_uri and state. state is copied back unchanged
        // next to a fixed code, the way an OAuth redirect returns it.
        const QUrlQuery query(authorization);
        // FullyDecoded turns the percent-encoded redirect address into a usable URL.
        QUrl redirect(query.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded));
        QUrlQuery answer;
        answer.addQueryItem(u"code"_s, u"code-1"_s);
        answer.addQueryItem(u"state"_s, query.queryItemValue(u"state"_s, QUrl::FullyDecoded));
        redirect.setQuery(answer);
        // The reply's body is never read. deleteLater on finished frees the reply once the GET
        // completes.
        QNetworkReply *reply = m_browser.get(QNetworkRequest(redirect));
        connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    }

    // Writes an empty string for each of the three sync token keys. Later tests check that getPref
    // returns no value for these keys, so storing an empty value counts as removal.
    static void clearSyncCredentials()
    {
        for (const QString &key : {SyncCredentials::accessTokenKey, SyncCredentials::refreshTokenKey, SyncCredentials::expiryKey})
            KeychainStore::setPref(key, QString());
    }

private Q_SLOTS:
    // Runs once for the whole class. The temporary home keeps real settings untouched, and NoProxy
    // keeps the loopback redirect away from any system proxy.
    void initTestCase()
    {
        settingstest::temporaryHome();
        m_browser.setProxy(QNetworkProxy::NoProxy);
        // Stands in for opening the browser. The redirect is deferred to the event loop with a
        // zero timer, so it is sent only after the opener has returned control to the sign-in.
        engine::CloudOAuthClient::setUrlOpener([this](const QUrl &url) {
            QTimer::singleShot(0, this, [this, url] { finishSignInInBrowser(url); });
        });
    }
    // Runs before every test function, which leaves each test with no config file, no tokens and a
    // fresh cloud.
    void init()
    {
        settingstest::removeConfig();
        clearSyncCredentials();
        m_cloud = std::make_unique<test::HttpPeer>();
        engine::CloudOAuthClient::setBaseUrl(m_cloud->baseUrl());
        // Bounds at ten seconds how long a sign-in waits for the browser's redirect.
        engine::CloudOAuthClient::setRedirectWait(10s);
        // Default routes for a successful sign-in. Registration hands out client-1, the token
        // exchange returns at-1 and rt-1 valid for 3600 seconds, and revocation answers with empty
        // JSON. Tests replace a route to simulate a failure.
        m_cloud->route("POST", "/oauth/register", HttpResponse::json(R"({"client_id":"client-1"})", 201));
        m_cloud->route("POST", "/oauth/token",
                       HttpResponse::json(R"({"access_token":"at-1","refresh_token":"rt-1","expires_in":3600})"));
        m_cloud->route("POST", "/oauth/revoke", HttpResponse::json("{}"));
    }

    // ---- Numbers and addresses as typed ----

    void wholeNumbers_data()
    {
        // parseWholeNumber accepts an optional sign followed by ASCII digits that fit in qint64.
        // Spaces, fractions, digit grouping, other scripts' digits and a lone sign all give no
        // value.
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("value");
        QTest::newRow("digits") << u"30"_s << std::optional<qint64>(30);
        QTest::newRow("plus sign") << u"+45"_s << std::optional<qint64>(45);
        QTest::newRow("minus sign") << u"-5"_s << std::optional<qint64>(-5);
        QTest::newRow("zero") << u"0"_s << std::optional<qint64>(0);
        QTest::newRow("largest") << u"9223372036854775807"_s << std::optional<qint64>(std::numeric_limits<qint64>::max());
        // One past the qint64 maximum gives no value, rather than a clamped or wrapped number.
        QTest::newRow("past 64 bits") << u"9223372036854775808"_s << std::optional<qint64>();
        QTest::newRow("empty") << QString() << std::optional<qint64>();
        QTest::newRow("sign alone") << u"-"_s << std::optional<qint64>();
        QTest::newRow("leading space") << u" 30"_s << std::optional<qint64>();
        QTest::newRow("trailing space") << u"30 "_s << std::optional<qint64>();
        QTest::newRow("fraction") << u"30.5"_s << std::optional<qint64>();
        QTest::newRow("letters") << u"abc"_s << std::optional<qint64>();
        QTest::newRow("grouped") << u"1,000"_s << std::optional<qint64>();
        // These are numerals in another script and are still refused, so only ASCII 0-9 are
        // accepted.
        QTest::newRow("arabic-indic digits") << u"٣٠"_s << std::optional<qint64>();
    }
    void wholeNumbers()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, value);
        QCOMPARE(pages::parseWholeNumber(text), value);
    }

    // syncIntervalSecs turns typed minutes into seconds, with a floor of one minute and a fallback
    // of 900 for anything it cannot parse. For example, "2" gives 120, "0" and "-5" are raised to
    // 60, and " 5" falls back to 900 because the parsing is just as strict.
    void syncInterval_data()
    {
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("2") << u"2"_s << qint64(120);
        QTest::newRow("+2") << u"+2"_s << qint64(120);
        QTest::newRow("0") << u"0"_s << qint64(60);
        QTest::newRow("-5") << u"-5"_s << qint64(60);
        QTest::newRow("abc") << u"abc"_s << qint64(900);
        QTest::newRow("space before") << u" 5"_s << qint64(900);
        QTest::newRow("space after") << u"5 "_s << qint64(900);
        // The qint64 maximum in minutes would overflow when multiplied by 60. The result is
        // instead the largest whole number of minutes that fits, times 60: max / 60 * 60 =
        // 9223372036854775800.
        QTest::newRow("beyond 64 bits of seconds") << u"9223372036854775807"_s << qint64(std::numeric_limits<qint64>::max() / 60 * 60);
        // The most negative value is clamped to the one-minute floor, not negated or overflowed.
        QTest::newRow("most negative") << u"-9223372036854775808"_s << qint64(60);
    }
    void syncInterval()
    {
        QFETCH(QString, minutes);
        QFETCH(qint64, seconds);
        QCOMPARE(pages::syncIntervalSecs(minutes), seconds);
    }

    // A saved sync destination loses blanks at both ends and trailing slashes. An mcp path segment
    // is cut off together with everything after it: "/mcp/v1/" leaves only the host, while
    // "/v1/mcp" keeps "/v1".
    void syncDestinationNormalised_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("mcp with slash") << u"https://sync.example/mcp/"_s << u"https://sync.example"_s;
        QTest::newRow("mcp then v1") << u"https://sync.example/mcp/v1/"_s << u"https://sync.example"_s;
        QTest::newRow("v1 then mcp") << u"https://sync.example/v1/mcp"_s << u"https://sync.example/v1"_s;
        QTest::newRow("slashes and blanks") << u" \thttps://sync.example///  "_s << u"https://sync.example"_s;
        // Only blanks gives an empty string, which the cloud sync save later writes as the cloud
        // service's address.
        QTest::newRow("only spaces") << u"   "_s << QString();
        // A trailing newline is kept, so only spaces and tabs are trimmed at the ends.
        QTest::newRow("line break stays") << u"https://sync.example\n"_s << u"https://sync.example\n"_s;
    }
    void syncDestinationNormalised()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QCOMPARE(pages::normalizedSyncBaseUrl(typed), saved);
    }

    // legLine builds one row per sync direction. Its second argument fills the "in total" wording
    // and its third fills the "Last pass" wording, so the pull row reads "received" in one place
    // and "brought back" in the other.
    void syncLegs_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<QString>("pushLine");
        QTest::addColumn<QString>("pullLine");
        QTest::addColumn<pages::CloudSyncSettings::LegTone>("tone");
        using Tone = pages::CloudSyncSettings::LegTone;
        QTest::newRow("ok") << u"ok"_s << std::optional<QString>() << u"Last pass sent 12 · 340 total"_s
                            << u"Last pass brought back 12 · 340 total"_s << Tone::ok;
        QTest::newRow("skipped") << u"skipped"_s << std::optional<QString>() << u"Up to date · 340 sent in total"_s
                                 << u"Up to date · 340 received in total"_s << Tone::ok;
        // An error status shows lastError after "Failed: ", or "unknown error" when lastError is
        // absent, and marks the leg failed.
        QTest::newRow("error with message") << u"error"_s << std::optional(u"remote said no"_s) << u"Failed: remote said no"_s
                                            << u"Failed: remote said no"_s << Tone::failed;
        QTest::newRow("error without message") << u"error"_s << std::optional<QString>() << u"Failed: unknown error"_s
                                               << u"Failed: unknown error"_s << Tone::failed;
        // Status matching is case-sensitive. "OK" is not "ok", so it falls to the never-run line
        // with the idle tone.
        QTest::newRow("OK in capitals") << u"OK"_s << std::optional<QString>() << u"Never run"_s << u"Never run"_s << Tone::idle;
        QTest::newRow("never") << u"never"_s << std::optional<QString>() << u"Never run"_s << u"Never run"_s << Tone::idle;
    }
    void syncLegs()
    {
        QFETCH(QString, status);
        QFETCH(std::optional<QString>, error);
        QFETCH(QString, pushLine);
        QFETCH(QString, pullLine);
        QFETCH(pages::CloudSyncSettings::LegTone, tone);
        // One snapshot feeds both rows, with pushedTotal 340 and lastPushed 12, so the rows differ
        // only in their verbs.
        model::SyncStateSnapshot leg;
        leg.lastStatus = status;
        leg.lastError = error;
        leg.pushedTotal = 340;
        leg.lastPushed = 12;
        QCOMPARE(pages::CloudSyncSettings::legLine(leg, u"sent"_s, u"sent"_s), pushLine);
        QCOMPARE(pages::CloudSyncSettings::legLine(leg, u"received"_s, u"brought back"_s), pullLine);
        QCOMPARE(pages::CloudSyncSettings::legTone(leg), tone);
        // No snapshot at all reads as never run and idle, the same as an unrecognised status.
        QCOMPARE(pages::CloudSyncSettings::legLine(std::nullopt, u"sent"_s, u"sent"_s), u"Never run"_s);
        QCOMPARE(pages::CloudSyncSettings::legTone(std::nullopt), pages::CloudSyncSettings::LegTone::idle);
    }

    // The teammates' address replaces the local host with the LAN address, keeps the port, and
    // appends /mcp. The port defaults to 8080 when the base URL names none. With no LAN address, a
    // placeholder takes the host's place so the port still shows.
    void teammatesAddress_data()
    {
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<std::optional<QString>>("lan");
        QTest::addColumn<QString>("address");
        QTest::newRow("default port") << u"http://127.0.0.1:8080"_s << std::optional(u"192.168.1.20"_s)
                                      << u"http://192.168.1.20:8080/mcp"_s;
        QTest::newRow("port 9090") << u"http://127.0.0.1:9090"_s << std::optional(u"10.0.0.5"_s) << u"http://10.0.0.5:9090/mcp"_s;
        QTest::newRow("slash after the port") << u"http://127.0.0.1:8080/"_s << std::optional(u"10.0.0.5"_s)
                                              << u"http://10.0.0.5:8080/mcp"_s;
        QTest::newRow("no explicit port") << u"http://localhost"_s << std::optional(u"10.0.0.5"_s) << u"http://10.0.0.5:8080/mcp"_s;
        QTest::newRow("no usable address") << u"http://127.0.0.1:9090"_s << std::optional<QString>()
                                           << u"http://<this-computer-IP>:9090/mcp"_s;
    }
    void teammatesAddress()
    {
        QFETCH(QString, baseUrl);
        QFETCH(std::optional<QString>, lan);
        QFETCH(QString, address);
        QCOMPARE(pages::teammatesAddress(baseUrl, lan), address);
    }

    // ---- LAN access and MCP tools ----

    // Each save writes its one key, leaves every other line as it was, and restarts the engine,
    // also when nothing changed; a missing table is appended.
    void switchesWriteTheirKeyAndRestart()
    {
        // [server] starts with only port, so turning LAN access on must add host to an existing
        // table without disturbing port's inline comment.
        settingstest::writeConfig(otherTables);
        PageRig rig;
        ManualClock clock;
        // The ManualClock scheduler lets the test advance time by hand and watch the saved badge
        // lapse.
        std::unique_ptr<pages::EngineSwitchSettings> lan(pages::EngineSwitchSettings::lanAccess(rig.env(), clock.scheduler(), nullptr));
        std::unique_ptr<pages::EngineSwitchSettings> mcp(
            pages::EngineSwitchSettings::mcpAdvancedTools(rig.env(), clock.scheduler(), nullptr));
        // Both switches read as off from a file that has no host and no tool_profile.
        lan->hydrate();
        mcp->hydrate();
        QVERIFY(!lan->isOn() && !mcp->isOn());

        lan->setOn(true);
        lan->save();
        // host is placed inside [server] ahead of port, and port's inline comment and the
        // [retrieval] table stay byte for byte.
        QCOMPARE(configTable(u"server"_s), (QJsonObject{{u"host"_s, u"0.0.0.0"_s}, {u"port"_s, 8080}}));
        QCOMPARE(settingstest::readConfig(),
                 "# kept as written\n[server]\nhost = \"0.0.0.0\"\nport = 8080 # the engine's port\n\n[retrieval]\nk = 5\n");
        QVERIFY(lan->isSaved());
        // A save asks for a restart at once; rig.engine->asked records each request.
        QCOMPARE(rig.engine->asked, QStringList{u"restart"_s});

        // Saving without a change still writes tool_profile = personal (the off value) and still
        // restarts. Together with the LAN save, that makes three restarts.
        mcp->save();
        mcp->save();
        // The [mcp] table did not exist, so it was appended.
        QCOMPARE(configTable(u"mcp"_s), (QJsonObject{{u"tool_profile"_s, u"personal"_s}}));
        QCOMPARE(rig.engine->asked, (QStringList{u"restart"_s, u"restart"_s, u"restart"_s}));
        mcp->setOn(true);
        mcp->save();
        // On is written as full, and the unrelated [retrieval] table keeps its value.
        QCOMPARE(configTable(u"mcp"_s), (QJsonObject{{u"tool_profile"_s, u"full"_s}}));
        QCOMPARE(configTable(u"retrieval"_s), (QJsonObject{{u"k"_s, 5}}));
        QVERIFY(settingstest::readConfig().contains("# kept as written\n"));

        // The saved badge lasts 2400 ms. At 2399 ms it still shows, and one more millisecond
        // clears it on both switches, since every save happened at the same clock time.
        clock.advance(2399ms);
        QVERIFY(mcp->isSaved());
        clock.advance(1ms);
        QVERIFY(!mcp->isSaved() && !lan->isSaved());

        // A hand-set address shows as off and is replaced by loopback at the next save.
        settingstest::writeConfig("[server]\nhost = \"192.168.1.20\"\n");
        lan->hydrate();
        QVERIFY(!lan->isOn());
        lan->save();
        QCOMPARE(configTable(u"server"_s), (QJsonObject{{u"host"_s, u"127.0.0.1"_s}}));
    }

    void switchSaveFailureKeepsTheChoice()
    {
        PageRig rig;
        std::unique_ptr<pages::EngineSwitchSettings> lan(
            pages::EngineSwitchSettings::lanAccess(rig.env(), pages::mainLoopScheduler(), nullptr));
        lan->setOn(true);
        {
            // BlockedDataFolder makes the config unwritable only inside this scope, so the second
            // save below can succeed.
            settingstest::BlockedDataFolder blocked;
            lan->save();
        }
        // The error names the config path. The switch stays on and unsaved, and no restart is
        // asked for, so the engine is not restarted onto a file the write never changed.
        QCOMPARE(lan->error(), std::optional(u"Cannot write "_s + settingstest::configPath()));
        QVERIFY(lan->isOn() && !lan->isSaved());
        QVERIFY(rig.engine->asked.isEmpty());
        // A retry after the block is lifted clears the error and writes the choice the switch
        // kept.
        lan->save();
        QVERIFY(!lan->error());
        QCOMPARE(configTable(u"server"_s).value(u"host"_s).toString(), u"0.0.0.0"_s);
    }

    // A save whose restart did not happen says so under the card, or in the tray once the card is
    // gone: the file is written, but the engine still runs on the old one.
    void aRefusedRestartAfterASaveIsTold()
    {
        PageRig rig;
        // rig.engine refuses every restart and gives this reason.
        rig.engine->restartResult = engine::LaunchResult::refused(u"The engine is already starting."_s);
        std::unique_ptr<pages::EngineSwitchSettings> lan(
            pages::EngineSwitchSettings::lanAccess(rig.env(), pages::mainLoopScheduler(), nullptr));
        lan->setOn(true);
        lan->save();
        // The badge shows at once because the file was written. The refusal arrives later, so
        // QTRY_COMPARE polls until the error line appears.
        QVERIFY(lan->isSaved());
        const QString refused = u"Could not restart the engine: The engine is already starting."_s;
        QTRY_COMPARE(lan->error(), std::optional(refused));
        QCOMPARE(configTable(u"server"_s).value(u"host"_s).toString(), u"0.0.0.0"_s);
        // While the card exists, the refusal goes under the card and not to the tray.
        QVERIFY(rig.actions->notifications.isEmpty());

        // A 50 ms restart gives the test time to destroy the card before the refusal comes back.
        rig.engine->restartTakes = 50ms;
        lan->save();
        // A new save clears the previous error line straight away.
        QVERIFY(!lan->error());
        // With the card gone, the pending refusal lands in the actions' failure list. isIdle waits
        // for that to happen.
        lan.reset();
        QTRY_VERIFY(rig.actions->isIdle());
        QCOMPARE(rig.actions->failures, QStringList{refused});
        // Both saves asked for a restart, whether it was refused or not.
        QCOMPARE(rig.engine->asked.size(), 2);
    }

    // ---- Gateway ----

    void gatewayHydratesFromTheTable()
    {
        // Every key the form shows is set. The two integers come back as text, "30" and "5",
        // because the form edits them as typed strings.
        settingstest::writeConfig("[proxy]\nenabled = true\nbackend_url = \"https://llm.corp/v1\"\nbackend_api_key = \"sk-1\"\n"
                                  "inject_format = \"json\"\nprovider = \"gemini\"\nrequest_timeout_secs = 30\nmax_retries = 5\n"
                                  "auto_save_memories = false\n");
        // An empty environment is passed, so hydrating relies only on the file.
        pages::GatewaySettings gateway({}, pages::mainLoopScheduler());
        gateway.hydrate();
        QCOMPARE(gateway.form(), (pages::GatewayForm{true, u"https://llm.corp/v1"_s, u"sk-1"_s, u"json"_s, u"gemini"_s, false, u"30"_s,
                                                      u"5"_s}));
    }

    // Text that does not parse falls back to 60 seconds and 2 retries. Text that parses, including
    // a plus sign, zero and a negative number, is written as it is, with no range check.
    void gatewaySavesNumbersAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("retries");
        QTest::newRow("abc") << u"abc"_s << 60 << 2;
        QTest::newRow("empty") << QString() << 60 << 2;
        QTest::newRow("leading space") << u" 30"_s << 60 << 2;
        QTest::newRow("fraction") << u"30.5"_s << 60 << 2;
        QTest::newRow("+45") << u"+45"_s << 45 << 45;
        QTest::newRow("-5") << u"-5"_s << -5 << -5;
        QTest::newRow("0") << u"0"_s << 0 << 0;
    }
    void gatewaySavesNumbersAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(int, timeout);
        QFETCH(int, retries);
        PageRig rig;
        pages::GatewaySettings gateway(rig.env(), pages::mainLoopScheduler());
        gateway.edit([&](pages::GatewayForm &form) {
            form.timeout = typed;
            form.retries = typed;
        });
        gateway.save();
        const QJsonObject proxy = configTable(u"proxy"_s);
        QCOMPARE(proxy.value(u"request_timeout_secs"_s).toInt(), timeout);
        QCOMPARE(proxy.value(u"max_retries"_s).toInt(), retries);
        // The form keeps the typed text even when a default was written in its place.
        QCOMPARE(gateway.form().timeout, typed);
    }

    // The form's values go over the table; what it does not show is carried or defaulted, and an
    // empty URL writes the default while the field stays empty. Nothing restarts.
    void gatewaySaveCarriesWhatItDoesNotShow_data()
    {
        // The importance threshold is not on the form. An existing 0.8 is carried over, and a
        // missing one is written as 0.5.
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<double>("threshold");
        QTest::newRow("threshold in the file") << QByteArray("[proxy]\nauto_save_importance_threshold = 0.8\nprovider = \"vertex\"\n")
                                               << 0.8;
        QTest::newRow("no threshold") << QByteArray("[proxy]\nprovider = \"vertex\"\n") << 0.5;
    }
    void gatewaySaveCarriesWhatItDoesNotShow()
    {
        QFETCH(QByteArray, config);
        QFETCH(double, threshold);
        settingstest::writeConfig(otherTables + config);
        PageRig rig;
        ManualClock clock;
        pages::GatewaySettings gateway(rig.env(), clock.scheduler());
        gateway.hydrate();
        QCOMPARE(gateway.form().provider, u"vertex"_s);
        // An empty URL, the switch turned on, and a key containing double quotes, which must be
        // escaped in the TOML string to read back intact.
        gateway.edit([](pages::GatewayForm &form) {
            form.backendUrl.clear();
            form.enabled = true;
            form.apiKey = u"sk-\"quoted\""_s;
        });
        gateway.save();
        const QJsonObject proxy = configTable(u"proxy"_s);
        // An empty URL writes the default local backend address, while the form field stays empty.
        QCOMPARE(proxy.value(u"backend_url"_s).toString(), u"http://127.0.0.1:11434/v1"_s);
        QCOMPARE(proxy.value(u"backend_api_key"_s).toString(), u"sk-\"quoted\""_s);
        QCOMPARE(proxy.value(u"provider"_s).toString(), u"vertex"_s);
        QCOMPARE(proxy.value(u"auto_save_importance_threshold"_s).toDouble(), threshold);
        QVERIFY(proxy.value(u"enabled"_s).toBool());
        QVERIFY(gateway.form().backendUrl.isEmpty());
        QVERIFY(settingstest::readConfig().startsWith(otherTables));
        QVERIFY(gateway.isSaved());
        clock.advance(2400ms);
        QVERIFY(!gateway.isSaved());
        // No restart and no request to the engine's API: the gateway save only touches the file.
        QVERIFY(rig.engine->asked.isEmpty());
        QCOMPARE(rig.peer->requestCount(), 0);
    }

    // The save fails against a blocked folder. The form must keep the typed URL and show the path
    // in the error.
    void gatewaySaveFailureKeepsTheForm()
    {
        PageRig rig;
        pages::GatewaySettings gateway(rig.env(), pages::mainLoopScheduler());
        gateway.edit([](pages::GatewayForm &form) { form.backendUrl = u"https://typed"_s; });
        {
            settingstest::BlockedDataFolder blocked;
            gateway.save();
        }
        QCOMPARE(gateway.error(), std::optional(u"Cannot write "_s + settingstest::configPath()));
        QVERIFY(!gateway.isSaved());
        // The typed URL survives the failed save, so the user can retry without typing it again.
        QCOMPARE(gateway.form().backendUrl, u"https://typed"_s);
        gateway.hydrate(); // the reload does not clear the error line
        QVERIFY(gateway.error());
    }

    // ---- Embedder ----

    // The backend the file names is taken (letter case counting), the values are copied, and when
    // the backend changed the change handling follows and has the last word.
    void embedderHydrationAndChangeHandling_data()
    {
        // before is the backend the client already had, and config is the file. The last four
        // columns are the client's values after hydrate.
        QTest::addColumn<api::EmbedderBackend>("before");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<api::EmbedderBackend>("backend");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("key");
        // An openai table with an empty model and base URL, used in two rows. When openai is
        // already the backend, the empty values are copied unchanged. When hydration switches to
        // it, the change handling fills in defaults.
        const QByteArray openAiEmptyModel = "[embeddings]\nbackend = \"openai\"\nopenai_model = \"\"\nopenai_api_key = \"sk-file\"\n"
                                            "openai_base_url = \"\"\n";
        QTest::newRow("openai already chosen: copied as stored")
            << api::EmbedderBackend::OpenAi << openAiEmptyModel << api::EmbedderBackend::OpenAi << QString() << QString()
            << u"sk-file"_s;
        QTest::newRow("switch to openai: defaults for empty values")
            << api::EmbedderBackend::Fastembed << openAiEmptyModel << api::EmbedderBackend::OpenAi << u"text-embedding-3-small"_s
            << u"https://api.openai.com/v1"_s << u"sk-file"_s;
        // Switching to ollama leaves no key in the client, even though a key was typed before
        // hydration.
        QTest::newRow("switch to ollama clears the key")
            << api::EmbedderBackend::OpenAi << QByteArray("[embeddings]\nbackend = \"ollama\"\nollama_base_url = \"http://gpu:11434\"\n")
            << api::EmbedderBackend::Ollama << u"nomic-embed-text"_s << u"http://gpu:11434"_s << QString();
        // "OpenAI" does not match the lowercase name, so the backend stays ollama. The file's
        // empty ollama_model is copied as empty, the absent base URL shows the local default, and
        // the typed key stays because the backend did not change.
        QTest::newRow("OpenAI in the wrong case is ignored")
            << api::EmbedderBackend::Ollama << QByteArray("[embeddings]\nbackend = \"OpenAI\"\nollama_model = \"\"\n")
            << api::EmbedderBackend::Ollama << QString() << u"http://127.0.0.1:11434"_s << u"typed-key"_s;
    }
    void embedderHydrationAndChangeHandling()
    {
        QFETCH(api::EmbedderBackend, before);
        QFETCH(QByteArray, config);
        QFETCH(api::EmbedderBackend, backend);
        QFETCH(QString, model);
        QFETCH(QString, baseUrl);
        QFETCH(QString, key);
        PageRig rig;
        // The backend is set before the setup is built and the key after, so in every row the
        // typed key exists before hydration.
        rig.api->setEmbedderBackend(before);
        pages::EmbedderSetup setup(rig.env(), pages::mainLoopScheduler());
        rig.api->setEmbedderApiKey(u"typed-key"_s);
        settingstest::writeConfig(config);
        setup.hydrate();
        QCOMPARE(rig.api->embedderBackend(), backend);
        QCOMPARE(rig.api->embedderModel(), model);
        QCOMPARE(rig.api->embedderBaseUrl(), baseUrl);
        QCOMPARE(rig.api->embedderApiKey(), key);
    }

    // The user's choice of backend brings back that backend's values from the file.
    void embedderChoiceFollowsTheFile()
    {
        // The file names fastembed and also stores an openai key and an ollama model. Choosing
        // another backend later loads that backend's stored values and fills defaults where the
        // file has none.
        settingstest::writeConfig("[embeddings]\nbackend = \"fastembed\"\nopenai_api_key = \"sk-file\"\nollama_model = \"mxbai\"\n");
        PageRig rig;
        pages::EmbedderSetup setup(rig.env(), pages::mainLoopScheduler());
        setup.hydrate();
        // An unsaved model does not carry across a backend change; the switch overwrites it.
        rig.api->setEmbedderModel(u"unsaved"_s);
        rig.api->setEmbedderBackend(api::EmbedderBackend::OpenAi);
        QCOMPARE(rig.api->embedderApiKey(), u"sk-file"_s);
        // The file has no openai_model, so the default model shows next to the stored key.
        QCOMPARE(rig.api->embedderModel(), u"text-embedding-3-small"_s);
        rig.api->setEmbedderBackend(api::EmbedderBackend::Ollama);
        // The ollama backend has no key, so switching to it clears the key.
        QVERIFY(rig.api->embedderApiKey().isEmpty());
        QCOMPARE(rig.api->embedderModel(), u"mxbai"_s);
        QCOMPARE(rig.api->embedderBaseUrl(), u"http://127.0.0.1:11434"_s);
    }

    // A save writes the chosen backend's keys and keeps the others', mirrors the client into
    // the preferences (an empty value removes its key), and neither restarts nor calls the engine.
    void embedderSavePerBackend_data()
    {
        // changed lists the keys each backend's save writes over the stored table. The client's
        // model and base URL are left empty, so the written values are the defaults shown here.
        QTest::addColumn<api::EmbedderBackend>("backend");
        QTest::addColumn<QJsonObject>("changed");
        QTest::newRow("fastembed") << api::EmbedderBackend::Fastembed
                                   << QJsonObject{{u"backend"_s, u"fastembed"_s}, {u"fastembed_model"_s, u"BAAI/bge-small-en-v1.5"_s}};
        QTest::newRow("openai") << api::EmbedderBackend::OpenAi
                                << QJsonObject{{u"backend"_s, u"openai"_s},
                                               {u"openai_model"_s, u"text-embedding-3-small"_s},
                                               {u"openai_base_url"_s, u"https://api.openai.com/v1"_s},
                                               {u"openai_api_key"_s, u"sk-new"_s}};
        QTest::newRow("ollama") << api::EmbedderBackend::Ollama
                                << QJsonObject{{u"backend"_s, u"ollama"_s},
                                               {u"ollama_model"_s, u"nomic-embed-text"_s},
                                               {u"ollama_base_url"_s, u"http://127.0.0.1:11434"_s}};
    }
    void embedderSavePerBackend()
    {
        QFETCH(api::EmbedderBackend, backend);
        QFETCH(QJsonObject, changed);
        // Stored values for all three backends differ from the defaults, so any key the save
        // overwrites shows up as a difference from stored.
        const QJsonObject stored{{u"backend"_s, u"fastembed"_s},        {u"openai_api_key"_s, u"sk-old"_s},
                                 {u"openai_base_url"_s, u"https://o/v1"_s}, {u"openai_model"_s, u"big"_s},
                                 {u"fastembed_model"_s, u"fe"_s},         {u"ollama_base_url"_s, u"http://gpu:11434"_s},
                                 {u"ollama_model"_s, u"mxbai"_s}};
        QByteArray table = otherTables + "\n[embeddings]\nserver_side_query_embedding = true\n";
        // Each stored pair is written as a quoted TOML string line under [embeddings].
        for (auto it = stored.begin(); it != stored.end(); ++it)
            table += it.key().toUtf8() + " = \"" + it.value().toString().toUtf8() + "\"\n";
        settingstest::writeConfig(table);

        PageRig rig;
        ManualClock clock;
        pages::EmbedderSetup setup(rig.env(), clock.scheduler());
        setup.hydrate();
        rig.api->setEmbedderBackend(backend);
        // An empty model and base URL make the save write defaults. Only openai is given a key,
        // the other backends an empty one.
        rig.api->setEmbedderModel(QString());
        rig.api->setEmbedderBaseUrl(QString());
        rig.api->setEmbedderApiKey(backend == api::EmbedderBackend::OpenAi ? u"sk-new"_s : QString());
        setup.save();

        // The expected table is the stored one with the chosen backend's keys replaced; the other
        // backends' keys keep their old values.
        QJsonObject expected = stored;
        for (auto it = changed.begin(); it != changed.end(); ++it)
            expected.insert(it.key(), it.value());
        QCOMPARE(configTable(u"embeddings"_s), expected);
        QVERIFY(settingstest::readConfig().startsWith(otherTables));
        QVERIFY(setup.isSaved());
        clock.advance(2400ms);
        QVERIFY(!setup.isSaved());
        QVERIFY(rig.engine->asked.isEmpty());
        QCOMPARE(rig.peer->requestCount(), 0);

        // The client's own values, not the defaults written, are mirrored.
        QCOMPARE(KeychainStore::getPref(u"olvane.embedderBackend"_s), std::optional(api::rawValue(backend)));
        // An empty client value leaves no preference at all, even though a default was written to
        // the file.
        QVERIFY(!KeychainStore::getPref(u"olvane.embedderModel"_s));
        QVERIFY(!KeychainStore::getPref(u"olvane.embedderBaseURL"_s));
        // The API key is kept under its own secret-prefixed name and exists only when a key was
        // set.
        QCOMPARE(KeychainStore::getPref(u"olvane.secret.embedderApiKey"_s).has_value(), backend == api::EmbedderBackend::OpenAi);
    }

    void embedderSaveFailureWritesNoPreferences()
    {
        PageRig rig;
        pages::EmbedderSetup setup(rig.env(), pages::mainLoopScheduler());
        // Starts with no model preference, so a preference written during the failed save would be
        // detected.
        KeychainStore::setPref(u"olvane.embedderModel"_s, QString());
        rig.api->setEmbedderModel(u"typed-model"_s);
        {
            settingstest::BlockedDataFolder blocked;
            setup.save();
        }
        QCOMPARE(setup.error(), std::optional(u"Cannot write "_s + settingstest::configPath()));
        QVERIFY(!setup.isSaved());
        // A failed write mirrors nothing into the preferences, and the client keeps the typed
        // model.
        QVERIFY(!KeychainStore::getPref(u"olvane.embedderModel"_s));
        QCOMPARE(rig.api->embedderModel(), u"typed-model"_s);
    }

    // ---- Cloud sync ----

    void cloudSyncSaveWritesTheTable()
    {
        // interval_secs = 90 hydrates as "1", because the form shows whole minutes and the extra
        // 30 seconds are dropped.
        settingstest::writeConfig(otherTables + "\n[sync]\nenabled = false\nremote_url = \"https://mine.example/mcp/\"\n"
                                                 "interval_secs = 90\nspaces = [\"work\"]\n");
        PageRig rig;
        ManualClock clock;
        pages::PageState page(rig.env());
        pages::CloudSyncSettings sync(&page, clock.scheduler());
        sync.hydrate();
        QCOMPARE(sync.form().intervalMins, u"1"_s);
        sync.edit([](pages::CloudSyncForm &form) {
            form.enabled = true;
            form.includeBlocks = false;
            form.pullEnabled = true;
        });
        sync.save();
        // The save writes every key. The URL loses "/mcp/", the one minute becomes 60 seconds,
        // include_graph is written true, and spaces is written as an empty array.
        QCOMPARE(configTable(u"sync"_s), (QJsonObject{{u"enabled"_s, true},
                                                      {u"remote_url"_s, u"https://mine.example"_s},
                                                      {u"interval_secs"_s, 60},
                                                      {u"include_blocks"_s, false},
                                                      {u"include_graph"_s, true},
                                                      {u"spaces"_s, QJsonArray()},
                                                      {u"pull_enabled"_s, true}}));
        // A comment line about where the api key is kept is written along with the table.
        QVERIFY(settingstest::readConfig().contains("# api_key lives in the Keychain, not here — see SyncConfigPatcher.\n"));
        QVERIFY(settingstest::readConfig().startsWith(otherTables));
        // Unlike the gateway and the embedder, a sync save restarts the engine.
        QCOMPARE(rig.engine->asked, QStringList{u"restart"_s});
        QVERIFY(sync.isSaved());
        clock.advance(2400ms);
        QVERIFY(!sync.isSaved());

        // An empty destination saves the cloud service.
        settingstest::writeConfig("[sync]\nremote_url = \"\"\n");
        sync.hydrate();
        sync.save();
        QCOMPARE(configTable(u"sync"_s).value(u"remote_url"_s).toString(), m_cloud->baseUrl().toString());
    }

    void cloudSyncSaveFailureRestartsNothing()
    {
        PageRig rig;
        pages::PageState page(rig.env());
        pages::CloudSyncSettings sync(&page, pages::mainLoopScheduler());
        // A typed interval, so the test can check that the form still holds it after the failed
        // save.
        sync.edit([](pages::CloudSyncForm &form) { form.intervalMins = u"30"_s; });
        {
            settingstest::BlockedDataFolder blocked;
            sync.save();
        }
        QCOMPARE(sync.error(), std::optional(u"Cannot write "_s + settingstest::configPath()));
        // A write that fails asks for no restart and shows no saved badge.
        QVERIFY(rig.engine->asked.isEmpty() && !sync.isSaved());
        QCOMPARE(sync.form().intervalMins, u"30"_s);
    }

    // Against a local authorization server: the three values stored, [sync] switched on with
    // the cloud service, the engine restarted, even though the toggle went off meanwhile.
    void signInStoresWritesAndRestarts()
    {
        PageRig rig;
        pages::PageState page(rig.env());
        pages::CloudSyncSettings sync(&page, pages::mainLoopScheduler());
        sync.edit([](pages::CloudSyncForm &form) {
            form.enabled = true;
            form.intervalMins = u"5"_s;
        });
        // connectAccount returns a task. The sign-in runs through the URL opener set in
        // initTestCase, and isConnecting stays true until the task ends.
        auto signIn = sync.connectAccount();
        QVERIFY(sync.isConnecting());
        // The toggle is switched off while the sign-in is still running; the finished sign-in
        // turns sync on regardless.
        sync.edit([](pages::CloudSyncForm &form) { form.enabled = false; });
        QCoro::waitFor(std::move(signIn));

        QVERIFY(!sync.isConnecting());
        QVERIFY(!sync.connectError());
        QVERIFY(sync.form().connected && sync.form().enabled);
        QCOMPARE(KeychainStore::getPref(SyncCredentials::accessTokenKey), std::optional(u"at-1"_s));
        QCOMPARE(KeychainStore::getPref(SyncCredentials::refreshTokenKey), std::optional(u"rt-1"_s));
        const QString expiry = KeychainStore::getPref(SyncCredentials::expiryKey).value_or(QString());
        // The expiry is stored as text that parseExpiry must accept. Its exact value depends on
        // the current time plus 3600 seconds, so only its form is checked.
        QVERIFY2(SyncCredentials::parseExpiry(expiry).has_value(), qPrintable(expiry));
        const QJsonObject table = configTable(u"sync"_s);
        QVERIFY(table.value(u"enabled"_s).toBool());
        QCOMPARE(table.value(u"remote_url"_s).toString(), m_cloud->baseUrl().toString());
        // Five minutes typed before the sign-in are written as 300 seconds.
        QCOMPARE(table.value(u"interval_secs"_s).toInt(), 300);
        QCOMPARE(table.value(u"spaces"_s).toArray(), QJsonArray());
        QCOMPARE(rig.engine->asked, QStringList{u"restart"_s});
    }

    void signInFailures()
    {
        PageRig rig;
        pages::PageState page(rig.env());
        pages::CloudSyncSettings sync(&page, pages::mainLoopScheduler());
        // A sign-in function that returns an empty access token replaces the OAuth flow. The
        // refresh token that comes with it must not be stored either.
        sync.setSignIn([]() -> QCoro::Task<engine::CloudTokens> { co_return engine::CloudTokens{QString(), u"rt"_s, {}}; });
        QCoro::waitFor(sync.connectAccount());
        QCOMPARE(sync.connectError(), std::optional(u"Could not finish sign-in: empty access token"_s));
        QVERIFY(!KeychainStore::getPref(SyncCredentials::refreshTokenKey));
        QVERIFY(!sync.form().connected);
        // Nothing is written at all; the config file does not even exist.
        QVERIFY(!QFile::exists(settingstest::configPath()));

        // The real OAuth client is used again, with a token endpoint that rejects the grant. The
        // error body appears word for word in the connect error.
        m_cloud->route("POST", "/oauth/token", HttpResponse::json(R"({"error":"invalid_grant"})", 400));
        sync.setSignIn([] { return engine::CloudOAuthClient::connect(); });
        QCoro::waitFor(sync.connectAccount());
        QCOMPARE(sync.connectError(), std::optional(u"Could not finish sign-in: {\"error\":\"invalid_grant\"}"_s));
        QVERIFY(rig.engine->asked.isEmpty());
    }

    // The sign-in succeeded but [sync] could not be written: the tokens stay, the reason shows
    // beside "Save & restart" (the sign-in line is hidden while connected), nothing restarts.
    void signInWhoseWriteFails()
    {
        PageRig rig;
        pages::PageState page(rig.env());
        pages::CloudSyncSettings sync(&page, pages::mainLoopScheduler());
        {
            // The folder is blocked for the whole sign-in, so the tokens are stored but the table
            // write fails.
            settingstest::BlockedDataFolder blocked;
            QCoro::waitFor(sync.connectAccount());
        }
        QVERIFY(sync.form().connected && sync.form().enabled);
        QCOMPARE(sync.error(), std::optional(u"Cannot write "_s + settingstest::configPath()));
        // The write failure shows on the save line, not the connect line.
        QVERIFY(!sync.connectError());
        QCOMPARE(KeychainStore::getPref(SyncCredentials::accessTokenKey), std::optional(u"at-1"_s));
        QVERIFY(rig.engine->asked.isEmpty());
        // Once the block is lifted, a plain save writes sync as on and asks for the restart that
        // was missing.
        sync.save();
        QVERIFY(!sync.error());
        QVERIFY(configTable(u"sync"_s).value(u"enabled"_s).toBool());
        QCOMPARE(rig.engine->asked, QStringList{u"restart"_s});
    }

    // Signed in, but the engine did not restart: sync is not on yet, and the reason shows beside
    // "Save & restart", or in the tray once the page is gone.
    void signInWhoseRestartIsRefused()
    {
        PageRig rig;
        rig.engine->restartResult = engine::LaunchResult::refused(u"The engine is already starting."_s);
        pages::PageState page(rig.env());
        pages::CloudSyncSettings sync(&page, pages::mainLoopScheduler());
        QCoro::waitFor(sync.connectAccount());
        QVERIFY(sync.form().connected && sync.form().enabled);
        QCOMPARE(sync.error(), std::optional(u"Could not restart the engine: The engine is already starting."_s));
        QVERIFY(rig.actions->notifications.isEmpty());

        // A second section is destroyed while its sign-in is still pending. The refusal then goes
        // to the tray, with a message saying sync is not on yet.
        auto left = std::make_unique<pages::CloudSyncSettings>(&page, pages::mainLoopScheduler());
        auto signIn = left->connectAccount();
        left.reset();
        QCoro::waitFor(std::move(signIn));
        QCOMPARE(rig.actions->failures,
                 QStringList{u"Signed in to the Olvane cloud, but could not restart the engine, so sync is "
                             "not on yet: The engine is already starting."_s});
        // Both sign-ins asked for a restart, refused or not.
        QCOMPARE(rig.engine->asked, (QStringList{u"restart"_s, u"restart"_s}));
    }

    // Leaving the page does not lose a sign-in: the tokens, the table and the restart still follow.
    void signInOutlivesThePage()
    {
        PageRig rig;
        pages::PageState page(rig.env());
        auto sync = std::make_unique<pages::CloudSyncSettings>(&page, pages::mainLoopScheduler());
        // A form value set before the section is destroyed still reaches the table once the
        // sign-in finishes.
        sync->edit([](pages::CloudSyncForm &form) { form.pullEnabled = true; });
        auto signIn = sync->connectAccount();
        sync.reset();
        QCoro::waitFor(std::move(signIn));
        QCOMPARE(KeychainStore::getPref(SyncCredentials::accessTokenKey), std::optional(u"at-1"_s));
        QVERIFY(configTable(u"sync"_s).value(u"pull_enabled"_s).toBool());
        QCOMPARE(rig.engine->asked, QStringList{u"restart"_s});
    }

    // Tokens the secret store refuses: signed in for this session only, which the section says in
    // place of a confirmation, and the outcome too (a notification once the page is gone); sync is
    // switched on all the same.
    void signInKeptForThisSessionOnly_data()
    {
        QTest::addColumn<bool>("pageLeft");
        QTest::newRow("page shown") << false;
        QTest::newRow("page left") << true;
    }
    void signInKeptForThisSessionOnly()
    {
        QFETCH(bool, pageLeft);
        PageRig rig;
        pages::PageState page(rig.env());
        auto sync = std::make_unique<pages::CloudSyncSettings>(&page, pages::mainLoopScheduler());
        // RefusedCredentials makes the secret store refuse for as long as it lives. getPref still
        // returns the tokens within this session.
        const test::RefusedCredentials refused;
        auto signIn = sync->connectAccount();
        if (pageLeft)
            sync.reset();
        QCoro::waitFor(std::move(signIn));

        // The notice quotes the store's own reason.
        const QString kept = u"Signed in to the Olvane cloud for this session only: %1."_s.arg(test::RefusedCredentials::reason());
        QCOMPARE(KeychainStore::getPref(SyncCredentials::accessTokenKey), std::optional(u"at-1"_s));
        QVERIFY(configTable(u"sync"_s).value(u"enabled"_s).toBool());
        QCOMPARE(rig.engine->asked, QStringList{u"restart"_s});
        if (pageLeft) {
            // With the page gone, the notice goes to the tray with " Sync is on." added at the
            // end.
            QCOMPARE(rig.actions->failures, QStringList{kept + u" Sync is on."_s});
        } else {
            QVERIFY(sync->form().connected);
            QCOMPARE(sync->sessionOnlyNotice(), std::optional(kept));
            QVERIFY(!sync->connectError() && !sync->error());
        }
    }

    void disconnectForgetsRevokesAndWritesTheDefaults()
    {
        QList<pages::ActionOutcome> outcomes;
        PageRig rig;
        // recordOutcomes collects the outcomes of the sign-out action by its id, so the last one
        // can be checked at the end.
        settingstest::recordOutcomes(rig.actions.get(), outcomes, u"settings/cloud-sync/sign-out"_s);
        pages::PageState page(rig.env());
        pages::CloudSyncSettings sync(&page, pages::mainLoopScheduler());
        // A real sign-in runs first, which asks for the first restart.
        QCoro::waitFor(sync.connectAccount());
        sync.edit([](pages::CloudSyncForm &form) {
            form.intervalMins = u"7"_s;
            form.includeGraph = false;
        });
        // The sign-in's requests are cleared so that only the revocations are counted.
        m_cloud->clearRequests();
        sync.disconnectAccount();
        for (const QString &key : {SyncCredentials::accessTokenKey, SyncCredentials::refreshTokenKey, SyncCredentials::expiryKey})
            QVERIFY(!KeychainStore::getPref(key));
        // The table is reset to the defaults, not to the form: 900 seconds and include_graph true,
        // despite the edits above.
        QCOMPARE(configTable(u"sync"_s), (QJsonObject{{u"enabled"_s, false},
                                                      {u"remote_url"_s, QString()},
                                                      {u"interval_secs"_s, 900},
                                                      {u"include_blocks"_s, true},
                                                      {u"include_graph"_s, true},
                                                      {u"spaces"_s, QJsonArray()},
                                                      {u"pull_enabled"_s, false}}));
        // One restart comes from the sign-in and one from the sign-out.
        QCOMPARE(rig.engine->asked, (QStringList{u"restart"_s, u"restart"_s}));
        QVERIFY(!sync.form().connected && !sync.form().enabled);
        QCOMPARE(sync.form().intervalMins, u"7"_s); // the form keeps what it showed
        // The sign-out ends when the cloud answered both revocations.
        QVERIFY(rig.actions->isRunning(u"settings/cloud-sync/sign-out"_s));
        // isIdle waits until both revocation requests have been answered.
        QTRY_VERIFY(rig.actions->isIdle());
        QStringList revoked;
        // Each revoke body is form-encoded. Its token field is collected and the list sorted, so
        // the check does not depend on the order in which the two requests arrive.
        for (const auto &request : m_cloud->requests("POST", "/oauth/revoke"))
            revoked.append(QUrlQuery(QString::fromUtf8(request.body)).queryItemValue(u"token"_s));
        revoked.sort();
        QCOMPARE(revoked, (QStringList{u"at-1"_s, u"rt-1"_s}));
        QVERIFY(!outcomes.last().failed);
        QVERIFY(!sync.error() && !sync.sessionOnlyNotice());
    }

    // What a sign-out could not do is said, on the section and in its outcome (a notification
    // once the page is gone): the tokens are forgotten and the engine restarted all the same.
    void signOutSaysWhatFailed_data()
    {
        // Four independent switches: a failing revoke endpoint, an unwritable folder, a refusing
        // secret store, and the page destroyed before the sign-out ends.
        QTest::addColumn<bool>("cloudRefuses");
        QTest::addColumn<bool>("tableBlocked");
        QTest::addColumn<bool>("credentialsRefused");
        QTest::addColumn<bool>("pageLeft");
        QTest::newRow("revocation not confirmed") << true << false << false << false;
        QTest::newRow("table not written") << false << true << false << false;
        QTest::newRow("both") << true << true << false << false;
        QTest::newRow("both, page left") << true << true << false << true;
        QTest::newRow("tokens kept by the store") << false << false << true << false;
        QTest::newRow("tokens kept by the store, page left") << false << false << true << true;
    }
    void signOutSaysWhatFailed()
    {
        QFETCH(bool, cloudRefuses);
        QFETCH(bool, tableBlocked);
        QFETCH(bool, credentialsRefused);
        QFETCH(bool, pageLeft);
        // Stores the client id that the register route would hand out, since no sign-in runs in
        // this test.
        QSettings().setValue(u"olvane.cloud.dcrClientId"_s, u"client-1"_s);
        // A store that refuses holds the tokens it was given for this session only, and cannot drop them for good either.
        std::optional<test::RefusedCredentials> refused;
        if (credentialsRefused)
            refused.emplace();
        // Tokens valid for an hour are stored directly, standing for an earlier sign-in.
        SyncCredentials::storeSignIn({u"at-9"_s, u"rt-9"_s, QDateTime::currentDateTimeUtc().addSecs(3600)});
        if (cloudRefuses)
            m_cloud->route("POST", "/oauth/revoke", HttpResponse::json(R"({"error":"server_error"})", 503));
        QList<pages::ActionOutcome> outcomes;
        PageRig rig;
        settingstest::recordOutcomes(rig.actions.get(), outcomes, u"settings/cloud-sync/sign-out"_s);
        pages::PageState page(rig.env());
        auto sync = std::make_unique<pages::CloudSyncSettings>(&page, pages::mainLoopScheduler());
        sync->hydrate();
        {
            // The folder stays blocked until the actions are idle, so the table write fails
            // whenever it runs during the sign-out.
            std::optional<settingstest::BlockedDataFolder> blocked;
            if (tableBlocked)
                blocked.emplace();
            sync->disconnectAccount();
            if (pageLeft)
                sync.reset();
            QTRY_VERIFY(rig.actions->isIdle());
        }

        QStringList failures;
        if (cloudRefuses)
            failures.append(u"The Olvane cloud did not confirm that it revoked the sign-in."_s);
        if (tableBlocked)
            failures.append(u"Could not switch sync off: Cannot write "_s + settingstest::configPath());
        const std::optional<QString> kept = credentialsRefused
            ? std::optional(u"Signed out of the Olvane cloud for this session only: %1."_s.arg(test::RefusedCredentials::reason()))
            : std::nullopt;
        // The outcome message starts with the session-only notice, or with "Signed out on this
        // computer.", and then adds each failure, separated by spaces.
        const QString outcome = (QStringList{kept.value_or(u"Signed out on this computer."_s)} + failures).join(u' ');
        // The outcome is marked failed in every row, including the one where only the store
        // refused.
        QCOMPARE(outcomes.last().failed, true);
        QCOMPARE(outcomes.last().message, outcome);
        QCOMPARE(rig.actions->failures, pageLeft ? QStringList{outcome} : QStringList());
        if (!pageLeft) {
            // On the section, only the failures show in the error line; the session-only notice
            // has its own line.
            QCOMPARE(sync->error(), failures.isEmpty() ? std::nullopt : std::optional(failures.join(u' ')));
            QCOMPARE(sync->sessionOnlyNotice(), kept);
            QVERIFY(!sync->form().connected);
        }
        // Even a refusing store returns no token after the sign-out.
        QVERIFY(!KeychainStore::getPref(SyncCredentials::accessTokenKey));
        QCOMPARE(rig.engine->asked, QStringList{u"restart"_s});
        // Both tokens are sent for revocation, even when the cloud refuses.
        QCOMPARE(m_cloud->requests("POST", "/oauth/revoke").size(), 2);
        // The refusing store is removed before the test ends, so later tests get a store that
        // accepts values.
        refused.reset();
    }

    void syncNowRefreshesTheLegsOrSaysWhy()
    {
        PageRig rig;
        // These routes are on rig.peer, the engine's API, not on the cloud peer.
        rig.peer->route("POST", "/v1/sync/now", HttpResponse::json("{}"));
        rig.peer->route("GET", "/v1/sync/status", HttpResponse::json(R"({"state":{"last_status":"ok","pushed_total":9,"last_pushed":2}})"));
        pages::PageState page(rig.env());
        pages::CloudSyncSettings sync(&page, pages::mainLoopScheduler());
        // syncNow posts to the engine and then reads the status. isRunning stays true for the
        // whole pass.
        auto pass = sync.syncNow();
        QVERIFY(sync.isRunning());
        QCoro::waitFor(std::move(pass));
        QVERIFY(!sync.isRunning() && !sync.error());
        QCOMPARE(sync.status()->state->pushedTotal, 9);
        // The sync request is sent with an empty body.
        QCOMPARE(rig.peer->requests("POST", "/v1/sync/now").constFirst().body, QByteArray());

        // A failed pass shows the HTTP status and the response text, and it never restarts the
        // engine.
        rig.peer->route("POST", "/v1/sync/now", HttpResponse::text("sync is off", 500));
        QCoro::waitFor(sync.syncNow());
        QCOMPARE(sync.error(), std::optional(u"HTTP 500: sync is off"_s));
        QCOMPARE(sync.status()->state->pushedTotal, 9); // the rows keep what they showed
        QVERIFY(rig.engine->asked.isEmpty());

        // A pass that worked but whose status read fails shows no state and no message.
        rig.peer->route("POST", "/v1/sync/now", HttpResponse::json("{}"));
        // The status read fails with 503 after a pass that worked.
        rig.peer->route("GET", "/v1/sync/status", HttpResponse::text("nope", 503));
        QCoro::waitFor(sync.syncNow());
        QVERIFY(!sync.status() && !sync.error());
    }
};

// Generates a main that runs every private slot inside an application object, which the network
// replies, timers and QSettings used here require.
QTEST_MAIN(EngineTablesTest)
#include "tst_enginetables.moc"
