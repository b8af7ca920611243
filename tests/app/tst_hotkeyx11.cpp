// Runs against its own Xvfb server: the global Alt+C grab, the panel it toggles and a capture
// typed and saved with the keyboard. Skipped when Xvfb or xdotool is not installed.

#include "TrayFixture.h"
#include "app/CaptureTextEdit.h"
#include "app/QuickCapturePanel.h"
#include "app/QuickCaptureView.h"
#include "platform/GlobalHotKey.h"
#include "support/HttpPeer.h"
#include "support/TestSupport.h"
#include "ui/UiResources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

// Declared so that posix_spawn can pass the child this process's environment. main starts the
// server before it changes DISPLAY or the session variables, so Xvfb receives the environment the
// test was launched with.
extern char **environ;

using namespace olvane;
using namespace olvane::app;
using namespace olvane::test;

namespace {

// A private X server for this test process.
class XvfbServer
{
public:
    // Xvfb is started with -displayfd, which makes it choose a free display number and write that
    // number and a newline to the given descriptor. The parent reads the number through a pipe.
    // Returns false if Xvfb is not found, the pipe or spawn fails, or the pipe ends before any
    // digit arrives.
    bool start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return false;
        int fds[2];
        // fds[0] is the read end and fds[1] is the write end. The write end's number goes to the
        // child on its command line. The plain pipe call does not set close-on-exec, so the child
        // keeps the descriptor open across the spawn.
        if (::pipe(fds) != 0)
            return false;
        const QByteArray program = QFile::encodeName(xvfb);
        const QByteArray fdText = QByteArray::number(fds[1]);
        const char *argv[] = {program.constData(), "-displayfd", fdText.constData(), "-screen", "0", "1280x800x24",
                              "-nolisten", "tcp", nullptr};
        if (::posix_spawn(&m_pid, program.constData(), nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
            return false;
        ::close(fds[1]);
        // The parent closes its own copy of the write end before reading. If the server exits
        // without writing, the read then sees end-of-file and does not block forever.
        QByteArray number;
        char c = 0;
        // The loop reads one byte per call until a newline, end-of-file or an error. This blocking
        // read is also what waits for the server to come up.
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number.append(c);
        ::close(fds[0]);
        // An empty number means the server wrote nothing before its end of the pipe closed.
        if (number.isEmpty())
            return false;
        // For example, "99\n" written by the server gives ":99". main exports this value as
        // DISPLAY.
        m_display = ":" + number;
        return true;
    }
    // Only a successful spawn sets m_pid, so no signal is sent otherwise. waitpid reaps the server
    // before the destructor returns. In main the server is the first local, so it is destroyed
    // after the test object and the QApplication.
    ~XvfbServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    QByteArray display() const { return m_display; }

private:
    pid_t m_pid = 0;
    QByteArray m_display;
};

// main sets this before the QApplication exists. initTestCase reads it and skips the whole class
// when either tool is missing.
bool g_xAvailable = false;

// Runs xdotool synchronously and compares its exit status with 0. A failing QCOMPARE returns from
// this helper only; the failure is recorded, but the calling test function carries on.
void xdotool(const QStringList &arguments)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
}

} // namespace

// One fixture, engine and manager serve every test function: initTestCase builds them and
// cleanupTestCase tears them down. init brings each test back to a closed panel, an empty draft
// and an empty request log.
class HotKeyX11Test : public QObject
{
    Q_OBJECT

    QTemporaryDir m_userFolders;
    // Owns the engine that m_engine points into, so m_engine is valid only while this is alive.
    std::unique_ptr<TrayFixture> m_fixture;
    HttpPeer *m_engine = nullptr;
    // cleanupTestCase resets this before m_fixture.
    std::unique_ptr<MenuBarManager> m_manager;

    // Valid only after initTestCase has built m_manager.
    QuickCaptureWindowController *controller() const { return m_manager->quickCapture(); }

    // Opens the panel with the hot key and types into its editor.
    QuickCapturePanel *openAndType(const QString &text)
    {
        // Each wait returns null on timeout, and the caller's QVERIFY(panel) then fails. Typing
        // waits for the editor to have focus because `xdotool type` sends keys to whatever window
        // holds the focus.
        xdotool({QStringLiteral("key"), QStringLiteral("alt+c")});
        if (!QTest::qWaitFor([this] { return controller()->isPanelVisible(); }))
            return nullptr;
        QuickCapturePanel *panel = controller()->panel();
        if (!QTest::qWaitFor([panel] { return panel->view()->editor()->hasFocus(); }))
            return nullptr;
        xdotool({QStringLiteral("type"), text});
        // Waiting for the state's text to equal the whole string makes sure every typed key has
        // arrived before the caller presses Ctrl+Return.
        if (!QTest::qWaitFor([panel, text] { return panel->view()->state()->text() == text; }))
            return nullptr;
        return panel;
    }

private Q_SLOTS:
    // The temporary user folders and the application's names are set before the fixture and the
    // manager are made. The final check makes sure the Alt+C grab succeeded on the private server,
    // which every xdotool-driven test depends on.
    void initTestCase()
    {
        if (!g_xAvailable)
            QSKIP("Xvfb or xdotool is not installed");
        useTemporaryUserFolders(m_userFolders.path());
        QCoreApplication::setOrganizationName(QStringLiteral("OlvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("hotkeyx11"));
        ui::initResources();
        m_fixture = std::make_unique<TrayFixture>();
        m_engine = &m_fixture->engine;
        m_manager = m_fixture->makeManager(true);
        QVERIFY(m_manager->hotKey()->isRegistered());
    }

    void cleanupTestCase()
    {
        m_manager.reset();
        m_fixture.reset();
    }

    // Each test starts with an empty shared draft, no recorded requests and a 201 answer for POST
    // /v1/memories. An open panel is dismissed with reduced motion so it is gone at once. The
    // override is then cleared with nullopt, so the test itself runs with the controller's own
    // setting.
    void init()
    {
        QuickCaptureDraft::shared() = QuickCaptureDraft();
        m_engine->clearRequests();
        m_engine->route("POST", "/v1/memories", HttpResponse::json("{}", 201));
        if (controller()->panel()) {
            controller()->setReduceMotionForTesting(true);
            controller()->dismiss();
        }
        controller()->setReduceMotionForTesting(std::nullopt);
    }

    // The rows turn on Caps Lock or Num Lock before Alt+C, so the grab has to fire with those lock
    // modifiers in the event state too.
    void altCTogglesThePanel_data()
    {
        QTest::addColumn<QStringList>("before"); // keys pressed first (a lock turned on)
        QTest::newRow("plain") << QStringList();
        QTest::newRow("caps lock on") << QStringList{QStringLiteral("Caps_Lock")};
        QTest::newRow("num lock on") << QStringList{QStringLiteral("Num_Lock")};
    }
    // Each key in `before` is pressed once before Alt+C and once after the panel is gone, so the
    // lock is toggled back for the next row. The second Alt+C has to remove the panel entirely,
    // not merely hide it.
    void altCTogglesThePanel()
    {
        QFETCH(QStringList, before);
        for (const QString &key : before)
            xdotool({QStringLiteral("key"), key});
        xdotool({QStringLiteral("key"), QStringLiteral("alt+c")});
        QTRY_VERIFY(controller()->isPanelVisible());
        xdotool({QStringLiteral("key"), QStringLiteral("alt+c")});
        QTRY_VERIFY(!controller()->panel());
        for (const QString &key : before)
            xdotool({QStringLiteral("key"), key});
    }

    // Holding Alt+C: the server repeats the key, either as presses without releases (XKB's
    // detectable auto-repeat) or as a release and a press with the same timestamp each time.
    // Either way the panel toggles once per real press.
    void heldKeysToggleOnce_data()
    {
        QTest::addColumn<bool>("detectable");
        QTest::newRow("presses without releases") << true;
        QTest::newRow("release and press at the same time") << false;
    }
    void heldKeysToggleOnce()
    {
        QFETCH(bool, detectable);
        // The native X11 interface supplies the connection. The root window of the first screen is
        // used as both root and event window of the made-up events.
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY(x11);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x11->connection())).data->root;
        platform::GlobalHotKey *hotKey = m_manager->hotKey();
        QSignalSpy toggles(hotKey, &platform::GlobalHotKey::activated);
        quint32 now = 1000000;
        // Builds a key event in memory and passes it straight to the hot key's native event
        // filter, so nothing goes through the X server. Each event carries the current `now` as
        // its timestamp, physicalCKeycode as its key and `state` as its modifier mask.
        const auto send = [&](quint8 type, quint16 state) {
            xcb_key_press_event_t key{};
            key.response_type = type;
            key.detail = platform::GlobalHotKey::physicalCKeycode;
            key.time = now;
            key.root = root;
            key.event = root;
            key.state = state;
            hotKey->nativeEventFilter("xcb_generic_event_t", &key, nullptr);
        };
        // Trace of hold(12) from now = 1000000: the press is at 1000000 and the repeats come at
        // 1000533, 1000566 … 1000896. Without detectable repeat, each repeat is a release and a
        // press with the same timestamp. The final release, with no modifier bits, comes at
        // 1000936.
        const auto hold = [&](int repeats) {
            send(XCB_KEY_PRESS, XCB_MOD_MASK_1);
            now += 500;
            for (int i = 0; i < repeats; ++i) {
                now += 33;
                if (!detectable)
                    send(XCB_KEY_RELEASE, XCB_MOD_MASK_1);
                send(XCB_KEY_PRESS, XCB_MOD_MASK_1);
            }
            now += 40;
            send(XCB_KEY_RELEASE, 0); // Alt let go first
        };

        // Twelve repeats must still give one activation. The 100 ms wait gives any late toggle
        // time to show before the count is checked.
        hold(12);
        QTRY_VERIFY(controller()->isPanelVisible());
        QTest::qWait(100);
        QCOMPARE(toggles.size(), 1);
        QVERIFY(controller()->isPanelVisible());

        // A second hold that starts 700 after the last release is a new real press, so it closes
        // the panel and brings the count to 2.
        now += 700;
        hold(12);
        QTRY_VERIFY(!controller()->panel());
        QTest::qWait(100);
        QCOMPARE(toggles.size(), 2);

        // Two quick presses are two toggles.
        now += 400;
        // hold(0) is a press with its release 540 later. The second press comes 120 after that
        // release, and the two must count as two toggles: the panel opens and then closes, ending
        // at 4.
        hold(0);
        now += 120;
        hold(0);
        QTRY_COMPARE(toggles.size(), 4);
        QTest::qWait(100);
        QVERIFY(!controller()->panel());
    }

    void otherChordsDoNothing_data()
    {
        QTest::addColumn<QString>("chord");
        QTest::newRow("alt+shift+c") << QStringLiteral("alt+shift+c");
        QTest::newRow("ctrl+c") << QStringLiteral("ctrl+c");
        QTest::newRow("alt+v") << QStringLiteral("alt+v");
    }
    // No event marks success here, so the test waits a fixed 300 ms for any wrongly opened panel
    // to appear.
    void otherChordsDoNothing()
    {
        QFETCH(QString, chord);
        xdotool({QStringLiteral("key"), chord});
        QTest::qWait(300);
        QVERIFY(!controller()->panel());
    }

    // The whole path runs through X: Alt+C, typing and Ctrl+Return. QJsonObject::keys() is sorted,
    // so the list checks for exactly these five fields. Without earlier choices the capture goes
    // to space "session", is not evergreen and starts its tags with quick_capture.
    void capturesWithTheKeyboard()
    {
        QuickCapturePanel *panel = openAndType(QStringLiteral("Call Ana"));
        QVERIFY(panel);
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Return")});
        QTRY_COMPARE(m_engine->requests("POST", "/v1/memories").size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(m_engine->lastRequest().body).object();
        QCOMPARE(body.keys(), (QStringList{QStringLiteral("content"), QStringLiteral("evergreen"), QStringLiteral("memory_type"),
                                           QStringLiteral("space"), QStringLiteral("tags")}));
        QCOMPARE(body.value(QStringLiteral("content")).toString(), QStringLiteral("Call Ana"));
        QCOMPARE(body.value(QStringLiteral("memory_type")).toString(), QStringLiteral("episodic"));
        QCOMPARE(body.value(QStringLiteral("space")).toString(), QStringLiteral("session"));
        QCOMPARE(body.value(QStringLiteral("tags")).toArray().first().toString(), QStringLiteral("quick_capture"));
        QCOMPARE(body.value(QStringLiteral("evergreen")).toBool(), false);
        QTRY_COMPARE(panel->view()->state()->statusText(), QStringLiteral("Saved"));
        // The clock starts once "Saved" has been seen, so a close that comes at least 500 ms later
        // shows that "Saved" stays on screen for a while.
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->panel(), 3000);
        QVERIFY(clock.elapsed() >= 500);
    }

    void rejectedCaptureStaysInThePanel()
    {
        // Overrides init's route for this test. The plain-text body of the 400 answer becomes part
        // of the status text.
        m_engine->route("POST", "/v1/memories", HttpResponse::text("invalid space", 400));
        QuickCapturePanel *panel = openAndType(QStringLiteral("draft"));
        QVERIFY(panel);
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Return")});
        QTRY_COMPARE(panel->view()->state()->statusText(), QStringLiteral("HTTP 400: invalid space"));
        // The 1200 ms wait is there to let any scheduled close happen. The same panel and its text
        // must still be there afterwards.
        QTest::qWait(1200);
        QCOMPARE(controller()->panel(), panel);
        QCOMPARE(panel->view()->state()->text(), QStringLiteral("draft"));
    }
};

// DISPLAY and QT_QPA_PLATFORM are set before the QApplication is constructed, because the platform
// plugin reads them at that point. The Wayland variables are removed so that Qt picks the private
// X server.
int main(int argc, char *argv[])
{
    XvfbServer server;
    g_xAvailable = !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() && server.start();
    if (g_xAvailable) {
        qputenv("DISPLAY", server.display());
        qputenv("QT_QPA_PLATFORM", "xcb");
        // An X11 session, whatever session this test was started from.
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("XDG_SESSION_TYPE");
    }
    QApplication app(argc, argv);
    // Dismissing the panel, often the only window, then does not make the application quit.
    app.setQuitOnLastWindowClosed(false);
    HotKeyX11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotkeyx11.moc"
