// The workers page offscreen against the HTTP peer: what a user sees of the workers, the tuning
// card's warning, save and restart prompt, the preview list, and leaving the page mid-load.
#include "WorkersFixtures.h"
#include "pages/PageFakes.h"
#include "pages/operations/SearchPreviewModel.h"
#include "pages/operations/SearchPreviewState.h"
#include "pages/operations/WorkersView.h"
#include "support/HttpPeer.h"
#include "support/TestSupport.h"
#include "ui/Buttons.h"
#include "ui/Fields.h"
#include "ui/Inputs.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QtTest>

using namespace olvane;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::WorkersState;
using pages::WorkersView;
using pagetest::PageRig;
using pagetest::settle;
using test::HttpResponse;

namespace {

// Collects the text of each ZelLabel under root that would be visible with root shown and whose
// text is not empty. Tests count words such as "unknown" in this list, so hidden or blank labels
// must not count.
QStringList visibleTexts(const QWidget &root)
{
    QStringList texts;
    for (const auto *label : root.findChildren<ui::ZelLabel *>())
        if (label->isVisibleTo(&root) && !label->text().isEmpty())
            texts.append(label->text());
    return texts;
}

// Returns the first ZelButton under root, in findChildren order, whose text matches exactly, or
// nullptr when there is none. Callers that dereference the result straight away rely on the button
// existing.
ui::ZelButton *button(const QWidget &root, const QString &text)
{
    for (auto *candidate : root.findChildren<ui::ZelButton *>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

// mmr_lambda is 0.6 and the five weights add up to 0.25+0.30+0.20+0.20+0.15 = 1.10. The tuning
// test expects the page to warn about that sum.
const QByteArray offBalanceConfig = "[server]\nport = 8080\n\n[retrieval]\nmmr_lambda = 0.6\n\n[retrieval.weights]\n"
                                    "frequency = 0.25\nrecency = 0.30\ncentrality = 0.20\ntask_impact = 0.20\nconfirmations = 0.15\n";

// Every GET /v1/search gets three hits: a long first one that has to wrap, then two short ones.
// Their scores are 0.91234, 0.7 and 0.41, and their sources are vector, bm25 and graph.
void serveSearch(test::HttpPeer &peer)
{
    peer.route("GET", "/v1/search",
               HttpResponse::json(workerstest::searchJson({
                   {u"R&D budget for 2027 is capped at 1.2M; hiring freeze in platform until the Q2 review. The board asked "
                    u"for a monthly burn report, split by team and by quarter, starting in January."_s,
                    0.91234, u"vector"_s},
                   {u"Dovrin prefers metric units and ISO dates."_s, 0.7, u"bm25"_s},
                   {u"The R&D wiki moved to the new space."_s, 0.41, u"graph"_s},
               })));
}

} // namespace

// Each test builds its own PageRig. m_dir is a temporary home whose config.toml the WorkersState
// reads and, on save, writes; the directory is removed when the test object goes away.
class WorkersViewTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // The path lies inside the temporary directory and does not exist until writeConfig creates
    // its parent folders.
    QString configPath() const { return m_dir.filePath(u"home/.olvane/config.toml"_s); }
    void writeConfig(const QByteArray &bytes) const
    {
        // home/.olvane has to exist before the open below, which would fail on the first write
        // without it.
        QDir().mkpath(QFileInfo(configPath()).absolutePath());
        QFile file(configPath());
        // On failure QVERIFY returns only from this helper. QtTest still marks the calling test as
        // failed.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

private Q_SLOTS:
    // Registers the UI resources once, before any test builds a widget.
    void initTestCase() { ui::initResources(); }

    void rowsShowStatusesAndDetails()
    {
        PageRig rig;
        workerstest::serveEngine(*rig.peer);
        // The config answer is delayed 200 ms so the first checks see the page before any answer.
        // It names only the embedder and extractor flags, so the other rows can never leave
        // "unknown".
        rig.peer->route("GET", "/v1/debug/config",
                        HttpResponse::json(R"({"workers":{"embedder_enabled":true,"extractor_enabled":false}})").after(200ms));
        WorkersView view(new WorkersState(rig.env(), configPath()));
        view.resize(900, 1300);
        view.show();
        // Before any answer: every row unknown, no detail, no error line.
        QCOMPARE(visibleTexts(view).count(u"unknown"_s), 6);
        QVERIFY(!view.findChild<ui::ZelLabel *>(u"loadError"_s)->isVisibleTo(&view));

        QTRY_VERIFY(!view.state()->isLoading());
        settle();
        const QStringList texts = visibleTexts(view);
        // One enabled (embedder), one disabled (extractor), and the four workers the answer did
        // not name stay unknown.
        QCOMPARE(texts.count(u"enabled"_s), 1);
        QCOMPARE(texts.count(u"disabled"_s), 1);
        QCOMPARE(texts.count(u"unknown"_s), 4);
        QVERIFY(texts.contains(u"87/100 recent memories embedded"_s));
        QVERIFY(texts.contains(u"3 queued"_s));
        auto *embedder = view.findChild<ui::ZelLabel *>(u"embedder_enabled"_s);
        // An enabled status is painted okGreen, resolved for this label's appearance.
        QCOMPARE(embedder->palette().color(QPalette::WindowText), ui::ZEL::okGreen.resolve(embedder));

        // Swapping the route makes the next refresh fail. The error line reads "HTTP 503: "
        // followed by the body text.
        rig.peer->route("GET", "/v1/debug/config", HttpResponse::text("config locked", 503));
        QTest::mouseClick(view.findChild<QWidget *>(u"refresh"_s), Qt::LeftButton);
        QTRY_VERIFY(view.findChild<ui::ZelLabel *>(u"loadError"_s)->isVisibleTo(&view));
        QCOMPARE(view.findChild<ui::ZelLabel *>(u"loadError"_s)->text(), u"HTTP 503: config locked"_s);
        QCOMPARE(visibleTexts(view).count(u"enabled"_s), 1); // the rows keep their statuses
        // Waiting for the refresh to finish keeps a request from outliving the rig.
        QTRY_VERIFY(!view.state()->isLoading());
    }

    void tuningCardWarnsSavesAndPromptsForARestart()
    {
        // Written before the state is built, so the first load reads the off-balance weights.
        writeConfig(offBalanceConfig);
        PageRig rig;
        workerstest::serveEngine(*rig.peer);
        WorkersView view(new WorkersState(rig.env(), configPath()));
        view.resize(900, 1300);
        view.show();
        QTRY_VERIFY(!view.state()->isLoading());
        settle();

        // The sum 1.10 triggers the warning, and mmr_lambda 0.6 is shown with two decimals as
        // 0.60.
        QVERIFY(visibleTexts(view).contains(u"Weights sum to 1.10 — the importance formula expects ≈1.0."_s));
        QVERIFY(visibleTexts(view).contains(u"0.60"_s));
        auto *save = button(view, u"Save to config"_s);
        // Save starts disabled because nothing has been edited since the load.
        QVERIFY(save && !save->isEnabled());
        // The restart prompt stays hidden until a save.
        QVERIFY(!button(view, u"Restart now"_s)->isVisibleTo(&view));

        // The keyboard moves a slider by one step.
        auto *frequency = view.findChild<QWidget *>(u"Frequency weight"_s);
        frequency->setFocus();
        // One Left step lowers frequency from 0.25 to 0.20, so the sum becomes 1.05, and the
        // warning no longer shows.
        QTest::keyClick(frequency, Qt::Key_Left);
        settle();
        QVERIFY(visibleTexts(view).contains(u"0.20"_s));
        QVERIFY(!visibleTexts(view).join(u'\n').contains(u"Weights sum to"_s));
        QVERIFY(save->isEnabled());

        // Saving writes the file, disables Save again and shows the restart prompt.
        QTest::mouseClick(save, Qt::LeftButton);
        settle();
        QVERIFY(!save->isEnabled());
        QVERIFY(visibleTexts(view).contains(u"Restart the server to apply."_s));
        auto *restart = button(view, u"Restart now"_s);
        QVERIFY(restart->isVisibleTo(&view));
        QFile file(configPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The new frequency is written with two decimals.
        QVERIFY(file.readAll().contains("frequency = 0.20\n"));

        // A restart the supervisor refused keeps the prompt and says why; the next one clears both.
        const QString refused = u"Could not restart the engine: The engine is already starting."_s;
        // The engine fake will refuse the next restart with this reason; the page adds the "Could
        // not restart the engine: " prefix.
        rig.engine->restartResult = engine::LaunchResult::refused(u"The engine is already starting."_s);
        QTest::mouseClick(restart, Qt::LeftButton);
        settle();
        QVERIFY(restart->isVisibleTo(&view));
        QVERIFY(visibleTexts(view).contains(u"Restart the server to apply."_s));
        QVERIFY(visibleTexts(view).contains(refused));

        // This restart succeeds, which clears both the prompt and the refusal text.
        rig.engine->restartResult = engine::LaunchResult::running();
        QTest::mouseClick(restart, Qt::LeftButton);
        settle();
        // Both clicks reached the engine fake, including the refused one.
        QCOMPARE(rig.engine->asked, (QStringList{u"restart"_s, u"restart"_s}));
        QVERIFY(!restart->isVisibleTo(&view));
        QVERIFY(!visibleTexts(view).contains(u"Restart the server to apply."_s));
        QVERIFY(!visibleTexts(view).contains(refused));

        // Reset restores defaults that differ from the saved values, so Save is enabled again and
        // a default value appears as 0.70.
        button(view, u"Reset to defaults"_s)->click();
        settle();
        QVERIFY(save->isEnabled());
        QVERIFY(visibleTexts(view).contains(u"0.70"_s));
    }

    void previewListsHitsAndHidesWhenEmpty()
    {
        PageRig rig;
        workerstest::serveEngine(*rig.peer);
        serveSearch(*rig.peer);
        WorkersView view(new WorkersState(rig.env(), configPath()));
        view.resize(900, 1300);
        view.show();
        QTRY_VERIFY(!view.state()->isLoading());
        // The tester checks the results model's signals and row consistency through every change
        // below and fails the test through QtTest.
        QAbstractItemModelTester tester(view.state()->preview()->results(), QAbstractItemModelTester::FailureReportingMode::QtTest);

        auto *field = view.findChild<ui::ZELSearchField *>(u"previewQuery"_s)->field();
        auto *search = button(view, u"Search"_s);
        auto *list = view.findChild<QListView *>(u"previewResults"_s);
        // Search is disabled while the query is empty, and the list stays hidden until there is a
        // result.
        QVERIFY(!search->isEnabled());
        QVERIFY(!list->isVisibleTo(&view));
        // A query of only spaces leaves Search disabled. The text typed next is appended to these
        // spaces.
        QTest::keyClicks(field, u"  "_s);
        QVERIFY(!search->isEnabled());
        QTest::keyClicks(field, u"R&D"_s);
        QVERIFY(search->isEnabled());
        QTest::mouseClick(search, Qt::LeftButton);
        QTRY_VERIFY(list->isVisibleTo(&view));
        // The three hits from serveSearch.
        QCOMPARE(list->model()->rowCount(), 3);
        // The long first hit wraps to two lines; the list is exactly as tall as its rows.
        settle();
        QVERIFY(list->sizeHintForRow(0) > list->sizeHintForRow(1));
        // QTRY is needed because the list's height follows its rows only after a layout pass.
        QTRY_COMPARE(list->height(), list->sizeHintForRow(0) + list->sizeHintForRow(1) + list->sizeHintForRow(2));
        // The query goes out as typed, leading spaces included and percent-encoded: spaces become
        // %20 and & becomes %26. top_k is 10.
        QCOMPARE(rig.peer->lastRequest().target, QByteArray("/v1/search?q=%20%20R%26D&top_k=10"));

        // An empty answer takes the list away without a word.
        rig.peer->route("GET", "/v1/search", HttpResponse::json(workerstest::searchJson({})));
        // Pressing Return in the field runs the search just as the button does.
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!list->isVisibleTo(&view));
        // An empty result is not an error, so the error line stays hidden.
        QVERIFY(!view.findChild<ui::ZelLabel *>(u"loadError"_s)->isVisibleTo(&view));
    }

    // Leaving the page while the load waits on the engine ends it cleanly.
    void leavingMidLoadIsClean()
    {
        PageRig rig;
        workerstest::serveEngine(*rig.peer);
        // The memories answer is delayed 300 ms so the view can be deleted while the load waits
        // for it.
        rig.peer->route("GET", "/v1/memories", HttpResponse::json(workerstest::memoriesJson(3)).after(300ms));
        auto *view = new WorkersView(new WorkersState(rig.env(), configPath()));
        view->show();
        // Before deleting, the test confirms that the load has sent its memories request and is
        // waiting on it.
        QTRY_COMPARE(rig.peer->requests("GET", "/v1/memories").size(), 1);
        delete view;
        // The wait runs past the 300 ms answer, so a load that carried on would have acted on it.
        QTest::qWait(400);
        settle();
        // No coverage POST is sent once the view is gone.
        QVERIFY(rig.peer->requests("POST", "/v1/embeddings/coverage").isEmpty());
    }

    // Pictures for people to look at: $OLVANE_BUILD_DIR/screenshots/pages/workers-*.png.
    void screenshots()
    {
        const QString folder = test::screenshotFolder();
        for (const bool dark : {false, true}) {
            // Forces the light and then the dark appearance. The override is cleared after the
            // loop so later tests see the default.
            ui::Appearance::instance().setOverride(dark);
            writeConfig(offBalanceConfig);
            PageRig rig;
            workerstest::serveEngine(*rig.peer);
            serveSearch(*rig.peer);
            WorkersView view(new WorkersState(rig.env(), configPath()));
            view.resize(960, 1500);
            view.show();
            QTRY_VERIFY(!view.state()->isLoading());
            // A save that keeps the weights off balance: the warning and the restart prompt together.
            view.state()->tuning()->setValue(pages::RetrievalTuningState::Field::mmrLambda, 0.75);
            view.state()->tuning()->save();
            view.state()->preview()->setQuery(u"R&D budget"_s);
            // waitFor runs the preview to the end so the list is filled before the capture.
            QCoro::waitFor(view.state()->runPreview());
            settle();
            QTest::qWait(100);
            QVERIFY(visibleTexts(view).contains(u"Restart the server to apply."_s));
            QVERIFY(view.grab().save(folder + (dark ? u"/workers-dark.png"_s : u"/workers-light.png"_s)));
            // Pixel (2,2) must be the page background of the chosen appearance, which shows the
            // override took effect.
            QCOMPARE(view.grab().toImage().pixelColor(2, 2), ui::ZEL::bgPage.resolve(dark));
        }
        ui::Appearance::instance().setOverride(std::nullopt);
    }
};

// QTEST_MAIN creates the application and runs each private slot in the order declared. The moc
// include provides the Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(WorkersViewTest)
#include "tst_workersview.moc"
