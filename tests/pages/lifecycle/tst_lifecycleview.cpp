/*
 * Exercises the lifecycle page's widget against the scripted peer. It covers the state selector
 * and the empty title, the move menu and the ways it opens, refused and accepted moves, and the
 * pass line in the header. It also covers the error pane and its Retry, deletion during a load,
 * and a reopened page following transfers an earlier page started. The last two tests check timer
 * wake-ups off screen and take screenshots in light and dark appearance. Cleanup resets the
 * relative-time refresh interval and the shared modal centre's items because both are
 * process-wide. Most checks poll with QTRY_ macros because loads and moves finish on the event
 * loop.
 */
#include "pages/PageFakes.h"
#include "pages/lifecycle/LifecycleFixtures.h"
#include "pages/lifecycle/LifecycleListModel.h"
#include "pages/lifecycle/LifecycleRowDelegate.h"
#include "pages/lifecycle/LifecycleView.h"
#include "support/ListFocus.h"
#include "support/TestSupport.h"
#include "support/TimerWakeUps.h"
#include "ui/AsyncButton.h"
#include "ui/ErrorPane.h"
#include "ui/Inputs.h"
#include "ui/Modal.h"
#include "ui/SmallViews.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"

#include <QAbstractItemModelTester>
#include <QMenu>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace olvane;
using namespace olvane::lifecycletest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::LifecycleView;
using test::HttpResponse;
using Content = pages::LifecycleState::Content;

namespace {

// Returns the menu's action labels in the order the menu holds them.
QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->text());
    return texts;
}

// Returns a label's text only while it would show within its window, and an empty string
// otherwise. A hidden label that still holds old text therefore compares as empty.
QString shownText(const QLabel *label)
{
    return label->isVisibleTo(label->window()) ? label->text() : QString();
}

// Six activated memories with varied contents, importances, evergreen flags and types, used for
// the screenshots. The fifth is much longer than the rest.
QList<MemoryFixture> realisticMemories()
{
    return {
        {u"m1"_s, u"activated"_s, u"Dana prefers short written status updates over meetings, ideally before 10am on Mondays."_s, 0.82, true, u"semantic"_s},
        {u"m2"_s, u"activated"_s, u"The staging database is rebuilt from the nightly snapshot; never run migrations against it by hand."_s, 0.9, false, u"procedural"_s},
        {u"m3"_s, u"activated"_s, u"Lee handed the onboarding revamp over to Dana on 2 December."_s, 0.5, false, u"episodic"_s},
        {u"m4"_s, u"activated"_s, u"Invoices go out on the first working day of the month."_s, 0.64, true, u"fact"_s},
        {u"m5"_s, u"activated"_s, u"Answer in British English; keep code comments short and say why, not what. Long lists belong in tables, "
                                  "and every table needs a one-line caption saying what it shows and where the numbers came from."_s,
         0.71, false, u"semantic"_s},
        {u"m6"_s, u"activated"_s, u"Release notes are drafted in the shared doc and reviewed by two people."_s, 0.35, false, u"procedural"_s},
    };
}

} // namespace

class LifecycleViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Resources are set up once, before any widget is built.
    void initTestCase() { ui::initResources(); }
    void init() { m_rig = std::make_unique<pagetest::PageRig>(); }
    void cleanup()
    {
        // The interval is put back to its default because quietOffScreen shortens it.
        ui::RelativeTimeText::setRefreshInterval(ui::RelativeTimeText::refreshMs);
        ui::ZELModalCenter::shared().setItems({});
        pagetest::settle();
        m_rig.reset();
    }

    // The first visit lists "generated"; choosing a segment asks for that state; an empty one says so.
    void selectorAndEmptyTitle()
    {
        serveState(*m_rig->peer, u"generated"_s, {{u"g1"_s}, {u"g2"_s}});
        serveState(*m_rig->peer, u"archived"_s, {});
        LifecycleView view(m_rig->env());
        // The tester checks the model's signals and invariants for as long as it lives and reports
        // through QtTest, so every change the load makes to the list is checked.
        QAbstractItemModelTester tester(view.listModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        view.resize(900, 500);
        view.show();
        QTRY_COMPARE(view.listModel()->rowCount(), 2);
        QCOMPARE(view.contentPane(), view.paneFor(Content::list));
        QCOMPARE(view.stateSelector()->labelAt(0), u"Generated"_s);
        QCOMPARE(view.stateSelector()->selectedIndex(), 0);

        // Index 3 is the archived segment, which the request target below confirms. Selecting it
        // starts the load by itself.
        view.stateSelector()->select(3);
        QTRY_COMPARE(view.contentPane(), view.paneFor(Content::empty));
        QCOMPARE(m_rig->peer->lastRequest().target, QByteArray("/v1/memories?limit=200&lifecycle=archived"));
        // The empty pane's title is found by its object name.
        auto *title = view.contentPane()->findChild<QLabel *>(u"title"_s);
        QVERIFY(title);
        QCOMPARE(title->text(), u"No memories in 'archived'."_s);
    }

    void moveMenu_data()
    {
        QTest::addColumn<QString>("lifecycle");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("activated") << u"activated"_s
                                   << QStringList{u"Move to Generated"_s, u"Move to Merged"_s, u"Move to Archived"_s,
                                                  u"Move to Expired"_s};
        QTest::newRow("unknown state") << u"superseded"_s
                                       << QStringList{u"Move to Generated"_s, u"Move to Activated"_s, u"Move to Merged"_s,
                                                      u"Move to Archived"_s, u"Move to Expired"_s};
    }
    void moveMenu()
    {
        QFETCH(QString, lifecycle);
        QFETCH(QStringList, items);
        // The row is listed under "generated" but carries its own lifecycle. The menu drops that
        // own lifecycle, not the selected state: an activated row offers Generated but no
        // Activated.
        serveState(*m_rig->peer, u"generated"_s, {{u"x1"_s, lifecycle}});
        LifecycleView view(m_rig->env());
        view.show();
        QTRY_COMPARE(view.listModel()->rowCount(), 1);
        // The menu has no parent, so the unique_ptr owns it.
        std::unique_ptr<QMenu> menu(view.buildMoveMenu(0, nullptr));
        QCOMPARE(actionTexts(menu.get()), items);
    }

    // The glyph at the row's end opens the menu; a click on the text does not, Return does. The
    // list is named and marks the row the keyboard is on.
    void menuOpensFromGlyphAndKeyboard()
    {
        serveState(*m_rig->peer, u"generated"_s, {{u"g1"_s}, {u"g2"_s}});
        LifecycleView view(m_rig->env());
        view.resize(800, 400);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTRY_COMPARE(view.listModel()->rowCount(), 2);
        const QStringList stops = test::silentListStops(&view);
        QVERIFY2(stops.isEmpty(), qPrintable(stops.join(u"\n"_s)));
        QSignalSpy requested(view.list(), &pages::LifecycleListView::moveMenuRequested);
        const QRect row = view.list()->visualRect(view.listModel()->index(1, 0));
        // A click 120 px into the row, on its text, must not request the menu.
        QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 120, row.center().y()));
        QCOMPARE(requested.size(), 0);
        // menuRect maps a row's rectangle to its glyph's rectangle. A click at the glyph's centre
        // requests the menu for row 1.
        const QPoint glyph = pages::LifecycleRowDelegate::menuRect(row).center().toPoint();
        QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, glyph);
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.last().at(0).toInt(), 1);
        // An open popup would take the key press meant for the list, so it is closed first.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        view.list()->setFocus();
        view.list()->setCurrentIndex(view.listModel()->index(0, 0));
        // Return on the current row, row 0, requests the menu for row 0.
        QTest::keyClick(view.list(), Qt::Key_Return);
        QCOMPARE(requested.size(), 2);
        QCOMPARE(requested.last().at(0).toInt(), 0);
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    // A refused move shows its wording in red over the list; the next move clears it and a
    // successful one reloads the list.
    void moveFromMenu()
    {
        serveState(*m_rig->peer, u"generated"_s, {{u"g1"_s}, {u"g2"_s}});
        m_rig->peer->route("POST", "/v1/memories/g1/transition", HttpResponse::text("cannot leave generated yet", 409));
        LifecycleView view(m_rig->env());
        view.show();
        QTRY_COMPARE(view.listModel()->rowCount(), 2);
        // Row 0 is g1, a generated memory, so its menu reads Activated, Merged, Archived, Expired.
        std::unique_ptr<QMenu> menu(view.buildMoveMenu(0, nullptr));
        menu->actions().at(2)->trigger(); // Move to Archived
        QTRY_COMPARE(shownText(view.transitionErrorLabel()), u"HTTP 409: cannot leave generated yet"_s);
        // A refused move does not reload, so both rows are still listed.
        QCOMPARE(view.listModel()->rowCount(), 2);

        // The 200 ms delay keeps the move in flight long enough for the error label to be checked
        // while it runs.
        m_rig->peer->route("POST", "/v1/memories/g1/transition", HttpResponse::json("{}").after(200ms));
        serveState(*m_rig->peer, u"generated"_s, {{u"g2"_s}});
        // The same menu is used again and is still bound to row 0, g1.
        menu->actions().at(0)->trigger(); // Move to Activated
        QTRY_COMPARE(shownText(view.transitionErrorLabel()), QString()); // cleared as the move starts
        QTRY_COMPARE(view.listModel()->rowCount(), 1);
        QCOMPARE(view.listModel()->memoryAt(0).id, u"g2"_s);
        QCOMPARE(QJsonDocument::fromJson(m_rig->peer->requests("POST", "/v1/memories/g1/transition").last().body)
                     .object().value(u"to"_s).toString(),
                 u"activated"_s);
    }

    // The pass button shows the engine's counts in the header and reloads the list.
    void passLine()
    {
        serveState(*m_rig->peer, u"generated"_s, {{u"g1"_s}});
        m_rig->peer->route("POST", "/v1/lifecycle/apply", HttpResponse::json(lifecycleReportJson(3, 1, 0)));
        LifecycleView view(m_rig->env());
        view.show();
        QTRY_COMPARE(view.listModel()->rowCount(), 1);
        // No pass has run yet, so the pass label is hidden.
        QVERIFY(!view.passLabel()->isVisibleTo(&view));
        // The new route makes the reload after the pass list two rows, which is what the next
        // check waits for.
        serveState(*m_rig->peer, u"generated"_s, {{u"g1"_s}, {u"g9"_s}});
        view.passButton()->click();
        QTRY_COMPARE(view.listModel()->rowCount(), 2);
        QCOMPARE(shownText(view.passLabel()), u"Pass: +3 activated \u00b7 1 archived \u00b7 0 expired"_s);

        // A failed pass goes to the button's alert and keeps the earlier line.
        m_rig->peer->route("POST", "/v1/lifecycle/apply", HttpResponse::text("locked", 423));
        // This time the pass is refused with 423.
        view.passButton()->click();
        QTRY_COMPARE(view.passButton()->errorMessage(), std::optional<QString>(u"HTTP 423: locked"_s));
        QCOMPARE(shownText(view.passLabel()), u"Pass: +3 activated \u00b7 1 archived \u00b7 0 expired"_s);
    }

    // With nothing listed a failed load shows the error; Retry loads again.
    void errorAndRetry()
    {
        m_rig->peer->route("GET", listTarget(u"generated"_s), HttpResponse::text("down", 503));
        LifecycleView view(m_rig->env());
        view.show();
        QTRY_COMPARE(view.contentPane(), view.paneFor(Content::error));
        // The error content is an ErrorPane, and the first button found under it is its Retry.
        auto *pane = qobject_cast<ui::ErrorPane *>(view.contentPane());
        QVERIFY(pane);
        QCOMPARE(pane->message(), u"HTTP 503: down"_s);
        serveState(*m_rig->peer, u"generated"_s, {{u"g1"_s}});
        auto *retry = pane->findChild<QAbstractButton *>();
        QVERIFY(retry);
        retry->click();
        QTRY_COMPARE(view.contentPane(), view.paneFor(Content::list));
    }

    // Leaving the page while its first load runs (run under AddressSanitizer).
    void leavingMidLoadIsClean()
    {
        // The first load is delayed by 300 ms, so the view is deleted while it is in flight. The
        // 500 ms wait lets the reply arrive afterwards.
        serveState(*m_rig->peer, u"generated"_s, {{u"g1"_s}}, 300ms);
        auto *view = new LifecycleView(m_rig->env());
        view->show();
        QVERIFY(m_rig->peer->waitForRequests(1));
        delete view;
        QTest::qWait(500);
        pagetest::settle();
    }

    // A page opened again while a transfer that an earlier one started runs shows it running and
    // keeps its button from starting another; when it ends, the line says how it went.
    void reopenedPageFollowsTransfers()
    {
        serveState(*m_rig->peer, u"generated"_s, {{u"g1"_s}});
        // The export answers after 100 ms with only a pack head. The import, further below, is
        // refused with 409 after 1500 ms, so the import ends last.
        m_rig->peer->route(
            "POST", "/v1/packs/export",
            HttpResponse::json(R"({"format":"olvane.pack/2","manifest":{"version":"2.1.0","counts":{"memories":412,"blocks":4}}})")
                .after(100ms));
        // Well after the export, which also has its file to write, however busy the machine.
        m_rig->peer->route("POST", "/v1/import", HttpResponse::text("pack version too new", 409).after(1500ms));
        // The picked file only needs to exist: the route refuses the import whatever is sent.
        QTemporaryDir dir;
        const QString exported = dir.filePath(u"store.contextpack.json"_s);
        const QString picked = dir.filePath(u"old.contextpack.json"_s);
        {
            QFile file(picked);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"({"format":"olvane.pack/1"})");
        }
        // The window stays while pages inside it are deleted and replaced. Overlay and modal hosts
        // are installed on it before it is shown.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(1000, 420);
        ui::installOverlayAndModalHosts(&window);
        window.show();
        const auto open = [&] {
            auto *view = new LifecycleView(m_rig->env());
            layout->addWidget(view);
            view->show();
            return view;
        };

        LifecycleView *first = open();
        // Both file choosers are replaced so that no dialog opens.
        first->state()->setSaveFileChooser([exported](const QString &) -> QCoro::Task<std::optional<QString>> { co_return exported; });
        first->state()->setOpenFileChooser([picked]() -> QCoro::Task<std::optional<QString>> { co_return picked; });
        first->exportButton()->click();
        first->importButton()->click();
        // Both requests are in flight before the page that started them is deleted.
        QVERIFY(m_rig->peer->waitForRequests(2));
        // The transfers keep running after their page is gone. m_rig->actions follows them until
        // it is idle.
        delete first;

        LifecycleView *again = open();
        // The fresh page picks up the transfers already running. Its pack line names the import,
        // and both transfer buttons are disabled. The pass button, which no transfer uses, stays
        // enabled.
        QCOMPARE(shownText(again->exportStatusLabel()), u"Importing\u2026"_s);
        QVERIFY(!again->exportButton()->isEnabled());
        QVERIFY(!again->importButton()->isEnabled());
        QVERIFY(again->passButton()->isEnabled());
        // The 5 s timeout covers the 1500 ms import with room to spare.
        QTRY_VERIFY_WITH_TIMEOUT(m_rig->actions->isIdle(), 5000);
        QVERIFY(again->exportButton()->isEnabled());
        QVERIFY(again->importButton()->isEnabled());
        QVERIFY(QFile::exists(exported));
        // The import ended last; its failure is also told in the tray, the page being gone.
        const QString failed = u"Could not import old.contextpack.json: HTTP 409: pack version too new"_s;
        QCOMPARE(shownText(again->exportStatusLabel()), failed);
        QVERIFY(again->state()->packLineFailed());
        // Notifications come one per transfer, in the order they ended: the export first, then the
        // import's failure.
        QCOMPARE(m_rig->actions->notifications,
                 (QStringList{u"Exported store.contextpack.json: Pack 2.1.0\u2026 \u00b7 412 memories, 4 blocks"_s, failed}));

        // The failed line is photographed in both appearances, and the override is cleared
        // afterwards.
        const QString folder = test::screenshotFolder();
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            pagetest::settle();
            QVERIFY(window.grab().save(folder + u"/lifecycle-import-failed"_s + (dark ? u"-dark.png"_s : u"-light.png"_s)));
        }
        ui::Appearance::instance().setOverride(std::nullopt);
    }

    // The rows' ages move on while the page is on screen; left, closed to the tray or minimised,
    // nothing in it wakes.
    void quietOffScreen()
    {
        // With a 40 ms refresh interval, the ages would be redrawn several times within the 300 ms
        // span if anything were left to wake.
        constexpr int span = 300;
        ui::RelativeTimeText::setRefreshInterval(40);
        serveState(*m_rig->peer, u"generated"_s, {{u"g1"_s}});
        QWidget window;
        auto *view = new LifecycleView(m_rig->env(), &window);
        (new QVBoxLayout(&window))->addWidget(view);
        window.resize(900, 500);
        window.show();
        QTRY_COMPARE(view->listModel()->rowCount(), 1);
        pagetest::settle();
        // The check passes only when wake-ups happen while the view is on screen and none happen
        // while it is off screen.
        QCOMPARE(test::wakeUpsOnAndOffScreen(view, span), test::onScreenOnly);
    }

    // Pictures for people to look at: $OLVANE_BUILD_DIR/screenshots/pages/lifecycle-*.png.
    void screenshots()
    {
        const QString folder = test::screenshotFolder();
        for (const bool dark : {false, true}) {
            const QString suffix = dark ? u"-dark.png"_s : u"-light.png"_s;
            ui::Appearance::instance().setOverride(dark);
            // The first visit lists "generated", served empty so that the empty pane can be
            // photographed. "activated" holds the six realistic memories.
            serveState(*m_rig->peer, u"generated"_s, {});
            serveState(*m_rig->peer, u"activated"_s, realisticMemories());
            m_rig->peer->route("POST", "/v1/lifecycle/apply", HttpResponse::json(lifecycleReportJson(3, 1, 0, 2)));
            m_rig->peer->route("POST", "/v1/packs/export",
                               HttpResponse::json(R"({"format":"olvane.pack/2","manifest":{"version":"2.1.0","counts":{"memories":412,"blocks":4}}})"));
            // m3's move is refused with 423, which gives the refused screenshot its error line.
            m_rig->peer->route("POST", "/v1/memories/m3/transition", HttpResponse::text("memory m3 is locked by a running merge", 423));
            QTemporaryDir dir;
            {
                // The window lives in an inner scope, so it is destroyed at the end of each pass,
                // before the next appearance is set. The temporary directory outlives it.
                QWidget window;
                auto *layout = new QVBoxLayout(&window);
                layout->setContentsMargins(0, 0, 0, 0);
                auto *view = new LifecycleView(m_rig->env());
                layout->addWidget(view);
                window.resize(1000, 600);
                ui::installOverlayAndModalHosts(&window);
                window.show();
                QTRY_COMPARE(view->contentPane(), view->paneFor(Content::empty));
                pagetest::settle();
                QVERIFY(window.grab().save(folder + u"/lifecycle-empty"_s + suffix));

                // Index 1 is the activated segment, which holds six rows.
                view->stateSelector()->select(1);
                QTRY_COMPARE(view->listModel()->rowCount(), 6);
                // The pass and the export both run, and both are waited for, so their lines are
                // shown before the list is photographed.
                view->passButton()->click();
                QTRY_VERIFY(view->passLabel()->isVisibleTo(view));
                const QString path = dir.filePath(u"pack.json"_s);
                view->state()->setSaveFileChooser([path](const QString &) -> QCoro::Task<std::optional<QString>> { co_return path; });
                view->exportButton()->click();
                QTRY_VERIFY(view->exportStatusLabel()->isVisibleTo(view));
                QTRY_VERIFY(!view->passButton()->isLoading());
                pagetest::settle();
                QVERIFY(window.grab().save(folder + u"/lifecycle-list"_s + suffix));

                // Row 2 is m3. For an activated row, action index 2 is Move to Archived, which the
                // route refuses with 423.
                std::unique_ptr<QMenu> menu(view->buildMoveMenu(2, nullptr));
                menu->actions().at(2)->trigger();
                QTRY_VERIFY(view->transitionErrorLabel()->isVisibleTo(view));
                pagetest::settle();
                QVERIFY(window.grab().save(folder + u"/lifecycle-refused"_s + suffix));
            }
        }
        // The appearance override is cleared so later tests use the platform's own appearance.
        ui::Appearance::instance().setOverride(std::nullopt);
    }

private:
    std::unique_ptr<pagetest::PageRig> m_rig;
};

QTEST_MAIN(LifecycleViewTest)
#include "tst_lifecycleview.moc"
