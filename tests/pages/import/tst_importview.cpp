/*
 * Tests the import page's paste review against a fake engine that answers the stats, settings,
 * scan and batch requests. The pasted text is parsed into a review list with one checkable row per
 * turn. Clicking a row unchecks it. The import button then posts only the checked turns and shows
 * the engine's counts. A second test renders the page in light and dark and saves pictures of the
 * whole page and of two of its parts. Each test builds its own rig and view, and cleanup() resets
 * the shared modal list and appearance between tests.
 */
#include "model/GraphemeText.h"
#include "pages/PageFakes.h"
#include "pages/import/ImportFixtures.h"
#include "pages/import/ImportState.h"
#include "pages/import/ImportView.h"
#include "pages/import/LocalTranscriptsCard.h"
#include "pages/import/LocalTranscriptsState.h"
#include "pages/import/ReviewTurnModel.h"
#include "support/TestSupport.h"
#include "ui/AsyncButton.h"
#include "ui/Modal.h"
#include "ui/RecordListView.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>
#include <QtTest>

using namespace olvane;
using namespace olvane::importtest;
using namespace Qt::Literals::StringLiterals;
using pages::ImportView;
using pages::ReviewTurnModel;
using pagetest::PageRig;
using pagetest::settle;
using test::HttpResponse;

namespace {

// Both the route set up for the fake engine and the inspection of the request the page sent use
// this path, so they cannot drift apart.
constexpr auto batchPath = "/v1/ingest/conversation/batch";

// A question of 300 user-perceived characters, each "e" with a combining acute accent.
QString longQuestion()
{
    // Each pass appends two QChars (the letter and the combining mark) that make one grapheme, so
    // the result is 600 QChars long but counts as 300 user-perceived characters.
    QString text;
    for (int i = 0; i < 300; ++i)
        text += u"e\u0301"_s;
    return text;
}

QString pasteWithLongQuestion()
{
    // Three user/assistant turns, the first with the long question; the tests refer to them as
    // rows 0, 1 and 2.
    return u"User: "_s + longQuestion()
        + u"\nAssistant: Boil it for nine minutes.\nUser: And a soft one?\nAssistant: Six and a half minutes, then cold water.\n"
          u"User: Where is Lima?\nAssistant: In Peru, on the Pacific coast."_s;
}

// Parsing finishes asynchronously, so this polls isReading() and returns false if reading has not
// finished within 20 seconds, letting the caller fail with QVERIFY.
bool parsePaste(ImportView &view, const QString &text)
{
    view.state()->setPastedText(text);
    view.state()->parsePastedTranscript();
    return QTest::qWaitFor([&] { return !view.state()->isReading(); }, 20000);
}

// Returns null when no ZelLabel has that object name; callers dereference it directly.
ui::ZelLabel *labelNamed(const QWidget &root, const QString &name)
{
    return root.findChild<ui::ZelLabel *>(name);
}

// Gives the page plausible replies: 14 queued turns in the stats, the two-source settings with
// "enabled" flipped to true by a plain byte replace, a dry-run scan report, and a batch reply of 3
// queued and 1 duplicate.
void routeRealisticEngine(test::HttpPeer &peer)
{
    peer.route("GET", "/v1/ingest/conversation/stats", queueStats(14, "none"));
    QByteArray on = twoSourceSettings;
    on.replace(R"("enabled":false)", R"("enabled":true)");
    peer.route("GET", "/v1/settings/transcript-import", HttpResponse::json(on));
    peer.route("POST", "/v1/ingest/transcript/scan",
               HttpResponse::json(
                   R"({"resources":7,"turns_read":50,"queued":42,"duplicates":3,"skipped_short":4,"skipped_secret":1,"dry_run":true})"));
    peer.route("POST", batchPath, HttpResponse::json(R"({"queued":3,"rejected":0,"duplicates":1})"));
}

} // namespace

class ImportViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ui::initResources(); }

    // Waits for every task on the global thread pool before clearing modals, so no background work
    // from this test is still running when the next test creates its view.
    void cleanup()
    {
        QThreadPool::globalInstance()->waitForDone();
        ui::ZELModalCenter::shared().setItems({});
        settle();
        // Clears the light/dark override so a test that forced a tone cannot leak it into the next
        // one.
        ui::Appearance::instance().setOverride(std::nullopt);
    }

    // Previews are cut at 140 user-perceived characters; the engine gets the whole text.
    void reviewListShowsPreviewsAndSendsFullTexts()
    {
        PageRig rig;
        routeRealisticEngine(*rig.peer);
        ImportView view(rig.env());
        view.resize(900, 1200);
        view.show();
        auto *review = view.findChild<QWidget *>(u"reviewSection"_s);
        // The review section stays hidden until a paste has been parsed.
        QVERIFY(!review->isVisibleTo(&view));

        QVERIFY(parsePaste(view, pasteWithLongQuestion()));
        settle();
        QVERIFY(review->isVisibleTo(&view));
        auto *list = view.findChild<ui::RecordListView *>(u"reviewList"_s);
        // The tester checks the model's structural rules for as long as it lives, failing the test
        // through QtTest on any breach.
        QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QString preview = list->model()->index(0, 0).data(ReviewTurnModel::UserPreviewRole).toString();
        // The first row's preview is cut from 300 graphemes to 140, and it must be a true prefix,
        // so no accent is split from its letter.
        QCOMPARE(model::graphemeCount(preview), 140);
        QVERIFY(longQuestion().startsWith(preview));

        // A click on a row flips its check; the title and the button follow.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
        // All three rows start checked; the click on row 1 leaves 2 of 3.
        QCOMPARE(view.state()->reviewTitle(), u"Review (2/3 selected)"_s);
        auto *import = view.findChild<ui::AsyncButton *>(u"importButton"_s);
        QCOMPARE(import->text(), u"Import 2 turns"_s);

        QTest::mouseClick(import, Qt::LeftButton);
        QTRY_VERIFY(labelNamed(view, u"importResult"_s)->isVisibleTo(&view));
        // The label repeats the batch reply's queued, duplicates and rejected counts.
        QCOMPARE(labelNamed(view, u"importResult"_s)->text(), u"Queued 3, already present 1, rejected 0"_s);
        const QJsonArray sent =
            QJsonDocument::fromJson(rig.peer->requests("POST", batchPath).last().body).object().value(u"turns").toArray();
        QCOMPARE(sent.size(), 2);
        // The engine receives the untruncated 300-grapheme question, not the 140-grapheme preview.
        QCOMPARE(sent.first().toObject().value(u"user_message").toString(), longQuestion());
        // The two sent turns leave the list, and the unchecked row 1 stays, still unchecked; that
        // gives 0/1 and a disabled button.
        QCOMPARE(view.state()->reviewTitle(), u"Review (0/1 selected)"_s);
        QVERIFY(!import->isEnabled());
    }

    // Pictures for people to look at: $OLVANE_BUILD_DIR/screenshots/pages/import-*.png.
    void screenshots()
    {
        const QString folder = olvane::test::screenshotFolder();
        // One pass per tone; each builds a fresh rig and view so nothing from the light pass shows
        // in the dark one.
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            const QString tone = dark ? u"dark"_s : u"light"_s;
            PageRig rig;
            routeRealisticEngine(*rig.peer);
            ImportView view(rig.env());
            view.resize(960, 1560);
            view.show();
            QTRY_VERIFY(view.state()->transcripts()->settings().has_value());
            // A dry-run scan fills the transcripts card with a preview result before the picture
            // is taken.
            QCoro::waitFor(view.state()->transcripts()->runScan(true));
            ui::ZELModalCenter::shared().setItems({}); // the paused alert is not in the picture
            QVERIFY(parsePaste(view, pasteWithLongQuestion()));
            // Unchecks row 2 so the import sends two turns, then a second paste refills the review
            // list while the last result still shows.
            view.state()->turns()->setIncluded(2, false);
            QTest::mouseClick(view.findChild<ui::AsyncButton *>(u"importButton"_s), Qt::LeftButton);
            QTRY_VERIFY(view.state()->lastResult().has_value());
            QVERIFY(parsePaste(view, pasteWithLongQuestion()));
            QTRY_VERIFY(labelNamed(view, u"importResult"_s)->isVisibleTo(&view));
            QTRY_VERIFY(view.findChild<QWidget *>(u"pausedBanner"_s)->isVisibleTo(&view));
            settle();
            QVERIFY(view.grab().save(folder + u"/import-review-"_s + tone + u".png"_s));
            // The top-left pixel must match the page background colour for this tone, which shows
            // the whole grab took the page's fill.
            QCOMPARE(view.grab().toImage().pixelColor(2, 2), ui::ZEL::bgPage.resolve(dark));
            // Parts are cut from the page's picture, so they stand on the page's fill.
            const auto part = [&view](const QWidget *widget) { return view.grab(QRect(widget->mapTo(&view, QPoint()), widget->size())); };
            QVERIFY(part(view.findChild<pages::LocalTranscriptsCard *>()).save(folder + u"/import-transcripts-"_s + tone + u".png"_s));
            QVERIFY(
                part(view.findChild<QWidget *>(u"pausedBanner"_s)->parentWidget()).save(folder + u"/import-paused-"_s + tone + u".png"_s));
        }
    }
};

QTEST_MAIN(ImportViewTest)
#include "tst_importview.moc"
