/*
 * Qt Test cases for the sheet that creates a webhook. They drive it either by typing keys into its
 * fields or by calling its NewWebhookState directly. Each case gets a fresh PageRig from init,
 * whose fake peer answers a webhook listing with an empty array and a create with createdReply.
 * The cases cover when saving is allowed, what the POST body holds after trimming, a refused
 * create, tab order, how WebhooksView opens and dismisses the sheet, and two screenshots. cleanup
 * empties the shared modal center and settles the event loop before it releases the rig the panels
 * were built on.
 */
#include "pages/team/TeamFixtures.h"

#include "pages/PanelKeyboard.h"
#include "pages/team/NewWebhookSheet.h"
#include "pages/team/NewWebhookState.h"
#include "pages/team/WebhooksView.h"
#include "ui/AsyncButton.h"
#include "ui/Modal.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include <QtTest>

using namespace olvane;
using namespace olvane::teamtest;
using namespace Qt::Literals::StringLiterals;
using model::WebhookEventType;
using pages::NewWebhookSheet;
using pages::NewWebhookState;
using test::HttpRequest;
using test::HttpResponse;

namespace {

// Body the fake peer returns for a successful create; refusedCreateKeepsTheSheet reuses it,
// delayed, for its second attempt.
const QByteArray createdReply = R"({"id":"w-new","url":"https://a.example.com/hook","events":["memory.created"]})";

// Returns the content widget of the last item in the shared modal center, or nullptr when no modal
// is open; presentedByThePage treats a null result as the sheet having been dismissed.
QWidget *topPanel()
{
    const auto &items = ui::ZELModalCenter::shared().items();
    return items.isEmpty() ? nullptr : items.last().content.data();
}

} // namespace

class NewWebhookSheetTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ui::initResources(); }

    void init()
    {
        // A new rig per case, so the request counts the peer records start from zero in every
        // test.
        m_rig = std::make_unique<pagetest::PageRig>();
        m_rig->peer->route("GET", "/v1/webhooks", HttpResponse::json("[]"));
        m_rig->peer->route("POST", "/v1/webhooks", HttpResponse::json(createdReply));
    }
    void cleanup()
    {
        ui::ZELModalCenter::shared().setItems({});
        pagetest::settle();
        m_rig.reset();
    }

    void canSave_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("anyEvent");
        QTest::addColumn<bool>("expected");

        QTest::newRow("initial") << u"https://"_s << QString() << true << false;
        QTest::newRow("no secret") << u"https://a.io"_s << QString() << true << false;
        QTest::newRow("blank secret") << u"https://a.io"_s << u" \t "_s << true << false;
        QTest::newRow("http plus one") << u"http://a"_s << u"s"_s << true << false;
        QTest::newRow("http plus two") << u"http://ab"_s << u"s"_s << true << true;
        QTest::newRow("https plus one") << u"https://a"_s << u"s"_s << true << true;
        QTest::newRow("upper-case scheme") << u"HTTPS://a.example.com"_s << u"s"_s << true << false;
        QTest::newRow("leading space") << u" https://a.example.com"_s << u"s"_s << true << false;
        QTest::newRow("trailing spaces") << u"https://a.example.com  "_s << u"s"_s << true << true;
        QTest::newRow("other scheme") << u"ftp://a.example.com"_s << u"s"_s << true << false;
        QTest::newRow("no events") << u"https://a.example.com"_s << u"s"_s << false << false;
    }

    // The URL field starts prefilled and keyClicks appends, so it is cleared first. The typed text
    // must reach state()->url() unchanged, with no trimming yet, and the create button's enabled
    // flag must match canSave.
    void canSave()
    {
        QFETCH(QString, url);
        QFETCH(QString, secret);
        QFETCH(bool, anyEvent);
        QFETCH(bool, expected);
        NewWebhookSheet sheet(m_rig->actions.get());
        // Typed into the fields, so the button follows what the user sees.
        sheet.urlField()->clear();
        QTest::keyClicks(sheet.urlField(), url);
        QTest::keyClicks(sheet.secretField(), secret);
        // Switching off memoryCreated alone leaves no event chosen, because onlyTheChosenEvent
        // shows it is the only one selected at first.
        if (!anyEvent)
            sheet.state()->setSelected(WebhookEventType::memoryCreated, false);
        QCOMPARE(sheet.state()->url(), url);
        QCOMPARE(sheet.state()->canSave(), expected);
        QCOMPARE(sheet.createButton()->isEnabled(), expected);
    }

    void sendsTrimmedFormOnce()
    {
        bool closed = false;
        NewWebhookSheet sheet(m_rig->actions.get());
        // The sheet calls this dismiss hook when it closes itself after a successful create;
        // closed is what QTRY_VERIFY waits on.
        ui::setZelDismiss(&sheet, [&closed] { closed = true; });
        QCOMPARE(sheet.urlField()->text(), u"https://"_s);
        QCOMPARE(sheet.urlField()->placeholderText(), u"https://example.com/hook"_s);
        QTest::keyClicks(sheet.urlField(), u"hooks.example.com/in  "_s);
        QTest::keyClicks(sheet.secretField(), u"  s3cret\t"_s);
        // The secret is masked until revealed.
        QCOMPARE(sheet.secretField()->echoMode(), QLineEdit::Password);
        sheet.setSecretRevealed(true);
        QCOMPARE(sheet.secretField()->echoMode(), QLineEdit::Normal);
        sheet.setSecretRevealed(false);
        for (WebhookEventType type : model::allWebhookEventTypes())
            sheet.state()->setSelected(type, true);
        sheet.state()->setSelected(WebhookEventType::memoryCreated, true); // twice on is still once

        sheet.createButton()->click();
        // QTRY_VERIFY keeps running the event loop until the asynchronous save has finished and
        // the sheet has asked to close.
        QTRY_VERIFY(closed);
        const auto posts = m_rig->peer->requests("POST", "/v1/webhooks");
        QCOMPARE(posts.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(posts.first().body).object();
        QCOMPARE(body.value(u"url"_s).toString(), u"https://hooks.example.com/in"_s);
        QCOMPARE(body.value(u"secret"_s).toString(), u"s3cret"_s);
        QStringList events;
        for (const auto &e : body.value(u"events"_s).toArray())
            events.append(e.toString());
        QCOMPARE(events, (QStringList{u"memory.created"_s, u"memory.updated"_s, u"memory.forgotten"_s, u"memory.expired"_s,
                                      u"memory.merged"_s, u"profile.updated"_s, u"lifecycle.applied"_s}));
    }

    void onlyTheChosenEvent()
    {
        NewWebhookState state(m_rig->actions.get());
        state.setSelected(WebhookEventType::memoryCreated, false);
        state.setSelected(WebhookEventType::profileUpdated, true);
        QCOMPARE(state.eventsToSend(), QStringList{u"profile.updated"_s});
    }

    // A 422 reply must become the text "HTTP 422: " plus the body, stored in the state and shown
    // in the visible webhookError label. The create button must show its error, the sheet must
    // stay open, and both fields must keep their text, the URL with its scheme prefix. A second
    // save that succeeds must clear the error and close the sheet.
    void refusedCreateKeepsTheSheet()
    {
        m_rig->peer->route("POST", "/v1/webhooks", HttpResponse::text("url not reachable", 422));
        bool closed = false;
        NewWebhookSheet sheet(m_rig->actions.get());
        ui::setZelDismiss(&sheet, [&closed] { closed = true; });
        sheet.resize(NewWebhookSheet::panelSize);
        // Shown so that isVisibleTo on the error label reflects whether the sheet actually
        // displays it.
        sheet.show();
        QTest::keyClicks(sheet.urlField(), u"a.example.com/hook"_s);
        QTest::keyClicks(sheet.secretField(), u"key"_s);
        sheet.createButton()->click();
        QTRY_VERIFY(sheet.state()->error());
        QCOMPARE(*sheet.state()->error(), u"HTTP 422: url not reachable"_s);
        auto *error = sheet.findChild<QLabel *>(u"webhookError"_s);
        QVERIFY(error->isVisibleTo(&sheet));
        QCOMPARE(error->text(), u"HTTP 422: url not reachable"_s);
        QTRY_VERIFY(sheet.createButton()->isShowingError());
        QVERIFY(!closed);
        QCOMPARE(sheet.urlField()->text(), u"https://a.example.com/hook"_s);
        QCOMPARE(sheet.secretField()->text(), u"key"_s);

        // The next press clears the red text before it sends.
        m_rig->peer->route("POST", "/v1/webhooks", HttpResponse::json(createdReply).after(std::chrono::milliseconds(200)));
        // waitForTask blocks until the save finishes, so the error and closed checks run against
        // its final outcome.
        test::waitForTask(sheet.state()->save());
        QVERIFY(!sheet.state()->error());
        QVERIFY(closed);
    }

    // Tab goes from field to field, never onto the sheet's scroll area.
    void noContainerTakesTheKeyboard()
    {
        // containerTabStops lists widgets that take Tab focus without being fields; an empty list
        // passes, and otherwise the joined list is the failure message.
        pagetest::PanelWindow shown(new NewWebhookSheet(m_rig->actions.get()), 520);
        const QStringList stops = shown.containerTabStops();
        QVERIFY2(stops.isEmpty(), qPrintable(stops.join(u"; "_s)));
    }

    // The page opens the sheet as the top modal once showNew becomes true, here after the endpoint
    // list has loaded. Cancel must close it, set showNew back to false, and send neither a POST
    // nor an extra GET. A successful create must close it and reload the list exactly once, and
    // reopening must give a fresh sheet with an empty secret.
    void presentedByThePage()
    {
        pages::WebhooksView page(m_rig->env());
        page.show();
        QTRY_VERIFY(page.state()->endpoints().value());
        page.state()->showNew().set(true);
        QTRY_VERIFY(qobject_cast<NewWebhookSheet *>(topPanel()));
        auto *sheet = qobject_cast<NewWebhookSheet *>(topPanel());
        // Baseline GET count taken after the first load, so the two later checks measure only
        // requests caused by Cancel or create.
        const auto loads = m_rig->peer->requests("GET", "/v1/webhooks").size();
        // "Cancel" sends nothing, closes and does not reload.
        for (auto *button : sheet->findChildren<QAbstractButton *>()) {
            if (button->text() == u"Cancel"_s)
                button->click();
        }
        QTRY_VERIFY(!topPanel());
        QVERIFY(!page.state()->showNew().get());
        // Gives any late request a chance to reach the peer before the counts are compared.
        QTest::qWait(50);
        QCOMPARE(m_rig->peer->requests("POST", "/v1/webhooks").size(), 0);
        QCOMPARE(m_rig->peer->requests("GET", "/v1/webhooks").size(), loads);

        // A create closes it and reloads the list once; opening again starts afresh.
        page.state()->showNew().set(true);
        QTRY_VERIFY(qobject_cast<NewWebhookSheet *>(topPanel()));
        sheet = qobject_cast<NewWebhookSheet *>(topPanel());
        QTest::keyClicks(sheet->urlField(), u"b.example.com/hook"_s);
        QTest::keyClicks(sheet->secretField(), u"key"_s);
        sheet->createButton()->click();
        QTRY_VERIFY(!topPanel());
        QVERIFY(!page.state()->showNew().get());
        QTRY_COMPARE(m_rig->peer->requests("GET", "/v1/webhooks").size(), loads + 1);
        page.state()->showNew().set(true);
        QTRY_VERIFY(qobject_cast<NewWebhookSheet *>(topPanel()));
        // An empty secret here shows the sheet was rebuilt rather than the filled one being
        // reused.
        QCOMPARE(qobject_cast<NewWebhookSheet *>(topPanel())->secretField()->text(), QString());
    }

    // $OLVANE_BUILD_DIR/screenshots/pages/webhooks-sheet-*.png
    void screenshots()
    {
        // Create is refused so each screenshot shows the sheet with its error line; the ApiError
        // the awaited save throws is swallowed on purpose.
        m_rig->peer->route("POST", "/v1/webhooks", HttpResponse::text("url not reachable", 422));
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            NewWebhookSheet sheet(m_rig->actions.get());
            sheet.show();
            QTest::keyClicks(sheet.urlField(), u"hooks.example.com/olvane"_s);
            QTest::keyClicks(sheet.secretField(), u"whsec_1234"_s);
            sheet.state()->setSelected(WebhookEventType::profileUpdated, true);
            try {
                test::waitForTask(sheet.state()->save());
            } catch (const api::ApiError &) {
            }
            pagetest::settle();
            QTest::qWait(300); // the toggles' knobs move
            QVERIFY(sheet.grab().save(olvane::test::screenshotFolder() + u"/webhooks-sheet"_s + (dark ? u"-dark.png"_s : u"-light.png"_s)));
        }
        // Clears the forced light or dark appearance so later cases see the default again.
        ui::Appearance::instance().setOverride(std::nullopt);
    }

private:
    // Fake peer, actions and environment for the current case; init replaces it and cleanup
    // releases it after the modals are gone.
    std::unique_ptr<pagetest::PageRig> m_rig;
};

QTEST_MAIN(NewWebhookSheetTest)
#include "tst_newwebhooksheet.moc"
