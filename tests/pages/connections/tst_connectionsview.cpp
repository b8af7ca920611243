/*
 * Drives the connections page end to end under a test rig. Each slot builds a ConnectionsRig,
 * often serves a typical engine and writes client config files into the fake home, then creates a
 * ConnectionsView inside a HostWindow and waits for its first load. It then clicks buttons and
 * checks card labels, banners, sheets, the clipboard and written files. The anonymous helpers wrap
 * that wait and list card names in card order. Panels a slot leaves open are closed in cleanup,
 * and the last slot saves light and dark screenshots instead of asserting behaviour.
 */
#include "pages/connections/ClientSetupCard.h"
#include "pages/connections/ConnectionsFixture.h"
#include "pages/connections/ConnectionsView.h"
#include "pages/connections/ConnectionsWidgets.h"
#include "pages/connections/SetupSheets.h"
#include "pages/connections/ViewHarness.h"
#include "support/TestSupport.h"
#include "ui/AsyncButton.h"
#include "ui/Card.h"
#include "ui/ElidedLabel.h"
#include "ui/ScrollBarStyle.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QtTest>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using namespace pagetest;
using pages::ClientSetupCard;
using pages::ConnectionsView;

namespace {

// Waits until the view's state has started at least one reload and is no longer loading. Checking
// only isLoading could pass before the first reload begins. settle() then lets pending layout and
// events run.
void waitLoaded(ConnectionsView &view)
{
    QTRY_VERIFY(view.state()->reloadsStarted() > 0 && !view.state()->isLoading());
    settle();
}

// Collects client names in the order clientCards() returns them, so one comparison checks both
// which cards exist and their order.
QStringList cardNames(const ConnectionsView &view)
{
    QStringList names;
    for (auto *card : view.clientCards())
        names.append(card->client().name);
    return names;
}

} // namespace

class ConnectionsViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The application's scroll bars, so the pictures show the sheets' bars as people see them.
    void initTestCase() { ui::ScrollBarStyle::install(); }
    // Runs after each slot, even one whose check failed, so topPanel() in the next slot only sees
    // panels that slot opened.
    void cleanup() { closeAllPanels(); }

    void oneCardPerClientWithItsStatus()
    {
        ConnectionsRig r;
        r.serveTypicalEngine();
        // Claude Code holds an entry for a renamed executable.
        r.t.writeFile(r.t.homePath(u".claude/mcp_servers.json"_s),
                      R"({"mcpServers":{"Olvane":{"command":"/opt/old/tavrisa-mcp","args":[]}}})");
        // The view is built after the stale entry is written, so its first load sees that entry
        // and the claude-code card reports Needs reconfiguration.
        auto *view = new ConnectionsView(r.rig.env(), r.setup());
        HostWindow host(view, {1200, 900});
        waitLoaded(*view);

        // All nine clients get a card whether installed or not; copilot, checked below as Not
        // found, is still listed last.
        QCOMPARE(cardNames(*view), (QStringList{u"Claude Desktop"_s, u"ChatGPT"_s, u"Claude Code"_s, u"Cursor"_s, u"Hermes"_s,
                                               u"OpenCode"_s, u"Raycast"_s, u"Windsurf"_s, u"GitHub Copilot"_s}));
        ClientSetupCard *cursor = view->clientCard(u"cursor"_s);
        // An installed but unconfigured client offers the configure button and hides the remove
        // button.
        QCOMPARE(cursor->statusLine()->label(), u"Installed · Not configured"_s);
        QVERIFY(cursor->configureButton()->isVisibleTo(cursor));
        QVERIFY(!cursor->removeButton()->isVisibleTo(cursor));
        QCOMPARE(cursor->recallLabel()->text(), u"Recall used in 3 of 5 sessions this week"_s);

        ClientSetupCard *claudeCode = view->clientCard(u"claude-code"_s);
        QCOMPARE(claudeCode->statusLine()->label(), u"Needs reconfiguration"_s);
        // The recall text for sessions without recall uses the same warning amber as the dot,
        // compared after resolving the colour against the label itself.
        QVERIFY(claudeCode->statusLine()->dotColour() == ui::ZEL::warnAmber);
        QCOMPARE(claudeCode->recallLabel()->text(), u"Never recalled in 4 session(s) this week"_s);
        QCOMPARE(claudeCode->recallLabel()->resolvedColour(), ui::ZEL::warnAmber.resolve(claudeCode->recallLabel()));

        ClientSetupCard *copilot = view->clientCard(u"copilot"_s);
        QCOMPARE(copilot->statusLine()->label(), u"Not found"_s);
        // A client that is not found gets a faint dot, the not-installed label, neither action
        // button and no recall line. Its Add-to hint is read through fullText because the shown
        // text may be elided.
        QVERIFY(copilot->statusLine()->dotColour() == ui::ZEL::inkFaint);
        QVERIFY(copilot->notInstalledLabel()->isVisibleTo(copilot));
        QVERIFY(!copilot->configureButton()->isVisibleTo(copilot) && !copilot->removeButton()->isVisibleTo(copilot));
        QVERIFY(!copilot->recallLabel()->isVisibleTo(copilot));
        QCOMPARE(static_cast<ui::ElidedLabel *>(copilot->addToLabel())->fullText(),
                 u"Add to: (configured inside your editor's own MCP settings)"_s);
    }

    void configureAndRemoveCursor()
    {
        ConnectionsRig r;
        r.serveTypicalEngine();
        auto *view = new ConnectionsView(r.rig.env(), r.setup());
        HostWindow host(view, {1200, 900});
        waitLoaded(*view);
        ClientSetupCard *cursor = view->clientCard(u"cursor"_s);

        // Configure runs asynchronously: the button shows loading at once, and the card, banner
        // and written file are checked only after it finishes.
        cursor->configureButton()->click();
        QVERIFY(cursor->configureButton()->isLoading());
        QTRY_COMPARE(cursor->statusLine()->label(), u"Configured"_s);
        QTRY_VERIFY(view->actionBanner()->isVisibleTo(view));
        QCOMPARE(view->actionBannerText()->text(),
                 u"Cursor configured — quit and reopen Cursor completely (Ctrl+Q, not just the window). MCP tools only load at "
                 "startup; until then it will look like the connection doesn't work."_s);
        QVERIFY(cursor->removeButton()->isVisibleTo(cursor));
        QVERIFY(cursor->manualConfigButton()->isVisibleTo(cursor));
        // The configure step must have written an Olvane server under mcpServers in the cursor
        // config inside the fake home.
        const QJsonObject config = QJsonDocument::fromJson(r.t.readFile(r.t.homePath(u".cursor/mcp.json"_s))).object();
        QVERIFY(config.value(u"mcpServers"_s).toObject().contains(u"Olvane"_s));

        // 12 s later the banner goes.
        QTRY_VERIFY(!cursor->configureButton()->isLoading());
        // Instead of waiting the real delay, the test expects exactly one pending timer and fires
        // it by hand, which hides the banner.
        QCOMPARE(r.timers.pending->size(), size_t(1));
        r.timers.runNext();
        QVERIFY(!view->actionBanner()->isVisibleTo(view));

        // Removing reverts the status to unconfigured and reuses the same banner with a shorter
        // message.
        cursor->removeButton()->click();
        QTRY_COMPARE(cursor->statusLine()->label(), u"Installed · Not configured"_s);
        QCOMPARE(view->actionBannerText()->text(), u"Removed. Quit and reopen the client to apply the change."_s);
        QVERIFY(view->actionBanner()->isVisibleTo(view));
    }

    void installerErrorIsAnAlert()
    {
        ConnectionsRig r;
        r.serveTypicalEngine();
        // The CLI is replaced by a script that writes to stderr and exits 1, so configuring fails
        // and the stderr text appears after the alert's fixed prefix.
        r.setCli("#!/bin/sh\necho 'config not found' >&2\nexit 1\n");
        auto *view = new ConnectionsView(r.rig.env(), r.setup());
        HostWindow host(view, {1200, 900});
        waitLoaded(*view);
        ClientSetupCard *cursor = view->clientCard(u"cursor"_s);
        cursor->configureButton()->click();
        QTRY_VERIFY(topPanel());
        const QStringList texts = visibleTexts(topPanel());
        QVERIFY(texts.contains(u"Configuration Error"_s));
        QVERIFY2(texts.contains(u"Could not generate the plugin package: config not found"_s), qPrintable(texts.join(u'|')));
        // A failed configure shows an alert panel, never the action banner.
        QVERIFY(!view->actionBanner()->isVisibleTo(view));
        // The entry is written but the cards keep what they showed.
        QCOMPARE(cursor->statusLine()->label(), u"Installed · Not configured"_s);
        // Dismissing the alert must also clear the state's alertError, not just hide the panel.
        buttonNamed(topPanel(), u"OK"_s)->click();
        QTRY_VERIFY(!topPanel());
        QVERIFY(!view->state()->alertError());
    }

    void configuringClaudeDesktopOpensItsGuide()
    {
        ConnectionsRig r;
        r.serveTypicalEngine();
        auto *view = new ConnectionsView(r.rig.env(), r.setup());
        HostWindow host(view, {1200, 900});
        waitLoaded(*view);
        ClientSetupCard *claude = view->clientCard(u"claude-desktop"_s);
        // For claude-desktop, configuring opens its setup sheet as a panel and shows the banner as
        // well.
        claude->configureButton()->click();
        QTRY_VERIFY(qobject_cast<pages::ClaudeDesktopSetupSheet *>(topPanel()));
        auto *sheet = static_cast<pages::ClaudeDesktopSetupSheet *>(topPanel());
        QVERIFY(view->actionBanner()->isVisibleTo(view));
        // A configured Claude Desktop offers the guide instead of the manual snippet.
        QVERIFY(claude->setupGuideButton()->isVisibleTo(claude));
        QVERIFY(!claude->manualConfigButton()->isVisibleTo(claude));

        QVERIFY(visibleTexts(sheet).contains(u"2. Ask: \"What MCP tools are available?\""_s));
        // The docs link is checked through the rig's desktop object, whose opened list records
        // each URL handed to it.
        sheet->docsLink()->click();
        QCOMPARE(r.rig.desktop->opened, QList<QUrl>{QUrl(u"https://modelcontextprotocol.io/quickstart/user"_s)});
        // Return dismisses the sheet; the guide button then reopens the same kind of sheet.
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_VERIFY(!topPanel());

        claude->setupGuideButton()->click();
        QTRY_VERIFY(qobject_cast<pages::ClaudeDesktopSetupSheet *>(topPanel()));
    }

    void engineStoppedShowsCardsOnly()
    {
        ConnectionsRig r;
        // With the API pointed at an address where no engine answers, loading still finishes and
        // all nine cards appear, but none shows a recall line.
        r.rig.api->setBaseUrl(u"http://127.0.0.1:1"_s);
        auto *view = new ConnectionsView(r.rig.env(), r.setup());
        HostWindow host(view, {1200, 900});
        waitLoaded(*view);
        QCOMPARE(view->clientCards().size(), 9);
        for (auto *card : view->clientCards())
            QVERIFY(!card->recallLabel()->isVisibleTo(card));
    }

    void manualSnippetsAreMaskedUntilRevealed()
    {
        ConnectionsRig r;
        r.serveTypicalEngine();
        // The token set here must not appear in the masked text, yet copying puts the full snippet
        // with the real token on the clipboard.
        r.rig.api->setAdminToken(u"s3cret-token"_s);
        auto *view = new ConnectionsView(r.rig.env(), r.setup());
        HostWindow host(view, {1200, 900});
        waitLoaded(*view);

        auto *snippet = view->manualSnippet();
        const QString whole = pages::mcpSnippet(r.rig.api->baseUrl(), u"s3cret-token"_s);
        QVERIFY(!snippet->shownText().contains(u"s3cret"_s));
        QVERIFY(snippet->shownText().contains(u"Bearer ••••••••"_s));
        // Clearing first makes sure the compared clipboard text comes from this copy.
        QGuiApplication::clipboard()->clear();
        snippet->copyButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), whole);
        QCOMPARE(snippet->revealButton()->toolTip(), u"Reveal token"_s);
        // Revealing swaps the shown text to the whole snippet and flips tooltip and icon so the
        // same button now hides it.
        snippet->revealButton()->click();
        QCOMPARE(snippet->shownText(), whole);
        QCOMPARE(snippet->revealButton()->toolTip(), u"Hide token"_s);
        QCOMPARE(snippet->revealButton()->symbol(), u"eye.slash"_s);

        // A card's snippet: folded at exactly 150, growing when unfolded, masked the same way.
        ClientSetupCard *cursor = view->clientCard(u"cursor"_s);
        // 150 is the folded card height. Unfolding the manual snippet grows only this card, while
        // its neighbour in the row keeps its top and height.
        QCOMPARE(cursor->height(), 150);
        cursor->manualConfigButton()->click();
        settle();
        QTRY_VERIFY(cursor->height() > 150);
        // Its neighbour in the row keeps its height at the top.
        ClientSetupCard *claude = view->clientCard(u"claude-desktop"_s);
        QCOMPARE(claude->y(), cursor->y());
        QCOMPARE(claude->height(), 150);
        QVERIFY(cursor->snippet()->shownText().contains(u"••••••••"_s));
        QVERIFY(!cursor->snippet()->shownText().contains(u"s3cret"_s));
        // A card copies its client-specific snippet built from base URL and token, not the page's
        // generic one.
        buttonNamed(cursor, u"Copy"_s)->click();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 pages::snippetForClient(u"cursor"_s, {r.rig.api->baseUrl(), u"s3cret-token"_s, {}, {}}));
        cursor->manualConfigButton()->click();
        settle();
        QTRY_COMPARE(cursor->height(), 150);

        // Without a token there is nothing to hide: the placeholder shows and no reveal button.
        r.rig.api->setAdminToken(QString());
        settle();
        QVERIFY(snippet->shownText().contains(u"Bearer <your-admin-token>"_s));
        QVERIFY(!snippet->hasRevealButton());
    }

    void moreConnectorsListsElevenRows()
    {
        ConnectionsRig r;
        r.serveTypicalEngine();
        auto *view = new ConnectionsView(r.rig.env(), r.setup());
        HostWindow host(view, {1200, 900});
        waitLoaded(*view);
        buttonNamed(view, u"More connectors"_s)->click();
        QTRY_VERIFY(qobject_cast<pages::MoreConnectorsSheet *>(topPanel()));
        const QStringList texts = visibleTexts(topPanel());
        // Eleven rows in all: eight labelled Detected above and three labelled Manual setup.
        QCOMPARE(texts.count(u"Detected above"_s), 8);
        QCOMPARE(texts.count(u"Manual setup"_s), 3);
        QVERIFY(texts.contains(u"VS Code + Continue"_s));
    }

    // Pictures for people to look at: $OLVANE_BUILD_DIR/screenshots/pages/connections-*.png.
    void screenshots()
    {
        // Both appearances run the same steps. Each pass builds a fresh rig with the stale
        // claude-code entry and a token, so the pictures show the amber and masked states.
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            const QString suffix = dark ? u"-dark.png"_s : u"-light.png"_s;
            ConnectionsRig r;
            r.serveTypicalEngine();
            r.rig.api->setAdminToken(u"s3cret-token"_s);
            r.t.writeFile(r.t.homePath(u".claude/mcp_servers.json"_s),
                          R"({"mcpServers":{"Olvane":{"command":"/opt/old/tavrisa-mcp","args":[]}}})");
            {
                auto *view = new ConnectionsView(r.rig.env(), r.setup());
                HostWindow host(view, {1200, 2000});
                waitLoaded(*view);
                // Short waits let painting catch up before grab(); the longer waits below come
                // before grabbing with a sheet open.
                QTest::qWait(50);
                QVERIFY(host.window.grab().save(olvane::test::screenshotFolder() + u"/connections"_s + suffix));
                view->clientCard(u"cursor"_s)->manualConfigButton()->click();
                settle();
                QTest::qWait(50);
                QVERIFY(view->clientCard(u"cursor"_s)->grab().save(olvane::test::screenshotFolder() + u"/connections-card-masked"_s + suffix));
                // setRevealed(true) reveals without clicking, so the second card picture shows the
                // token in full.
                view->clientCard(u"cursor"_s)->snippet()->setRevealed(true);
                QVERIFY(view->clientCard(u"cursor"_s)->grab().save(olvane::test::screenshotFolder() + u"/connections-card-revealed"_s + suffix));
                view->showSetupGuide();
                settle();
                QTest::qWait(800);
                QVERIFY(host.window.grab().save(olvane::test::screenshotFolder() + u"/connections-claude-guide"_s + suffix));
                // Closing first keeps only one sheet on top for the next picture.
                closeAllPanels();
                view->showMoreConnectors();
                settle();
                QTest::qWait(800);
                QVERIFY(host.window.grab().save(olvane::test::screenshotFolder() + u"/connections-more"_s + suffix));
                closeAllPanels();
            }
            // The same rig then points at an address where no engine answers, for the
            // engine-stopped picture in a shorter window.
            r.rig.api->setBaseUrl(u"http://127.0.0.1:1"_s);
            {
                auto *view = new ConnectionsView(r.rig.env(), r.setup());
                HostWindow host(view, {1200, 1400});
                waitLoaded(*view);
                QTest::qWait(50);
                QVERIFY(host.window.grab().save(olvane::test::screenshotFolder() + u"/connections-engine-stopped"_s + suffix));
            }
        }
        // Clearing the override after both passes keeps the dark setting from outliving this slot.
        ui::Appearance::instance().setOverride(std::nullopt);
    }
};

// QTEST_MAIN supplies main() with a QApplication, which the widgets and clipboard in these slots
// need.
QTEST_MAIN(ConnectionsViewTest)
#include "tst_connectionsview.moc"
