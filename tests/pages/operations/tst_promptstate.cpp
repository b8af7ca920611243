/*
 * Tests PromptState against a local test HTTP peer: loading the stored custom instructions and
 * then the base, dirty tracking, saving, the timed banners and the prompt built for manual
 * pasting. Each test builds a PageRig, routes GET and PUT on the instructions path, and constructs
 * the state, sometimes with a ManualClock scheduler so its timers move only when the test advances
 * them. The state is driven through shown() or reload() first, then edits and save(). The custom
 * read and the base read share one path and differ only by query string, so the serve helpers
 * answer both from a single GET handler.
 */
#include "pages/ManualClock.h"
#include "pages/PageFakes.h"
#include "support/HttpPeer.h"

#include "pages/operations/PromptState.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <QtTest>

using namespace olvane;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::PromptState;
using pagetest::ManualClock;
using pagetest::PageRig;
using test::HttpResponse;

namespace {

// Builds the compact JSON body of the custom read, with the text under "custom_instructions". The
// PUT body in the save tests is compared against the same shape.
QByteArray customJson(const QString &text)
{
    return QJsonDocument(QJsonObject{{u"custom_instructions"_s, text}}).toJson(QJsonDocument::Compact);
}

// Builds the base read's body, with the text under "mcp_instructions". The state trims this text
// when it loads it.
QByteArray baseJson(const QString &text)
{
    return QJsonDocument(QJsonObject{{u"mcp_instructions"_s, text}}).toJson(QJsonDocument::Compact);
}

// The custom read answers by path alone, so the base's route (with its query) is told apart.
void serve(test::HttpPeer &peer, const HttpResponse &custom, const QString &base)
{
    // A request with an empty query is the custom read; any query string gets the base answer.
    // blankOrFailedBaseKeepsTheBuiltIn adds a route for the full target with its query to give the
    // base read a different answer.
    peer.route("GET", "/v1/mcp/instructions", [custom, base](const test::HttpRequest &request) {
        return request.query().isEmpty() ? custom : HttpResponse::json(baseJson(base));
    });
    // By default the PUT answers an empty JSON object. Tests that need a delay or an error route
    // the PUT again after calling serve.
    peer.route("PUT", "/v1/mcp/instructions", HttpResponse::json("{}"));
}

// Wraps plain custom text in a JSON answer, for tests where the custom read succeeds.
void serve(test::HttpPeer &peer, const QString &custom, const QString &base)
{
    serve(peer, HttpResponse::json(customJson(custom)), base);
}

// Starts the first load the way showing the page does. It then spins the event loop until loading
// ends, and fails the test if that takes longer than QTRY_VERIFY's timeout.
void loaded(PromptState &state)
{
    state.shown();
    QTRY_VERIFY(!state.isLoading());
}

} // namespace

class PromptStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Pins the built-in fallback text: its exact length, its count of blank-line-separated
    // paragraphs, and its first and last words. Any edit to that text fails here.
    void builtInBaseIsTheEightParagraphs()
    {
        const QString &base = PromptState::builtInBaseInstructions();
        QCOMPARE(base.size(), 1270);
        QCOMPARE(base.split(u"\n\n"_s).size(), 8);
        QVERIFY(base.startsWith(u"You are connected to Olvane"_s));
        QVERIFY(base.endsWith(u"if in doubt, save it."_s));
        QVERIFY(base.contains(u"`get_context`"_s));
    }

    // The custom text keeps its surrounding blanks, while the base loses the leading blank lines
    // and the trailing newline and spaces.
    void loadReadsCustomThenTrimmedBase()
    {
        PageRig rig;
        serve(*rig.peer, u"  I am Dovrin.\n"_s, u"\n\nEngine base **bold** `tool`\n  "_s);
        PromptState state(rig.env());
        loaded(state);
        // Kept exactly as stored, not trimmed.
        QCOMPARE(state.customInstructions(), u"  I am Dovrin.\n"_s);
        QCOMPARE(state.savedInstructions(), u"  I am Dovrin.\n"_s);
        QCOMPARE(state.baseInstructions(), u"Engine base **bold** `tool`"_s);
        QVERIFY(!state.isDirty());
        QVERIFY(!state.readFailure());
        // Exactly two requests, in order: the custom read with no query, then the base read with
        // transport=stdio&include_custom=false.
        const auto requests = rig.peer->requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).target, "/v1/mcp/instructions");
        QCOMPARE(requests.at(1).target, "/v1/mcp/instructions?transport=stdio&include_custom=false");
    }

    // Three unusable base answers: whitespace only, an HTTP 503, and a value that is not a string.
    void blankOrFailedBaseKeepsTheBuiltIn_data()
    {
        QTest::addColumn<HttpResponse>("answer");
        QTest::newRow("blank") << HttpResponse::json(baseJson(u" \n\t\n"_s));
        QTest::newRow("error") << HttpResponse::text("down", 503);
        QTest::newRow("no string") << HttpResponse::json(R"({"mcp_instructions":3})");
    }
    void blankOrFailedBaseKeepsTheBuiltIn()
    {
        QFETCH(HttpResponse, answer);
        PageRig rig;
        // The base text here is empty, but the route added on the next line takes over the base
        // read.
        serve(*rig.peer, u"mine"_s, {});
        rig.peer->route("GET", "/v1/mcp/instructions?transport=stdio&include_custom=false", answer);
        PromptState state(rig.env());
        loaded(state);
        // Neither failure nor readFailure is set. A bad base read falls back silently, unlike a
        // failed custom read.
        QCOMPARE(state.baseInstructions(), PromptState::builtInBaseInstructions());
        QVERIFY(!state.failure());
        QVERIFY(!state.readFailure());
    }

    // The stored text could not be read: say so instead of showing a clean empty editor.
    void failedCustomReadIsReportedAndRetryKeepsTyping()
    {
        PageRig rig;
        serve(*rig.peer, HttpResponse::text("database locked", 500), u"base"_s);
        PromptState state(rig.env());
        loaded(state);
        // The reason is worded "HTTP <status>: <body>". The editor stays empty and clean, and the
        // base still loads.
        QCOMPARE(state.readFailure(), std::optional<QString>(u"HTTP 500: database locked"_s));
        QVERIFY(state.customInstructions().isEmpty());
        QVERIFY(!state.isDirty());
        QCOMPARE(state.baseInstructions(), u"base"_s);

        // Text typed before the retry survives reload(). Only the saved text changes, so the
        // editor is now dirty against "stored".
        state.setCustomInstructions(u"typed meanwhile"_s);
        // Routing again replaces the failing custom answer for the retry.
        serve(*rig.peer, u"stored"_s, u"base"_s);
        QCoro::waitFor(state.reload());
        QVERIFY(!state.readFailure());
        QCOMPARE(state.savedInstructions(), u"stored"_s);
        QCOMPARE(state.customInstructions(), u"typed meanwhile"_s);
        QVERIFY(state.isDirty());
    }

    // Dirty compares canonical Unicode forms: precomposed U+00E9 and "e" followed by combining
    // U+0301 count as equal, while plain "cafe" differs.
    void dirtyComparesCanonicalForms()
    {
        PageRig rig;
        serve(*rig.peer, u"caf\u00e9"_s, u"base"_s);
        PromptState state(rig.env());
        loaded(state);
        state.setCustomInstructions(u"cafe\u0301"_s);
        QVERIFY(!state.isDirty());
        state.setCustomInstructions(u"cafe"_s);
        QVERIFY(state.isDirty());
        // discard() puts back the saved text in its stored, precomposed form, not the form last
        // typed.
        state.discard();
        QCOMPARE(state.customInstructions(), u"caf\u00e9"_s);
        QVERIFY(!state.isDirty());
    }

    void saveSendsTextAsTypedAndKeepsLaterTypingDirty()
    {
        PageRig rig;
        ManualClock clock;
        serve(*rig.peer, u"old"_s, u"base"_s);
        // The 150 ms delay keeps the PUT in flight while the test types more.
        rig.peer->route("PUT", "/v1/mcp/instructions", HttpResponse::json("{}").after(150ms));
        PromptState state(rig.env(), clock.scheduler());
        loaded(state);
        state.setCustomInstructions(u"  new text\n"_s);
        // save() returns a task, and isSaving is already true before any answer arrives.
        auto saving = state.save();
        QVERIFY(state.isSaving());
        state.setCustomInstructions(u"  new text\nmore"_s);
        QCoro::waitFor(std::move(saving));

        const auto puts = rig.peer->requests("PUT", "/v1/mcp/instructions");
        QCOMPARE(puts.size(), 1);
        // The body holds the text as it was when save() started. The later "more" is not sent.
        QCOMPARE(QJsonDocument::fromJson(puts.first().body).object(), (QJsonObject{{u"custom_instructions"_s, u"  new text\n"_s}}));
        QVERIFY(!state.isSaving());
        QCOMPARE(state.savedInstructions(), u"  new text\n"_s);
        // Still dirty, because the editor holds "more" beyond the text that was saved.
        QVERIFY(state.isDirty());
        QCOMPARE(state.saveMessage(), std::optional<QString>(PromptState::savedText()));
        QVERIFY(state.saveSucceeded());
        // The success banner lasts five seconds on the manual clock: it is still shown at 4999 ms
        // and gone at 5000 ms.
        clock.advance(4999ms);
        QVERIFY(state.saveMessage());
        clock.advance(1ms);
        QVERIFY(!state.saveMessage());
    }

    void clearingAndSavingSendsAnEmptyString()
    {
        PageRig rig;
        serve(*rig.peer, u"stored"_s, u"base"_s);
        PromptState state(rig.env());
        loaded(state);
        // Clearing the editor sends an empty string under the key, not null and not a missing key.
        state.setCustomInstructions({});
        QCoro::waitFor(state.save());
        QCOMPARE(QJsonDocument::fromJson(rig.peer->requests("PUT", "/v1/mcp/instructions").first().body).object(),
                 (QJsonObject{{u"custom_instructions"_s, u""_s}}));
        QVERIFY(!state.isDirty());
    }

    void failedSaveKeepsTheEditAndAnEarlierTimerEndsALaterBanner()
    {
        PageRig rig;
        ManualClock clock;
        serve(*rig.peer, u"old"_s, u"base"_s);
        rig.peer->route("PUT", "/v1/mcp/instructions", HttpResponse::text("disk full", 500));
        PromptState state(rig.env(), clock.scheduler());
        loaded(state);
        state.setCustomInstructions(u"edit"_s);
        QCoro::waitFor(state.save());
        // A failed save keeps the editor text and the old saved text, and shows the HTTP error in
        // the banner.
        QCOMPARE(state.saveMessage(), std::optional<QString>(u"HTTP 500: disk full"_s));
        QVERIFY(!state.saveSucceeded());
        QCOMPARE(state.customInstructions(), u"edit"_s);
        QCOMPARE(state.savedInstructions(), u"old"_s);
        QVERIFY(state.isDirty());

        // The second save happens at 3 s. If it restarted the banner timer, the banner would last
        // until 8 s. Instead the first save's timer, due at 5 s, clears the second banner.
        clock.advance(3s);
        rig.peer->route("PUT", "/v1/mcp/instructions", HttpResponse::json("{}"));
        QCoro::waitFor(state.save());
        QVERIFY(state.saveSucceeded());
        clock.advance(2s); // the first save's five seconds are up
        QVERIFY(!state.saveMessage());
    }

    // The saved text is trimmed before use. Empty or blank text adds nothing; otherwise a blank
    // line and the trimmed text follow the base. Blank lines inside the text stay.
    void manualPromptUsesTheTrimmedSavedText_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("tail");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blank") << u"  \n \n"_s << QString();
        QTest::newRow("sentence") << u"  Call me Dovrin.\n"_s << u"\n\nCall me Dovrin."_s;
        QTest::newRow("inner lines kept") << u"a\n\nb"_s << u"\n\na\n\nb"_s;
    }
    void manualPromptUsesTheTrimmedSavedText()
    {
        QFETCH(QString, saved);
        QFETCH(QString, tail);
        PageRig rig;
        ManualClock clock;
        serve(*rig.peer, saved, u"BASE"_s);
        PromptState state(rig.env(), clock.scheduler());
        loaded(state);
        // The unsaved edit must not reach the pasted prompt, which is built only from the saved
        // text.
        state.setCustomInstructions(u"unsaved words"_s);
        QCOMPARE(state.fullPromptForManualPaste(), u"BASE"_s + tail);

        // Copying puts the prompt on the clipboard and raises a flag that the manual clock clears
        // after two seconds.
        state.copyFullPrompt();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"BASE"_s + tail);
        QVERIFY(state.copiedFullPrompt());
        clock.advance(2s);
        QVERIFY(!state.copiedFullPrompt());
    }

    // The custom answer is delayed 300 ms and the state is deleted before it arrives. After
    // waiting past that delay, the base read has still not been sent, so the load stopped with the
    // object.
    void leavingMidLoadEndsItQuietly()
    {
        PageRig rig;
        serve(*rig.peer, HttpResponse::json(customJson(u"x"_s)).after(300ms), u"base"_s);
        auto *state = new PromptState(rig.env());
        state->shown();
        // Waits until the custom read reaches the peer, so the delete happens while that read is
        // in flight.
        QTRY_COMPARE(rig.peer->requests().size(), 1);
        delete state;
        QTest::qWait(400);
        QCOMPARE(rig.peer->requests().size(), 1);
    }
};

// Creates the GUI application object that the clipboard test needs.
QTEST_MAIN(PromptStateTest)
#include "tst_promptstate.moc"
