/*
 * These tests exercise quick capture: tag parsing, the view and its QuickCaptureState, the
 * CaptureTextEdit editor, and the QuickCaptureWindowController that opens, pins, places and closes
 * the panel. They also cover how a save that ends after its panel went is reported, and they take
 * screenshots. QuickCaptureDraft::shared() carries text and choices from one panel to the next, so
 * init clears it before each test. init also builds a new HttpPeer answering POST /v1/memories
 * with 201, an ApiClient with token "tok" and RecordingActions that collect notifications and
 * failures. Several tests hold the engine's answer with after() and release it with hurry() to act
 * while a save is in flight.
 */
#include "api/ApiClient.h"
#include "app/CaptureTextEdit.h"
#include "app/CaptureToggle.h"
#include "app/QuickCapturePanel.h"
#include "app/QuickCaptureView.h"
#include "app/SelectionCapture.h"
#include "pages/PageFakes.h"
#include "platform/WindowHints.h"
#include "support/HttpPeer.h"
#include "support/TestSupport.h"
#include "ui/Buttons.h"
#include "ui/Inputs.h"
#include "ui/Symbols.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace olvane;
using namespace olvane::app;
using namespace olvane::test;

namespace {

// A view with recording callbacks.
struct ViewHarness {
    // closeCalls counts calls of the view's close callback. pinChanges records every value passed
    // to its pin callback.
    int closeCalls = 0;
    QList<bool> pinChanges;
    std::unique_ptr<QuickCaptureView> view;

    // Both callbacks capture `this`, so the harness has to stay where it was built for as long as
    // the view exists.
    ViewHarness(api::ApiClient *api, pages::ActionContext *actions, bool pinned = false)
    {
        view = std::make_unique<QuickCaptureView>(
            api, actions, pinned, [this](bool p) { pinChanges.append(p); }, [this] { ++closeCalls; });
        view->show();
    }
};

// Sets the whole text at once, without key events. Tests that need real key handling use
// QTest::keyClicks instead.
void typeInto(CaptureTextEdit *editor, const QString &text)
{
    editor->setPlainText(text);
}

// What a capture of `content` sends in the space "user", tagged "a, b" and evergreen.
QJsonObject userCaptureBody(const QString &content)
{
    // Tests compare whole objects against this, so any extra or missing field fails. The parsed
    // tags follow quick_capture in the order typed.
    return QJsonObject{{QStringLiteral("content"), content},
                       {QStringLiteral("memory_type"), QStringLiteral("episodic")},
                       {QStringLiteral("space"), QStringLiteral("user")},
                       {QStringLiteral("tags"), QJsonArray{QStringLiteral("quick_capture"), QStringLiteral("a"), QStringLiteral("b")}},
                       {QStringLiteral("evergreen"), true}};
}

} // namespace

class QuickCaptureTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_userFolders;
    // These three are rebuilt in init, so routes, request logs and recorded notifications do not
    // carry over from one test to the next.
    std::unique_ptr<HttpPeer> m_engine;
    std::unique_ptr<api::ApiClient> m_api;
    std::unique_ptr<pagetest::RecordingActions> m_actions;

private Q_SLOTS:
    void initTestCase()
    {
        useTemporaryUserFolders(m_userFolders.path());
        QCoreApplication::setOrganizationName(QStringLiteral("OlvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("quickcapture"));
        ui::initResources();
    }

    // The token "tok" is what savesExactlyTheCapture expects as "Bearer tok". Removing the
    // focus-loss setting lets each test see the controller's default unless it sets its own value.
    void init()
    {
        QuickCaptureDraft::shared() = QuickCaptureDraft();
        m_engine = std::make_unique<HttpPeer>();
        m_engine->route("POST", "/v1/memories", HttpResponse::json(R"({"id":"m1"})", 201));
        m_api = std::make_unique<api::ApiClient>();
        m_api->setBaseUrl(m_engine->baseUrl().toString());
        m_api->setAdminToken(QStringLiteral("tok"));
        m_actions = std::make_unique<pagetest::RecordingActions>(m_api.get());
        QSettings().remove(QStringLiteral("QuickCapture.dismissOnFocusLoss"));
    }

    // quick_capture comes first. Parts are split at commas and trimmed, and empty parts are
    // dropped. Case and duplicates are kept. Example: " a ,, b,  ,\ta\t," gives "a", "", "b", "",
    // "a", "" after trimming, so the result is quick_capture, a, b, a.
    void parsesTags_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QStringList>("expected");
        const QString qc = QStringLiteral("quick_capture");
        QTest::newRow("empty") << QString() << QStringList{qc};
        QTest::newRow("only spaces") << QStringLiteral("   ") << QStringList{qc};
        QTest::newRow("duplicates, blanks and padding kept in order")
            << QStringLiteral(" a ,, b,  ,\ta\t,") << QStringList{qc, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")};
        QTest::newRow("no case change, no de-duplication of quick_capture")
            << QStringLiteral("Work,quick_capture") << QStringList{qc, QStringLiteral("Work"), qc};
        QTest::newRow("no-break space trimmed, line break kept")
            << QStringLiteral("\u00A0x\u00A0,y\n") << QStringList{qc, QStringLiteral("x"), QStringLiteral("y\n")};
    }
    void parsesTags()
    {
        QFETCH(QString, raw);
        QFETCH(QStringList, expected);
        QCOMPARE(parseCaptureTags(raw), expected);
    }

    // The flag's two code points make one character, and the e with its combining accent makes
    // another, so "x" brings the count to 3.
    void countsCharactersAsPeopleSeeThem()
    {
        ViewHarness h(m_api.get(), m_actions.get());
        // A flag (two code points), an e with a combining accent and a plain letter.
        typeInto(h.view->editor(), QStringLiteral("\U0001F1EB\U0001F1F7e\u0301x"));
        QCOMPARE(h.view->state()->statusText(), QStringLiteral("3"));
        QCOMPARE(h.view->statusColour(), ui::ZEL::inkFaint.resolve(h.view.get()));

        // 4001 characters turn the count red, but Save stays enabled.
        typeInto(h.view->editor(), QString(4001, QLatin1Char('a')));
        QCOMPARE(h.view->state()->statusText(), QStringLiteral("4001"));
        QCOMPARE(h.view->statusColour(), ui::ZEL::errorRed.resolve(h.view.get()));
        QVERIFY(h.view->saveButton()->isEnabled());
    }

    // Text is sent exactly as typed, spaces and newline included. Hiding the tags row keeps the
    // tags for the request.
    void savesExactlyTheCapture()
    {
        QuickCaptureDraft::shared().space = QStringLiteral("user");
        ViewHarness h(m_api.get(), m_actions.get());
        QCOMPARE(h.view->state()->space(), QStringLiteral("user"));
        typeInto(h.view->editor(), QStringLiteral("  hello  \n"));
        QCOMPARE(QuickCaptureDraft::shared().text, QStringLiteral("  hello  \n"));
        h.view->evergreenToggle()->click();
        h.view->tagsToggle()->click();
        h.view->tagsField()->setText(QStringLiteral("a, ,b"));
        h.view->tagsToggle()->click(); // hidden tags are still sent and keep the icon lit
        QVERIFY(!h.view->tagsRow()->isVisibleTo(h.view.get()));
        QCOMPARE(h.view->tagsToggle()->colour(), ui::ZEL::ink);

        // From the moment the panel says "Saved", not from when a busy test run notices it.
        QElapsedTimer clock;
        // The clock starts at the first change in which the state reports saved, so the 700 ms
        // bound below is measured from "Saved" itself.
        connect(h.view->state(), &QuickCaptureState::changed, this, [&clock, &h] {
            if (h.view->state()->isSaved() && !clock.isValid())
                clock.start();
        });
        h.view->state()->save();
        QCOMPARE(h.view->state()->statusText(), QStringLiteral("Saving…"));
        QVERIFY(!h.view->saveButton()->isEnabled());
        // A second save returns false while the first is running, and only one request reaches the
        // engine.
        QVERIFY(!h.view->state()->save()); // ignored while the first runs
        QTRY_VERIFY(h.view->state()->isSaved());
        QVERIFY(clock.isValid());

        QCOMPARE(m_engine->requests("POST", "/v1/memories").size(), 1);
        const HttpRequest request = m_engine->lastRequest();
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(body, userCaptureBody(QStringLiteral("  hello  \n")));

        // After the save, the text, the tags field and the draft's text are cleared, but the draft
        // keeps the space. The close comes later: not before 700 ms and within 3 s.
        QCOMPARE(h.view->state()->statusText(), QStringLiteral("Saved"));
        QVERIFY(h.view->state()->text().isEmpty());
        QVERIFY(h.view->tagsField()->text().isEmpty());
        QVERIFY(QuickCaptureDraft::shared().text.isEmpty());
        QCOMPARE(QuickCaptureDraft::shared().space, QStringLiteral("user"));
        QCOMPARE(h.closeCalls, 0);
        QTRY_COMPARE_WITH_TIMEOUT(h.closeCalls, 1, 3000);
        QVERIFY2(clock.elapsed() >= 700, qPrintable(QString::number(clock.elapsed())));
    }

    void failedSaveKeepsTextAndShowsTheError_data()
    {
        QTest::addColumn<bool>("engineUp");
        QTest::addColumn<QString>("message");
        QTest::newRow("HTTP 422") << true << QStringLiteral("HTTP 422: content too long");
        QTest::newRow("engine down") << false << QStringLiteral("Can't reach the Olvane server.");
    }
    void failedSaveKeepsTextAndShowsTheError()
    {
        QFETCH(bool, engineUp);
        QFETCH(QString, message);
        m_engine->route("POST", "/v1/memories", HttpResponse::text("content too long", 422));
        if (!engineUp)
            m_api->setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(freeLocalPort()));
        ViewHarness h(m_api.get(), m_actions.get());
        typeInto(h.view->editor(), QStringLiteral("keep me"));
        h.view->state()->save();
        QTRY_VERIFY(h.view->state()->errorMessage().has_value());
        QCOMPARE(*h.view->state()->errorMessage(), message);
        QCOMPARE(h.view->state()->statusText(), message);
        QCOMPARE(h.view->statusColour(), ui::ZEL::errorRed.resolve(h.view.get()));
        QCOMPARE(h.view->state()->text(), QStringLiteral("keep me"));
        QCOMPARE(QuickCaptureDraft::shared().text, QStringLiteral("keep me"));
        // The one-second wait would let a scheduled close happen. After a failure none must happen
        // and Save must still be enabled.
        QTest::qWait(1000);
        QCOMPARE(h.closeCalls, 0);
        QVERIFY(h.view->saveButton()->isEnabled());
        QVERIFY(m_actions->notifications.isEmpty()); // the panel says it

        // A new view (the next opening) has the text back but not the message.
        ViewHarness next(m_api.get(), m_actions.get());
        // The text comes back from the shared draft, but the error message does not.
        QCOMPARE(next.view->state()->text(), QStringLiteral("keep me"));
        QVERIFY(!next.view->state()->errorMessage());
    }

    void blankTextCannotBeSaved_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << QStringLiteral("   ");
        QTest::newRow("line breaks") << QStringLiteral("\n\n");
    }
    // Empty, spaces-only and newline-only text all leave Save disabled. Ctrl+Return and a direct
    // save() both do nothing, so the peer sees no request at all and the state never enters
    // saving.
    void blankTextCannotBeSaved()
    {
        QFETCH(QString, text);
        ViewHarness h(m_api.get(), m_actions.get());
        typeInto(h.view->editor(), text);
        QVERIFY(!h.view->saveButton()->isEnabled());
        QTest::keyClick(h.view->editor(), Qt::Key_Return, Qt::ControlModifier);
        h.view->state()->save();
        QTest::qWait(100);
        QCOMPARE(m_engine->requestCount(), 0);
        QVERIFY(!h.view->state()->isSaving());
    }

    // The first two arguments are the editor's lower and upper height bounds, as
    // editorGrowsBetweenItsBounds shows. Only Ctrl+Return without Shift commits, and it adds no
    // newline. Ctrl+Shift+Return, keypad Ctrl+Enter and plain Return do not commit. Escape
    // cancels.
    void editorKeys()
    {
        CaptureTextEdit editor(66, 168, QStringLiteral("placeholder"));
        editor.resize(480, 66);
        editor.show();
        QSignalSpy commits(&editor, &CaptureTextEdit::commitRequested);
        QSignalSpy cancels(&editor, &CaptureTextEdit::cancelRequested);
        QTest::keyClicks(&editor, QStringLiteral("ab"));
        QTest::keyClick(&editor, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(commits.size(), 1);
        QCOMPARE(editor.toPlainText(), QStringLiteral("ab"));
        QTest::keyClick(&editor, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(&editor, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
        QTest::keyClick(&editor, Qt::Key_Return);
        QCOMPARE(commits.size(), 1);
        QTest::keyClick(&editor, Qt::Key_Escape);
        QCOMPARE(cancels.size(), 1);
        QCOMPARE(commits.size(), 1);
    }

    // boundedHeight stays at 66 for one line, falls between the bounds for five lines and stops at
    // 168 for forty. The last heightChanged value is 168, and clearing the text returns the height
    // to 66.
    void editorGrowsBetweenItsBounds()
    {
        CaptureTextEdit editor(66, 168, QString());
        editor.resize(480, 66);
        editor.show();
        QSignalSpy heights(&editor, &CaptureTextEdit::heightChanged);
        editor.setPlainText(QStringLiteral("one line"));
        QCOMPARE(editor.boundedHeight(), 66.0);
        editor.setPlainText(QStringLiteral("1\n2\n3\n4\n5"));
        QVERIFY(editor.boundedHeight() > 66 && editor.boundedHeight() < 168);
        editor.setPlainText(QString(QStringLiteral("line\n")).repeated(40));
        QCOMPARE(editor.boundedHeight(), 168.0);
        QTRY_VERIFY(!heights.isEmpty());
        QCOMPARE(heights.last().at(0).toReal(), 168.0);
        editor.clear();
        QCOMPARE(editor.boundedHeight(), 66.0);
    }

    void panelOrigin_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("origin");
        // 46 % up from the bottom of the area: 850 × 0.46 − 100 = 291 above the bottom edge at 875.
        QTest::newRow("menu bar and dock") << QRect(0, 25, 1440, 850) << QSize(540, 200) << QPoint(450, 384);
        // x = 1440 + (1920 − 540) / 2 = 2130. The gap below is 1080 × 0.46 − 100 = 396.8, which
        // rounds to 397, so y = 1080 − 397 − 200 = 483.
        QTest::newRow("second screen") << QRect(1440, 0, 1920, 1080) << QSize(540, 200) << QPoint(2130, 483);
        // x = (101 − 50) / 2 = 25.5, which rounds to 26. The gap below is 100 × 0.46 − 25.5 =
        // 20.5, which rounds to 21, so y = 100 − 21 − 51 = 28.
        QTest::newRow("halves away from zero") << QRect(0, 0, 101, 100) << QSize(50, 51) << QPoint(26, 28);
    }
    void panelOrigin()
    {
        QFETCH(QRect, area);
        QFETCH(QSize, size);
        QFETCH(QPoint, origin);
        QCOMPARE(QuickCaptureWindowController::panelOrigin(area, size), origin);
    }

    // With reduced motion, each toggle acts at once. The pin survives closing and reopening: the
    // new panel's button shows pin.fill.
    void controllerTogglesAndKeepsPin()
    {
        QuickCaptureWindowController controller(m_api.get(), m_actions.get());
        controller.setReduceMotionForTesting(true);
        controller.toggle();
        QVERIFY(controller.isPanelVisible());
        QCOMPARE(controller.panel()->width(), QuickCaptureView::panelWidth);
        controller.panel()->view()->pinButton()->click();
        QVERIFY(controller.pinned());
        controller.toggle();
        QVERIFY(!controller.panel());
        controller.toggle();
        QVERIFY(controller.isPanelVisible());
        QCOMPARE(controller.panel()->view()->pinButton()->symbol(), QStringLiteral("pin.fill"));
        // Escape in the editor closes it.
        QTest::keyClick(controller.panel()->view()->editor(), Qt::Key_Escape);
        QVERIFY(!controller.panel());
    }

    void focusLossRule_data()
    {
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<bool>("preference");
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<bool>("closes");
        QTest::newRow("armed") << false << true << 400 << true;
        QTest::newRow("too soon after opening") << false << true << 0 << false;
        QTest::newRow("pinned") << true << true << 400 << false;
        QTest::newRow("preference off") << false << false << 400 << false;
    }
    // focusLost is emitted directly rather than by moving the focus. The panel closes only when it
    // is unpinned, the preference is on and it has been open long enough; the 0 ms row shows a
    // focus loss right after opening is ignored.
    void focusLossRule()
    {
        QFETCH(bool, pinned);
        QFETCH(bool, preference);
        QFETCH(int, waitMs);
        QFETCH(bool, closes);
        QSettings().setValue(QStringLiteral("QuickCapture.dismissOnFocusLoss"), preference);
        QuickCaptureWindowController controller(m_api.get(), m_actions.get());
        controller.setReduceMotionForTesting(true);
        controller.present();
        if (pinned)
            controller.panel()->view()->pinButton()->click();
        QTest::qWait(waitMs);
        Q_EMIT controller.panel()->focusLost();
        QCOMPARE(controller.panel() == nullptr, closes);
    }

    // Fades are left on here. The first save schedules a close, and the panel is then dismissed
    // and presented again. The new panel must still be open after closeDelay plus 300 ms, so the
    // earlier close does not apply to it.
    void reopenedPanelOutlivesTheEarlierSavesClose()
    {
        QuickCaptureWindowController controller(m_api.get(), m_actions.get());
        controller.present(); // with fades
        typeInto(controller.panel()->view()->editor(), QStringLiteral("first"));
        controller.panel()->view()->state()->save();
        QTRY_VERIFY(controller.panel()->view()->state()->isCloseScheduled());
        controller.dismiss();
        controller.present();
        QuickCapturePanel *reopened = controller.panel();
        QVERIFY(reopened->view()->state()->text().isEmpty());
        QTest::qWait(int(QuickCaptureState::closeDelay.count()) + 300);
        QCOMPARE(controller.panel(), reopened);
        QVERIFY(controller.isPanelVisible());
    }

    // While the engine stores a capture the panel takes no edits, whether it was closed by losing
    // the focus and opened again with Alt+C or pinned and left open: what the engine stored never
    // goes out again, and the panel says it was saved.
    void panelTakesNoEditsWhileSaving_data()
    {
        QTest::addColumn<bool>("reopened");
        QTest::newRow("closed and reopened") << true;
        QTest::newRow("pinned, stays open") << false;
    }
    // The answer is held for 30 s, until hurry(). In the unpinned row, the focus loss after
    // focusArmDelay closes the panel and toggle opens a new one, which must show the same text and
    // "Saving…".
    void panelTakesNoEditsWhileSaving()
    {
        QFETCH(bool, reopened);
        m_engine->route("POST", "/v1/memories", HttpResponse::json(R"({"id":"m1"})", 201).after(std::chrono::seconds(30)));
        QuickCaptureWindowController controller(m_api.get(), m_actions.get());
        controller.setReduceMotionForTesting(true);
        controller.present();
        QuickCaptureView *first = controller.panel()->view();
        if (!reopened)
            first->pinButton()->click();
        typeInto(first->editor(), QStringLiteral("one thought"));
        first->tagsToggle()->click();
        first->tagsField()->setText(QStringLiteral("work"));
        QTest::keyClick(first->editor(), Qt::Key_Return, Qt::ControlModifier);
        QTest::qWait(int(QuickCaptureWindowController::focusArmDelay.count()));
        Q_EMIT controller.panel()->focusLost();
        QCOMPARE(controller.panel() == nullptr, reopened);
        if (reopened)
            controller.toggle();

        QuickCaptureView *view = controller.panel()->view();
        QuickCaptureState *state = view->state();
        QCOMPARE(state->text(), QStringLiteral("one thought"));
        QCOMPARE(state->statusText(), QStringLiteral("Saving…"));
        QVERIFY(!view->saveButton()->isEnabled());
        QTest::keyClick(view->editor(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!state->save());

        // The user writes on, adds a tag, flags it evergreen and picks the other space: none of it takes.
        QTest::keyClicks(view->editor(), QStringLiteral(" and more"));
        // The tags row may already be showing from the first view's click, and a second click
        // would hide it.
        if (!state->showsTags())
            view->tagsToggle()->click();
        QTest::keyClicks(view->tagsField(), QStringLiteral(", later"));
        QTest::mouseClick(view->evergreenToggle(), Qt::LeftButton);
        // End on the segmented control tries to select its last segment.
        QTest::keyClick(view->findChild<ui::SegmentedBase *>(), Qt::Key_End);
        state->setText(QStringLiteral("one thought, rewritten"));
        state->spaceBinding().set(QStringLiteral("user"));
        QCOMPARE(view->editor()->toPlainText(), QStringLiteral("one thought"));
        QCOMPARE(state->tags(), QStringLiteral("work"));
        QVERIFY(!state->evergreen());
        QCOMPARE(state->space(), QStringLiteral("session"));
        QCOMPARE(QuickCaptureDraft::shared().text, QStringLiteral("one thought"));

        // The held request is the one from the Ctrl+Return above. Edits made during the save must
        // not have produced another.
        QTRY_COMPARE(m_engine->requests("POST", "/v1/memories").size(), 1); // held by the engine
        m_engine->hurry();
        QTRY_COMPARE(state->statusText(), QStringLiteral("Saved"));
        QCOMPARE(view->statusColour(), ui::ZEL::okGreen.resolve(view));
        QVERIFY(state->text().isEmpty());
        QVERIFY(view->editor()->toPlainText().isEmpty());
        QVERIFY(!view->saveButton()->isEnabled());
        QVERIFY(QuickCaptureDraft::shared().text.isEmpty());
        // After the stored save, the panel closes on its own. A fresh panel has nothing to save,
        // and the single request carries only the text and tag from before the save started.
        QTRY_VERIFY_WITH_TIMEOUT(!controller.panel(), 3000);

        controller.present();
        QVERIFY(!controller.panel()->view()->state()->canSave());
        const QList<HttpRequest> sent = m_engine->requests("POST", "/v1/memories");
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(sent.first().body).object();
        QCOMPARE(body.value(QStringLiteral("content")).toString(), QStringLiteral("one thought"));
        QCOMPARE(body.value(QStringLiteral("tags")).toArray(), (QJsonArray{QStringLiteral("quick_capture"), QStringLiteral("work")}));
        QVERIFY(m_actions->notifications.isEmpty());
    }

    // "Saved" stays a moment before the panel closes: what is typed then is a new capture, without
    // the stored one's tags and evergreen flag.
    void captureTypedBeforeTheCloseStartsPlain()
    {
        ViewHarness h(m_api.get(), m_actions.get());
        typeInto(h.view->editor(), QStringLiteral("first"));
        h.view->evergreenToggle()->click();
        h.view->tagsToggle()->click();
        h.view->tagsField()->setText(QStringLiteral("a"));
        // Once this save is stored, the evergreen flag goes back to off and its icon to "star".
        // The second capture is sent with only the quick_capture tag.
        QVERIFY(h.view->state()->save());
        QTRY_VERIFY(h.view->state()->isSaved());
        QVERIFY(!h.view->state()->evergreen());
        QCOMPARE(h.view->evergreenToggle()->symbol(), QStringLiteral("star"));

        typeInto(h.view->editor(), QStringLiteral("second"));
        QVERIFY(h.view->state()->save());
        QTRY_COMPARE(m_engine->requests("POST", "/v1/memories").size(), 2);
        const QJsonObject body = QJsonDocument::fromJson(m_engine->lastRequest().body).object();
        QCOMPARE(body.value(QStringLiteral("content")).toString(), QStringLiteral("second"));
        QVERIFY(!body.value(QStringLiteral("evergreen")).toBool());
        QCOMPARE(body.value(QStringLiteral("tags")).toArray(), QJsonArray{QStringLiteral("quick_capture")});
    }

    // A save refused after its panel was closed and another opened is told where the user looks: in
    // that panel while it is on screen, else in the tray, once, with the next panel showing it too.
    void refusalAfterTheReopeningIsToldOnce_data()
    {
        QTest::addColumn<bool>("closedAgain");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("reopened panel open") << false << false;
        QTest::newRow("reopened panel closed again") << true << false;
        QTest::newRow("reopened panel hidden") << false << true;
    }
    void refusalAfterTheReopeningIsToldOnce()
    {
        QFETCH(bool, closedAgain);
        QFETCH(bool, hidden);
        // Only a reopened panel that is still on screen counts as seen. In every other row, the
        // refusal goes to the tray.
        const bool seen = !closedAgain && !hidden;
        m_engine->route("POST", "/v1/memories", HttpResponse::text("store is read-only", 500).after(std::chrono::seconds(30)));
        QuickCaptureWindowController controller(m_api.get(), m_actions.get());
        controller.setReduceMotionForTesting(true);
        controller.present();
        typeInto(controller.panel()->view()->editor(), QStringLiteral("not lost"));
        QVERIFY(controller.panel()->view()->state()->save());
        controller.dismiss();
        controller.present();
        // The state is held through a QPointer because the closedAgain row destroys it. That row
        // never reads it.
        QPointer<QuickCaptureState> reopened = controller.panel()->view()->state();
        QCOMPARE(reopened->statusText(), QStringLiteral("Saving…"));
        if (closedAgain)
            controller.dismiss();
        if (hidden)
            controller.panel()->hide();

        QTRY_COMPARE(m_engine->requests("POST", "/v1/memories").size(), 1);
        m_engine->hurry();
        // saveKey no longer running means the save's action has ended, refusal included.
        QTRY_VERIFY(!m_actions->isRunning(QuickCaptureState::saveKey));
        const QString why = QStringLiteral("HTTP 500: store is read-only");
        if (!closedAgain)
            QCOMPARE(reopened->errorMessage(), std::optional<QString>(why));
        if (seen) {
            QCOMPARE(m_actions->notifications, QStringList());
        } else {
            QCOMPARE(m_actions->notifications.size(), 1);
            QVERIFY(m_actions->notifications.first().startsWith(QStringLiteral("Your quick capture was not saved: ") + why));
        }

        // The next panel has the text back, and the error unless a panel on screen has shown it.
        controller.dismiss();
        controller.present();
        QuickCaptureState *next = controller.panel()->view()->state();
        QCOMPARE(next->text(), QStringLiteral("not lost"));
        QCOMPARE(next->errorMessage(), seen ? std::nullopt : std::optional<QString>(why));
        QCOMPARE(m_actions->notifications.size(), seen ? 0 : 1);
    }

    // A selection the engine refused joins the capture being written, as the tray tells the user.
    // Arriving while that capture is being stored, it is all the draft keeps afterwards.
    void selectionKeptWhileSavingStaysAlone_data()
    {
        QTest::addColumn<bool>("panelOpen");
        QTest::newRow("panel open") << true;
        QTest::newRow("panel closed") << false;
    }
    void selectionKeptWhileSavingStaysAlone()
    {
        QFETCH(bool, panelOpen);
        m_engine->route("GET", "/health",
                        HttpResponse::json(R"({"status":"ok","version":"1","uptime_secs":1,)"
                                           R"("storage":{"memories_count":0,"entities_count":0,"events_count":0}})"));
        // The first capture is stored only when the test lets it go.
        auto captures = std::make_shared<int>(0);
        // Requests whose body contains "service_capture" are refused with 503. The others are
        // stored, but the first of them is held for 30 s.
        m_engine->route("POST", "/v1/memories", [captures](const HttpRequest &request) {
            if (request.body.contains("service_capture"))
                return HttpResponse::text("store is read-only", 503);
            HttpResponse stored = HttpResponse::json(R"({"id":"m1"})", 201);
            return ++*captures == 1 ? stored.after(std::chrono::seconds(30)) : stored;
        });
        QuickCaptureWindowController controller(m_api.get(), m_actions.get());
        controller.setReduceMotionForTesting(true);
        // SelectionCapture hands text it could not store to keepText, which joins it to the draft
        // after a blank line.
        SelectionCapture selection(m_actions.get(), {}, [&controller](const QString &text) { controller.keepText(text); });
        controller.present();
        QuickCaptureView *view = controller.panel()->view();
        typeInto(view->editor(), QStringLiteral("first thought"));
        QVERIFY(view->state()->save());
        if (!panelOpen)
            controller.dismiss();

        // The selection is refused while "first thought" is still being saved, so the draft holds
        // both parts joined.
        QVERIFY(!QCoro::waitFor(selection.capture(QStringLiteral("from elsewhere"))));
        const QString joined = QStringLiteral("first thought\n\nfrom elsewhere");
        QCOMPARE(QuickCaptureDraft::shared().text, joined);
        if (panelOpen)
            QCOMPARE(view->editor()->toPlainText(), joined);

        QTRY_COMPARE(m_engine->requests("POST", "/v1/memories").size(), 2); // the capture held, the selection refused
        m_engine->hurry();
        QTRY_VERIFY(!m_actions->isRunning(QuickCaptureState::saveKey));
        // When the held save is stored, only its own text leaves the draft, and the selection
        // stays behind.
        QCOMPARE(QuickCaptureDraft::shared().text, QStringLiteral("from elsewhere"));
        if (panelOpen) {
            QCOMPARE(view->state()->statusText(), QStringLiteral("Saved"));
            QCOMPARE(view->editor()->toPlainText(), QStringLiteral("from elsewhere"));
            QTRY_VERIFY_WITH_TIMEOUT(!controller.panel(), 3000);
        }

        controller.present();
        QuickCaptureState *next = controller.panel()->view()->state();
        QCOMPARE(next->text(), QStringLiteral("from elsewhere"));
        QVERIFY(next->save());
        QTRY_VERIFY(!m_actions->isRunning(QuickCaptureState::saveKey));
        QStringList captured;
        // Only bodies whose first tag is quick_capture are collected, so the refused selection's
        // request is left out. The two captures arrive in this order.
        for (const HttpRequest &request : m_engine->requests("POST", "/v1/memories")) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            if (body.value(QStringLiteral("tags")).toArray().first() == QStringLiteral("quick_capture"))
                captured.append(body.value(QStringLiteral("content")).toString());
        }
        QCOMPARE(captured, (QStringList{QStringLiteral("first thought"), QStringLiteral("from elsewhere")}));
    }

    // How a save ends when its panel is gone, closed or still fading out: a refusal is one
    // notification, and the next panel has the text back with the error, once, and with the tags,
    // evergreen flag and space the save took; a success is told nowhere and leaves no draft.
    void saveEndingAfterThePanelWent_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("fadingOut");
        QTest::newRow("refused, panel closed") << false << false;
        QTest::newRow("refused, panel fading out") << false << true;
        QTest::newRow("stored, panel closed") << true << false;
    }
    void saveEndingAfterThePanelWent()
    {
        QFETCH(bool, stored);
        QFETCH(bool, fadingOut);
        const auto answer = stored ? HttpResponse::json(R"({"id":"m1"})", 201) : HttpResponse::text("store is read-only", 500);
        // HttpResponse(answer) is a copy of the chosen answer, delayed by 300 ms.
        m_engine->route("POST", "/v1/memories", HttpResponse(answer).after(std::chrono::milliseconds(300)));
        QuickCaptureWindowController controller(m_api.get(), m_actions.get());
        // In the fading row, reduced motion is off, so dismiss starts a fade-out on the leaving
        // panel.
        controller.setReduceMotionForTesting(!fadingOut);
        controller.present();
        QPointer<QuickCapturePanel> leaving = controller.panel();
        // Waiting for full opacity lets the fade-in finish, so the only animation that ends at 0.0
        // is the fade-out.
        QTRY_COMPARE(leaving->windowOpacity(), 1.0);
        typeInto(leaving->view()->editor(), QStringLiteral("not lost"));
        leaving->view()->evergreenToggle()->click();
        leaving->view()->tagsToggle()->click();
        leaving->view()->tagsField()->setText(QStringLiteral("a, b"));
        leaving->view()->state()->spaceBinding().set(QStringLiteral("user"));
        QVERIFY(leaving->view()->state()->save());
        controller.dismiss();
        QPropertyAnimation *fadeOut = nullptr;
        // Keeps the last child animation whose end value is 0.0. The pointer stays null when there
        // is none.
        for (auto *animation : leaving->findChildren<QPropertyAnimation *>())
            fadeOut = animation->endValue() == QVariant(0.0) ? animation : fadeOut;
        QCOMPARE(fadeOut != nullptr, fadingOut);
        if (fadeOut)
            fadeOut->pause(); // held half-way, so the answer comes while the panel is still there
        // These waits end at the first sign of the outcome. The check of saveKey that follows
        // makes sure the save has finished.
        if (stored)
            QTRY_VERIFY(QuickCaptureDraft::shared().text.isEmpty());
        else
            QTRY_VERIFY(!m_actions->notifications.isEmpty());
        QTRY_VERIFY(!m_actions->isRunning(QuickCaptureState::saveKey));

        const QString sentence = QStringLiteral("Your quick capture was not saved: HTTP 500: store is read-only\n"
                                                "The text is waiting in Quick Capture (Alt+C).");
        QCOMPARE(m_actions->notifications, stored ? QStringList() : QStringList{sentence});
        // Each notification must also appear as a recorded failure, in the same order.
        QCOMPARE(m_actions->failures, m_actions->notifications);
        QCOMPARE(QuickCaptureDraft::shared().text, stored ? QString() : QStringLiteral("not lost"));
        if (leaving)
            QVERIFY(!leaving->view()->state()->errorMessage()); // nobody would see it there
        if (fadeOut)
            fadeOut->resume();
        // Once resumed, the fade-out completes and the leaving panel is destroyed.
        QTRY_VERIFY(!leaving);

        controller.present();
        QuickCaptureState *next = controller.panel()->view()->state();
        QCOMPARE(next->text(), stored ? QString() : QStringLiteral("not lost"));
        QCOMPARE(next->errorMessage(), stored ? std::nullopt : std::optional<QString>(QStringLiteral("HTTP 500: store is read-only")));
        QCOMPARE(next->canSave(), !stored);
        // A refused save's tags and evergreen flag wait with its text; a stored one's are gone.
        QCOMPARE(next->tags(), stored ? QString() : QStringLiteral("a, b"));
        QCOMPARE(controller.panel()->view()->tagsRow()->isVisibleTo(controller.panel()), !stored);
        QCOMPARE(next->evergreen(), !stored);
        QCOMPARE(controller.panel()->view()->evergreenToggle()->symbol(), stored ? QStringLiteral("star") : QStringLiteral("star.fill"));
        // The space chosen before the save, "user", is kept in both rows.
        QCOMPARE(next->space(), QStringLiteral("user"));
        controller.dismiss();
        controller.present();
        QuickCaptureState *retry = controller.panel()->view()->state();
        // The error is shown in a single panel only. The panel opened after that one has no
        // message.
        QVERIFY(!retry->errorMessage());
        QCOMPARE(m_engine->requests("POST", "/v1/memories").size(), 1);
        if (stored)
            return;

        // The retry, from a panel opened once more, stores the capture as it was first sent.
        m_engine->route("POST", "/v1/memories", HttpResponse::json(R"({"id":"m1"})", 201));
        // The retry sends the text, tags, evergreen flag and space of the refused save, exactly as
        // userCaptureBody describes.
        QVERIFY(retry->save());
        QTRY_VERIFY(retry->isSaved());
        const QJsonObject body = QJsonDocument::fromJson(m_engine->lastRequest().body).object();
        QCOMPARE(body, userCaptureBody(QStringLiteral("not lost")));
    }

    // Six new lines and then the tags row make the panel taller. Its position, the top-left
    // corner, must not change.
    void panelKeepsItsTopEdgeWhileGrowing()
    {
        QuickCaptureWindowController controller(m_api.get(), m_actions.get());
        controller.setReduceMotionForTesting(true);
        controller.present();
        QuickCapturePanel *panel = controller.panel();
        const QPoint topLeft = panel->pos();
        const int height = panel->height();
        typeInto(panel->view()->editor(), QString(QStringLiteral("line\n")).repeated(6));
        QTRY_VERIFY(panel->height() > height);
        QCOMPARE(panel->pos(), topLeft);
        panel->view()->tagsToggle()->click();
        QTRY_VERIFY(panel->view()->tagsRow()->isVisible());
        QCOMPARE(panel->pos(), topLeft);
    }

    // Dragged by its background, then grown by a new line: the panel keeps the top edge it was
    // dragged to. The window manager carries a drag out itself (it takes the pointer, so no move
    // or release reaches the panel): the panel only learns that it moved.
    void grownPanelKeepsTheDraggedTopEdge()
    {
        QuickCaptureWindowController controller(m_api.get(), m_actions.get());
        controller.setReduceMotionForTesting(true);
        controller.present();
        QuickCapturePanel *panel = controller.panel();
        typeInto(panel->view()->editor(), QStringLiteral("first line"));
        // The pin button's parent is used as the header. Pressing at a third of its width and half
        // its height starts the drag from the background.
        QWidget *header = panel->view()->pinButton()->parentWidget();
        const QPoint grip = header->mapTo(panel, QPoint(header->width() / 3, header->height() / 2));
        QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, grip);
        const QPoint dropped = panel->pos() + QPoint(-140, -90);
        // Stands in for the window manager, which carries out the real drag. The panel only learns
        // of its new position.
        panel->move(dropped); // the window manager moves the window
        QTRY_COMPARE(panel->pos(), dropped);
        const int height = panel->height();
        typeInto(panel->view()->editor(), QStringLiteral("first line") + QString(QStringLiteral("\nanother line")).repeated(5));
        QTRY_VERIFY(panel->height() > height);
        QTest::qWait(50);
        QCOMPARE(panel->pos(), dropped);
        // The controller's anchor follows the drag, and later growth keeps the panel at that
        // anchor.
        QCOMPARE(controller.anchorTopLeft(), std::optional<QPoint>(dropped));
        QVERIFY(
            panel->grab().save(olvane::test::screenshotFolder(QStringLiteral("app")) + QStringLiteral("/quickcapture-dragged-grown.png")));
    }

    // Without a compositing manager the panel's corners are cut by a window mask, so they never
    // show black; with one the translucent corners are left to it.
    void cornersWithoutCompositing_data()
    {
        QTest::addColumn<bool>("compositing");
        QTest::newRow("compositing manager") << true;
        QTest::newRow("none") << false;
    }
    // The scope guard resets the compositing override even if a check returns early. Without
    // compositing, the mask leaves out the corner pixels but includes the top middle and the
    // centre, and it is rebuilt when the panel grows.
    void cornersWithoutCompositing()
    {
        QFETCH(bool, compositing);
        platform::setCompositingForTesting(compositing);
        const auto restore = qScopeGuard([] { platform::setCompositingForTesting(std::nullopt); });
        QuickCaptureWindowController controller(m_api.get(), m_actions.get());
        controller.setReduceMotionForTesting(true);
        controller.present();
        QuickCapturePanel *panel = controller.panel();
        const QRegion mask = panel->mask();
        QCOMPARE(mask.isEmpty(), compositing);
        if (!compositing) {
            QVERIFY(!mask.contains(QPoint(1, 1)));
            QVERIFY(!mask.contains(QPoint(panel->width() - 2, panel->height() - 2)));
            QVERIFY(mask.contains(QPoint(panel->width() / 2, 1)));
            QVERIFY(mask.contains(panel->rect().center()));
            typeInto(panel->view()->editor(), QString(QStringLiteral("line\n")).repeated(6));
            QTRY_VERIFY(panel->mask().contains(QPoint(panel->width() / 2, panel->height() - 2))); // follows the growth
        }
    }

    // Pinned and unpinned draw different symbols, not the same one in two colours.
    void pinSymbolsDiffer()
    {
        // The symbol is drawn in black on a transparent image and only its alpha is kept, so the
        // comparison is about shape, not colour.
        const auto coverage = [](const QString &name) {
            QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            ui::Symbols::paint(&painter, QRectF(0, 0, 32, 32), name, Qt::black);
            painter.end();
            return image.convertToFormat(QImage::Format_Alpha8);
        };
        const QImage pin = coverage(QStringLiteral("pin"));
        QVERIFY(!pin.isNull());
        QVERIFY(pin != QImage(32, 32, QImage::Format_Alpha8)); // something was drawn
        QVERIFY(pin != coverage(QStringLiteral("pin.fill")));
    }

    // Colour emoji in the text and a readable tags placeholder in the dark appearance.
    void emojiAndDarkPlaceholder()
    {
        // The dark appearance is forced and then reset by the guard. The draft's text, emoji
        // included, appears in the editor of the panel that opens.
        ui::Appearance::instance().setOverride(true);
        const auto restore = qScopeGuard([] { ui::Appearance::instance().setOverride(std::nullopt); });
        QuickCaptureDraft::shared().text = QStringLiteral("Party on Friday \U0001F389\U0001F382");
        QuickCaptureWindowController controller(m_api.get(), m_actions.get());
        controller.setReduceMotionForTesting(true);
        controller.present();
        QuickCapturePanel *panel = controller.panel();
        panel->view()->tagsToggle()->click();
        QTRY_VERIFY(panel->view()->tagsRow()->isVisible());
        QTest::qWait(50);
        const QImage image = panel->grab().toImage();
        QVERIFY(image.save(olvane::test::screenshotFolder(QStringLiteral("app")) + QStringLiteral("/quickcapture-emoji-dark.png")));

        const QRect editor(panel->view()->editor()->mapTo(panel, QPoint()), panel->view()->editor()->size());
        // Counts editor pixels with saturation and value above 120. Monochrome glyphs would give
        // almost none.
        int coloured = 0;
        for (int y = editor.top(); y <= editor.bottom(); ++y)
            for (int x = editor.left(); x <= editor.right(); ++x)
                coloured += image.pixelColor(x, y).hsvSaturation() > 120 && image.pixelColor(x, y).value() > 120;
        QVERIFY2(coloured > 20, "the emoji are not drawn in colour");

        QLineEdit *tags = panel->view()->tagsField();
        QVERIFY(tags->text().isEmpty());
        const QRect field(tags->mapTo(panel, QPoint()), tags->size());
        // The field is empty, so its right end is taken as background. The left half, where the
        // placeholder is drawn, must differ from it by more than 60 grey levels somewhere.
        const int background = qGray(image.pixel(field.right() - 2, field.center().y()));
        int strongest = 0;
        for (int y = field.top(); y <= field.bottom(); ++y)
            for (int x = field.left(); x < field.left() + field.width() / 2; ++x)
                strongest = std::max(strongest, std::abs(qGray(image.pixel(x, y)) - background));
        QVERIFY2(strongest > 60, qPrintable(QString::number(strongest)));
    }

    void screenshots()
    {
        const QString folder = olvane::test::screenshotFolder(QStringLiteral("app"));
        // Each pass builds its own controller, which is destroyed at the end of the pass. The
        // override is cleared after the loop; no guard protects it.
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            QuickCaptureDraft::shared().text = QStringLiteral("Remember: the quarterly review moved to Thursday.");
            QuickCaptureWindowController controller(m_api.get(), m_actions.get());
            controller.setReduceMotionForTesting(true);
            controller.present();
            QuickCapturePanel *panel = controller.panel();
            panel->view()->tagsToggle()->click();
            panel->view()->tagsField()->setText(QStringLiteral("work, planning"));
            QTest::qWait(50);
            const QImage image = panel->grab().toImage();
            QVERIFY(!image.isNull());
            QVERIFY(image.save(folder + (dark ? QStringLiteral("/quickcapture-dark.png") : QStringLiteral("/quickcapture-light.png"))));
        }
        ui::Appearance::instance().setOverride(std::nullopt);
    }
};

QTEST_MAIN(QuickCaptureTest)
#include "tst_quickcapture.moc"
