/*
 * Widget tests for PromptView over PromptState and a local test HTTP peer. They cover what the
 * page shows after loading, the dirty marker and Save button following the editor, the error
 * banner after a failed save, a very long base shown whole, and screenshots in light and dark
 * appearance. Each test shows the view, waits until its state stops loading, and calls settle()
 * between a change and reading the page. Visible strings come from shownTexts, and the Save button
 * is found by its label.
 */
#include "pages/ManualClock.h"
#include "pages/PageFakes.h"
#include "pages/ShownTexts.h"
#include "pages/operations/PromptView.h"
#include "support/HttpPeer.h"
#include "support/TestSupport.h"
#include "ui/AsyncButton.h"
#include "ui/ReadingText.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QtTest>

using namespace olvane;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::PromptState;
using pages::PromptView;
using pagetest::ManualClock;
using pagetest::PageRig;
using pagetest::settle;
using test::HttpResponse;

namespace {

// The expected base as shown. The route below sends it with a trailing newline, which the state
// trims, and the markdown markers remain because the view shows the text verbatim.
const QString engineBase = u"You are connected to Olvane.\n\n1. Call `get_context` **first**."_s;

void serve(test::HttpPeer &peer, const HttpResponse &custom)
{
    // A request with no query is the custom read and returns the given answer; any query gets the
    // base.
    peer.route("GET", "/v1/mcp/instructions", [custom](const test::HttpRequest &request) {
        if (request.query().isEmpty())
            return custom;
        return HttpResponse::json(R"({"mcp_instructions":"You are connected to Olvane.\n\n1. Call `get_context` **first**.\n"})");
    });
}

QStringList visibleTexts(const QWidget &root)
{
    return pagetest::shownTexts(&root);
}

// Matches both the idle and the in-flight label, so the button is found during a save. Returns
// null when neither label is present.
ui::AsyncButton *saveButton(const QWidget &root)
{
    for (auto *button : root.findChildren<ui::AsyncButton *>())
        if (button->text() == u"Save"_s || button->text() == u"Saving…"_s)
            return button;
    return nullptr;
}

} // namespace

class PromptViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Registers the UI resources once, before any view is built.
    void initTestCase() { ui::initResources(); }

    void editingShowsDirtyControlsAndEditingBackClearsThem()
    {
        PageRig rig;
        serve(*rig.peer, HttpResponse::json(R"({"custom_instructions":"Call me Dovrin."})"));
        PromptView view(rig.env());
        view.resize(900, 1400);
        view.show();
        QTRY_VERIFY(!view.state()->isLoading());
        settle();

        auto *editor = view.findChild<QPlainTextEdit *>(u"customInstructions"_s);
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(editor->toPlainText(), u"Call me Dovrin."_s);
        // contains() needs one shown text to equal the whole string, so the base must appear as a
        // single unbroken text.
        QVERIFY(visibleTexts(view).contains(engineBase)); // verbatim, markup characters kept
        QVERIFY(!visibleTexts(view).contains(u"Unsaved changes"_s));
        // Save stays disabled while the editor equals the saved text.
        QVERIFY(!saveButton(view)->isEnabled());

        editor->setPlainText(u"Call me Dovrin, please."_s);
        settle();
        QVERIFY(visibleTexts(view).contains(u"Unsaved changes"_s));
        QVERIFY(saveButton(view)->isEnabled());

        // Typing the saved text back clears the marker and disables Save. No PUT is sent at any
        // point.
        editor->setPlainText(u"Call me Dovrin."_s);
        settle();
        QVERIFY(!visibleTexts(view).contains(u"Unsaved changes"_s));
        QVERIFY(!saveButton(view)->isEnabled());
        QCOMPARE(rig.peer->requests("PUT", "/v1/mcp/instructions").size(), 0);
    }

    // The client points at a free local port with nothing listening, so both reads fail. The
    // built-in base, the placeholder example and the read-failure reason are shown, with no dirty
    // marker.
    void unreachableEngineShowsBuiltInBaseAndPlaceholderQuietly()
    {
        PageRig rig;
        rig.api->setBaseUrl(u"http://127.0.0.1:%1"_s.arg(test::freeLocalPort()));
        PromptView view(rig.env());
        view.resize(900, 1400);
        view.show();
        QTRY_VERIFY(!view.state()->isLoading());
        settle();
        const QStringList texts = visibleTexts(view);
        QVERIFY(texts.contains(PromptState::builtInBaseInstructions()));
        QVERIFY(texts.contains(u"Example: My name is Dovrin. I'm building Olvane. Always answer in English. When I mention a project name, tag the memory with 'project'."_s));
        // The stored text could not be read, so the editor says why it is empty.
        QVERIFY(texts.contains(u"Can't reach the Olvane server."_s));
        QVERIFY(!texts.contains(u"Unsaved changes"_s));
        QVERIFY(!saveButton(view)->isEnabled());
    }

    void failedSaveShowsTheRedBannerAndKeepsTheEdit()
    {
        PageRig rig;
        ManualClock clock;
        serve(*rig.peer, HttpResponse::json(R"({"custom_instructions":""})"));
        rig.peer->route("PUT", "/v1/mcp/instructions", HttpResponse::text("read-only database", 500));
        // The state is built with the manual clock so that the test controls how long the banner
        // stays.
        PromptView view(new PromptState(rig.env(), clock.scheduler()));
        view.resize(900, 1400);
        view.show();
        QTRY_VERIFY(!view.state()->isLoading());
        auto *editor = view.findChild<QPlainTextEdit *>(u"customInstructions"_s);
        editor->setPlainText(u"Answer in English."_s);
        QTest::mouseClick(saveButton(view), Qt::LeftButton);
        // The message is set only once the PUT's answer arrives, so waiting on it waits for the
        // save to finish.
        QTRY_VERIFY(view.state()->saveMessage().has_value());
        settle();
        QVERIFY(visibleTexts(view).contains(u"HTTP 500: read-only database"_s));
        QVERIFY(visibleTexts(view).contains(u"Unsaved changes"_s));
        QCOMPARE(editor->toPlainText(), u"Answer in English."_s);
        // Save becomes enabled again after the failure, because the edit is still unsaved.
        QTRY_VERIFY(saveButton(view)->isEnabled());
        // Five seconds on the manual clock remove the red banner.
        clock.advance(5s);
        settle();
        QVERIFY(!visibleTexts(view).contains(u"HTTP 500: read-only database"_s));
    }

    // Pictures for people to look at: $OLVANE_BUILD_DIR/screenshots/pages/prompt-*.png.
    // Base instructions far past a label's limit are shown whole, as the engine sent them.
    void longBaseShownWhole()
    {
        PageRig rig;
        // Fifty thousand characters of prose, far past what a label would hold. Both reads are
        // routed directly instead of through serve.
        const QString base = test::readingProse(50000);
        rig.peer->route("GET", "/v1/mcp/instructions", HttpResponse::json(R"({"custom_instructions":""})"));
        rig.peer->route("GET", "/v1/mcp/instructions?transport=stdio&include_custom=false",
                        HttpResponse::json(QJsonDocument(QJsonObject{{u"mcp_instructions"_s, base}}).toJson()));
        PromptView view(rig.env());
        view.resize(900, 1000);
        view.show();
        QTRY_VERIFY(!view.state()->isLoading());
        auto *shown = view.findChild<ui::ReadingText *>(u"baseInstructions"_s);
        QVERIFY(shown && shown->isVisible());
        // The text is compared to the trimmed base, since the state trims the base on load.
        QCOMPARE(shown->text(), base.trimmed());
    }

    // For each appearance, this forces the theme and saves an edit into a failing PUT, so the
    // dirty marker and the red banner both show. It then writes the page to the screenshot folder
    // and checks that the top-left pixel has the page background for that appearance.
    void screenshots()
    {
        const QString folder = olvane::test::screenshotFolder();
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            PageRig rig;
            ManualClock clock;
            serve(*rig.peer, HttpResponse::json(R"({"custom_instructions":"My name is Dovrin. I build Olvane."})"));
            rig.peer->route("PUT", "/v1/mcp/instructions", HttpResponse::text("read-only database", 500));
            PromptView view(new PromptState(rig.env(), clock.scheduler()));
            view.resize(900, 1500);
            view.show();
            QTRY_VERIFY(!view.state()->isLoading());
            view.state()->setCustomInstructions(u"My name is Dovrin. I build Olvane.\nAlways answer in English."_s);
            QCoro::waitFor(view.state()->save());
            settle();
            QTest::qWait(100);
            QVERIFY(view.grab().save(folder + (dark ? u"/prompt-dirty-dark.png"_s : u"/prompt-dirty-light.png"_s)));
            QCOMPARE(view.grab().toImage().pixelColor(2, 2), ui::ZEL::bgPage.resolve(dark));
        }
        // Drops the forced appearance so later tests follow the system setting.
        ui::Appearance::instance().setOverride(std::nullopt);
    }
};

QTEST_MAIN(PromptViewTest)
#include "tst_promptview.moc"
