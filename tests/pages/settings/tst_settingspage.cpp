/*
 * Tests the settings page as a whole. PageRig supplies a fake HTTP peer, API client and desktop,
 * serveEngine answers the requests the page makes while loading, and a SettingsView is built on
 * rig.env(). The checks read section titles, visible label text and line-edit contents through the
 * file-local helpers, which search the widget tree by accessible name or by visibility. Each data
 * row forces the build flavour through setApplicationIdForTesting, and cleanup clears it so the
 * forced id does not reach the next test. The screenshots slot saves light and dark images of a
 * page with a running engine and of one whose engine cannot be reached.
 */
#include "SettingsFixture.h"
#include "pages/PageFakes.h"

#include "api/ApiClient.h"
#include "engine/BuildFlavour.h"
#include "pages/settings/ConnectionSettings.h"
#include "pages/settings/DangerZoneState.h"
#include "pages/settings/SettingsKit.h"
#include "pages/settings/SettingsPages.h"
#include "pages/settings/SettingsState.h"
#include "pages/settings/WebAccessSettings.h"
#include "ui/SmallViews.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using pagetest::PageRig;
using pagetest::settle;
using test::HttpResponse;

namespace {

// The storage counts feed the Account & usage tiles; the first test looks for the 1234 memories
// count in the rendered labels.
const QByteArray health = R"({"status":"ok","version":"1","uptime_secs":5,)"
                          R"("storage":{"memories_count":1234,"entities_count":56,"events_count":7}})";
// Usage totals for a seven-day window; once this reply is parsed the state's proxyUsage holds a
// value, which the tests wait for before inspecting the tiles or taking pictures.
const QByteArray usage = R"({"window_days":7,"calls":12,"errors":0,"prompt_tokens":3400,"completion_tokens":98,)"
                         R"("total_tokens":0,"avg_latency_ms":0,"by_model":[]})";

// Registers canned replies for the GET requests the settings view makes while loading, so its
// sections fill without a real engine behind them.
void serveEngine(test::HttpPeer &peer)
{
    peer.route("GET", "/health", HttpResponse::json(health));
    peer.route("GET", "/v1/proxy/usage?window_days=7", HttpResponse::json(usage));
    peer.route("GET", "/v1/settings/materializer", HttpResponse::json("{}"));
    peer.route("GET", "/v1/finetune/stats", HttpResponse::json(R"({"turns_with_feedback":1})"));
    peer.route("GET", "/v1/sync/status", HttpResponse::json("{}"));
}

// Returns the first line edit whose accessible name equals name, or nullptr; if two edits share a
// name, the one findChildren lists first wins.
QLineEdit *fieldNamed(QWidget *root, const QString &name)
{
    for (auto *edit : root->findChildren<QLineEdit *>())
        if (edit->accessibleName() == name)
            return edit;
    return nullptr;
}

// Joins the text of labels visible relative to root, one per line; hidden labels are skipped so
// the checks see only what a user could see.
QString allLabelText(QWidget *root)
{
    QStringList texts;
    for (auto *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root))
            texts.append(label->text());
    return texts.join(u'\n');
}

} // namespace

class SettingsPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Calling temporaryHome before any view is built puts the settings files in a temporary
        // home; filesOpenThroughTheDesktop calls it again to get that folder's path.
        settingstest::temporaryHome();
        ui::initResources();
    }
    // Runs after every test function, so an application id forced by one data row does not carry
    // into the next test.
    void cleanup() { engine::setApplicationIdForTesting(std::nullopt); }

    void cardsInOrderWithTheUsageTiles_data()
    {
        QTest::addColumn<QString>("applicationId");
        // lan holds the extra section title that only the enterprise flavour inserts; the ordinary
        // row leaves it empty.
        QTest::addColumn<QStringList>("lan");
        QTest::newRow("ordinary build") << u"org.olvane.Desktop"_s << QStringList();
        QTest::newRow("enterprise build") << u"org.olvane.Enterprise"_s << QStringList{u"Team access over LAN (Enterprise)"_s};
    }
    void cardsInOrderWithTheUsageTiles()
    {
        QFETCH(QString, applicationId);
        QFETCH(QStringList, lan);
        engine::setApplicationIdForTesting(applicationId);
        PageRig rig;
        serveEngine(*rig.peer);
        pages::SettingsView view(rig.env());
        // The fixed card order with lan spliced in after Cloud sync: 12 titles for the ordinary
        // build, 13 for the enterprise one.
        const QStringList expected = QStringList{u"Account & usage"_s, u"Connection"_s, u"Assistant LLM"_s,
                                                 u"Web access (remote assistants)"_s, u"Cloud sync"_s}
            + lan
            + QStringList{u"MCP tools"_s, u"Native project files"_s, u"Gateway (drop-in proxy)"_s, u"Embedder"_s, u"Files"_s,
                          u"Danger zone"_s, u"About"_s};
        QCOMPARE(view.sectionTitles(), expected);
        // Tall enough that every section is laid out at once.
        view.resize(900, 2400);
        view.show();
        // The tiles fill asynchronously, so wait for the usage reply before counting them.
        QTRY_VERIFY(view.state()->proxyUsage().has_value());
        QWidget *account = nullptr;
        // Every section shares the object name settingsSection and is told apart by its accessible
        // name.
        for (auto *section : view.findChildren<QWidget *>(u"settingsSection"_s))
            if (section->accessibleName() == u"Account & usage"_s)
                account = section;
        QVERIFY(account);
        // The account section is expected to show six StatsCard tiles once the data has arrived.
        QTRY_COMPARE(account->findChildren<ui::StatsCard *>().size(), 6);
        QTRY_VERIFY(allLabelText(account).contains(u"1234"_s));
    }

    // What the page shows is what is in force each time it appears: edits not saved go.
    void showsTheClientsValuesAtEachAppearance()
    {
        PageRig rig;
        serveEngine(*rig.peer);
        // The token is set before the view is built, so the page reads it from the client when it
        // first appears.
        rig.api->setAdminToken(u"secret-token"_s);
        pages::SettingsView view(rig.env());
        view.resize(900, 1600);
        view.show();
        QLineEdit *url = fieldNamed(&view, u"API URL"_s);
        QLineEdit *token = fieldNamed(&view, u"Admin Token"_s);
        QVERIFY(url && token);
        QTRY_COMPARE(url->text(), rig.api->baseUrl());
        QCOMPARE(token->text(), u"secret-token"_s);
        QCOMPARE(token->echoMode(), QLineEdit::Password);
        // keyClicks appends to the text already there, so the draft becomes the base URL plus
        // /typed while the client keeps its own value.
        QTest::keyClicks(url, u"/typed"_s);
        QCOMPARE(view.state()->connection()->urlInput(), rig.api->baseUrl() + u"/typed"_s);
        // Hiding and showing again re-reads the client, which discards the typed draft.
        view.hide();
        view.show();
        QTRY_COMPARE(url->text(), rig.api->baseUrl());
        // Revealing changes only the echo mode; the token text stays the same.
        view.state()->connection()->toggleReveal();
        QCOMPARE(token->echoMode(), QLineEdit::Normal);
        QCOMPARE(token->text(), u"secret-token"_s);
    }

    void webAccessIntroductionFollowsTheBaseUrl()
    {
        PageRig rig;
        pages::SettingsView view(rig.env());
        // The view is never shown here: changing the base URL alone must rewrite the web access
        // introduction.
        rig.api->setBaseUrl(u"http://10.0.0.5:9000"_s);
        QVERIFY(allLabelText(&view).contains(u"<code>http://10.0.0.5:9000/mcp</code>"_s));
        QVERIFY(allLabelText(&view).contains(u"<code>~/.olvane/config.toml</code>"_s));
        // The label renders rich text, so angle brackets in the URL must appear as entities.
        rig.api->setBaseUrl(u"http://x/<b>"_s);
        QVERIFY(allLabelText(&view).contains(u"<code>http://x/&lt;b&gt;/mcp</code>"_s));
    }

    void filesOpenThroughTheDesktop_data()
    {
        QTest::addColumn<QString>("applicationId");
        QTest::addColumn<QString>("folderName");
        QTest::newRow("ordinary") << u"org.olvane.desktop"_s << u".olvane"_s;
        QTest::newRow("enterprise") << u"org.olvane.Enterprise"_s << u".olvane-enterprise"_s;
    }
    void filesOpenThroughTheDesktop()
    {
        QFETCH(QString, applicationId);
        QFETCH(QString, folderName);
        engine::setApplicationIdForTesting(applicationId);
        PageRig rig;
        pages::SettingsView view(rig.env());
        view.resize(900, 2400);
        view.show();
        // Expected data folder: the temporary home plus the flavour's folder name.
        const QString folder = settingstest::temporaryHome().path() + u'/' + folderName;
        QStringList subtitles;
        const auto rows = view.findChildren<pages::FileRow *>();
        for (auto *row : rows)
            subtitles.append(row->subtitle());
        // There are three file rows, in this order: server log, config file, then the folder
        // itself.
        QCOMPARE(subtitles, (QStringList{folder + u"/server.log"_s, folder + u"/config.toml"_s, folder}));
        QCOMPARE(rows.at(2)->title(), u"Olvane Folder"_s);
        // Clicking the centre of each row asks the fake desktop to open its local-file URL, and
        // opened records them in click order.
        for (auto *row : rows)
            QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        QCOMPARE(rig.desktop->opened, (QList<QUrl>{QUrl::fromLocalFile(folder + u"/server.log"_s),
                                                   QUrl::fromLocalFile(folder + u"/config.toml"_s), QUrl::fromLocalFile(folder)}));
        // Only the enterprise build mentions its admin token file.
        const bool enterprise = folderName.endsWith(u"enterprise"_s);
        QCOMPARE(allLabelText(&view).contains(u"~/.olvane-enterprise/.admin_token"_s), enterprise);
        QVERIFY(allLabelText(&view).contains(u"this computer's store"_s));
    }

    // Pictures for people to look at: $OLVANE_BUILD_DIR/screenshots/pages/settings-*.png.
    void screenshots()
    {
        const QString folder = olvane::test::screenshotFolder();
        // Each pass forces the light or the dark appearance before building fresh rigs.
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            const QString suffix = dark ? u"-dark.png"_s : u"-light.png"_s;
            {
                PageRig rig;
                serveEngine(*rig.peer);
                rig.api->setAdminToken(u"olv_4f1c9a2be07d43aa9c1e"_s);
                pages::SettingsView view(rig.env());
                view.resize(900, 2300);
                view.show();
                QTRY_VERIFY(view.state()->proxyUsage().has_value());
                // Gives animations time to finish before the grab.
                QTest::qWait(300);
                QVERIFY(view.grab().save(folder + u"/settings-running"_s + suffix));
                // The top-left pixel must match the page background for this theme, which shows
                // the override took effect.
                QCOMPARE(view.grab().toImage().pixelColor(4, 4), ui::ZEL::bgPage.resolve(dark));

                // The second picture shows the token revealed, web access on with a local issuer,
                // which raises the local-address warning, and the danger zone armed.
                view.state()->connection()->toggleReveal();
                view.state()->webAccess()->setEnabled(true);
                view.state()->webAccess()->setIssuer(u"http://localhost:8080"_s);
                view.state()->dangerZone()->setConfirmText(u"DELETE"_s);
                settle();
                QTest::qWait(300); // the switch slides over
                QVERIFY(view.grab().save(folder + u"/settings-revealed-warning-armed"_s + suffix));
            }
            {
                PageRig rig;
                // A free port with nothing listening, so loading fails, the page shows a stopped
                // engine and the wipe fails.
                rig.api->setBaseUrl(u"http://127.0.0.1:%1"_s.arg(test::freeLocalPort()));
                pages::SettingsView view(rig.env());
                view.resize(900, 2000);
                view.show();
                QTRY_VERIFY(!view.state()->isLoading());
                view.state()->dangerZone()->setConfirmText(u"DELETE"_s);
                // waitFor runs the event loop until the wipe coroutine finishes.
                QCoro::waitFor(view.state()->dangerZone()->wipeAll());
                settle();
                QVERIFY(view.grab().save(folder + u"/settings-stopped-wipe-failed"_s + suffix));
            }
        }
        // Clears the override so later code follows the system appearance again.
        ui::Appearance::instance().setOverride(std::nullopt);
    }
};

QTEST_MAIN(SettingsPageTest)
#include "tst_settingspage.moc"
