/*
 * Tests the diff tab on its own. It checks when the diff button is enabled and what request target
 * it sends, how a result fills the summary line and the group list, and how an error line sits
 * over a kept result. Each test builds a DiffView on a fresh rig and answers /v1/diff/structural
 * with diffJson, re-routing between presses to change the next answer. Waiting for the button to
 * be enabled again is how a test knows one request ended before it presses again.
 */
#include "pages/PageFakes.h"
#include "pages/audit/AuditFixtures.h"

#include "pages/audit/AuditListModel.h"
#include "pages/audit/DiffView.h"
#include "ui/AsyncButton.h"
#include "ui/UiResources.h"
#include "ui/ZelLabel.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>

#include <QtTest>

using namespace olvane;
using namespace olvane::audittest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::DiffView;
using test::HttpResponse;

class DiffTabTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ui::initResources(); }
    void init() { m_rig = std::make_unique<pagetest::PageRig>(); }
    void cleanup()
    {
        pagetest::settle();
        m_rig.reset();
    }

    // The button needs both hashes; spaces count and travel encoded, exactly as typed.
    void buttonNeedsBothHashes_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("both empty") << QString() << QString() << false << QByteArray();
        QTest::newRow("to empty") << u"a1"_s << QString() << false << QByteArray();
        QTest::newRow("from empty") << QString() << u"b2"_s << false << QByteArray();
        // Spaces are kept, not trimmed: one space and two spaces count as filled and go out as %20
        // and %20%20.
        QTest::newRow("spaces") << u" "_s << u"  "_s << true << QByteArray("/v1/diff/structural?from=%20&to=%20%20");
        // Query-breaking characters are percent-encoded, so a hash cannot add parameters:
        // "b2&x=1#" goes out as b2%26x%3D1%23, and " a1 " keeps its spaces as %20a1%20.
        QTest::newRow("as typed") << u" a1 "_s << u"b2&x=1#"_s << true
                                  << QByteArray("/v1/diff/structural?from=%20a1%20&to=b2%26x%3D1%23");
    }
    void buttonNeedsBothHashes()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, enabled);
        QFETCH(QByteArray, target);
        m_rig->peer->route("GET", "/v1/diff/structural", HttpResponse::json(diffJson(1, {})));
        DiffView view(m_rig->env());
        view.resize(800, 500);
        view.show();
        QTest::keyClicks(view.fromField(), from);
        QTest::keyClicks(view.toField(), to);
        QCOMPARE(view.diffButton()->isEnabled(), enabled);
        // Return in a field never compares.
        QTest::keyClick(view.toField(), Qt::Key_Return);
        // A short wait, so a request sent by Return would be counted before the check.
        QTest::qWait(50);
        QCOMPARE(m_rig->peer->requestCount(), 0);
        // When disabled, no request may go out at all, so the test stops here.
        if (!enabled)
            return;
        view.diffButton()->click();
        QVERIFY(m_rig->peer->waitForRequests(1));
        QCOMPARE(m_rig->peer->lastRequest().target, target);
    }

    void resultShowsSummaryAndMemories()
    {
        DiffView view(m_rig->env());
        view.resize(800, 500);
        view.show();
        // Before any diff, the result area is the hint pane.
        QCOMPARE(view.resultPane(), view.hintPane());
        QVERIFY(showsText(&view, u"Enter two commit hashes to see a git-like structural diff."_s));

        // One commit and no memory: still the plural wording, and an empty box.
        m_rig->peer->route("GET", "/v1/diff/structural", HttpResponse::json(diffJson(1, {})));
        view.state()->setFromHash(u"a1"_s);
        view.state()->setToHash(u"b2"_s);
        // Hashes set on the state are shown in the text fields.
        QCOMPARE(view.fromField()->text(), u"a1"_s);
        view.diffButton()->click();
        QTRY_VERIFY(view.state()->diff().has_value());
        QCOMPARE(view.summaryLine()->text(), u"1 commits \u00B7 0 memories touched"_s);
        QCOMPARE(view.groups()->rowCount(), 0);
        QVERIFY(view.resultPane() != view.hintPane());

        // Waits for the first request to finish before pressing again.
        QTRY_VERIFY(view.diffButton()->isEnabled());
        const QJsonArray groups{
            group(u"mem_0123456789abcdef"_s, u"archived"_s,
                  {change(u"update"_s, u"mem_0123456789abcdef"_s,
                          {{u"old_content"_s, u"ships Friday"_s}, {u"new_content"_s, u"ships Monday"_s}}),
                   change(u"transition"_s, u"mem_0123456789abcdef"_s, {{u"from"_s, u"active"_s}, {u"to"_s, u"archived"_s}})}),
            group(u"m2"_s, u"created"_s, {change(u"create"_s, u"m2"_s)})};
        m_rig->peer->route("GET", "/v1/diff/structural", HttpResponse::json(diffJson(3, groups)));
        // The model tester checks the group model's signals and indexes as it changes from zero to
        // two rows.
        QAbstractItemModelTester tester(view.groups(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        view.diffButton()->click();
        QTRY_COMPARE(view.groups()->rowCount(), 2);
        QCOMPARE(view.summaryLine()->text(), u"3 commits \u00B7 2 memories touched"_s);
        // Row text is the memory id cut to 12 characters, then the net status in upper case:
        // mem_0123456789abcdef becomes mem_01234567.
        QCOMPARE(view.groups()->index(0).data().toString(), u"mem_01234567, ARCHIVED"_s);
        const model::MemoryDiffGroup &first = view.groups()->recordAt(0);
        QCOMPARE(first.deltas.size(), 2);
        // An update is summarised as old → new content, and a transition as from → to.
        QCOMPARE(first.deltas.at(0).summary(), u"ships Friday \u2192 ships Monday"_s);
        QCOMPARE(first.deltas.at(1).summary(), u"active \u2192 archived"_s);
    }

    // A failure is a red line over the earlier result; the next press clears it before sending.
    void errorLineOverKeptResult()
    {
        m_rig->peer->route("GET", "/v1/diff/structural",
                           HttpResponse::json(diffJson(2, {group(u"m1"_s, u"updated"_s, {change(u"update"_s, u"m1"_s)})})));
        DiffView view(m_rig->env());
        view.resize(800, 500);
        view.show();
        view.state()->setFromHash(u"a1"_s);
        view.state()->setToHash(u"b2"_s);
        view.diffButton()->click();
        QTRY_COMPARE(view.groups()->rowCount(), 1);

        // Re-routes to a 404 with a plain-text body, which the view reports as "HTTP 404: "
        // followed by the body.
        m_rig->peer->route("GET", "/v1/diff/structural", HttpResponse::text("unknown commit b2", 404));
        QTRY_VERIFY(view.diffButton()->isEnabled());
        view.diffButton()->click();
        QTRY_VERIFY(view.errorLine()->isVisible());
        QCOMPARE(view.errorLine()->text(), u"HTTP 404: unknown commit b2"_s);
        // The summary and the row still show the earlier 2-commit, 1-memory result.
        QCOMPARE(view.summaryLine()->text(), u"2 commits \u00B7 1 memories touched"_s);
        QCOMPARE(view.groups()->rowCount(), 1);
        QVERIFY(view.resultPane() != view.hintPane());
        QTRY_VERIFY(view.diffButton()->isEnabled());
        QVERIFY(!view.diffButton()->isShowingError()); // reported in the line, not in an alert

        // The delayed answer keeps the request running long enough to see the error line cleared
        // before the reply.
        m_rig->peer->route("GET", "/v1/diff/structural", HttpResponse::json(diffJson(5, {})).after(200ms));
        view.diffButton()->click();
        QTRY_VERIFY(!view.errorLine()->isVisible()); // cleared while the request runs
        QVERIFY(!view.state()->error());
        // The old row stays until the new answer replaces it.
        QCOMPARE(view.groups()->rowCount(), 1);
        QTRY_COMPARE(view.summaryLine()->text(), u"5 commits \u00B7 0 memories touched"_s);
        // diffJson(5, {}) has no groups, so the rows drop to zero.
        QCOMPARE(view.groups()->rowCount(), 0);
    }

private:
    std::unique_ptr<pagetest::PageRig> m_rig;
};

QTEST_MAIN(DiffTabTest)
#include "tst_difftab.moc"
