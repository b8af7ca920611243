/*
 * Exercises the dashboard window, its main menu and the update checker through Qt Test private
 * slots, which QTEST_MAIN runs in declaration order. initTestCase points user folders at a
 * temporary directory and sets the organisation and application names before any later slot builds
 * a window or writes a preference. The geometry and feed checks are table-driven: each _data slot
 * adds named rows, and the matching test reads one row at a time through QFETCH. The update tests
 * serve a feed from a local HttpPeer and point UpdateChecker at it through a preference that the
 * test resets to an empty string at its end.
 */
#include "app/DashboardWindow.h"
#include "app/MainMenu.h"
#include "app/UpdateChecker.h"
#include "engine/KeychainStore.h"
#include "support/HttpPeer.h"
#include "support/TestSupport.h"
#include "ui/Modal.h"
#include "ui/Overlay.h"
#include "ui/Zel.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

using namespace olvane;
using namespace olvane::app;
using namespace olvane::test;

namespace {
// Searches one level deep, through the submenu of each top-level menu bar action, and returns the
// first action whose text matches exactly, or nullptr. Callers dereference the result directly,
// and the text must match in full, including the ellipsis character in "Check for Updates…".
QAction *findAction(QMenuBar *bar, const QString &text)
{
    for (QAction *top : bar->actions()) {
        for (QAction *action : top->menu()->actions()) {
            if (action->text() == text)
                return action;
        }
    }
    return nullptr;
}
} // namespace

// The temporary directory is a member, so it lives as long as the test object and the folders set
// in initTestCase stay valid for every slot.
class DashboardWindowTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_userFolders;

private Q_SLOTS:
    void initTestCase()
    {
        // This must run before any window or preference is created, so that nothing reads or
        // writes the real user folders.
        useTemporaryUserFolders(m_userFolders.path());
        QCoreApplication::setOrganizationName(QStringLiteral("OlvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("dashboardwindow"));
    }

    // The first size keeps 1360 × 860 where it fits and otherwise fits the screen's available
    // area (a 2× desktop on 1920 × 1080, a 1366 × 768 laptop at 1.4), with the frame on screen.
    void firstGeometryFitsTheScreen_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::newRow("large screen") << QRect(0, 0, 2560, 1400) << QSize(1360, 860);
        QTest::newRow("second screen with a panel") << QRect(1920, 30, 1920, 1050) << QSize(1360, 860);
        // In this row the 500-pixel minimum height wins over the 516 available, so the frame
        // cannot fit and the test's else branch applies. In the 1600x900 row, by contrast, the
        // width keeps 1360 while the 876 available height leaves 828.
        QTest::newRow("1920x1080 at 2x") << QRect(0, 0, 960, 516) << QSize(944, 500);
        QTest::newRow("1366x768 at 1.4") << QRect(0, 0, 975, 548) << QSize(959, 500);
        QTest::newRow("1600x900") << QRect(0, 24, 1600, 876) << QSize(1360, 828);
    }
    void firstGeometryFitsTheScreen()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        const QRect first = DashboardWindow::firstGeometry(available);
        QCOMPARE(first.size(), size);
        QVERIFY(first.left() >= available.left() && first.top() >= available.top());
        const QRect frame(first.topLeft(), first.size() + DashboardWindow::decorationAllowance);
        // The frame can fit only when the available height holds the minimum window plus the
        // decoration. Otherwise the test requires only that the frame's top sits on the available
        // top.
        if (available.height() >= DashboardWindow::minimumWindowSize.height() + DashboardWindow::decorationAllowance.height())
            QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        else
            QCOMPARE(frame.top(), available.top()); // the title bar stays reachable
    }

    void geometryTitleAndBackground()
    {
        DashboardWindow window;
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(window.size(), DashboardWindow::firstGeometry(available).size());
        // The bounds use max with 800 and 500 because, on a screen smaller than the minimum size,
        // the minimum wins over the screen.
        QVERIFY(window.width() <= std::max(available.width(), 800) && window.height() <= std::max(available.height(), 500));
        QVERIFY(available.contains(window.pos()));
        QCOMPARE(window.minimumSize(), QSize(800, 500));
        QCOMPARE(window.windowTitle(), QStringLiteral("Olvane"));
        window.resize(600, 300);
        // A resize below the minimum is clamped up to 800×500.
        QCOMPARE(window.size(), QSize(800, 500));
        // The pixel at (400, 400) lies inside even the minimum window. The override is reset
        // afterwards so that later slots see the system appearance.
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            const QImage image = window.grab().toImage();
            QCOMPARE(image.pixelColor(400, 400), dark ? QColor(0x0A, 0x0A, 0x0A) : QColor(0xF7, 0xF7, 0xF7));
        }
        ui::Appearance::instance().setOverride(std::nullopt);
    }

    void rootViewSitsUnderTheOverlayLayers()
    {
        DashboardWindow window;
        // QPointer becomes null once the placeholder is deleted. QTRY_VERIFY polls the event loop,
        // so that deletion may happen after setRootView returns.
        QPointer<QWidget> placeholder = window.rootView();
        auto *shell = new QWidget;
        window.setRootView(shell);
        QCOMPARE(window.rootView(), shell);
        QTRY_VERIFY(!placeholder);
        // Only direct children are counted, so the shell's own widgets do not appear among the
        // layers.
        const QList<QWidget *> layers = window.overlayRoot()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        // Children paint in order: the shell first, the modal layer last.
        QCOMPARE(layers.indexOf(shell), 0);
        QVERIFY(qobject_cast<ui::ZELModalHost *>(layers.last()));
        QVERIFY(ui::overlayHostAvailable(shell));
    }

    void closingHidesTheSameWindow()
    {
        DashboardWindow window;
        window.showDashboard();
        QVERIFY(window.isVisible());
        window.close();
        QVERIFY(!window.isVisible());
        window.showDashboard();
        QVERIFY(window.isVisible());
        // The window must be active for the Ctrl+W key click to reach it. Ctrl+W then hides the
        // window the same way close() does.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!window.isVisible());
        window.showDashboard();
        QVERIFY(window.isVisible());
    }

    // Minimised, the window puts its pages away as a closed one does (their timers stop), says it
    // is off screen, and gives the keyboard focus back where it was when restored.
    void minimisingPutsThePagesAway()
    {
        DashboardWindow window;
        auto *root = new QWidget;
        auto *field = new QLineEdit(root);
        new QVBoxLayout(root);
        root->layout()->addWidget(field);
        window.setRootView(root);
        window.showDashboard();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        // The spy is made after showing, so only changes from the minimise onwards are counted;
        // exactly one signal is expected for the minimise.
        QSignalSpy onScreen(&window, &DashboardWindow::onScreenChanged);
        window.showMinimized();
        QVERIFY(!root->isVisible());
        QCOMPARE(onScreen.size(), 1);
        QCOMPARE(onScreen.last().at(0).toBool(), false);
        window.showDashboard();
        QVERIFY(root->isVisible());
        QCOMPARE(onScreen.last().at(0).toBool(), true);
        // Focus returns to the field that held it before minimising.
        QCOMPARE(window.focusWidget(), field);
        window.close();
        QCOMPARE(onScreen.last().at(0).toBool(), false);
    }

    void editMenuActsOnTheFocusedField()
    {
        DashboardWindow window;
        bool quit = false;
        // Only the third callback, the quit one, is given; the other two are nullptr.
        QMenuBar *bar = buildMainMenu(&window, {nullptr, nullptr, [&] { quit = true; }});
        window.setMainMenu(bar);
        auto *field = new QLineEdit;
        window.setRootView(field);
        window.showDashboard();
        field->setFocus();
        // Focus arrives through the event loop once the window is shown, so the check polls.
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("abc"));
        // A single Undo removes all three typed characters.
        findAction(bar, QStringLiteral("Undo"))->trigger();
        QCOMPARE(field->text(), QString());
        QAction *redo = findAction(bar, QStringLiteral("Redo"));
        QCOMPARE(redo->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        redo->trigger();
        QCOMPARE(field->text(), QStringLiteral("abc"));
        findAction(bar, QStringLiteral("Select All"))->trigger();
        QCOMPARE(field->selectedText(), QStringLiteral("abc"));
        findAction(bar, QStringLiteral("Quit Olvane"))->trigger();
        QVERIFY(quit);
        QVERIFY(findAction(bar, QStringLiteral("Check for Updates…")));
        findAction(bar, QStringLiteral("Check for Updates…"))->trigger(); // no action given: nothing happens
    }

    void updateFeedIsReadAndCompared_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("title");
        // 0.2.0 is newer than the current 0.1.0. The escaped slashes decode to the URL that the
        // test later looks for in the notice text.
        QTest::newRow("newer") << QByteArray("{\"version\":\"0.2.0\",\"url\":\"https:\\/\\/example.org\\/olvane\"}") << 200
                               << QStringLiteral("Update available");
        QTest::newRow("same") << QByteArray(R"({"version":"0.1.0"})") << 200 << QStringLiteral("You're up to date");
        QTest::newRow("not a feed") << QByteArray("<html/>") << 200 << QStringLiteral("Couldn't check for updates");
        // The body is valid JSON, but the 500 status still makes the check fail.
        QTest::newRow("server error") << QByteArray("{}") << 500 << QStringLiteral("Couldn't check for updates");
    }
    void updateFeedIsReadAndCompared()
    {
        QFETCH(QByteArray, feed);
        QFETCH(int, status);
        QFETCH(QString, title);
        HttpPeer server;
        server.route("GET", "/feed.json", HttpResponse::json(feed, status));
        // The override preference sends the checker to the local server. Setting it to an empty
        // string at the end of the test undoes this.
        engine::KeychainStore::setPref(UpdateChecker::feedOverrideKey, server.url(QStringLiteral("/feed.json")).toString());
        UpdateChecker checker;
        checker.setCurrentVersion(QStringLiteral("0.1.0"));
        QStringList notices;
        // Each notice appends its title and then its text, so index 0 holds the title and index 1
        // the text.
        checker.setNotice([&](const QString &t, const QString &text) { notices << t << text; });
        checker.start();
        QVERIFY(checker.isPackaged());
        // waitFor runs an event loop until the coroutine finishes, so the notice has been
        // delivered by the next line.
        QCoro::waitFor(checker.checkForUpdates());
        QCOMPARE(notices.value(0), title);
        QVERIFY(checker.canCheckForUpdates());
        if (title == QLatin1String("Update available"))
            QVERIFY(notices.value(1).contains(QStringLiteral("https://example.org/olvane")));
        engine::KeychainStore::setPref(UpdateChecker::feedOverrideKey, QString());
    }

    void feedLinksOnlyForTheWeb()
    {
        const QByteArray local = "{\"version\":\"1.0\",\"url\":\"file:///etc/passwd\"}";
        const QByteArray web = "{\"version\":\"1.0\",\"url\":\"https://a.example/x\"}";
        const QByteArray noVersion = "{\"version\":\"latest\"}";
        // A file URL is dropped and becomes an empty QUrl, while an https link is kept as given.
        QCOMPARE(UpdateFeedEntry::parse(local)->downloadUrl, QUrl());
        QCOMPARE(UpdateFeedEntry::parse(web)->downloadUrl, QUrl(QStringLiteral("https://a.example/x")));
        // A non-numeric version such as "latest" makes parse return a false result.
        QVERIFY(!UpdateFeedEntry::parse(noVersion));
    }
};

// The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(DashboardWindowTest)
#include "tst_dashboardwindow.moc"
