/*
 * Tests the web assistants setup sheet and the other setup panels on the connections page. It
 * covers which URLs count as local, the fallback and engine-provided memory instructions, keyboard
 * reach, the steps that follow the tunnel, the masked API key, copy confirmations and opening the
 * sheet from the page. Sheets come from the sheet() helper over a PageRig, whose peer serves HTTP
 * routes, and a TunnelRig, whose manual scheduler holds the copy-reset timers. The last test saves
 * screenshots in light and dark appearance.
 */
#include "pages/connections/TunnelRig.h"
#include "pages/connections/ViewHarness.h"

#include "pages/PanelKeyboard.h"
#include "pages/ReadingChecks.h"
#include "pages/connections/ConnectionsView.h"
#include "pages/connections/ConnectionsWidgets.h"
#include "pages/connections/HooksSetupCard.h"
#include "pages/connections/SetupSheets.h"
#include "pages/connections/TunnelViews.h"
#include "pages/connections/WebAssistantsSetupSheet.h"
#include "support/TestSupport.h"
#include "ui/Buttons.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QtTest>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using namespace pagetest;
using engine::TunnelState;
using pages::WebAssistantsSetupSheet;

namespace {

// Builds a compact JSON body with the text under the mcp_instructions key, as the instructions
// route returns it.
QByteArray instructions(const QString &text)
{
    return QJsonDocument(QJsonObject{{u"mcp_instructions"_s, text}}).toJson(QJsonDocument::Compact);
}

} // namespace

class WebAssistantsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    // Builds and shows a sheet for a loopback MCP URL; the key defaults to a sample token and can
    // be made empty.
    std::unique_ptr<WebAssistantsSetupSheet> sheet(PageRig &rig, TunnelRig &t, const QString &key = u"s3cret-token"_s)
    {
        auto s = std::make_unique<WebAssistantsSetupSheet>(u"http://127.0.0.1:8080/mcp"_s, key, rig.api.get(), t.tunnel.get(),
                                                           rig.actions.get(), t.timers.scheduler());
        s->show();
        return s;
    }

private Q_SLOTS:
    void initTestCase() { test::useTemporaryUserFolders(m_home.path()); }
    // Closes every panel so that the next test starts with none on top.
    void cleanup() { closeAllPanels(); }

    void localUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<TunnelState>("tunnel");
        QTest::addColumn<bool>("local");
        const TunnelState off = TunnelState::stopped();
        QTest::newRow("loopback") << "http://127.0.0.1:8080/mcp" << off << true;
        QTest::newRow("loopback, tunnel running") << "http://127.0.0.1:8080/mcp" << TunnelState::running(u"https://a.trycloudflare.com"_s)
                                                  << false;
        QTest::newRow("loopback, tunnel starting") << "http://127.0.0.1:8080/mcp" << TunnelState::starting() << true;
        QTest::newRow("loopback, tunnel failed") << "http://127.0.0.1:8080/mcp" << TunnelState::failed(u"x"_s) << true;
        QTest::newRow("loopback, no helper") << "http://127.0.0.1:8080/mcp" << TunnelState::notInstalled() << true;
        QTest::newRow("localhost") << "http://localhost:8080/mcp" << off << true;
        QTest::newRow("any address") << "http://0.0.0.0:8080/mcp" << off << true;
        QTest::newRow("capitals") << "http://LOCALHOST:8080/mcp" << off << false;
        QTest::newRow("IPv6 loopback") << "http://[::1]:8080/mcp" << off << false;
        QTest::newRow("public host, localhost in the path") << "https://mem.example.org/localhost/mcp" << off << true;
        QTest::newRow("public host") << "https://mem.example.org/mcp" << off << false;
    }
    void localUrls()
    {
        QFETCH(QString, url);
        QFETCH(TunnelState, tunnel);
        QFETCH(bool, local);
        QCOMPARE(pages::isLocalUrl(url, tunnel), local);
    }

    void fallbackIsTheNineLineBlock()
    {
        // The fallback is 876 UTF-8 bytes in nine lines, with the second and eighth lines blank.
        const QString text = pages::fallbackInstructions();
        QCOMPARE(text.toUtf8().size(), 876);
        const QStringList lines = text.split(u'\n');
        QCOMPARE(lines.size(), 9);
        QVERIFY(lines.at(1).isEmpty() && lines.at(7).isEmpty());
        QVERIFY(lines.at(2).contains(u"`search_context`"_s));
        QCOMPARE(lines.last(), u"Be autonomous: search before you answer, save after you learn."_s);
    }

    void instructionsFromTheEngine_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        // Engine text is trimmed at both ends; blank text, an HTTP error or a missing key keep the
        // fallback, written here as a null string.
        QTest::newRow("trimmed") << instructions(u"\n\n  Use memory.\nAlways.  \n\n"_s) << 200 << "Use memory.\nAlways.";
        QTest::newRow("blank keeps the fallback") << instructions(u"  \n \n"_s) << 200 << QString();
        QTest::newRow("HTTP error keeps the fallback") << QByteArray("{}") << 500 << QString();
        QTest::newRow("no key keeps the fallback") << QByteArray(R"({"other":"x"})") << 200 << QString();
    }
    void instructionsFromTheEngine()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, shown);
        PageRig rig;
        TunnelRig t;
        rig.peer->route("GET", "/v1/mcp/instructions", test::HttpResponse::json(body, status));
        auto s = sheet(rig, t);
        // Before the reply arrives, the sheet already shows the fallback.
        QCOMPARE(s->projectPrompt(), pages::fallbackInstructions());
        QTRY_COMPARE(rig.peer->requests().size(), 1);
        // The sheet adds transport=remote and include_custom=true to the route.
        QCOMPARE(rig.peer->requests().first().target, QByteArray("/v1/mcp/instructions?transport=remote&include_custom=true"));
        // For the fallback rows the prompt never changes, so a fixed wait is used in place of QTRY
        // to give the reply time to land.
        QTest::qWait(50);
        QCOMPARE(s->projectPrompt(), shown.isNull() ? pages::fallbackInstructions() : shown);
        // The chosen prompt is also among the texts visible on the sheet.
        QVERIFY(visibleTexts(s.get()).contains(s->projectPrompt()));
    }

    // Instructions far past a label's cut are shown whole, selectable, and copied whole.
    void longInstructionsShownWhole()
    {
        PageRig rig;
        TunnelRig t;
        // Text long enough to be cut off in a label.
        const QString text = pastLabelLimit();
        rig.peer->route("GET", "/v1/mcp/instructions", test::HttpResponse::json(instructions(text)));
        auto s = sheet(rig, t);
        QTRY_COMPARE(s->projectPrompt(), text);
        ui::ReadingText *shown = nullptr;
        for (auto *view : s->findChildren<ui::ReadingText *>())
            if (view->accessibleName() == u"Memory instructions"_s)
                shown = view;
        QVERIFY(shown);
        QTRY_VERIFY(shown->isSettled());
        const QString fault = readingFault(shown, text);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // No height limit: the block is as tall as its text, and the sheet scrolls.
        QVERIFY(!shown->scrollsItself());
        QTRY_VERIFY(shown->height() >= shown->heightForWidth(shown->width()));
        // Copy takes the full text and not what the view shows.
        s->copyPromptButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
    }

    // Tab goes round the guides' controls, never onto their scroll areas.
    void noContainerTakesTheKeyboard_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("web assistants") << u"web"_s;
        QTest::newRow("Claude Desktop") << u"claude"_s;
        QTest::newRow("more connectors") << u"more"_s;
    }
    void noContainerTakesTheKeyboard()
    {
        QFETCH(QString, sheet);
        PageRig rig;
        TunnelRig t;
        QWidget *panel = nullptr;
        if (sheet == u"web")
            panel = new WebAssistantsSetupSheet(u"http://127.0.0.1:8080/mcp"_s, u"s3cret-token"_s, rig.api.get(), t.tunnel.get(),
                                                rig.actions.get(), t.timers.scheduler());
        else if (sheet == u"claude")
            panel = new pages::ClaudeDesktopSetupSheet(QUrl(u"https://example.com/docs"_s), [](const QUrl &) {});
        else
            panel = new pages::MoreConnectorsSheet(pages::moreConnectorEntries());
        // Hosts the panel at width 560; containerTabStops names each container that Tab reaches,
        // so an empty list passes.
        PanelWindow shown(panel, 560);
        const QStringList stops = shown.containerTabStops();
        QVERIFY2(stops.isEmpty(), qPrintable(stops.join(u"; "_s)));
    }

    // With the tunnel off the sheet warns that the server is local and gives no URL line; once the
    // banner starts the tunnel, the warning goes and the tunnel URL with /mcp appears as a
    // copyable line.
    void stepsFollowTheTunnel()
    {
        PageRig rig;
        TunnelRig t(TunnelRig::Helper::printsUrl);
        auto s = sheet(rig, t);
        QVERIFY(s->warningShown());
        QCOMPARE(s->warningTitle(), u"Your server is local (http://127.0.0.1:8080/mcp)"_s);
        QCOMPARE(s->urlRowText(), u"MCP server URL: your public base URL from Step 1 + `/mcp`"_s);
        QVERIFY(s->urlCodeLine().isEmpty());

        // The banner in step 1 turns the tunnel on; steps 1 and 2 follow in place.
        s->banner()->controlButton()->click();
        QTRY_VERIFY(!s->warningShown());
        QCOMPARE(s->urlRowText(), u"MCP server URL (your tunnel is active — use this):"_s);
        QCOMPARE(s->urlCodeLine(), TunnelRig::url + u"/mcp"_s);
        // Finds the copyable line whose text ends in /mcp among all SecretText children.
        const auto copies = s->findChildren<pages::connections::SecretText *>();
        auto urlLine = std::find_if(copies.begin(), copies.end(), [](auto *line) { return line->text().endsWith(u"/mcp"_s); });
        QVERIFY(urlLine != copies.end());
        (*urlLine)->copyButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), TunnelRig::url + u"/mcp"_s);
        t.tunnel->stop(true);
        // Stopping the tunnel brings the local warning back.
        QTRY_VERIFY(s->warningShown());
    }

    void apiKeyIsMaskedAndCopiedWhole()
    {
        PageRig rig;
        TunnelRig t;
        auto s = sheet(rig, t);
        auto *key = s->apiKeyLine();
        // The key is masked as eight bullets, but copy takes the real key.
        QCOMPARE(key->shownText(), u"••••••••"_s);
        key->copyButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"s3cret-token"_s);
        key->revealButton()->click();
        QCOMPARE(key->shownText(), u"s3cret-token"_s);

        // With no key the line shows a placeholder, offers no reveal, and copying gives that
        // placeholder.
        auto empty = sheet(rig, t, QString());
        QCOMPARE(empty->apiKeyLine()->shownText(), u"<your Olvane API key>"_s);
        QVERIFY(!empty->apiKeyLine()->hasRevealButton());
        empty->apiKeyLine()->copyButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"<your Olvane API key>"_s);
    }

    void copyConfirmationEndsAfterTheFirstClick()
    {
        PageRig rig;
        TunnelRig t;
        auto s = sheet(rig, t);
        s->copyPromptButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), pages::fallbackInstructions());
        QCOMPARE(s->copyPromptButton()->text(), u"Copied!"_s);
        s->copyPromptButton()->click();
        // Two clicks queue two 2000 ms resets; running the first already ends the confirmation.
        QCOMPARE(t.timers.pending->size(), size_t(2));
        QCOMPARE(t.timers.pending->front().delay, std::chrono::milliseconds(2000));
        t.timers.runNext();
        QCOMPARE(s->copyPromptButton()->text(), u"Copy"_s);
        QVERIFY(!s->copiedPrompt());
    }

    // From the page, the remote card copies the engine's base URL with /mcp, its guide opens the
    // web assistants sheet with the engine's instructions, and Return closes it.
    void openedFromThePageAndClosedWithReturn()
    {
        ConnectionsRig r;
        r.serveTypicalEngine();
        r.rig.peer->route("GET", "/v1/mcp/instructions", test::HttpResponse::json(instructions(u"Engine block"_s)));
        auto *view = new pages::ConnectionsView(r.rig.env(), r.setup());
        HostWindow host(view, {1200, 900});
        QTRY_VERIFY(view->state()->reloadsStarted() > 0 && !view->state()->isLoading());

        view->remoteCard()->copyButton()->button()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), r.rig.api->baseUrl() + u"/mcp"_s);
        view->remoteCard()->guideButton()->click();
        QTRY_VERIFY(qobject_cast<WebAssistantsSetupSheet *>(topPanel()));
        auto *s = static_cast<WebAssistantsSetupSheet *>(topPanel());
        QTRY_COMPARE(s->projectPrompt(), u"Engine block"_s);
        QVERIFY(s->warningShown());
        QTest::keyClick(s, Qt::Key_Return);
        QTRY_VERIFY(!topPanel());
    }

    // Pictures for people to look at: the guide with the tunnel stopped and running, a hooks card open.
    void screenshots()
    {
        // Renders the same scenes once in light and once in dark appearance.
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            const QString suffix = dark ? u"-dark.png"_s : u"-light.png"_s;
            ConnectionsRig r;
            r.serveTypicalEngine();
            TunnelRig t(TunnelRig::Helper::printsUrl);
            // The page rig takes over the URL-printing tunnel, so the page starts it.
            r.tunnel = std::move(t.tunnel);
            auto *view = new pages::ConnectionsView(r.rig.env(), r.setup());
            HostWindow host(view, {1200, 960});
            QTRY_VERIFY(view->state()->reloadsStarted() > 0 && !view->state()->isLoading());
            view->showWebAssistants();
            settle();
            QTest::qWait(800);
            QVERIFY(host.window.grab().save(olvane::test::screenshotFolder() + u"/connections-web-guide-stopped"_s + suffix));
            r.tunnel->start();
            QTRY_COMPARE(r.tunnel->state().kind(), TunnelState::Kind::Running);
            settle();
            QTest::qWait(100);
            QVERIFY(host.window.grab().save(olvane::test::screenshotFolder() + u"/connections-web-guide-running"_s + suffix));
            closeAllPanels();
            settle();
            QTest::qWait(800);

            // Replaces the page's helper with a script that prints three lines, so the hooks
            // preview has content.
            r.setCli("#!/bin/sh\nprintf '%s\\n' '## Brief' 'You prefer green tea and ship on Thursdays.' 'Project: Olvane desktop.'\n");
            auto *hooks = view->hookCards().first();
            hooks->disclosureButton()->click();
            QTRY_VERIFY(!hooks->previewSpinning());
            settle();
            QTest::qWait(50);
            // Scrolls the tunnel banner into view for the whole-window shot.
            view->scrollArea()->ensureWidgetVisible(view->tunnelBanner());
            QVERIFY(hooks->grab().save(olvane::test::screenshotFolder() + u"/connections-hooks-open"_s + suffix));
            QVERIFY(host.window.grab().save(olvane::test::screenshotFolder() + u"/connections-hooks-tunnel"_s + suffix));
            // Stops the tunnel and waits for it to settle before the rigs of this pass are
            // destroyed.
            r.tunnel->stop(true);
            settleTunnel(r.tunnel.get());
        }
        // Clears the appearance override so later tests use the default appearance.
        ui::Appearance::instance().setOverride(std::nullopt);
    }
};

QTEST_MAIN(WebAssistantsTest)
#include "tst_webassistants.moc"
