/*
 * Qt Test cases for the profile list page (ProfilesView) and a single profile's detail pane
 * (ProfileDetailView), run against a fake peer set up in init. The profile-list and trait-list
 * routes read m_profiles and m_traits at request time, so a case can edit those arrays inside a
 * write handler to model what the server holds afterwards. The cases cover the list limit and
 * stale replies, failure states and reconnect reloads, creating a profile, the trait form and
 * deletion, list keyboard access, deletions that outlive their pane, path encoding of identifiers,
 * teardown with requests pending, and screenshots. initTestCase pins the clock used for relative
 * times, so the rendered text does not depend on when the tests run.
 */
#include "pages/ManualClock.h"
#include "pages/team/ProfileDetailView.h"
#include "pages/team/ProfilesView.h"
#include "pages/team/TeamFixtures.h"
#include "support/ListFocus.h"
#include "support/TestSupport.h"
#include "ui/ActionBanner.h"
#include "ui/AsyncButton.h"
#include "ui/FullHeightListView.h"
#include "ui/Inputs.h"
#include "ui/LoadState.h"
#include "ui/Modal.h"
#include "ui/SmallViews.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QtTest>

using namespace olvane;
using namespace olvane::teamtest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::ProfileDetailView;
using pages::ProfilesView;
using test::HttpRequest;
using test::HttpResponse;

namespace {

// True when some label under root, visible relative to root, has exactly this text; hidden labels
// do not count.
bool showsText(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisibleTo(root) && label->text() == text)
            return true;
    }
    return false;
}

// Returns the first button of type T under root that is visible relative to root and carries
// exactly this text, or nullptr.
template<typename T = QAbstractButton>
T *buttonNamed(QWidget *root, const QString &text)
{
    for (T *button : root->findChildren<T *>()) {
        if (button->isVisibleTo(root) && button->text() == text)
            return button;
    }
    return nullptr;
}

// User ids of the listed profiles in the state's order, for comparing whole lists.
QStringList userIds(const pages::ProfilesState &state)
{
    QStringList ids;
    for (const auto &p : state.profiles())
        ids.append(p.userId);
    return ids;
}

} // namespace

class ProfilesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        ui::initResources();
        // Fixed "now" for every relative time shown by the pages.
        ui::RelativeTimeText::setClock([] { return QDateTime(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC); });
    }

    void init()
    {
        m_rig = std::make_unique<pagetest::PageRig>();
        // The three profiles the list shows by default, in the order listLimitAndStaleAnswers
        // compares them.
        m_profiles = QJsonArray{
            profile(u"user-ana"_s, QJsonObject{{u"tone"_s, u"direct"_s}, {u"lang"_s, u"en"_s}, {u"tz"_s, u"CET"_s},
                                              {u"role"_s, u"cto"_s}, {u"team"_s, u"core"_s}},
                    42),
            profile(u"user-ben"_s, QJsonObject{{u"tone"_s, u"formal"_s}}, 7), profile(u"user-cy"_s, {}, 0)};
        // The lambda reads m_profiles on each request, so profiles appended by a POST handler show
        // up in the next reload.
        m_rig->peer->route("GET", "/v1/profiles", [this](const HttpRequest &) { return HttpResponse::json(json(m_profiles)); });
        // user-ana has an empty tenant id and zero sessions; profileDetail expects these to show
        // as "—" and "0".
        m_rig->peer->route("GET", "/v1/profile/user-ana",
                           HttpResponse::json(json(QJsonObject{{u"user_id"_s, u"user-ana"_s}, {u"tenant_id"_s, u""_s},
                                                               {u"traits"_s, QJsonObject{}}, {u"last_seen"_s, u"2026-12-12T11:00:00Z"_s},
                                                               {u"session_count"_s, 0}})));
        m_rig->peer->route("GET", "/v1/profile/user-ana/traits",
                           [this](const HttpRequest &) { return HttpResponse::json(json(m_traits)); });
        // Assigned after the route is set up, which works because the route's lambda reads
        // m_traits only when a request arrives; the tone trait comes first.
        m_traits = QJsonArray{trait(u"tr-1"_s, u"tone"_s, u"direct"_s, 0.8), trait(u"tr-2"_s, u"lang"_s, u"en"_s, 1.0, u"inferred"_s)};
    }
    void cleanup()
    {
        ui::ZELModalCenter::shared().setItems({});
        pagetest::settle();
        m_rig.reset();
    }

    // Before the first reply, the empty-list text must show rather than a spinner. Afterwards the
    // count label must show the rows (3) separately from "Limit 50". The QAbstractItemModelTester,
    // parented to the view, checks the model's signals through every later update.
    void listLimitAndStaleAnswers()
    {
        m_rig->peer->route("GET", "/v1/profiles", HttpResponse::json(json(m_profiles)).after(200ms));
        ProfilesView view(m_rig->env());
        view.show();
        QVERIFY(showsText(&view, u"No profiles yet"_s)); // before the first reply, never a spinner
        QTRY_COMPARE(view.model()->rowCount(), 3);
        new QAbstractItemModelTester(view.model(), &view);
        QVERIFY(showsText(&view, u"3"_s)); // the rows, not the limit
        QVERIFY(showsText(&view, u"Limit 50"_s));

        // One plus asks for 60; the slow answer for 50 that arrives later is dropped.
        m_rig->peer->route("GET", "/v1/profiles?limit=50", HttpResponse::json(json(QJsonArray{profile(u"stale"_s)})).after(300ms));
        m_rig->peer->route("GET", "/v1/profiles?limit=60", HttpResponse::json(json(m_profiles)).after(50ms));
        // Starts a load at limit 50 that takes 300 ms. The stepper then raises 50 by 10, inside
        // the range 10 to 500, to 60, and that load answers in 50 ms. After 450 ms both replies
        // have arrived, yet the list must hold the limit-60 answer and not the later "stale" one.
        view.state()->reload(); // limit 50, slow
        view.state()->setLimit(ui::ZELStepper::incremented(view.state()->limit(), {10, 500}, 10));
        // Waits until the peer has seen one request more than it had counted just before.
        QCOMPARE(m_rig->peer->waitForRequests(m_rig->peer->requestCount() + 1), true);
        QTRY_COMPARE(m_rig->peer->lastRequest().target, QByteArray("/v1/profiles?limit=60"));
        QTest::qWait(450);
        QCOMPARE(userIds(*view.state()), (QStringList{u"user-ana"_s, u"user-ben"_s, u"user-cy"_s}));
        QVERIFY(showsText(&view, u"Limit 60"_s));

        // At a bound a press changes nothing and loads nothing.
        const auto before = m_rig->peer->requestCount();
        view.state()->setLimit(500);
        QTRY_VERIFY(m_rig->peer->requestCount() == before + 1);
        // Stepping up from 500 is clamped to 500, so setLimit gets the value it already holds and
        // must send nothing during the 50 ms wait.
        view.state()->setLimit(ui::ZELStepper::incremented(500, {10, 500}, 10));
        QTest::qWait(50);
        QCOMPARE(m_rig->peer->requestCount(), before + 1);
    }

    // A 503 with no rows yet must show the ErrorStateView and the text "HTTP 503: engine
    // starting". Coming back online must reload exactly once. A later 500 while three rows are
    // listed must set the error but keep the rows and the visible list.
    void failuresAndReconnect()
    {
        m_rig->peer->route("GET", "/v1/profiles", HttpResponse::text("engine starting", 503));
        ProfilesView view(m_rig->env());
        view.show();
        QTRY_VERIFY(view.findChild<ui::ErrorStateView *>() && view.findChild<ui::ErrorStateView *>()->isVisibleTo(&view));
        QCOMPARE(*view.state()->error(), u"HTTP 503: engine starting"_s);

        // The engine comes back: the page reloads by itself, once per change.
        m_rig->peer->route("GET", "/v1/profiles", [this](const HttpRequest &) { return HttpResponse::json(json(m_profiles)); });
        const auto before = m_rig->peer->requests("GET", "/v1/profiles").size();
        m_rig->monitor->comeOnline();
        QTRY_COMPARE(view.model()->rowCount(), 3);
        QCOMPARE(m_rig->peer->requests("GET", "/v1/profiles").size(), before + 1);
        QVERIFY(view.list()->isVisibleTo(&view));

        // A failure with rows listed keeps them and takes no room.
        m_rig->peer->route("GET", "/v1/profiles", HttpResponse::text("nope", 500));
        test::waitForTask(view.state()->reload());
        QVERIFY(view.state()->error());
        QCOMPARE(view.model()->rowCount(), 3);
        QVERIFY(view.list()->isVisibleTo(&view));
    }

    // An id of only spaces and a tab must leave Create disabled. The trimmed id goes into the POST
    // path, and the body seeds a created_via trait with confidence 1.0 and source explicit. While
    // the 100 ms reply is pending the button reads "Creating..." and is disabled. Afterwards the
    // new profile is selected and opened in the detail pane, and the form is closed and emptied
    // with its button text restored.
    void createProfile()
    {
        ProfilesView view(m_rig->env());
        view.show();
        QTRY_COMPARE(view.model()->rowCount(), 3);
        view.state()->toggleNewProfile();
        auto *field = view.findChild<QLineEdit *>(u"newUserId"_s);
        auto *create = view.createButton();
        QTest::keyClicks(field, u"  \t"_s);
        QVERIFY(!create->isEnabled());
        // keyClicks appends to what is there, so the blank text is removed before the real id is
        // typed.
        field->clear();
        QTest::keyClicks(field, u"  user-abc123 "_s);
        QVERIFY(create->isEnabled());

        m_rig->peer->route("POST", "/v1/profile/user-abc123/traits", [this](const HttpRequest &) {
            // Appending here makes the reload that follows the create list the new profile.
            m_profiles.append(profile(u"user-abc123"_s, QJsonObject{{u"created_via"_s, u"macos-app"_s}}, 0));
            return HttpResponse::json("{}").after(100ms);
        });
        create->click();
        QTRY_COMPARE(create->text(), u"Creating..."_s);
        QVERIFY(!create->isEnabled());
        QTRY_COMPARE(view.state()->selected().value_or(QString()), u"user-abc123"_s);
        QCOMPARE(bodyOf(m_rig->peer->requests("POST", "/v1/profile/user-abc123/traits").last()),
                 (QJsonObject{{u"key"_s, u"created_via"_s}, {u"value"_s, u"macos-app"_s}, {u"confidence"_s, 1.0},
                              {u"source"_s, u"explicit"_s}}));
        QVERIFY(!view.state()->showNewProfile());
        QVERIFY(field->text().isEmpty());
        QCOMPARE(create->text(), u"Create"_s);
        QVERIFY(view.detail());
        QCOMPARE(view.detail()->state()->userId(), u"user-abc123"_s);

        // Beyond the limit the new profile is not listed: nothing is picked.
        view.state()->toggleNewProfile();
        // Reuses the same field, now empty, while the form is open again.
        QTest::keyClicks(field, u"user-far"_s);
        // This handler does not append user-far to m_profiles, so the reload does not list it and
        // nothing can be selected.
        m_rig->peer->route("POST", "/v1/profile/user-far/traits", HttpResponse::json("{}"));
        test::waitForTask(view.state()->createProfile());
        QVERIFY(!view.state()->selected());
        QVERIFY(showsText(&view, u"Pick a profile"_s));

        // A refusal keeps the form and its text; the alert says why.
        view.state()->toggleNewProfile();
        QTest::keyClicks(field, u"bad id"_s);
        // The inner space is sent percent-encoded as %20 in the path, and the route only matches
        // that form.
        m_rig->peer->route("POST", "/v1/profile/bad%20id/traits", HttpResponse::text("invalid user id", 400));
        create->click();
        QTRY_VERIFY(create->isShowingError());
        QCOMPARE(*create->errorMessage(), u"HTTP 400: invalid user id"_s);
        QCOMPARE(view.state()->newUserId(), u"bad id"_s);
        QVERIFY(view.state()->showNewProfile());
    }

    // The pane must show the empty tenant id as a dash and the zero session count, and must not
    // still say "Loading…". A key of blanks must keep Save disabled even with a value typed. The
    // POST must carry the trimmed key "mood" but keep the value's newline, since trimming strips
    // only spaces and tabs. The slider's 0.637 must be sent exactly while showing as "0.64".
    void profileDetail()
    {
        ProfileDetailView view(m_rig->env(), u"user-ana"_s);
        view.resize(700, 600);
        view.show();
        QTRY_COMPARE(view.state()->traits().size(), 2);
        QVERIFY(showsText(&view, u"—"_s)); // an empty tenant id
        QVERIFY(showsText(&view, u"0"_s));
        QVERIFY(!showsText(&view, u"Loading…"_s));

        // The form: trimmed key and value, the slider's exact value, the chosen source.
        view.state()->toggleAddTrait();
        auto *save = view.saveButton();
        QTest::keyClicks(view.findChild<QLineEdit *>(u"traitKey"_s), u" \t"_s);
        QTest::keyClicks(view.findChild<QLineEdit *>(u"traitValue"_s), u"x"_s);
        QVERIFY(!save->isEnabled());
        view.state()->setEditKey(u"  mood "_s);
        view.state()->setEditValue(u" calm\n"_s);
        view.state()->setEditConfidence(0.637);
        view.state()->setEditSource(u"inferred"_s);
        QVERIFY(showsText(&view, u"0.64"_s));

        // A refusal: the text beside the button and in the alert; the traits are not reloaded.
        m_rig->peer->route("POST", "/v1/profile/user-ana/traits", HttpResponse::text("value too long", 422));
        const auto loads = m_rig->peer->requests("GET", "/v1/profile/user-ana/traits").size();
        save->click();
        QTRY_VERIFY(save->isShowingError());
        QCOMPARE(*save->errorMessage(), u"HTTP 422: value too long"_s);
        QVERIFY(showsText(&view, u"HTTP 422: value too long"_s));
        QCOMPARE(m_rig->peer->requests("GET", "/v1/profile/user-ana/traits").size(), loads);
        QCOMPARE(bodyOf(m_rig->peer->requests("POST", "/v1/profile/user-ana/traits").last()),
                 (QJsonObject{{u"key"_s, u"mood"_s}, {u"value"_s, u"calm\n"_s}, {u"confidence"_s, 0.637},
                              {u"source"_s, u"inferred"_s}}));

        // A successful save appends the trait on the server side. The reload then lists three
        // traits and the form closes with an empty key. Confidence goes back to 0.8, the chosen
        // source stays "inferred", and no save error remains.
        m_rig->peer->route("POST", "/v1/profile/user-ana/traits", [this](const HttpRequest &) {
            m_traits.append(trait(u"tr-3"_s, u"mood"_s, u"calm"_s, 0.637, u"inferred"_s));
            return HttpResponse::json("{}");
        });
        test::waitForTask(view.state()->saveTrait());
        QCOMPARE(view.state()->traits().size(), 3);
        QVERIFY(!view.state()->showAddTrait());
        QVERIFY(view.state()->editKey().isEmpty());
        QCOMPARE(view.state()->editConfidence(), 0.8);
        QCOMPARE(view.state()->editSource(), u"inferred"_s);
        QVERIFY(!view.state()->saveError());

        // A failed delete shows its red line and keeps the listed traits.
        m_rig->peer->route("DELETE", "/v1/profile/user-ana/traits/tone", HttpResponse::text("locked", 423));
        m_rig->peer->route("GET", "/v1/profile/user-ana/traits", HttpResponse::text("down", 503));
        auto *list = view.traitList();
        const QModelIndex first = list->model()->index(0, 0);
        // actionRects gives the action areas of the first row; clicking the centre of the first
        // one starts deleting the tone trait.
        const QRectF trash = view.traitDelegate()->actionRects(list->visualRect(first), first).first();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, trash.center().toPoint());
        QTRY_VERIFY(view.state()->traitsError().has_value());
        QCOMPARE(*view.state()->traitsError(), u"HTTP 423: locked"_s);
        QTRY_COMPARE(m_rig->peer->requests("GET", "/v1/profile/user-ana/traits").size(), loads + 2);
        QCOMPARE(view.state()->traits().size(), 3);
        QVERIFY(showsText(&view, u"HTTP 423: locked"_s));
        QVERIFY(!showsText(&view, u"No traits yet — add one to materialise the profile snapshot."_s));
    }

    // The profile list and a profile's traits take the keyboard, named as their sections and
    // showing the row it is on.
    void listsAreNamedAndShowTheKeyboard()
    {
        ProfilesView page(m_rig->env());
        page.resize(1100, 800);
        page.show();
        page.activateWindow();
        // The window must be active for keyboard focus to land in the lists before they are
        // checked.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QTRY_COMPARE(page.list()->model()->rowCount(), 3);
        page.state()->select(u"user-ana"_s);
        QTRY_COMPARE(page.detail()->state()->traits().size(), 2);
        pagetest::settle();
        QCOMPARE(page.list()->accessibleName(), u"Profiles"_s);
        QCOMPARE(page.detail()->traitList()->accessibleName(), u"Traits"_s);
        // silentListStops reports lists that take focus without naming themselves or showing their
        // current row; an empty result passes.
        const QStringList stops = test::silentListStops(&page);
        QVERIFY2(stops.isEmpty(), qPrintable(stops.join(u"\n"_s)));
    }

    // A trait's deletion is not the pane's: picking another profile at once, or leaving the page,
    // lets it finish. A refusal is told over the list while the page is there, in the tray once it
    // is gone; the pane made again for that user shows what the engine holds.
    void traitDeletionOutlivesItsPane_data()
    {
        QTest::addColumn<bool>("leavePage");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QString>("tray");
        const QString refused = u"Could not delete trait tone of user-ana: HTTP 423: locked"_s;
        QTest::newRow("another profile, deleted") << false << 200 << QString() << QString();
        QTest::newRow("another profile, refused") << false << 423 << refused << QString();
        QTest::newRow("page left, refused") << true << 423 << QString() << refused;
    }
    void traitDeletionOutlivesItsPane()
    {
        QFETCH(bool, leavePage);
        QFETCH(int, status);
        QFETCH(QString, banner);
        QFETCH(QString, tray);
        // The 150 ms delay keeps the DELETE pending while the pane is swapped or the page
        // destroyed; only a 200 removes the tone trait, index 0, from the server's list.
        m_rig->peer->route("DELETE", "/v1/profile/user-ana/traits/tone", [this, status](const HttpRequest &) {
            if (status == 200)
                m_traits.removeAt(0);
            return (status == 200 ? HttpResponse::json("{}") : HttpResponse::text("locked", status)).after(150ms);
        });
        pagetest::ManualClock clock;
        auto view = std::make_unique<ProfilesView>(m_rig->env(), clock.scheduler());
        view->show();
        QTRY_COMPARE(view->model()->rowCount(), 3);
        view->state()->select(u"user-ana"_s);
        QTRY_COMPARE(view->detail()->state()->traits().size(), 2);
        auto *list = view->detail()->traitList();
        const QModelIndex first = list->model()->index(0, 0);
        const QRectF trash = view->detail()->traitDelegate()->actionRects(list->visualRect(first), first).first();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, trash.center().toPoint());
        QTRY_COMPARE(m_rig->peer->requests("DELETE", "/v1/profile/user-ana/traits/tone").size(), 1);
        if (leavePage)
            view.reset();
        else
            view->state()->select(u"user-ben"_s);
        pagetest::settle();
        // Waits until every pending action has finished, settling before and after so queued
        // deletions and signals run.
        QTRY_VERIFY(m_rig->actions->isIdle());
        pagetest::settle();

        // Exactly one DELETE, so losing the pane neither cancels the request nor repeats it.
        QCOMPARE(m_rig->peer->requests("DELETE", "/v1/profile/user-ana/traits/tone").size(), 1);
        QCOMPARE(m_rig->actions->notifications, tray.isEmpty() ? QStringList() : QStringList{tray});
        // With the page destroyed there is no banner or pane left to check.
        if (!view)
            return;
        QCOMPARE(view->actionBanner()->message(), banner);
        view->state()->select(u"user-ana"_s);
        // A fresh pane for user-ana must reflect the server: one trait left after a delete, both
        // after a refusal, and no leftover error.
        QTRY_COMPARE(view->detail()->state()->traits().size(), status == 200 ? 1 : 2);
        QVERIFY(!view->detail()->state()->traitsError());
    }

    // A 404 on the profile itself must show as an error and not as a lasting "Loading…", while the
    // traits, fetched separately, still load.
    void failedProfileLoadSaysSo()
    {
        m_rig->peer->route("GET", "/v1/profile/user-ana", HttpResponse::text("unknown user", 404));
        ProfileDetailView view(m_rig->env(), u"user-ana"_s);
        view.show();
        QTRY_VERIFY(view.state()->error().has_value());
        QCOMPARE(*view.state()->error(), u"HTTP 404: unknown user"_s);
        QVERIFY(!showsText(&view, u"Loading…"_s));
        QTRY_COMPARE(view.state()->traits().size(), 2); // loaded on their own
    }

    // The delete path uses the trait's key, not its id, with the slash and the space
    // percent-encoded so the key stays one path segment: "a/b c" becomes "a%2Fb%20c".
    void identifiersTravelAsOneSegment()
    {
        m_traits = QJsonArray{trait(u"tr-9"_s, u"a/b c"_s, u"v"_s, 0.5)};
        ProfileDetailView view(m_rig->env(), u"user-ana"_s);
        view.show();
        QTRY_COMPARE(view.state()->traits().size(), 1);
        test::waitForTask(view.state()->deleteTrait(view.state()->traits().first()));
        QCOMPARE(m_rig->peer->requests("DELETE", "/v1/profile/user-ana/traits/a%2Fb%20c").size(), 1);
    }

    void leavingWithRequestsInFlight()
    {
        // Every request without its own route is answered after 200 ms, so the profile, the traits
        // and the limit-70 reload are all still pending when the view is destroyed.
        m_rig->peer->setFallback([](const HttpRequest &) { return HttpResponse::json("[]").after(200ms); });
        m_rig->peer->route("GET", "/v1/profile/user-ana/traits", HttpResponse::json("[]").after(200ms));
        auto view = std::make_unique<ProfilesView>(m_rig->env());
        view->show();
        QTRY_COMPARE(view->model()->rowCount(), 3);
        view->state()->select(u"user-ana"_s);
        view->state()->setLimit(70);
        QTest::qWait(20);
        view.reset();
        // Lets the delayed replies arrive after the view is gone; the case passes if they are
        // handled without a crash or failed check.
        QTest::qWait(300);
        pagetest::settle();
    }

    // Pictures for people to look at: $OLVANE_BUILD_DIR/screenshots/pages/profiles-*.png.
    void screenshots()
    {
        const QString folder = olvane::test::screenshotFolder();
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            ProfilesView page(m_rig->env());
            page.resize(1000, 640);
            page.show();
            QTRY_COMPARE(page.model()->rowCount(), 3);
            page.state()->select(u"user-ana"_s);
            QTRY_COMPARE(page.detail()->state()->traits().size(), 2);
            // Opens the add-trait form with a key and value filled in, so the screenshot shows the
            // form.
            page.detail()->state()->toggleAddTrait();
            page.detail()->state()->setEditKey(u"mood"_s);
            page.detail()->state()->setEditValue(u"calm"_s);
            pagetest::settle();
            QTest::qWait(100);
            page.setFocus();
            QVERIFY(page.grab().save(folder + u"/profiles-detail"_s + (dark ? u"-dark.png"_s : u"-light.png"_s)));
        }
        ui::Appearance::instance().setOverride(std::nullopt);
    }

private:
    std::unique_ptr<pagetest::PageRig> m_rig;
    // The server's profile list, returned by the GET route at each request; handlers append to it
    // to model creates.
    QJsonArray m_profiles;
    // user-ana's traits as the server holds them, returned on each traits GET and edited by the
    // save and delete handlers.
    QJsonArray m_traits;
};

QTEST_MAIN(ProfilesTest)
#include "tst_profiles.moc"
