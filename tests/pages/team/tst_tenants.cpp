/*
 * Tests TenantsView, the tenant list with its create form and a detail pane for the picked tenant,
 * against a scripted peer. init() serves the list from m_tenants when each request arrives and
 * answers every other path with an empty JSON array, so the pane's loads succeed without routes of
 * their own. Tests cover the list states, the create form, renaming and deleting through the pane,
 * and building a new pane when the pick changes. They also check that a confirmed deletion
 * finishes and is reported even after its pane is replaced or the page is destroyed, using a
 * manual clock and the rig's action tracker.
 */
#include "pages/ManualClock.h"
#include "pages/team/TeamFixtures.h"
#include "pages/team/TeamLayout.h"
#include "pages/team/TenantDetailView.h"
#include "pages/team/TenantsView.h"
#include "support/TestSupport.h"
#include "ui/ActionBanner.h"
#include "ui/AsyncButton.h"
#include "ui/Modal.h"
#include "ui/SmallViews.h"
#include "ui/UiResources.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QtTest>

using namespace olvane;
using namespace olvane::teamtest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::TenantsView;
using test::HttpRequest;
using test::HttpResponse;

namespace {

// Returns the first descendant of type T, visible relative to root, whose text matches exactly;
// returns null when there is none.
template<typename T = QAbstractButton>
T *buttonNamed(QWidget *root, const QString &text)
{
    for (T *button : root->findChildren<T *>()) {
        if (button->isVisibleTo(root) && button->text() == text)
            return button;
    }
    return nullptr;
}

// True when a QLabel visible relative to root has exactly this text. Labels inside hidden parents
// do not count.
bool showsText(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisibleTo(root) && label->text() == text)
            return true;
    }
    return false;
}

// Returns the top item's content in the shared modal center, where delete confirmations appear, or
// null.
QWidget *topPanel()
{
    const auto &items = ui::ZELModalCenter::shared().items();
    return items.isEmpty() ? nullptr : items.last().content.data();
}

// init() copies this into m_tenants, so each test starts from the same two rows and may edit its
// own copy.
const QJsonArray twoTenants{tenant(u"t-1"_s, u"Acme"_s, u"acme"_s), tenant(u"t-2"_s, u"Globex"_s, u"globex"_s)};

} // namespace

class TenantsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ui::initResources(); }

    void init()
    {
        m_rig = std::make_unique<pagetest::PageRig>();
        m_tenants = twoTenants;
        // The lambda reads m_tenants on every request, so adding or removing a tenant shows on the
        // next reload.
        m_rig->peer->route("GET", "/admin/tenants", [this](const HttpRequest &) { return HttpResponse::json(json(m_tenants)); });
        // Any unrouted path, such as the pane's usage, keys, members and profiles, gets an empty
        // array.
        m_rig->peer->setFallback([](const HttpRequest &) { return HttpResponse::json("[]"); });
    }
    void cleanup()
    {
        // Closes any confirmation a test left open before the rig is destroyed.
        ui::ZELModalCenter::shared().setItems({});
        pagetest::settle();
        m_rig.reset();
    }

    void listStates()
    {
        // Before the first reply the empty state shows, never a spinner.
        m_rig->peer->route("GET", "/admin/tenants", HttpResponse::json("[]").after(300ms));
        TenantsView view(m_rig->env());
        view.resize(900, 600);
        view.show();
        // The 300 ms delay means this check runs before any reply, while the count still reads 0.
        QVERIFY(showsText(&view, u"No tenants"_s));
        QVERIFY(showsText(&view, u"0"_s));

        // First failure: the error's own description, count 0.
        m_rig->peer->route("GET", "/admin/tenants", HttpResponse::text("engine down", 503));
        view.state()->reload();
        QTRY_VERIFY(view.state()->error().has_value());
        QCOMPARE(*view.state()->error(), u"HTTP 503: engine down"_s);
        QVERIFY(showsText(&view, u"HTTP 503: engine down"_s));

        // Refresh once the engine answers: the list, the count, no error.
        m_rig->peer->route("GET", "/admin/tenants", [this](const HttpRequest &) { return HttpResponse::json(json(m_tenants)); });
        // The refresh control is the AsyncButton with no text.
        buttonNamed<ui::AsyncButton>(&view, QString())->click();
        QTRY_COMPARE(view.model()->rowCount(), 2);
        QVERIFY(!view.state()->error());
        QVERIFY(view.list()->isVisibleTo(&view));
        QVERIFY(showsText(&view, u"2"_s));

        // A later failure replaces the list but keeps the count of what was loaded.
        m_rig->peer->route("GET", "/admin/tenants", HttpResponse::text("nope", 500));
        view.state()->reload();
        QTRY_VERIFY(view.state()->error().has_value());
        // The error replaces the list view, while the count label keeps the 2 from the last good
        // load.
        QVERIFY(!view.list()->isVisibleTo(&view));
        QVERIFY(showsText(&view, u"2"_s));
    }

    void createForm()
    {
        TenantsView view(m_rig->env());
        view.show();
        QTRY_COMPARE(view.model()->rowCount(), 2);
        // A ZelButton exists as the create toggle; the test opens the form through the state, not
        // by clicking it.
        auto *toggle = view.findChild<ui::ZelButton *>();
        QVERIFY(toggle);
        view.state()->toggleCreate();
        auto *name = view.findChild<QLineEdit *>(u"tenantName"_s);
        auto *slug = view.findChild<QLineEdit *>(u"tenantSlug"_s);
        QVERIFY(name->isVisibleTo(&view));
        auto *create = buttonNamed<ui::AsyncButton>(&view, u"Create"_s);

        QTest::keyClicks(name, u"Initech"_s);
        QVERIFY(!create->isEnabled()); // empty slug
        QTest::keyClicks(slug, u" "_s);
        QVERIFY(create->isEnabled()); // a single space counts

        // The toggle keeps the text, "Cancel" clears it.
        view.state()->toggleCreate();
        view.state()->toggleCreate();
        QCOMPARE(name->text(), u"Initech"_s);
        buttonNamed(&view, u"Cancel"_s)->click();
        QVERIFY(!view.state()->showCreate());
        QVERIFY(view.state()->newName().isEmpty());

        // A successful create sends the text as typed, closes the form and reloads; the selection stays.
        view.state()->select(view.model()->recordAt(1));
        view.state()->toggleCreate();
        QTest::keyClicks(name, u"Initech"_s);
        QTest::keyClicks(slug, u" "_s);
        m_rig->peer->route("POST", "/admin/tenants", [this](const HttpRequest &) {
            // The stored row echoes the " " slug with plan free, matching the free plan the form
            // sends by default.
            m_tenants.append(tenant(u"t-3"_s, u"Initech"_s, u" "_s, u"free"_s));
            return HttpResponse::json(json(m_tenants.last().toObject()));
        });
        // Counting the GETs beforehand lets the check below prove that a reload followed the
        // create.
        const auto loadsBefore = m_rig->peer->requests("GET", "/admin/tenants").size();
        create->click();
        QTRY_COMPARE(view.model()->rowCount(), 3);
        const QJsonObject body = bodyOf(m_rig->peer->requests("POST", "/admin/tenants").last());
        QCOMPARE(body, (QJsonObject{{u"name"_s, u"Initech"_s}, {u"slug"_s, u" "_s}, {u"plan"_s, u"free"_s}}));
        QVERIFY(m_rig->peer->requests("GET", "/admin/tenants").size() > loadsBefore);
        QVERIFY(!view.state()->showCreate());
        QCOMPARE(view.state()->selected()->id, u"t-2"_s);
        QTRY_VERIFY(!create->isEnabled()); // the cleared form allows no create
    }

    void refusedCreateKeepsTheForm()
    {
        m_rig->peer->route("POST", "/admin/tenants", HttpResponse::text("slug taken", 409));
        TenantsView view(m_rig->env());
        view.show();
        view.state()->toggleCreate();
        QTest::keyClicks(view.findChild<QLineEdit *>(u"tenantName"_s), u"Acme"_s);
        QTest::keyClicks(view.findChild<QLineEdit *>(u"tenantSlug"_s), u"acme"_s);
        auto *create = buttonNamed<ui::AsyncButton>(&view, u"Create"_s);
        create->click();
        QTRY_VERIFY(create->isShowingError());
        QCOMPARE(*create->errorMessage(), u"HTTP 409: slug taken"_s);
        // A 409 keeps the form open with its text, shows the message on the button, and leaves
        // Create enabled for another try.
        QVERIFY(view.state()->showCreate());
        QCOMPARE(view.state()->newSlug(), u"acme"_s);
        QVERIFY(create->isEnabled());
    }

    void renameKeepsThePaneAndDeletionClearsTheSelection()
    {
        TenantsView view(m_rig->env());
        view.resize(1000, 700);
        view.show();
        QTRY_COMPARE(view.model()->rowCount(), 2);
        QVERIFY(showsText(&view, u"Pick a tenant"_s));
        QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {},
                          view.list()->visualRect(view.model()->index(0, 0)).center());
        QVERIFY(view.detail());
        pages::TenantDetailView *pane = view.detail();
        // Exactly one reload after the pick. The same count after the rename shows the pane took
        // the new name without reloading.
        QTRY_VERIFY(pane->state()->reloadsStarted() == 1);
        pane->state()->setNewMemberId(u"kept"_s);

        // Rename: the owner reloads, the row and the header follow, the pane keeps its state.
        m_rig->peer->route("PATCH", "/admin/tenants/t-1", [this](const HttpRequest &request) {
            // Echoes the name from the request body, so the row and header show whatever the pane
            // sent.
            m_tenants[0] = tenant(u"t-1"_s, bodyOf(request).value(u"name"_s).toString(), u"acme"_s);
            return HttpResponse::json(json(m_tenants[0].toObject()));
        });
        pane->state()->toggleEdit();
        pane->state()->setEditName(u"Acme Corp"_s);
        test::waitForTask(pane->state()->saveEdit());
        QTRY_COMPARE(view.model()->recordAt(0).name, u"Acme Corp"_s);
        QCOMPARE(view.detail(), pane);
        QCOMPARE(pane->state()->tenant().name, u"Acme Corp"_s);
        QVERIFY(showsText(pane, u"Acme Corp"_s));
        QCOMPARE(pane->state()->newMemberId(), u"kept"_s);
        QCOMPARE(pane->state()->reloadsStarted(), 1);

        // A failed deletion: the red line in the header, the tenant stays picked.
        m_rig->peer->route("DELETE", "/admin/tenants/t-1", HttpResponse::text("tenant busy", 409));
        pane->askToDelete();
        QTRY_VERIFY(topPanel());
        buttonNamed(topPanel(), u"Delete"_s)->click();
        QTRY_VERIFY(pane->state()->headerError().has_value());
        QCOMPARE(*pane->state()->headerError(), u"HTTP 409: tenant busy"_s);
        QVERIFY(showsText(pane, u"HTTP 409: tenant busy"_s));
        QCOMPARE(view.state()->selected()->id, u"t-1"_s);

        // A deletion that works: the reload no longer holds it, "Pick a tenant" returns.
        m_rig->peer->route("DELETE", "/admin/tenants/t-1", [this](const HttpRequest &) {
            m_tenants.removeAt(0);
            return HttpResponse::json("{}");
        });
        pane->askToDelete();
        QTRY_VERIFY(topPanel());
        buttonNamed(topPanel(), u"Delete"_s)->click();
        QTRY_VERIFY(!view.state()->selected());
        QTRY_VERIFY(!view.detail());
        QVERIFY(showsText(&view, u"Pick a tenant"_s));
    }

    // A confirmed deletion is not the pane's: picking another tenant at once, or leaving the page,
    // lets it finish. The list then loses the tenant; a refusal is told over the list while the
    // page is there, in the tray once it is gone.
    void deletionOutlivesItsPane_data()
    {
        QTest::addColumn<bool>("leavePage");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("rowsAfter");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QString>("tray");
        const QString refused = u"Could not delete tenant acme: HTTP 409: tenant busy"_s;
        QTest::newRow("another row, deleted") << false << 200 << 1 << QString() << QString();
        QTest::newRow("another row, refused") << false << 409 << 2 << refused << QString();
        QTest::newRow("page left, refused") << true << 409 << 2 << QString() << refused;
    }
    void deletionOutlivesItsPane()
    {
        QFETCH(bool, leavePage);
        QFETCH(int, status);
        QFETCH(int, rowsAfter);
        QFETCH(QString, banner);
        QFETCH(QString, tray);
        pagetest::ManualClock clock;
        auto view = std::make_unique<TenantsView>(m_rig->env(), clock.scheduler());
        view->show();
        QTRY_COMPARE(view->model()->rowCount(), 2);
        view->state()->select(view->model()->recordAt(0));
        QTRY_VERIFY(!view->detail()->state()->isLoading() && view->detail()->state()->reloadsStarted() == 1);
        // The 150 ms delay keeps the DELETE in flight while the pane is replaced or the page is
        // destroyed.
        m_rig->peer->route("DELETE", "/admin/tenants/t-1", [this, status](const HttpRequest &) {
            if (status == 200)
                m_tenants.removeAt(0);
            return (status == 200 ? HttpResponse::json("{}") : HttpResponse::text("tenant busy", status)).after(150ms);
        });

        view->detail()->askToDelete();
        QTRY_VERIFY(topPanel());
        buttonNamed(topPanel(), u"Delete"_s)->click();
        // Waits until the DELETE has been sent, so leaving cannot stop it from going out.
        QTRY_COMPARE(m_rig->peer->requests("DELETE", "/admin/tenants/t-1").size(), 1);
        if (leavePage)
            view.reset();
        else
            view->state()->select(view->model()->recordAt(1));
        pagetest::settle();
        // isIdle turning true shows the deletion ran to completion outside the view.
        QTRY_VERIFY(m_rig->actions->isIdle());
        pagetest::settle();

        // Still exactly one DELETE, so the deletion was not sent again.
        QCOMPARE(m_rig->peer->requests("DELETE", "/admin/tenants/t-1").size(), 1);
        QCOMPARE(m_rig->actions->notifications, tray.isEmpty() ? QStringList() : QStringList{tray});
        // Once the page is gone, only the tray can be checked.
        if (!view)
            return;
        QTRY_COMPARE(view->model()->rowCount(), rowsAfter);
        QCOMPARE(view->actionBanner()->message(), banner);
        QCOMPARE(view->actionBanner()->isVisible(), !banner.isEmpty());
        // The pane now shows t-2, and its header carries no error from t-1's deletion.
        QCOMPARE(view->detail()->state()->tenant().id, u"t-2"_s);
        QVERIFY(!view->detail()->state()->headerError()); // the new pane had nothing to do with it
    }

    void pickingAnotherTenantBuildsANewPane()
    {
        TenantsView view(m_rig->env());
        view.show();
        QTRY_COMPARE(view.model()->rowCount(), 2);
        view.state()->select(view.model()->recordAt(0));
        QPointer<pages::TenantDetailView> first = view.detail();
        view.state()->select(view.model()->recordAt(0)); // the same row again keeps it
        QCOMPARE(view.detail(), first.data());
        view.state()->select(view.model()->recordAt(1));
        QVERIFY(view.detail() != first.data());
        // The new pane loads its own tenant's data.
        QTRY_VERIFY(!m_rig->peer->requests("GET", "/admin/tenants/t-2/usage").isEmpty());
    }

    void listColumnWidth()
    {
        using pages::team::SplitPane;
        // 736 × 0.38 ≈ 279.7 falls under the 280 floor, so the floor wins. 1000 × 0.38 = 380 is
        // above it.
        QCOMPARE(SplitPane::listWidthFor(736, 0.38, 280), 280);
        QCOMPARE(SplitPane::listWidthFor(1000, 0.38, 280), 380);
    }

    void identifiersTravelAsOneSegment()
    {
        m_tenants = QJsonArray{tenant(u"a/b c"_s, u"Odd"_s, u"odd"_s)};
        TenantsView view(m_rig->env());
        view.show();
        QTRY_COMPARE(view.model()->rowCount(), 1);
        view.state()->select(view.model()->recordAt(0));
        // Five requests cover the list plus the pane's usage, keys, members and profiles loads, so
        // the pane has started before the delete.
        QTRY_VERIFY(m_rig->peer->requestCount() >= 5);
        test::waitForTask(view.detail()->state()->deleteTenant());
        // The tenant id "a/b c" travels percent-encoded as one path segment.
        QCOMPARE(m_rig->peer->requests("DELETE", "/admin/tenants/a%2Fb%20c").size(), 1);
    }

    void leavingWithRequestsInFlight()
    {
        // Every pane load replies after 200 ms, so the loads are still in flight when the page is
        // destroyed.
        m_rig->peer->setFallback([](const HttpRequest &) { return HttpResponse::json("[]").after(200ms); });
        auto view = std::make_unique<TenantsView>(m_rig->env());
        view->show();
        QTRY_COMPARE(view->model()->rowCount(), 2);
        view->state()->select(view->model()->recordAt(0));
        QTRY_VERIFY(m_rig->peer->requestCount() >= 3);
        view.reset();
        // The wait outlasts the replies. With nothing checked afterwards, the test passes as long
        // as replies arriving after the page is gone cause no failure.
        QTest::qWait(300);
        pagetest::settle();
    }

private:
    std::unique_ptr<pagetest::PageRig> m_rig;
    // init() fills this from twoTenants, and the list route reads it on every request.
    QJsonArray m_tenants;
};

QTEST_MAIN(TenantsTest)
#include "tst_tenants.moc"
