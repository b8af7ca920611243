/*
 * Tests the web access tunnel banner and the remote connector card. A data table checks the plain
 * state-to-look mapping. The banner tests drive a TunnelRig, whose helper either prints a URL or
 * stays silent, and record the stored enabled preference at each state the tunnel manager
 * publishes. Copy confirmations are reset by a manual scheduler, so the tests run the pending
 * timer by hand instead of waiting for it.
 */
#include "pages/connections/TunnelRig.h"
#include "pages/connections/ViewHarness.h"

#include "pages/connections/ConnectionsWidgets.h"
#include "pages/connections/TunnelViews.h"
#include "support/TestSupport.h"
#include "ui/Buttons.h"
#include "ui/ZelLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QtTest>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using namespace pagetest;
using engine::TunnelState;
using pages::TunnelLook;
using pages::TunnelStatusBanner;

class TunnelTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    // The preference as it was each time the supervisor published a state.
    QList<std::pair<TunnelState::Kind, bool>> m_seen;
    // Appends the kind and the current preference on each stateChanged. The connection ends when
    // the context object is destroyed, so each test passes its own banner.
    void watchPreference(engine::TunnelManager *tunnel, QObject *context)
    {
        // Cleared so that states from an earlier test do not show up.
        m_seen.clear();
        QObject::connect(tunnel, &engine::TunnelManager::stateChanged, context, [this](const TunnelState &state) {
            m_seen.append({state.kind(), engine::readFlag(pages::tunnelEnabledPreference)});
        });
    }

private Q_SLOTS:
    // Points the user folders at a temporary home, so the preference flags are read and written
    // there.
    void initTestCase() { test::useTemporaryUserFolders(m_home.path()); }

    void looks_data()
    {
        QTest::addColumn<TunnelState>("state");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("dot");
        QTest::addColumn<QString>("border");
        QTest::addColumn<int>("control");
        using C = TunnelLook::Control;
        QTest::newRow("running") << TunnelState::running(u"https://a.trycloudflare.com"_s) << "Web access tunnel — active"
                                 << "Your local memory is reachable at the URL below. Use it as the MCP server URL in each assistant."
                                 << "okGreen" << "okGreen" << int(C::turnOff);
        QTest::newRow("starting") << TunnelState::starting() << "Web access tunnel — starting…"
                                  << "Opening a secure tunnel and waiting for the public URL (a few seconds)…" << "spinner" << "hairline"
                                  << int(C::turnOff);
        QTest::newRow("stopped") << TunnelState::stopped() << "Web access tunnel — off"
                                 << "Turn it on to get a public HTTPS URL for ChatGPT, Claude web and Perplexity — no terminal needed."
                                 << "inkFaint" << "hairline" << int(C::turnOn);
        QTest::newRow("failed") << TunnelState::failed(u"It broke. Twice."_s) << "Web access tunnel — error" << "It broke. Twice."
                                << "errorRed" << "errorRed" << int(C::retry);
        QTest::newRow("not installed") << TunnelState::notInstalled() << "Web access tunnel — not available"
                                       << "The cloudflared helper was not found in this build. Install it (sudo apt install cloudflared, "
                                          "from Cloudflare's package repository) or follow the manual steps in the setup guide."
                                       << "inkFaint" << "hairline" << int(C::none);
    }
    void looks()
    {
        QFETCH(TunnelState, state);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        QFETCH(QString, dot);
        QFETCH(QString, border);
        QFETCH(int, control);
        // Names from the data table map to colour tokens; "spinner" has no entry and stands for a
        // look with no dot.
        const QMap<QString, ui::ZelToken> tokens{{u"okGreen"_s, ui::ZEL::okGreen},
                                                 {u"errorRed"_s, ui::ZEL::errorRed},
                                                 {u"inkFaint"_s, ui::ZEL::inkFaint},
                                                 {u"hairline"_s, ui::ZEL::hairline}};
        const TunnelLook look = pages::tunnelLook(state);
        QCOMPARE(look.title, title);
        QCOMPARE(look.detail, detail);
        QCOMPARE(look.dot.has_value(), dot != u"spinner"_s);
        if (look.dot)
            QVERIFY(*look.dot == tokens.value(dot));
        QVERIFY(look.border == tokens.value(border));
        // A hairline border is drawn at full opacity and a coloured border at 0.35.
        QCOMPARE(look.borderOpacity, border == u"hairline"_s ? 1.0 : 0.35);
        QCOMPARE(int(look.control), control);
    }

    void notInstalledOffersNoButton()
    {
        // The default rig yields the not-installed state, for which the banner shows no control
        // and no URL.
        TunnelRig t;
        TunnelStatusBanner banner(t.tunnel.get(), &t.actions, t.timers.scheduler());
        banner.show();
        QCOMPARE(banner.title()->text(), u"Web access tunnel — not available"_s);
        QVERIFY(!banner.controlButton()->isVisibleTo(&banner));
        QVERIFY(!banner.urlShown());
    }

    void turnOnCopyAndTurnOff()
    {
        TunnelRig t(TunnelRig::Helper::printsUrl);
        // The preference starts false, so the Turn on click has to set it.
        engine::writeFlag(pages::tunnelEnabledPreference, false);
        TunnelStatusBanner banner(t.tunnel.get(), &t.actions, t.timers.scheduler());
        banner.show();
        watchPreference(t.tunnel.get(), &banner);
        QCOMPARE(banner.controlButton()->text(), u"Turn on"_s);

        banner.controlButton()->click();
        // The first published state, Starting, already sees the preference as true, so the flag is
        // written before the launch is announced.
        QCOMPARE(m_seen.first(), std::make_pair(TunnelState::Kind::Starting, true));
        QTRY_COMPARE(banner.title()->text(), u"Web access tunnel — active"_s);
        QVERIFY(banner.urlShown());
        // The shown URL is the tunnel URL with /mcp appended.
        QCOMPARE(banner.shownUrl(), TunnelRig::url + u"/mcp"_s);
        QCOMPARE(banner.controlButton()->text(), u"Turn off"_s);
        QVERIFY(banner.borderColour() == ui::ZEL::okGreen);

        auto *copy = banner.copyButton();
        QCOMPARE(copy->button()->text(), u"Copy MCP URL"_s);
        copy->button()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), TunnelRig::url + u"/mcp"_s);
        QCOMPARE(copy->button()->text(), u"Copied!"_s);
        QCOMPARE(copy->button()->symbol(), u"checkmark"_s);
        // The confirmation reset is queued 1600 ms ahead; running it by hand restores the label.
        QCOMPARE(t.timers.pending->back().delay, std::chrono::milliseconds(1600));
        t.timers.runNext();
        QCOMPARE(copy->button()->text(), u"Copy MCP URL"_s);

        banner.controlButton()->click();
        QTRY_COMPARE(banner.title()->text(), u"Web access tunnel — off"_s);
        // The final Stopped state is published with the preference already cleared.
        QCOMPARE(m_seen.last(), std::make_pair(TunnelState::Kind::Stopped, false));
        QVERIFY(!banner.urlShown());
    }

    void failureRetriesAndStopWhileStarting()
    {
        // A helper that never prints a URL, with a 200 ms wait, makes the start time out and fail.
        TunnelRig t(TunnelRig::Helper::silent, std::chrono::milliseconds(200));
        TunnelStatusBanner banner(t.tunnel.get(), &t.actions, t.timers.scheduler());
        banner.resize(400, 200);
        banner.show();
        banner.controlButton()->click();
        QCOMPARE(banner.title()->text(), u"Web access tunnel — starting…"_s);
        // While starting there is no dot colour, because a spinner is shown instead.
        QVERIFY(!banner.dotColour());
        QTRY_COMPARE(banner.title()->text(), u"Web access tunnel — error"_s);
        QCOMPARE(banner.detail()->text(), u"Timed out waiting for the tunnel URL. Check your internet connection and try again."_s);
        QVERIFY(banner.dotColour() == ui::ZEL::errorRed);
        QCOMPARE(banner.controlButton()->text(), u"Retry"_s);

        // The preference is cleared by hand, so Retry must set it again on its own.
        engine::writeFlag(pages::tunnelEnabledPreference, false);
        banner.controlButton()->click();
        QVERIFY(engine::readFlag(pages::tunnelEnabledPreference));
        QCOMPARE(banner.title()->text(), u"Web access tunnel — starting…"_s);
        // Turning off while it starts stops the launch.
        banner.controlButton()->click();
        QTRY_COMPARE(banner.title()->text(), u"Web access tunnel — off"_s);
        QVERIFY(!engine::readFlag(pages::tunnelEnabledPreference));
    }

    void remoteCardCopiesItsValue()
    {
        ManualScheduler timers;
        // The URL function captures base by reference, so it reads the value at the moment of the
        // copy.
        QString base = u"http://127.0.0.1:8080"_s;
        int guides = 0;
        pages::RemoteConnectorCard card({u"Web assistants"_s, u"globe"_s, ui::ZEL::ink, u"Remote · public URL"_s, u"Summary"_s,
                                         [&base]() -> std::optional<QString> { return base + u"/mcp"_s; }},
                                        [&guides] { ++guides; }, timers.scheduler());
        card.show();
        // Read at the copy: a base URL changed since is the one copied.
        base = u"http://10.0.0.2:9000/"_s;
        card.copyButton()->button()->click();
        // The base ends with a slash and nothing trims it, so the copied URL holds a double slash.
        QCOMPARE(QGuiApplication::clipboard()->text(), u"http://10.0.0.2:9000//mcp"_s);
        QCOMPARE(card.copyButton()->button()->text(), u"Copied!"_s);
        // A second copy within the time: the first reset ends the confirmation.
        card.copyButton()->button()->click();
        // Runs only the first queued reset; it already restores the label although a second reset
        // is still pending.
        timers.runNext();
        QCOMPARE(card.copyButton()->button()->text(), u"Copy URL"_s);
        card.guideButton()->click();
        QCOMPARE(guides, 1);

        // A card with no URL function gets no copy button at all.
        pages::RemoteConnectorCard bare({u"X"_s, u"globe"_s, ui::ZEL::ink, u"k"_s, u"s"_s, {}}, [] {}, timers.scheduler());
        QVERIFY(!bare.copyButton());
    }
};

QTEST_MAIN(TunnelTest)
#include "tst_tunnel.moc"
