/*
 * Tests the library's page detail view against a faked HTTP peer. It covers the match and commit
 * labels, and how sections and provenance entries become sentence rows with source lists that open
 * and close. It also covers the error pane and retry, the header, tab order, deleting the view
 * mid-request, and screenshots in light and dark appearance. Each test routes a response first,
 * then builds the view with the rig's API; the view makes its own request, and tests wait on
 * state()->isLoading() before checking content. init and cleanup give every test a fresh rig and
 * tear it down after the view is gone.
 */
#include "pages/PageFakes.h"
#include "pages/PanelKeyboard.h"
#include "pages/library/LibraryFixtures.h"
#include "pages/library/LibraryFormat.h"
#include "pages/library/PageBadge.h"
#include "pages/library/PageDetailView.h"
#include "pages/library/ProvenanceSpanRow.h"
#include "ui/Buttons.h"
#include "ui/ErrorPane.h"
#include "ui/Modal.h"
#include "ui/ReadingText.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"

#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace olvane;
using namespace olvane::librarytest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::PageDetailView;
using pages::ProvenanceSpanRow;
using test::HttpResponse;

namespace {

// Its path is the one every route below serves under /v1/pages/, and its kind "derived" is the
// kind that gets the derived note.
const PageFixture planPage{u"p1"_s, u"notes/plan"_s, u"derived"_s, 0, u"Launch plan"_s, u"project"_s, false};

// Returns each row's sentence text in row order, read from the row's ReadingText child named
// "sentence".
QStringList sentencesOf(const QList<ProvenanceSpanRow *> &rows)
{
    QStringList sentences;
    for (const ProvenanceSpanRow *row : rows)
        sentences.append(row->findChild<ui::ReadingText *>(u"sentence"_s)->text());
    return sentences;
}


} // namespace

class PageDetailTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ui::initResources(); }
    // A fresh rig per test, so routes and request logs from one test never reach the next.
    void init() { m_rig = std::make_unique<pagetest::PageRig>(); }
    void cleanup()
    {
        // The modal center is shared across the process, so its items are cleared here. Pending
        // events are then settled while the peer still exists, and only after that is the rig
        // dropped.
        ui::ZELModalCenter::shared().setItems({});
        pagetest::settle();
        m_rig.reset();
    }

    // Rounds to a whole percent, half away from zero: 0.875 gives 87.5, which becomes 88, and
    // 0.125 gives 12.5, which becomes 13. Non-finite or too large values get a dash: 1e17 times
    // 100 is 1e19, past the signed 64-bit maximum of about 9.2e18.
    void matchLabel_data()
    {
        QTest::addColumn<double>("confidence");
        QTest::addColumn<QString>("label");
        QTest::newRow("half up") << 0.875 << u"match 88%"_s;
        QTest::newRow("half away from zero") << 0.125 << u"match 13%"_s;
        QTest::newRow("near one") << 0.994 << u"match 99%"_s;
        QTest::newRow("half") << 0.5 << u"match 50%"_s;
        QTest::newRow("one") << 1.0 << u"match 100%"_s;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << u"match —"_s;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << u"match —"_s;
        QTest::newRow("beyond 64 bits") << 1e17 << u"match —"_s;
        QTest::newRow("far negative") << -1e300 << u"match —"_s;
    }
    void matchLabel()
    {
        QFETCH(double, confidence);
        QFETCH(QString, label);
        QCOMPARE(pages::matchLabel(confidence), label);
    }

    // Keeps at most eight characters after the prefix, so "0123456789ab" becomes "01234567";
    // shorter hashes stay whole, and empty or absent ones give no label. In the clusters row, the
    // eight are a, b, flag, c, d, thumb, e and f.
    void commitLabel_data()
    {
        QTest::addColumn<std::optional<QString>>("hash");
        QTest::addColumn<std::optional<QString>>("label");
        QTest::newRow("twelve characters") << std::optional<QString>(u"0123456789ab"_s) << std::optional<QString>(u"commit 01234567"_s);
        QTest::newRow("shorter") << std::optional<QString>(u"abc"_s) << std::optional<QString>(u"commit abc"_s);
        QTest::newRow("empty") << std::optional<QString>(u""_s) << std::optional<QString>();
        QTest::newRow("absent") << std::optional<QString>() << std::optional<QString>();
        // A cut never splits a character: the flag and the toned thumb stay whole.
        QTest::newRow("clusters") << std::optional<QString>(u"ab\U0001F1E9\U0001F1EAcd\U0001F44D\U0001F3FDefgh"_s)
                                  << std::optional<QString>(u"commit ab\U0001F1E9\U0001F1EAcd\U0001F44D\U0001F3FDef"_s);
    }
    void commitLabel()
    {
        QFETCH(std::optional<QString>, hash);
        QFETCH(std::optional<QString>, label);
        // The prefix is the caller's, so the same cut serves any label.
        QCOMPARE(pages::shortHashLabel(u"commit "_s, hash), label);
    }

    // Sentences from provenance: grouped by ordinal, ascending, the later entry's text, sources by
    // confidence; a section without entries shows its body.
    void sectionsFromProvenance()
    {
        // The fourth argument is the token count shown as "~412 tok". s1 has provenance, so its
        // body is hidden; s2 has none, so its body shows.
        const QJsonArray sections{section(u"s1"_s, u"Goals"_s, u"Body of goals, not shown."_s, 412),
                                  section(u"s2"_s, u"Risks"_s, u"Risks are listed here."_s)};
        // Ordinals come out of order to test the ascending sort. Ordinal 1 appears twice: the
        // later text "First." wins, and both sources attach to it. Ordinal 3 has no source text
        // and a twelve-character hash.
        const QJsonArray provenanceList{
            provenance(u"s1"_s, 5, u"Fifth."_s, 0.4, u"memory five"_s),
            provenance(u"s1"_s, 1, u"First, early wording."_s, 0.3, u"weak source"_s),
            provenance(u"s1"_s, 3, u"Third."_s, 0.9, std::nullopt, u"0123456789ab"_s),
            provenance(u"s1"_s, 1, u"First."_s, 0.875, u"strong source"_s, u"abc"_s),
        };
        m_rig->peer->route("GET", "/v1/pages/notes/plan", HttpResponse::json(detailJson(planPage, sections, provenanceList)));
        PageDetailView view(pageRecord(planPage), m_rig->api.get());
        view.show();
        QTRY_VERIFY(!view.state()->isLoading());
        // The view asks for provenance through the query string.
        QCOMPARE(m_rig->peer->lastRequest().target, QByteArray("/v1/pages/notes/plan?provenance=true"));

        const QList<ProvenanceSpanRow *> rows = view.spanRows();
        // Only s1 gives rows, ordered 1, 3, 5.
        QCOMPARE(sentencesOf(rows), (QStringList{u"First."_s, u"Third."_s, u"Fifth."_s}));
        const QStringList all = textsIn(&view);
        QVERIFY(!all.contains(u"Body of goals, not shown."_s));
        QVERIFY(all.contains(u"Risks are listed here."_s));
        QVERIFY(all.contains(u"~412 tok"_s));
        QVERIFY(all.contains(u"#s1"_s));
        // This note appears because planPage's kind is "derived".
        QVERIFY(all.contains(u"Written for you from your memories. Corrections go through a proposal — the worker never overwrites a page you approved."_s));

        // The repeated sentence lists both sources, strongest first, only once opened.
        ProvenanceSpanRow *first = rows.at(0);
        // The button shows how many sources the sentence has: two entries shared ordinal 1.
        QCOMPARE(first->sourcesButton()->text(), u"2"_s);
        QCOMPARE(first->sourcesButton()->symbol(), u"link"_s);
        QCOMPARE(first->sourcesButton()->toolTip(), u"Where this sentence comes from"_s);
        QVERIFY(!first->sourcesList()->isVisibleTo(first));
        first->sourcesButton()->click();
        QVERIFY(first->isExpanded());
        QCOMPARE(first->sourcesButton()->symbol(), u"chevron.down"_s);
        // Sources are ordered 0.875 before 0.3. Each lists its text, then its match label, then a
        // commit label only when it has a hash. 0.3 becomes "match 30%".
        QCOMPARE(textsIn(first->sourcesList()),
                 (QStringList{u"strong source"_s, u"match 88%"_s, u"commit abc"_s, u"weak source"_s, u"match 30%"_s}));
        // setExpanded opens a row without a click. The source without text shows a placeholder,
        // 0.9 becomes 90%, and the twelve-character hash is cut to eight.
        rows.at(1)->setExpanded(true);
        QCOMPARE(textsIn(rows.at(1)->sourcesList()),
                 (QStringList{u"(source memory unavailable)"_s, u"match 90%"_s, u"commit 01234567"_s}));
        // A second click closes the list again.
        first->sourcesButton()->click();
        QVERIFY(!first->sourcesList()->isVisibleTo(first));
        // Opened again, it lists them once.
        first->sourcesButton()->click();
        // Reopening must not append the sources a second time: there are still five texts.
        QCOMPARE(textsIn(first->sourcesList()).size(), 5);
    }

    // A page without sections shows its whole text; the note only for kind exactly "derived".
    void wholeTextAndDerivedNote_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("note");
        QTest::newRow("derived") << u"derived"_s << true;
        QTest::newRow("other case") << u"Derived"_s << false;
        QTest::newRow("authored") << u"authored"_s << false;
    }
    void wholeTextAndDerivedNote()
    {
        QFETCH(QString, kind);
        QFETCH(bool, note);
        PageFixture page = planPage;
        page.kind = kind;
        m_rig->peer->route("GET", "/v1/pages/notes/plan",
                           HttpResponse::json(detailJson(page, {}, QJsonValue::Null, u"All of the page in one text."_s)));
        PageDetailView view(pageRecord(page), m_rig->api.get());
        view.show();
        QTRY_VERIFY(!view.state()->isLoading());
        // With no sections, pageContent carries the page and is visible.
        QVERIFY(view.findChild<ui::ReadingText *>(u"pageContent"_s)->isVisibleTo(&view));
        QCOMPARE(view.findChild<ui::ReadingText *>(u"pageContent"_s)->text(), u"All of the page in one text."_s);
        // For other kinds the note label is never created, so findChild finds nothing.
        QCOMPARE(view.findChild<QLabel *>(u"derivedNote"_s) != nullptr, note);
    }

    // null provenance counts as none: every section shows its body.
    void nullProvenanceShowsBodies()
    {
        m_rig->peer->route("GET", "/v1/pages/notes/plan",
                           HttpResponse::json(detailJson(planPage, {section(u"s1"_s, u"Goals"_s, u"Ship in March."_s)}, QJsonValue::Null)));
        PageDetailView view(pageRecord(planPage), m_rig->api.get());
        view.show();
        QTRY_VERIFY(!view.state()->isLoading());
        // Null provenance yields no sentence rows at all.
        QVERIFY(view.spanRows().isEmpty());
        QCOMPARE(view.findChild<ui::ReadingText *>(u"sectionBody"_s)->text(), u"Ship in March."_s);
        // When sections exist, the whole-text widget is not created.
        QVERIFY(!view.findChild<ui::ReadingText *>(u"pageContent"_s));
    }

    void failureThenRetry()
    {
        // The error message joins the status and the response body, as checked below.
        m_rig->peer->route("GET", "/v1/pages/notes/plan", HttpResponse::text("no such page", 404));
        PageDetailView view(pageRecord(planPage), m_rig->api.get());
        view.show();
        // isLoading is checked right after show, with no wait.
        QVERIFY(view.state()->isLoading()); // the first frame already spins
        QTRY_VERIFY(!view.state()->isLoading());
        auto *pane = qobject_cast<ui::ErrorPane *>(view.contentView());
        QVERIFY(pane);
        QCOMPARE(pane->message(), u"HTTP 404: no such page"_s);

        // The 80 ms delay keeps the retried load in flight long enough to check the loading state
        // right after the click.
        m_rig->peer->route("GET", "/v1/pages/notes/plan", HttpResponse::json(detailJson(planPage, {}, QJsonArray{})).after(80ms));
        QAbstractButton *retry = nullptr;
        // Finds the retry button by its text; if several match, the last one wins.
        for (QAbstractButton *button : pane->findChildren<QAbstractButton *>())
            if (button->text() == u"Retry"_s)
                retry = button;
        QVERIFY(retry);
        retry->click();
        // The click removes the error pane at once, before any answer arrives.
        QVERIFY(view.state()->isLoading());
        QVERIFY(!qobject_cast<ui::ErrorPane *>(view.contentView()));
        // A successful load puts a QScrollArea in the content slot.
        QTRY_VERIFY(qobject_cast<QScrollArea *>(view.contentView()));
    }

    void headerShowsThePage()
    {
        m_rig->peer->route("GET", "/v1/pages/notes/plan", HttpResponse::json(detailJson(planPage, {}, QJsonArray{})));
        PageDetailView view(pageRecord(planPage), m_rig->api.get());
        // The header comes from the record given to the constructor, so it is checked before any
        // response; the badge shows the kind upper-cased.
        QCOMPARE(view.findChild<pages::PageBadge *>()->text(), u"PROJECT"_s);
        QCOMPARE(view.findChild<QLabel *>(u"pagePath"_s)->text(), u"notes/plan"_s);
        QVERIFY(textsIn(&view).contains(u"Launch plan"_s));
        // Waits for the load to finish so no request is left pending when the test ends.
        QTRY_VERIFY(!view.state()->isLoading());
    }

    // Tab goes from control to control of the detail, never onto its scroll area.
    void noContainerTakesTheKeyboard()
    {
        m_rig->peer->route("GET", "/v1/pages/notes/plan", HttpResponse::json(detailJson(planPage, {}, QJsonArray{})));
        auto *view = new PageDetailView(pageRecord(planPage), m_rig->api.get());
        pagetest::PanelWindow shown(view, 680, 680.0);
        QTRY_VERIFY(!view->state()->isLoading());
        const QStringList stops = shown.containerTabStops();
        // On failure, the message lists each container that takes a tab stop.
        QVERIFY2(stops.isEmpty(), qPrintable(stops.join(u"; "_s)));
    }

    // Closing the panel mid-load aborts its request; the late answer writes nowhere.
    void closedMidLoad()
    {
        // The 150 ms delay keeps the request pending while the view is deleted.
        m_rig->peer->route("GET", "/v1/pages/notes/plan", HttpResponse::json(detailJson(planPage, {}, QJsonArray{})).after(150ms));
        auto *view = new PageDetailView(pageRecord(planPage), m_rig->api.get());
        view->show();
        // Waits until the peer has the request, so the deletion really happens mid-request.
        QVERIFY(m_rig->peer->waitForRequests(1));
        delete view;
        // Waits longer than the 150 ms delay, so a late answer would arrive now; the test passes
        // by not crashing.
        QTest::qWait(200);
        pagetest::settle();
    }

    // Pictures for people to look at: the detail with one sentence opened.
    void screenshots()
    {
        const QString folder = olvane::test::screenshotFolder();
        // A separate fixture with its own path, routed below.
        const PageFixture dana{u"p1"_s, u"people/dana-whitfield"_s, u"derived"_s, 0, u"Dana Whitfield"_s, u"person"_s, false};
        // The role section has an empty body but has provenance, so it shows sentences instead.
        const QJsonArray sections{
            section(u"role"_s, u"Role"_s, QString(), 86),
            section(u"preferences"_s, u"Working preferences"_s,
                    u"Prefers short written updates over meetings, and reviews documents in the morning."_s, 41)};
        // The two ordinal 1 entries become one sentence with two sources, which the screenshot
        // shows opened.
        const QJsonArray provenanceList{
            provenance(u"role"_s, 1, u"Dana works on the billing team."_s, 0.93,
                       u"Dana said she has been on billing since she joined in 2023."_s, u"3f9a1c2e77b04d1a"_s),
            provenance(u"role"_s, 1, u"Dana works on the billing team."_s, 0.61, std::nullopt, u"9c0d2b11aa"_s),
            provenance(u"role"_s, 2, u"Since December she also leads the onboarding revamp."_s, 0.875,
                       u"Lee handed the onboarding revamp over to Dana on 2 December."_s, u"b77e01"_s),
        };
        m_rig->peer->route("GET", "/v1/pages/people/dana-whitfield", HttpResponse::json(detailJson(dana, sections, provenanceList)));
        for (const bool dark : {false, true}) {
            // Forces dark or light appearance for this pass only.
            ui::Appearance::instance().setOverride(dark);
            PageDetailView view(pageRecord(dana), m_rig->api.get());
            view.resize(680, 520);
            view.show();
            QTRY_VERIFY(!view.state()->isLoading());
            // Opens the first sentence so its sources are in the picture.
            view.spanRows().first()->setExpanded(true);
            pagetest::settle();
            QVERIFY(view.grab().save(folder + u"/library-detail"_s + (dark ? u"-dark.png"_s : u"-light.png"_s)));
        }
        // Clears the override so later tests use the default appearance.
        ui::Appearance::instance().setOverride(std::nullopt);
    }

    // Pictures of a long page read to its end: a section too long to grow scrolls itself, the page
    // around it scrolls to the derived note.
    void longBodyScreenshots()
    {
        const QString folder = olvane::test::screenshotFolder();
        QString log;
        // Appends numbered days until the text reaches 30000 characters; the last day appended
        // crosses that limit.
        for (int day = 1; log.size() < 30000; ++day)
            log += u"Day %1. The release branch was cut in the morning and Dana reviewed the onboarding checklist; "
                   u"two approvals came in before lunch, the staging database was migrated without a hitch, and "
                   u"the team agreed to keep the old export job running until the new one has a week of clean runs.\n\n"_s.arg(day);
        log += u"Last line of the log: the launch is on."_s;
        const QJsonArray sections{section(u"goals"_s, u"Goals"_s, u"Ship the onboarding revamp in March."_s, 12),
                                  section(u"log"_s, u"Daily log"_s, log, int(log.size() / 4))};
        m_rig->peer->route("GET", "/v1/pages/notes/plan", HttpResponse::json(detailJson(planPage, sections, QJsonArray{})));
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            PageDetailView view(pageRecord(planPage), m_rig->api.get());
            view.resize(680, 560);
            view.show();
            QTRY_VERIFY(!view.state()->isLoading());
            pagetest::settle();
            auto *scroll = qobject_cast<QScrollArea *>(view.contentView());
            auto *body = view.findChildren<ui::ReadingText *>(u"sectionBody"_s).last();
            // This body is too long to grow, so it scrolls within itself.
            QVERIFY(body->scrollsItself());
            QCOMPARE(body->text(), log);
            // The outer area scrolls to the derived note first, then the body scrolls to its last
            // line.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum());
            pagetest::settle();
            QVERIFY(view.grab().save(folder + u"/library-detail-long-end"_s + (dark ? u"-dark.png"_s : u"-light.png"_s)));
        }
        // Resets the override that the loop left set.
        ui::Appearance::instance().setOverride(std::nullopt);
    }

private:
    std::unique_ptr<pagetest::PageRig> m_rig;
};

// QTEST_MAIN supplies main. The moc include is needed because a Q_OBJECT class is defined in this
// source file.
QTEST_MAIN(PageDetailTest)
#include "tst_pagedetail.moc"
