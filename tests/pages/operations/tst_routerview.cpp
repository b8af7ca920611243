/*
 * Tests the router page by running a RouterView against the fake HTTP peer in PageRig, which
 * answers POST /admin/router/intent with whatever response is routed to it. Each test builds a
 * rig, shows the view at 800x600, types into the "routerQuery" editor and clicks the page's
 * AsyncButton. It then polls the view's state until a result exists and settles layout before
 * reading widgets. A route can be replaced between clicks, so one view sees a success and then a
 * failure or a longer answer. The screenshot test sets an appearance override for each pass and
 * clears it after the loop.
 */
#include "pages/PageFakes.h"
#include "support/HttpPeer.h"

#include "pages/operations/RouterView.h"
#include "ui/AsyncButton.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <QtTest>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using pages::RouterView;
using pagetest::PageRig;
using pagetest::settle;
using test::HttpResponse;

namespace {

// Returns the first AsyncButton found under root. The tests treat it as the page's run button, and
// the result is null if there is none.
ui::AsyncButton *testButton(const QWidget &root)
{
    return root.findChild<ui::AsyncButton *>();
}

// True when any ZelLabel under root has exactly this text and would be visible if root were shown.
// isVisibleTo ignores root's own visibility, so a hidden heading such as "Result" counts as
// absent.
bool showsText(const QWidget &root, const QString &text)
{
    for (const auto *label : root.findChildren<ui::ZelLabel *>())
        if (label->isVisibleTo(&root) && label->text() == text)
            return true;
    return false;
}

} // namespace

class RouterViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Resources are loaded once, before any test builds a view.
    void initTestCase() { ui::initResources(); }

    void runShowsSortedRowsAndAFailureShowsAlertAndLine()
    {
        PageRig rig;
        // The keys arrive as "b", "a", "A". Row 0 must read "A: 3" and row 2 "b: 1", so the rows
        // are sorted by key and each row is written as "key: value".
        rig.peer->route("POST", "/admin/router/intent", HttpResponse::json(R"({"b":"1","a":"2","A":"3"})"));
        RouterView view(rig.env());
        view.resize(800, 600);
        view.show();
        auto *editor = view.findChild<QPlainTextEdit *>(u"routerQuery"_s);
        // Before any text is typed, the button is disabled and the "Result" heading is hidden.
        QVERIFY(!testButton(view)->isEnabled());
        QVERIFY(!showsText(view, u"Result"_s));
        // Spaces and newlines alone still leave the button disabled.
        editor->setPlainText(u" \n "_s);
        QVERIFY(!testButton(view)->isEnabled());
        editor->setPlainText(u"what did I decide about pricing?"_s);
        QVERIFY(testButton(view)->isEnabled());

        QTest::mouseClick(testButton(view), Qt::LeftButton);
        // QTRY_VERIFY runs the event loop while it polls, so the HTTP round trip can finish.
        // settle then lets layout catch up before visibility is checked.
        QTRY_VERIFY(view.state()->hasResult());
        settle();
        QVERIFY(showsText(view, u"Result"_s));
        auto *rows = view.findChild<QListView *>(u"routerResult"_s);
        QVERIFY(rows->isVisibleTo(&view));
        QCOMPARE(rows->model()->rowCount(), 3);
        QCOMPARE(rows->model()->index(0, 0).data().toString(), u"A: 3"_s);
        QCOMPARE(rows->model()->index(2, 0).data().toString(), u"b: 1"_s);

        // Replacing the route makes the next click fail with status 404 and a plain-text body.
        rig.peer->route("POST", "/admin/router/intent", HttpResponse::text("router disabled", 404));
        // Waits for the button to come back from the first run before clicking again.
        QTRY_VERIFY(testButton(view)->isEnabled());
        QTest::mouseClick(testButton(view), Qt::LeftButton);
        QTRY_VERIFY(testButton(view)->isShowingError());
        settle();
        // The status and the body are joined as "HTTP 404: router disabled". This text appears
        // both on the button and in a label, and the earlier result's heading is hidden.
        QCOMPARE(testButton(view)->errorMessage(), std::optional<QString>(u"HTTP 404: router disabled"_s));
        QVERIFY(showsText(view, u"HTTP 404: router disabled"_s));
        QVERIFY(!showsText(view, u"Result"_s));
    }

    // The result has nothing to act on: Tab passes it by, unless it is taller than its space,
    // when Tab reaches it to scroll it.
    void resultTakesTheKeyboardOnlyToScroll()
    {
        PageRig rig;
        // Builds 60 keys, zero-padded to "key00".."key59" so their sorted order matches insertion
        // order. Sixty rows are more than the 600-pixel-high view can show.
        QJsonObject many;
        for (int i = 0; i < 60; ++i)
            many.insert(u"key%1"_s.arg(i, 2, 10, QLatin1Char('0')), u"value"_s);
        // The first run gives one row, which fits in its space.
        rig.peer->route("POST", "/admin/router/intent", HttpResponse::json(R"({"a":"1"})"));
        RouterView view(rig.env());
        view.resize(800, 600);
        view.show();
        view.findChild<QPlainTextEdit *>(u"routerQuery"_s)->setPlainText(u"pricing"_s);
        QTest::mouseClick(testButton(view), Qt::LeftButton);
        QTRY_VERIFY(view.state()->hasResult());
        settle();
        auto *rows = view.findChild<QListView *>(u"routerResult"_s);
        QCOMPARE(rows->accessibleName(), u"Result"_s);
        // A single short row must not be reachable with Tab.
        QVERIFY(!(rows->focusPolicy() & Qt::TabFocus));

        rig.peer->route("POST", "/admin/router/intent", HttpResponse::json(QJsonDocument(many).toJson()));
        QTest::mouseClick(testButton(view), Qt::LeftButton);
        // Waits until the second answer has replaced the model's rows.
        QTRY_COMPARE(rows->model()->rowCount(), 60);
        settle();
        // The focus policy can change only after layout, so the check retries.
        QTRY_VERIFY(rows->focusPolicy() & Qt::TabFocus);
        rows->setFocus(Qt::TabFocusReason);
        QCOMPARE(rows->verticalScrollBar()->value(), 0);
        // PageDown moves the scrollbar off 0 and Home brings it back, so keys scroll the list once
        // it has focus.
        QTest::keyClick(rows, Qt::Key_PageDown);
        QVERIFY(rows->verticalScrollBar()->value() > 0);
        QTest::keyClick(rows, Qt::Key_Home);
        QCOMPARE(rows->verticalScrollBar()->value(), 0);
    }

    // Pictures for people to look at: $OLVANE_BUILD_DIR/screenshots/pages/router-*.png.
    void screenshots()
    {
        const QString folder = olvane::test::screenshotFolder();
        // Runs twice, light then dark. Each pass gets a fresh rig and view, so nothing carries
        // over between them.
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            PageRig rig;
            rig.peer->route("POST", "/admin/router/intent",
                            HttpResponse::json(R"({"intent":"recall","space":"work","reason":"The query asks about an earlier decision, so the router sends it to retrieval over the work space before any tool call.","confidence":"high"})"));
            RouterView view(rig.env());
            view.resize(800, 600);
            view.show();
            view.findChild<QPlainTextEdit *>(u"routerQuery"_s)->setPlainText(u"What did we decide about the pricing page last week?"_s);
            QTest::mouseClick(testButton(view), Qt::LeftButton);
            QTRY_VERIFY(view.state()->hasResult());
            settle();
            // A short extra wait after settle lets painting finish before the grab.
            QTest::qWait(100);
            QVERIFY(view.grab().save(folder + (dark ? u"/router-result-dark.png"_s : u"/router-result-light.png"_s)));
            // The pixel at (2,2) must match the page background for the current mode, which fails
            // if the view ignored the override.
            QCOMPARE(view.grab().toImage().pixelColor(2, 2), ui::ZEL::bgPage.resolve(dark));
        }
        ui::Appearance::instance().setOverride(std::nullopt);
    }
};

QTEST_MAIN(RouterViewTest)
#include "tst_routerview.moc"
