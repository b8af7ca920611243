/*
 * Qt Test cases drive the fine-tuning page against the fake server peer held in a PageRig. Each
 * test first serves the page's load responses with finetunetest::serveLoad, then builds the view,
 * usually through ShownPage, which waits for the first reload to end. The tests then click, type
 * or wait, and check visible label texts, list rows, request counts on the peer and values held by
 * the FineTuningState. Export tests pass a SaveAnswer so the state's save-file chooser answers
 * without a dialog. The leaving tests destroy the view while replies are still delayed, so nothing
 * may reach the page afterwards.
 */
#include "pages/PageFakes.h"
#include "pages/operations/FineTuningFixtures.h"
#include "support/TestSupport.h"

#include "pages/operations/FineTuningView.h"
#include "ui/AsyncButton.h"
#include "ui/LoadState.h"
#include "ui/Overlay.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"

#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>

#include <QtTest>

using namespace olvane;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using finetunetest::SaveAnswer;
using pages::FineTuningState;
using pages::FineTuningView;
using pagetest::PageRig;
using pagetest::settle;
using test::HttpResponse;

namespace {

// Collects the non-empty text of every ZelLabel that would be visible if root were shown;
// isVisibleTo is taken relative to root, so labels hidden inside root drop out even when the
// window itself is not on screen. Other label types are not read.
QStringList visibleTexts(const QWidget &root)
{
    QStringList texts;
    for (const auto *label : root.findChildren<ui::ZelLabel *>())
        if (label->isVisibleTo(&root) && !label->text().isEmpty())
            texts.append(label->text());
    return texts;
}

// Finds an AsyncButton by object name; returns null when no such child exists.
ui::AsyncButton *button(const QWidget &root, const QString &name)
{
    return root.findChild<ui::AsyncButton *>(name);
}

// A shown page over the rig whose first load has finished.
struct ShownPage {
    // The chooser is set on the state before the view is built, so the first export already uses
    // it.
    explicit ShownPage(PageRig &rig, SaveAnswer *save = nullptr)
    {
        auto *state = new FineTuningState(rig.env());
        if (save)
            state->setSaveFileChooser(save->chooser());
        view = std::make_unique<FineTuningView>(state);
        view->resize(900, 1100);
        view->show();
        // reloadsStarted() > 0 rules out the moment before the first load begins, when isLoading()
        // is also false; the wait polls the event loop until the load has both started and ended.
        QTRY_VERIFY(state->reloadsStarted() > 0 && !state->isLoading());
        // Lets the events queued by the finished load run, so the widgets show the loaded values
        // before the test reads them.
        settle();
    }
    std::unique_ptr<FineTuningView> view;
};

} // namespace

class FineTuningViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ui::initResources(); }

    // Default fixtures: one suggestion, one bias and the figure 42.
    void showsTheFiguresAndBothLists()
    {
        PageRig rig;
        finetunetest::serveLoad(*rig.peer);
        ShownPage page(rig);
        const QStringList texts = visibleTexts(*page.view);
        QVERIFY(texts.contains(u"Fine-tuning"_s));
        QVERIFY(texts.contains(u"42"_s));
        QVERIFY(texts.contains(u"0.00"_s)); // the slider's value
        // With rows in both lists, neither empty-state label may be visible.
        QVERIFY(!texts.contains(u"No weight suggestions yet — needs ≥3 rated turns per memory type."_s));
        QVERIFY(!texts.contains(u"No biases applied yet."_s));
        auto *suggestions = page.view->findChild<QListView *>(u"suggestions"_s);
        auto *biases = page.view->findChild<QListView *>(u"biases"_s);
        QVERIFY(suggestions->isVisible() && biases->isVisible());
        // Each row offers a one-line summary through AccessibleTextRole, read here from the model
        // rather than from painted pixels.
        QCOMPARE(suggestions->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(),
                 u"Episodic, 66% positive, 33% negative, n=12, Δ 0.50"_s);
        QCOMPARE(biases->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), u"Episodic, bias 0.050, n=12"_s);
        // "Apply all" is enabled only because the suggestion list has rows; the next test checks
        // the empty case.
        QVERIFY(button(*page.view, u"applyAll"_s)->isEnabled());
    }

    void emptyListsShowTheirEmptyStatesAndApplyAllIsDisabled()
    {
        PageRig rig;
        // Both list bodies are empty arrays, so each list falls back to its empty-state label.
        finetunetest::serveLoad(*rig.peer, 0, R"({"suggestions":[]})", R"({"biases":[]})");
        ShownPage page(rig);
        const QStringList texts = visibleTexts(*page.view);
        QVERIFY(texts.contains(u"No weight suggestions yet — needs ≥3 rated turns per memory type."_s));
        QVERIFY(texts.contains(u"No biases applied yet."_s));
        QVERIFY(!button(*page.view, u"applyAll"_s)->isEnabled());
        // The click on the disabled button is checked at the request level as well: no apply POST
        // may reach the peer.
        QTest::mouseClick(button(*page.view, u"applyAll"_s), Qt::LeftButton);
        settle();
        QCOMPARE(rig.peer->requests("POST", "/v1/finetune/weight-suggestions/apply").size(), 0);
    }

    void filtersWriteTheStateAndBadCountsArePutBack()
    {
        PageRig rig;
        finetunetest::serveLoad(*rig.peer);
        ShownPage page(rig);
        FineTuningState *state = page.view->state();
        auto *samples = page.view->findChild<QLineEdit *>(u"samples"_s);
        // The field starts at 200, which is the count this test expects to be put back.
        QCOMPARE(samples->text(), u"200"_s);
        samples->setFocus();
        samples->selectAll();
        // "1,5" is no whole number: after Return the state keeps 200 and the field is reset to it.
        QTest::keyClicks(samples, u"1,5"_s);
        QTest::keyClick(samples, Qt::Key_Return);
        QCOMPARE(state->samples(), 200);
        QCOMPARE(samples->text(), u"200"_s);
        samples->selectAll();
        // "-7" is a whole number and is taken as it stands; only text that does not parse is put
        // back.
        QTest::keyClicks(samples, u"-7"_s);
        QTest::keyClick(samples, Qt::Key_Return);
        QCOMPARE(state->samples(), -7);

        // The select is found by its accessible name, since several SelectBase widgets sit on the
        // page.
        const auto selects = page.view->findChildren<ui::SelectBase *>();
        auto *memoryType = *std::find_if(selects.begin(), selects.end(),
                                         [](const ui::SelectBase *s) { return s->accessibleName() == u"Memory type"_s; });
        QCOMPARE(memoryType->currentLabel(), u"Any"_s);
        // The popup is opened first so that chooseRow acts on the open list, as a click would.
        memoryType->setOpen(true);
        memoryType->chooseRow(3);
        // The state holds the lower-case value while the select shows the capitalised label.
        QCOMPARE(state->memoryType(), u"procedural"_s);
        QCOMPARE(memoryType->currentLabel(), u"Procedural"_s);
    }

    // Three exports in a row: an empty array succeeds with a count, an object instead of an array
    // is a shape error shown on the page, and an HTTP error shows on the button itself.
    void exportOutcomesBesideTheButton()
    {
        PageRig rig;
        finetunetest::serveLoad(*rig.peer);
        QTemporaryDir dir;
        SaveAnswer save{dir.filePath(u"out.jsonl"_s), {}};
        ShownPage page(rig, &save);
        auto *exportButton = button(*page.view, u"export"_s);

        // An empty JSON array counts as zero samples, giving "Exported 0 samples".
        rig.peer->route("GET", "/v1/finetune/sample", HttpResponse::json("[]"));
        QTest::mouseClick(exportButton, Qt::LeftButton);
        QTRY_VERIFY(visibleTexts(*page.view).contains(u"Exported 0 samples"_s));

        rig.peer->route("GET", "/v1/finetune/sample", HttpResponse::json(R"({"detail":"x"})"));
        // Waits for the first export to finish and the button to be enabled again before clicking
        // a second time.
        QTRY_VERIFY(exportButton->isEnabled());
        QTest::mouseClick(exportButton, Qt::LeftButton);
        QTRY_VERIFY(visibleTexts(*page.view).contains(u"Unexpected response shape from server."_s));
        // The new outcome replaces the old one rather than adding a second line.
        QVERIFY(!visibleTexts(*page.view).contains(u"Exported 0 samples"_s));
        // The chooser was asked once for each export so far, the one that failed on shape
        // included.
        QCOMPARE(save.offered.size(), 2);

        rig.peer->route("GET", "/v1/finetune/sample", HttpResponse::text("boom", 500));
        QTRY_VERIFY(exportButton->isEnabled());
        QTest::mouseClick(exportButton, Qt::LeftButton);
        QTRY_VERIFY(exportButton->isShowingError());
        // Errors read "HTTP <status>: <body>", here 500 and "boom".
        QCOMPARE(exportButton->errorMessage(), std::optional(u"HTTP 500: boom"_s));
        // A button error clears the earlier page message, so only one outcome shows at a time.
        QVERIFY(!visibleTexts(*page.view).contains(u"Unexpected response shape from server."_s));
    }

    void aFailedFirstLoadFillsThePageAndALaterOneChangesNothing()
    {
        PageRig rig;
        finetunetest::serveLoad(*rig.peer);
        // Only the suggestions endpoint fails; one failing request is enough to fail the whole
        // first load.
        rig.peer->route("GET", "/v1/finetune/weight-suggestions", HttpResponse::text("no model", 500));
        ShownPage page(rig);
        auto *errorState = qobject_cast<ui::ErrorStateView *>(page.view->currentView());
        QVERIFY(errorState);
        QVERIFY(visibleTexts(*errorState).contains(u"HTTP 500: no model"_s));

        // Serves every endpoint again, now with 5 as the figure, which the page must then show.
        finetunetest::serveLoad(*rig.peer, 5);
        // QCoro::waitFor runs the event loop until the reload task completes.
        QCoro::waitFor(page.view->state()->reload());
        settle();
        QVERIFY(!qobject_cast<ui::ErrorStateView *>(page.view->currentView()));
        QVERIFY(visibleTexts(*page.view).contains(u"5"_s));

        // A failure after a successful load keeps the loaded figures and shows no error state or
        // error text.
        rig.peer->route("GET", "/v1/finetune/stats", HttpResponse::text("gone", 500));
        QCoro::waitFor(page.view->state()->reload());
        settle();
        QVERIFY(!qobject_cast<ui::ErrorStateView *>(page.view->currentView()));
        const QStringList texts = visibleTexts(*page.view);
        QVERIFY(texts.contains(u"5"_s));
        QVERIFY(!texts.join(u'\n').contains(u"gone"_s));
    }

    // "Export JSONL…" reads "Samples" as it stands when pressed: neither Return nor leaving the
    // field is needed. Text that is no whole number goes back to the count that is sent.
    void exportTakesTheTypedSampleCount_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a count") << u"7"_s << u"n_samples=7&"_s << u"7"_s;
        // "7x" is not a whole number, so the request carries the count already held, 200, and the
        // field is reset to show it.
        QTest::newRow("not a count") << u"7x"_s << u"n_samples=200&"_s << u"200"_s;
    }
    void exportTakesTheTypedSampleCount()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(QString, shown);
        PageRig rig;
        finetunetest::serveLoad(*rig.peer);
        rig.peer->route("GET", "/v1/finetune/sample", HttpResponse::json("[]"));
        QTemporaryDir dir;
        SaveAnswer save{dir.filePath(u"out.jsonl"_s), {}};
        ShownPage page(rig, &save);
        // The window must be active for setFocus to take effect and for hasFocus() to be a
        // meaningful check.
        page.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.view.get()));
        auto *samples = page.view->findChild<QLineEdit *>(u"samples"_s);
        samples->setFocus();
        samples->selectAll();
        QTest::keyClicks(samples, typed);
        QTest::mouseClick(button(*page.view, u"export"_s), Qt::LeftButton);
        QVERIFY(samples->hasFocus()); // the button takes no focus from a click
        // The request is sent asynchronously, so the count is polled until the one request
        // arrives.
        QTRY_COMPARE(rig.peer->requests("GET", "/v1/finetune/sample").size(), 1);
        // The trailing "&" keeps "n_samples=7" from also matching a longer number such as 70.
        QVERIFY(rig.peer->requests("GET", "/v1/finetune/sample").first().target.contains(sent.toUtf8()));
        QCOMPARE(samples->text(), shown);
    }

    // Under AddressSanitizer: the field's end of editing, sent as the page is destroyed, reaches
    // nothing of the page.
    void leavingWithTheFocusInSamples()
    {
        PageRig rig;
        finetunetest::serveLoad(*rig.peer);
        {
            ShownPage page(rig);
            page.view->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(page.view.get()));
            auto *samples = page.view->findChild<QLineEdit *>(u"samples"_s);
            samples->setFocus();
            // The typed text is left unconfirmed, with no Return, so the end of editing only comes
            // when the page is destroyed.
            QTest::keyClicks(samples, u"5"_s);
            QVERIFY(samples->hasFocus());
        }
        settle();
        // The end of editing at destruction must not start an export.
        QVERIFY(rig.peer->requests("GET", "/v1/finetune/sample").isEmpty());
    }

    // Under AddressSanitizer: nothing touches the page after it is gone.
    void leavingMidLoadOrMidExportIsClean()
    {
        PageRig rig;
        finetunetest::serveLoad(*rig.peer);
        // All three load endpoints answer after 200 ms with one body holding every member each of
        // them reads, so the load is still running when the view goes.
        for (const QByteArray path : {"/v1/finetune/stats", "/v1/finetune/weight-suggestions", "/v1/finetune/weight-bias"})
            rig.peer->route("GET", path, HttpResponse::json(R"({"turns_with_feedback":1,"suggestions":[],"biases":[]})").after(200ms));
        {
            // Built straight from the environment, without ShownPage, so nothing waits for the
            // load.
            auto view = std::make_unique<FineTuningView>(rig.env());
            view->show();
            // Waits until all three load requests are in flight, then the scope ends and destroys
            // the view.
            QVERIFY(rig.peer->waitForRequests(3));
        }
        // 300 ms outlasts the 200 ms delay, so the replies arrive after the view is gone.
        QTest::qWait(300);

        // The export goes on without the page and tells the tray how it ended.
        finetunetest::serveLoad(*rig.peer);
        rig.peer->route("GET", "/v1/finetune/sample", HttpResponse::json("[{\"a\":1}]").after(200ms));
        // The target directory does not exist, so writing the file fails after the page has been
        // destroyed.
        SaveAnswer save{u"/nonexistent/never.jsonl"_s, {}};
        {
            ShownPage page(rig, &save);
            QTest::mouseClick(button(*page.view, u"export"_s), Qt::LeftButton);
            QTRY_COMPARE(rig.peer->requests("GET", "/v1/finetune/sample").size(), 1);
        }
        // The export's end is reported through rig.actions as exactly one notification carrying
        // the write error.
        QTRY_VERIFY(rig.actions->isIdle());
        QCOMPARE(rig.actions->notifications.size(), 1);
        QVERIFY(rig.actions->notifications.first().startsWith(u"Could not export the dataset: Cannot write /nonexistent/never.jsonl"_s));
    }

    // Pictures for people to look at: $OLVANE_BUILD_DIR/screenshots/pages/finetuning-*.png.
    void screenshots()
    {
        const QString folder = olvane::test::screenshotFolder();
        for (const bool dark : {false, true}) {
            // Light first, then dark, each with its own rig and page.
            ui::Appearance::instance().setOverride(dark);
            PageRig rig;
            // Three suggestions and two biases, so both lists show several rows in the picture.
            finetunetest::serveLoad(*rig.peer, 128, R"({"suggestions":[
                {"memory_type":"episodic","positive_rate":0.666,"negative_rate":0.334,"sample_size":12,"suggested_importance_delta":0.5},
                {"memory_type":"semantic","positive_rate":0.58,"negative_rate":0.42,"sample_size":31,"suggested_importance_delta":-0.004},
                {"memory_type":"procedural","positive_rate":0.8,"negative_rate":0.2,"sample_size":5,"suggested_importance_delta":0.0}]})",
                                    R"({"biases":[
                {"memory_type":"episodic","bias":0.05,"sample_size":12,"updated_at":"2026-12-01T10:00:00Z"},
                {"memory_type":"fact","bias":-0.12,"sample_size":40,"updated_at":"2026-12-01T10:00:00Z"}]})");
            rig.peer->route("GET", "/v1/finetune/sample", HttpResponse::json("[{\"a\":1},{\"a\":2}]"));
            QTemporaryDir dir;
            SaveAnswer save{dir.filePath(u"out.jsonl"_s), {}};
            ShownPage page(rig, &save);
            // The filters are set on the state directly, and the export is run through the state
            // rather than the button.
            page.view->state()->setMemoryType(u"episodic"_s);
            page.view->state()->setMinImportance(0.35);
            QCoro::waitFor(page.view->state()->exportDataset());
            settle();
            QTest::qWait(100);
            QVERIFY(page.view->grab().save(folder + (dark ? u"/finetuning-dark.png"_s : u"/finetuning-light.png"_s)));
            // The corner pixel must equal the page background resolved for this appearance,
            // proving the override took effect.
            QCOMPARE(page.view->grab().toImage().pixelColor(2, 2), ui::ZEL::bgPage.resolve(dark));
        }
        // Clears the override so the appearance follows the system again.
        ui::Appearance::instance().setOverride(std::nullopt);
    }
};

QTEST_MAIN(FineTuningViewTest)
#include "tst_finetuningview.moc"
