/*
 * Tests ProposalReviewCard on its own and inside ReviewQueueView and PagesView. Cards are built
 * from decoded fixtures with the rig's actions, a reviewed callback that counts calls in
 * m_reviewed, and one ProposalDrafts store shared by every card in the test. The tests check
 * header texts, diff rows, the approve and reject requests, editing with Save & approve and
 * Cancel, and error lines. Decisions run in the rig's actions, which outlive cards and views, so a
 * card or library made again must show a decision still running, its failure, or the text kept in
 * the drafts. init makes a fresh rig, drafts store and counter for every test.
 */
#include "pages/PageFakes.h"
#include "pages/library/DiffLine.h"
#include "pages/library/LibraryFixtures.h"
#include "pages/library/PagesView.h"
#include "pages/library/ProposalReviewCard.h"
#include "pages/library/ReviewQueueView.h"
#include "ui/AsyncButton.h"
#include "ui/Inputs.h"
#include "ui/MessageBanner.h"
#include "ui/Modal.h"
#include "ui/UiResources.h"
#include "ui/ZelLabel.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QtTest>

using namespace olvane;
using namespace olvane::librarytest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::DiffLine;
using pages::ProposalReviewCard;
using test::HttpResponse;

namespace {

// Collects each diff line's marker in findChildren order, which is how the tests compare rows,
// e.g. {"−", "+"}.
QStringList diffMarkers(const ProposalReviewCard &card)
{
    QStringList markers;
    for (const DiffLine *line : card.findChildren<DiffLine *>())
        markers.append(line->marker());
    return markers;
}

// Shows the library and opens its review queue: the first card, once the load ended.
ProposalReviewCard *firstCardInReview(pages::PagesView &view)
{
    view.show();
    // qWaitFor's default timeout bounds the wait. The helper returns nullptr if the load has not
    // ended by then, and also when the queue has no cards, since value(0) is null on an empty
    // list.
    if (!QTest::qWaitFor([&view] { return !view.state()->isLoading(); }))
        return nullptr;
    // Filter index 3 is Review.
    view.filterControl()->select(3);
    return view.reviewQueue()->cards().value(0);
}

// The fixture has only an id, the path "notes/plan" and the one change given. Title and rationale
// are left at their defaults.
ProposalFixture withChange(QString id, QJsonObject change)
{
    ProposalFixture fixture{std::move(id)};
    fixture.pagePath = u"notes/plan"_s;
    fixture.changes.append(change);
    return fixture;
}

} // namespace

class ProposalReviewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ui::initResources(); }
    // The drafts store and the counter are renewed with the rig, so text kept by one test's failed
    // approval cannot show up in another.
    void init()
    {
        m_rig = std::make_unique<pagetest::PageRig>();
        m_drafts = std::make_unique<pages::ProposalDrafts>();
        m_reviewed = 0;
    }
    void cleanup()
    {
        ui::ZELModalCenter::shared().setItems({});
        pagetest::settle();
        m_rig.reset();
        // Drafts are dropped after the rig.
        m_drafts.reset();
    }

    // pagePath and baseCommit are optional, so missing and empty values can be told apart. texts
    // is every text the card shows, in order.
    void header_data()
    {
        QTest::addColumn<std::optional<QString>>("pagePath");
        QTest::addColumn<std::optional<QString>>("baseCommit");
        QTest::addColumn<QString>("rationale");
        QTest::addColumn<QStringList>("texts");
        // A 12-character commit is shown as "on " plus its first 8 characters: "0123456789ab"
        // becomes "on 01234567". The path and rationale are shown as given.
        QTest::newRow("everything") << std::optional<QString>(u"notes/plan"_s) << std::optional<QString>(u"0123456789ab"_s)
                                    << u"Seen twice."_s << QStringList{u"T"_s, u"notes/plan"_s, u"on 01234567"_s, u"Seen twice."_s};
        // With no path, the card shows "(page)". A missing commit and an empty rationale add
        // nothing.
        QTest::newRow("no path, no commit, no rationale") << std::optional<QString>() << std::optional<QString>() << QString()
                                                          << QStringList{u"T"_s, u"(page)"_s};
        // An empty commit adds no "on" line.
        QTest::newRow("empty commit") << std::optional<QString>(u"p"_s) << std::optional<QString>(u""_s) << QString()
                                      << QStringList{u"T"_s, u"p"_s};
        // A commit shorter than 8 characters is shown whole, as "on abc".
        QTest::newRow("short commit") << std::optional<QString>(u"p"_s) << std::optional<QString>(u"abc"_s) << QString()
                                      << QStringList{u"T"_s, u"p"_s, u"on abc"_s};
    }
    void header()
    {
        QFETCH(std::optional<QString>, pagePath);
        QFETCH(std::optional<QString>, baseCommit);
        QFETCH(QString, rationale);
        QFETCH(QStringList, texts);
        ProposalFixture fixture{u"pr1"_s, u"T"_s, rationale, pagePath, baseCommit};
        // decoded turns the fixture into the model proposal the card takes. Each card gets the
        // shared actions, the counting callback and the shared drafts.
        ProposalReviewCard card(decoded(fixture), m_rig->actions.get(), reviewed(), m_drafts.get());
        QCOMPARE(textsIn(&card), texts);
    }

    // Which rows a proposal's body change gives, and whether there is an editor at all.
    void diffRows_data()
    {
        QTest::addColumn<QJsonArray>("changes");
        QTest::addColumn<QStringList>("markers");
        QTest::newRow("old and new") << QJsonArray{change(u"old"_s, u"new"_s)} << QStringList{u"\u2212"_s, u"+"_s};
        QTest::newRow("only content") << QJsonArray{change(std::nullopt, std::nullopt, u"text"_s)} << QStringList{u"+"_s};
        QTest::newRow("empty old") << QJsonArray{change(u""_s, u"new"_s)} << QStringList{u"+"_s};
        QTest::newRow("first carrying change decides")
            << QJsonArray{change(std::nullopt, std::nullopt, u"a"_s), change(u"b-old"_s, u"b"_s)} << QStringList{u"+"_s};
        QTest::newRow("no body change") << QJsonArray{QJsonObject{{u"op"_s, u"tag"_s}}} << QStringList{};
    }
    void diffRows()
    {
        QFETCH(QJsonArray, changes);
        QFETCH(QStringList, markers);
        ProposalFixture fixture{u"pr1"_s};
        fixture.changes = changes;
        ProposalReviewCard card(decoded(fixture), m_rig->actions.get(), reviewed(), m_drafts.get());
        QCOMPARE(diffMarkers(card), markers);
        // The card has an editor exactly when it has diff rows. With two rows, the first holds the
        // old text.
        QCOMPARE(card.editor() != nullptr, !markers.isEmpty());
        if (markers.size() == 2)
            QCOMPARE(card.findChildren<DiffLine *>().at(0)->text(), u"old"_s);
    }

    // An approval without editing sends an empty JSON object. The id "pr/1" goes into the path
    // percent-encoded as pr%2F1, so the slash does not split the path.
    void approveUneditedSendsEmptyObject()
    {
        m_rig->peer->route("POST", "/v1/pages/proposals/pr%2F1/approve", HttpResponse::json(R"({"approved":true})"));
        ProposalReviewCard card(decoded(withChange(u"pr/1"_s, change(u"old"_s, u"new"_s))), m_rig->actions.get(), reviewed(),
                                m_drafts.get());
        card.approveButton()->click();
        QTRY_COMPARE(m_reviewed, 1);
        const test::HttpRequest request = m_rig->peer->lastRequest();
        QCOMPARE(request.target, QByteArray("/v1/pages/proposals/pr%2F1/approve"));
        QCOMPARE(QJsonDocument::fromJson(request.body).object(), QJsonObject());
    }

    // typed is appended at the end of the proposed "new". An edit left as it was still sends the
    // proposed text as content.
    void saveAndApproveSendsTheDraft_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("edited") << u" and more"_s << u"new and more"_s;
        QTest::newRow("unchanged draft") << QString() << u"new"_s;
    }
    // Edit swaps the diff for the editor, relabels Approve as "Save & approve", and swaps Edit for
    // Cancel. The approval sends the editor's text under "content", and afterwards the card is
    // back to viewing with the plain "Approve" label.
    void saveAndApproveSendsTheDraft()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        m_rig->peer->route("POST", "/v1/pages/proposals/pr1/approve", HttpResponse::text("", 204));
        ProposalReviewCard card(decoded(withChange(u"pr1"_s, change(u"old"_s, u"new"_s))), m_rig->actions.get(), reviewed(),
                                m_drafts.get());
        card.show();
        card.editButton()->click();
        QVERIFY(card.editor()->isVisible());
        QVERIFY(!card.diff()->isVisible());
        QCOMPARE(card.approveButton()->text(), u"Save & approve"_s);
        QVERIFY(card.cancelButton()->isVisible());
        QVERIFY(!card.editButton()->isVisible());
        // Typing starts at the end, so " and more" turns "new" into "new and more".
        card.editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(card.editor(), typed);
        card.approveButton()->click();
        QTRY_COMPARE(m_reviewed, 1);
        QCOMPARE(QJsonDocument::fromJson(m_rig->peer->lastRequest().body).object(), (QJsonObject{{u"content"_s, sent}}));
        // Back to viewing before the host was told.
        QVERIFY(!card.state()->editing());
        QCOMPARE(card.approveButton()->text(), u"Approve"_s);
    }

    // Edit on a proposal without a body change: nothing to edit, and approving never blanks the page.
    void editWithoutBodyChangeSendsNoContent()
    {
        m_rig->peer->route("POST", "/v1/pages/proposals/pr1/approve", HttpResponse::json("{}"));
        ProposalFixture fixture{u"pr1"_s};
        fixture.changes.append(QJsonObject{{u"op"_s, u"tag"_s}});
        ProposalReviewCard card(decoded(fixture), m_rig->actions.get(), reviewed(), m_drafts.get());
        card.editButton()->click();
        QVERIFY(card.state()->editing());
        QCOMPARE(card.approveButton()->text(), u"Save & approve"_s);
        card.approveButton()->click();
        QTRY_COMPARE(m_reviewed, 1);
        QCOMPARE(QJsonDocument::fromJson(m_rig->peer->lastRequest().body).object(), QJsonObject());
    }

    // A rejection is a POST with an empty body and no Content-Type header, even while editing.
    void rejectCarriesNoBody()
    {
        m_rig->peer->route("POST", "/v1/pages/proposals/pr1/reject", HttpResponse::json(R"({"rejected":true})"));
        ProposalReviewCard card(decoded(withChange(u"pr1"_s, change(u"old"_s, u"new"_s))), m_rig->actions.get(), reviewed(),
                                m_drafts.get());
        card.editButton()->click();
        card.rejectButton()->click();
        QTRY_COMPARE(m_reviewed, 1);
        const test::HttpRequest request = m_rig->peer->lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QVERIFY(request.body.isEmpty());
        QVERIFY(!request.hasHeader("Content-Type"));
        QVERIFY(card.state()->editing()); // a rejection leaves the editor as it was
    }

    // A failed decision keeps the editor with its draft, shows the red line, and tells nobody;
    // the next press clears the line first.
    void failureKeepsTheDraft()
    {
        m_rig->peer->route("POST", "/v1/pages/proposals/pr1/approve", HttpResponse::text("stale base commit", 409));
        ProposalReviewCard card(decoded(withChange(u"pr1"_s, change(u"old"_s, u"new"_s))), m_rig->actions.get(), reviewed(),
                                m_drafts.get());
        card.show();
        card.editButton()->click();
        card.editor()->setPlainText(u"my careful rewrite"_s);
        card.approveButton()->click();
        QTRY_VERIFY(card.errorLine()->isVisible());
        QCOMPARE(card.errorLine()->text(), u"HTTP 409: stale base commit"_s);
        QCOMPARE(card.errorLine()->resolvedColour(), ui::ZEL::errorRed.resolve(&card));
        QVERIFY(card.editor()->isVisible());
        QCOMPARE(card.editor()->toPlainText(), u"my careful rewrite"_s);
        QVERIFY(!card.approveButton()->isShowingError()); // the card reports it, not an alert
        QCOMPARE(m_reviewed, 0);

        m_rig->peer->route("POST", "/v1/pages/proposals/pr1/reject",
                           HttpResponse::json(R"({"rejected":true})").after(100ms));
        card.rejectButton()->click();
        QTRY_VERIFY(!card.errorLine()->isVisible());
        QTRY_COMPARE(m_reviewed, 1);

        // Cancel keeps the draft until the next Edit starts again from the proposed text.
        card.cancelButton()->click();
        QCOMPARE(card.state()->draft(), u"my careful rewrite"_s);
        card.editButton()->click();
        QCOMPARE(card.editor()->toPlainText(), u"new"_s);
    }

    // In the page: a decision reloads pages and queue, the card leaves, and another card being
    // edited keeps its draft.
    void decisionReloadsTheQueue()
    {
        const ProposalFixture first = withChange(u"pr1"_s, change(u"old"_s, u"new"_s));
        const ProposalFixture second = withChange(u"pr2"_s, change(u"a"_s, u"b"_s));
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}}, {first, second});
        m_rig->peer->route("POST", "/v1/pages/proposals/pr1/approve", HttpResponse::json(R"({"approved":true})"));
        pages::PagesView view(m_rig->env(), m_drafts.get());
        view.show();
        QTRY_VERIFY(!view.state()->isLoading());
        view.filterControl()->select(3);
        QList<ProposalReviewCard *> cards = view.reviewQueue()->cards();
        QCOMPARE(cards.size(), 2);
        QPointer<ProposalReviewCard> approved(cards.at(0));
        QPointer<ProposalReviewCard> editing(cards.at(1));
        editing->editButton()->click();
        editing->editor()->setPlainText(u"half-written"_s);

        // List requests before the decision, so exactly one more can be expected from the reload
        // that follows it.
        const qsizetype listsBefore = m_rig->peer->requests("GET", "/v1/pages").size();
        // Served before the click so the reload after the approval lists only the second proposal.
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}}, {second});
        approved->approveButton()->click();
        QTRY_COMPARE(view.filterControl()->labelAt(3), u"Review (1)"_s);
        // The decided card leaves before the reload's request goes out.
        QTRY_COMPARE(m_rig->peer->requests("GET", "/v1/pages").size(), listsBefore + 1);
        pagetest::settle();
        QVERIFY(!approved);
        QCOMPARE(view.reviewQueue()->cards(), QList<ProposalReviewCard *>{editing.data()});
        QCOMPARE(editing->editor()->toPlainText(), u"half-written"_s);
    }

    // A decision whose page is left reaches the engine once; a library opened meanwhile shows the
    // card busy, then the failure in the card (not in the tray), and drops the proposal when the
    // engine no longer lists it.
    void aDecisionLeftHalfWayFinishes_data()
    {
        QTest::addColumn<bool>("approving");
        QTest::addColumn<bool>("fails");
        QTest::addRow("approve") << true << false;
        QTest::addRow("approve refused") << true << true;
        QTest::addRow("reject") << false << false;
        QTest::addRow("reject refused") << false << true;
    }

    // The decision's answer is delayed 600 ms, and the library that sent it is deleted right away.
    // A second library is opened meanwhile. Exactly one POST reaches the engine, and the tray
    // stays empty in every case. A refused decision shows its error in the new card and opens both
    // buttons again, keeping "Review (1)". A successful one leaves the queue empty, and the label
    // drops to "Review" with no count.
    void aDecisionLeftHalfWayFinishes()
    {
        QFETCH(bool, approving);
        QFETCH(bool, fails);
        ProposalFixture proposal = withChange(u"pr1"_s, change(u"old"_s, u"new"_s));
        proposal.title = u"Plan"_s;
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}});
        // The engine lists the proposal to the page left and to the one opened meanwhile; the
        // reload after a decision that succeeded finds it gone.
        auto decided = std::make_shared<bool>(false);
        auto listed = std::make_shared<int>(0);
        m_rig->peer->route("GET", "/v1/pages/proposals", [decided, listed, proposal](const test::HttpRequest &) {
            // The first two listings are the loads of the library left and the one opened
            // meanwhile, and they always include the proposal. A later listing drops it only if
            // the decision succeeded.
            const bool gone = ++*listed > 2 && *decided;
            return HttpResponse::json(proposalsJson(gone ? QList<ProposalFixture>{} : QList<ProposalFixture>{proposal}));
        });
        const QByteArray path = approving ? "/v1/pages/proposals/pr1/approve" : "/v1/pages/proposals/pr1/reject";
        m_rig->peer->route("POST", path, [decided, fails](const test::HttpRequest &) {
            *decided = !fails;
            // Long enough for the library opened meanwhile to list the proposal first.
            return (fails ? HttpResponse::text("stale base commit", 409) : HttpResponse::json("{}")).after(600ms);
        });

        auto *left = new pages::PagesView(m_rig->env(), m_drafts.get());
        ProposalReviewCard *card = firstCardInReview(*left);
        QVERIFY(card);
        (approving ? card->approveButton() : card->rejectButton())->click();
        delete left;
        pagetest::settle();

        pages::PagesView again(m_rig->env(), m_drafts.get());
        ProposalReviewCard *shown = firstCardInReview(again);
        QVERIFY(shown);
        // Neither decision can be taken while one runs.
        QVERIFY(!shown->approveButton()->isEnabled());
        QVERIFY(!shown->rejectButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(m_rig->actions->isIdle(), 10000);
        QCOMPARE(m_rig->peer->requests("POST", path).size(), 1);
        QVERIFY2(m_rig->actions->notifications.isEmpty(), "the card showed it");
        QTRY_COMPARE(again.filterControl()->labelAt(3), fails ? u"Review (1)"_s : u"Review"_s);
        if (fails) {
            QVERIFY(shown->errorLine()->isVisibleTo(shown));
            QCOMPARE(shown->errorLine()->text(), u"HTTP 409: stale base commit"_s);
            QVERIFY(shown->approveButton()->isEnabled());
            QVERIFY(shown->rejectButton()->isEnabled());
        }
    }

    // A "Save & approve" that fails after its card went shows in the card made again meanwhile as it
    // would have in the first: the error line, the text typed since, both decisions open again; the
    // tray keeps quiet.
    void rebuiltCardShowsFailure()
    {
        m_rig->peer->route("POST", "/v1/pages/proposals/pr1/approve", HttpResponse::text("stale base commit", 409).after(200ms));
        const model::PageProposal proposal = decoded(withChange(u"pr1"_s, change(u"old"_s, u"new"_s)));
        auto *first = new ProposalReviewCard(proposal, m_rig->actions.get(), reviewed(), m_drafts.get());
        first->editButton()->click();
        first->editor()->setPlainText(u"my careful rewrite"_s);
        first->approveButton()->click();
        delete first;

        ProposalReviewCard rebuilt(proposal, m_rig->actions.get(), reviewed(), m_drafts.get());
        rebuilt.show();
        QVERIFY(rebuilt.state()->isApproving());
        QCOMPARE(rebuilt.editor()->toPlainText(), u"my careful rewrite"_s);
        rebuilt.editor()->setPlainText(u"my careful rewrite, again"_s);
        QTRY_VERIFY(m_rig->actions->isIdle());
        QVERIFY(rebuilt.errorLine()->isVisible());
        QCOMPARE(rebuilt.errorLine()->text(), u"HTTP 409: stale base commit"_s);
        QVERIFY2(m_rig->actions->notifications.isEmpty(), "the card showed it");
        QVERIFY(rebuilt.editor()->isVisible());
        QCOMPARE(rebuilt.editor()->toPlainText(), u"my careful rewrite, again"_s);
        QVERIFY(rebuilt.approveButton()->isEnabled());
        QVERIFY(rebuilt.rejectButton()->isEnabled());
        QCOMPARE(m_reviewed, 0);
    }

    // One decision per proposal at a time: while one runs both buttons wait, on a card made again
    // too, and a second decision started anyway is refused.
    void oneDecisionAtATime_data()
    {
        QTest::addColumn<bool>("approveFirst");
        QTest::addColumn<bool>("edited");
        QTest::newRow("approve, then reject") << true << false;
        QTest::newRow("save & approve, then reject") << true << true;
        QTest::newRow("reject, then approve") << false << false;
    }
    void oneDecisionAtATime()
    {
        QFETCH(bool, approveFirst);
        QFETCH(bool, edited);
        m_rig->peer->route("POST", "/v1/pages/proposals/pr1/approve", HttpResponse::json("{}").after(300ms));
        m_rig->peer->route("POST", "/v1/pages/proposals/pr1/reject", HttpResponse::json("{}").after(300ms));
        const model::PageProposal proposal = decoded(withChange(u"pr1"_s, change(u"old"_s, u"new"_s)));
        ProposalReviewCard card(proposal, m_rig->actions.get(), reviewed(), m_drafts.get());
        card.show();
        if (edited)
            card.editButton()->click();
        (approveFirst ? card.approveButton() : card.rejectButton())->click();
        QVERIFY(!card.approveButton()->isEnabled());
        QVERIFY(!card.rejectButton()->isEnabled());

        ProposalReviewCard rebuilt(proposal, m_rig->actions.get(), reviewed(), m_drafts.get());
        QVERIFY(!rebuilt.approveButton()->isEnabled());
        QVERIFY(!rebuilt.rejectButton()->isEnabled());
        // waitFor runs each refused call to its end, so any request it sent would be counted
        // below.
        for (ProposalReviewCard *other : {&card, &rebuilt})
            QCoro::waitFor(approveFirst ? other->state()->reject() : other->state()->approve());

        QTRY_VERIFY(m_rig->actions->isIdle());
        QCOMPARE(m_rig->peer->requests("POST", "/v1/pages/proposals/pr1/approve").size(), approveFirst ? 1 : 0);
        QCOMPARE(m_rig->peer->requests("POST", "/v1/pages/proposals/pr1/reject").size(), approveFirst ? 0 : 1);
        QCOMPARE(m_reviewed, 1);
        // Once the decision ends, the original card's buttons are enabled again.
        QVERIFY(card.approveButton()->isEnabled());
        QVERIFY(card.rejectButton()->isEnabled());
    }

    // The edited text of a "Save & approve" that fails is kept: the library opened again shows the
    // card editing it, and one notification says so when nobody saw the failure. Approving it then
    // leaves nothing behind.
    void editedApprovalIsKept_data()
    {
        QTest::addColumn<bool>("leftFirst");
        QTest::addColumn<QStringList>("notifications");
        QTest::newRow("page left before the failure")
            << true
            << QStringList{u"Could not approve the proposal \u201cPlan\u201d: HTTP 409: stale base commit. "
                           u"Your edited text is kept: open the proposal in the Library\u2019s review queue to retry."_s};
        QTest::newRow("failed, then page left") << false << QStringList();
    }
    // In both cases, the library opened afterwards shows the card in edit mode with the kept text.
    // A successful approval then sends that text and empties the drafts store. The notifications
    // are the same as before, so the success adds none.
    void editedApprovalIsKept()
    {
        QFETCH(bool, leftFirst);
        QFETCH(QStringList, notifications);
        ProposalFixture proposal = withChange(u"pr1"_s, change(u"old"_s, u"new"_s));
        proposal.title = u"Plan"_s;
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}}, {proposal});
        m_rig->peer->route("POST", "/v1/pages/proposals/pr1/approve",
                           HttpResponse::text("stale base commit", 409).after(leftFirst ? 300ms : 0ms));

        auto *left = new pages::PagesView(m_rig->env(), m_drafts.get());
        ProposalReviewCard *card = firstCardInReview(*left);
        QVERIFY(card);
        card->editButton()->click();
        card->editor()->setPlainText(u"my careful rewrite"_s);
        card->approveButton()->click();
        // Only when the failure comes first does the card have to show it before the library is
        // deleted.
        if (!leftFirst)
            QTRY_VERIFY(card->errorLine()->isVisible());
        delete left;
        pagetest::settle();
        QTRY_VERIFY(m_rig->actions->isIdle());
        QCOMPARE(m_rig->actions->notifications, notifications);

        pages::PagesView again(m_rig->env(), m_drafts.get());
        ProposalReviewCard *shown = firstCardInReview(again);
        QVERIFY(shown);
        QVERIFY(shown->state()->editing());
        QVERIFY(shown->editor()->isVisibleTo(shown));
        QCOMPARE(shown->editor()->toPlainText(), u"my careful rewrite"_s);

        m_rig->peer->route("POST", "/v1/pages/proposals/pr1/approve", HttpResponse::json("{}"));
        shown->approveButton()->click();
        QTRY_VERIFY(m_rig->actions->isIdle());
        QCOMPARE(QJsonDocument::fromJson(m_rig->peer->requests("POST", "/v1/pages/proposals/pr1/approve").last().body).object(),
                 (QJsonObject{{u"content"_s, u"my careful rewrite"_s}}));
        QVERIFY(m_drafts->isEmpty());
        QCOMPARE(m_rig->actions->notifications, notifications);
    }

    // What the user typed last survives a reload: a proposal that comes back changed keeps its card,
    // which shows the new proposal, and one that leaves and comes back before the old card is
    // deleted finds the old card's newest text, not the text of the approval that failed before.
    void reloadKeepsTheNewestText_data()
    {
        QTest::addColumn<bool>("approvedBefore");
        QTest::addColumn<bool>("leavesAndReturns");
        QTest::newRow("changed while editing") << false << false;
        QTest::newRow("changed after a failed approval") << true << false;
        QTest::newRow("gone and back after a failed approval") << true << true;
    }
    // The queue's factory builds cards on the shared drafts. The card's text "typed last" is
    // entered after any failed approval. Either the same id comes back with a new title and text,
    // or the proposal leaves and comes back before the old card is deleted. The shown card must
    // keep "typed last".
    void reloadKeepsTheNewestText()
    {
        QFETCH(bool, approvedBefore);
        QFETCH(bool, leavesAndReturns);
        m_rig->peer->route("POST", "/v1/pages/proposals/pr1/approve", HttpResponse::text("stale base commit", 409));
        const model::PageProposal proposal = decoded(withChange(u"pr1"_s, change(u"old"_s, u"new"_s)));
        ProposalFixture revised = withChange(u"pr1"_s, change(u"old"_s, u"newer"_s));
        revised.title = u"Revised"_s;
        // The factory lambda captures by reference, and queue lives no longer than this scope.
        pages::ReviewQueueView queue([&](const model::PageProposal &shown) {
            return new ProposalReviewCard(shown, m_rig->actions.get(), reviewed(), m_drafts.get());
        });
        queue.resize(600, 400);
        queue.show();
        queue.setProposals({proposal});
        ProposalReviewCard *card = queue.cards().value(0);
        QVERIFY(card);
        card->editButton()->click();
        card->editor()->setPlainText(u"first try"_s);
        // A failed approval stores "first try" as a draft, which must not win over the later text.
        if (approvedBefore) {
            card->approveButton()->click();
            QTRY_VERIFY(card->errorLine()->isVisible());
        }
        card->editor()->setPlainText(u"typed last"_s);

        // Removing and re-adding the proposal makes a new card while the old one waits to be
        // deleted.
        if (leavesAndReturns) {
            queue.setProposals({});
            queue.setProposals({proposal});
        } else {
            queue.setProposals({decoded(revised)});
        }
        ProposalReviewCard *shown = queue.cards().value(0);
        QVERIFY(shown);
        QVERIFY(shown->state()->editing());
        QCOMPARE(shown->editor()->toPlainText(), u"typed last"_s);
        // A card left behind, deleted now, writes nothing over it.
        pagetest::settle();
        QCOMPARE(shown->editor()->toPlainText(), u"typed last"_s);
        // A revised proposal with the same id keeps the same card object, which shows the new
        // title and the new proposed text "newer" in its diff.
        if (!leavesAndReturns) {
            QCOMPARE(shown, card);
            QVERIFY(textsIn(shown).contains(u"Revised"_s));
            QCOMPARE(diffMarkers(*shown), (QStringList{u"\u2212"_s, u"+"_s}));
            QCOMPARE(shown->findChildren<DiffLine *>().at(1)->text(), u"newer"_s);
        }
        // Only text that went into an approval outlives the card.
        queue.setProposals({});
        pagetest::settle();
        QCOMPARE(m_drafts->find(u"pr1"_s), approvedBefore ? std::optional(pages::ProposalDraft{u"typed last"_s}) : std::nullopt);
    }

    // Another card's decision reloads the queue; when that reload's proposals fail, the cards stay
    // with what is typed in them (the decided one goes) and the page's banner says why. The proposal
    // listed again unchanged keeps its card and text.
    void failedReloadKeepsTheCards_data()
    {
        QTest::addColumn<HttpResponse>("failure");
        QTest::addColumn<QString>("banner");
        QTest::newRow("engine error") << HttpResponse::text("queue unavailable", 503) << u"HTTP 503: queue unavailable"_s;
        QTest::newRow("connection dropped") << HttpResponse::drop() << QString();
    }
    // Approving the first card reloads the queue, and that reload's proposals fail. The review
    // pane stays, the banner shows the failure, and the approved card is gone. The editing card is
    // kept with its text. A later successful refresh hides the banner, keeps the same card and
    // text, and shows no revised note, because the proposal came back unchanged.
    void failedReloadKeepsTheCards()
    {
        QFETCH(HttpResponse, failure);
        QFETCH(QString, banner);
        const ProposalFixture first = withChange(u"pr1"_s, change(u"old"_s, u"new"_s));
        const ProposalFixture second = withChange(u"pr2"_s, change(u"a"_s, u"b"_s));
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}}, {first, second});
        m_rig->peer->route("POST", "/v1/pages/proposals/pr1/approve", HttpResponse::json(R"({"approved":true})"));
        pages::PagesView view(m_rig->env(), m_drafts.get());
        view.resize(700, 600);
        QVERIFY(firstCardInReview(view));
        const QList<ProposalReviewCard *> cards = view.reviewQueue()->cards();
        QCOMPARE(cards.size(), 2);
        QPointer<ProposalReviewCard> editing(cards.at(1));
        editing->editButton()->click();
        editing->editor()->setPlainText(u"half-written"_s);

        // Only the proposals route fails. The page list still loads.
        m_rig->peer->route("GET", "/v1/pages/proposals", failure);
        cards.at(0)->approveButton()->click();
        QTRY_VERIFY(m_rig->actions->isIdle());
        QTRY_VERIFY(!view.state()->isLoading());
        pagetest::settle();
        QCOMPARE(view.contentPane(), view.paneFor(pages::PagesState::Content::reviewQueue));
        QVERIFY(view.banner()->isVisibleTo(&view));
        QVERIFY(view.banner()->message().has_value());
        if (!banner.isEmpty())
            QCOMPARE(*view.banner()->message(), banner);
        QCOMPARE(view.filterControl()->labelAt(3), u"Review (1)"_s);
        QVERIFY(editing);
        QCOMPARE(view.reviewQueue()->cards(), QList<ProposalReviewCard *>{editing.data()});
        QVERIFY(editing->editor()->isVisibleTo(editing));
        QCOMPARE(editing->editor()->toPlainText(), u"half-written"_s);

        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}}, {second});
        view.refreshButton()->click();
        QTRY_VERIFY(!view.banner()->isVisibleTo(&view));
        QTRY_VERIFY(!view.state()->isLoading());
        QCOMPARE(view.reviewQueue()->cards(), QList<ProposalReviewCard *>{editing.data()});
        QCOMPARE(editing->editor()->toPlainText(), u"half-written"_s);
        QVERIFY(!editing->revisedNote()->isVisibleTo(editing));
    }

    // A refresh's answer sent before a decision still lists the decided proposal: it never comes
    // back, not even when the reload after the decision then fails and the cards stay. A proposal
    // the engine makes again, under a new id, shows.
    void decidedProposalStaysGone_data()
    {
        QTest::addColumn<QByteArray>("decision");
        QTest::newRow("approved") << QByteArray("approve");
        QTest::newRow("rejected") << QByteArray("reject");
    }
    // A refresh's answer that still lists the decided proposal arrives after the decision has
    // removed it, and that proposal must not come back. This holds even when the decision's own
    // reload fails and the remaining cards stay. The same proposal under a new id "pr3" is shown
    // as new.
    void decidedProposalStaysGone()
    {
        QFETCH(QByteArray, decision);
        const ProposalFixture first = withChange(u"pr1"_s, change(u"old"_s, u"new"_s));
        const ProposalFixture second = withChange(u"pr2"_s, change(u"a"_s, u"b"_s));
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}}, {first, second});
        m_rig->peer->route("POST", "/v1/pages/proposals/pr1/" + decision, HttpResponse::json("{}"));
        pages::PagesView view(m_rig->env(), m_drafts.get());
        view.resize(700, 600);
        ProposalReviewCard *decided = firstCardInReview(view);
        QVERIFY(decided);
        QCOMPARE(decided->state()->proposal().id, u"pr1"_s);

        // The refresh's proposals wait in the engine until the reload after the decision asks;
        // that reload's own answer, a failure, comes only after them.
        test::HttpPeer *peer = m_rig->peer.get();
        // The refresh's answer, listing both proposals, is held 30 s.
        peer->route("GET", "/v1/pages/proposals", HttpResponse::json(proposalsJson({first, second})).after(30s));
        view.refreshButton()->click();
        // Two proposal requests: the first load's and the refresh's.
        QTRY_COMPARE(peer->requests("GET", "/v1/pages/proposals").size(), 2);
        // This route answers the reload after the decision. It releases the refresh's held answer
        // first, so that stale list arrives before the failure.
        peer->route("GET", "/v1/pages/proposals", [peer](const test::HttpRequest &) {
            peer->hurry(); // only the refresh's answer waits yet
            return HttpResponse::text("queue unavailable", 503).after(30s);
        });
        // Each write to the proposals bumps the revision, so +2 counts the decision's removal and
        // then the refresh's stale answer.
        const quint64 revision = view.state()->proposalsRevision();
        (decision == "approve" ? decided->approveButton() : decided->rejectButton())->click();
        // The decision took the proposal out, then the refresh's answer was written.
        QTRY_COMPARE(view.state()->proposalsRevision(), revision + 2);
        // Releases the reload's held 503, so the reload ends with the banner error.
        peer->hurry();
        QTRY_VERIFY(m_rig->actions->isIdle());
        QTRY_VERIFY(!view.state()->isLoading());
        pagetest::settle();
        QCOMPARE(view.banner()->message(), std::optional<QString>(u"HTTP 503: queue unavailable"_s));
        QCOMPARE(view.filterControl()->labelAt(3), u"Review (1)"_s);
        const QList<ProposalReviewCard *> cards = view.reviewQueue()->cards();
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards.at(0)->state()->proposal().id, u"pr2"_s);

        // Same content as the decided proposal but a new id, so it is treated as a new proposal.
        ProposalFixture again = first;
        again.id = u"pr3"_s;
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}}, {again, second});
        view.refreshButton()->click();
        QTRY_COMPARE(view.filterControl()->labelAt(3), u"Review (2)"_s);
        QTRY_VERIFY(!view.state()->isLoading());
        QCOMPARE(view.reviewQueue()->cards().value(0)->state()->proposal().id, u"pr3"_s);
    }

    // A proposal sent again changed while its text is edited keeps the edit in view and sends it
    // with "Save & approve"; when the proposed text itself changed, or went, the card says so.
    void revisedProposalKeepsTheEdit_data()
    {
        QTest::addColumn<QJsonObject>("revisedChange");
        QTest::addColumn<bool>("noted");
        QTest::newRow("retitled only") << change(u"old"_s, u"new"_s) << false;
        QTest::newRow("proposed text revised") << change(u"old"_s, u"newer"_s) << true;
        QTest::newRow("no longer changes the text") << QJsonObject{{u"op"_s, u"tag"_s}} << true;
    }
    // setProposal on a card in edit mode keeps the editor and its text while showing the new
    // title. Save & approve then sends the user's text, and the revised note is hidden after the
    // decision.
    void revisedProposalKeepsTheEdit()
    {
        QFETCH(QJsonObject, revisedChange);
        QFETCH(bool, noted);
        m_rig->peer->route("POST", "/v1/pages/proposals/pr1/approve", HttpResponse::json("{}"));
        ProposalReviewCard card(decoded(withChange(u"pr1"_s, change(u"old"_s, u"new"_s))), m_rig->actions.get(), reviewed(),
                                m_drafts.get());
        card.show();
        card.editButton()->click();
        card.editor()->setPlainText(u"my rewrite"_s);
        QVERIFY(!card.revisedNote()->isVisible());

        ProposalFixture revised = withChange(u"pr1"_s, revisedChange);
        revised.title = u"Revised"_s;
        card.setProposal(decoded(revised));
        pagetest::settle();
        QVERIFY(textsIn(&card).contains(u"Revised"_s));
        QVERIFY(card.editor()->isVisible());
        QCOMPARE(card.editor()->toPlainText(), u"my rewrite"_s);
        QCOMPARE(card.revisedNote()->isVisible(), noted);

        card.approveButton()->click();
        QTRY_COMPARE(m_reviewed, 1);
        QCOMPARE(QJsonDocument::fromJson(m_rig->peer->lastRequest().body).object(), (QJsonObject{{u"content"_s, u"my rewrite"_s}}));
        QVERIFY(!card.revisedNote()->isVisible());
    }

    // Cards are made as they scroll into view.
    void queueBuildsLazily()
    {
        QList<model::PageProposal> proposals;
        for (int i = 0; i < 35; ++i)
            proposals.append(decoded(withChange(u"pr"_s + QString::number(i), change(u"old"_s, u"new"_s))));
        int made = 0;
        pages::ReviewQueueView queue([&](const model::PageProposal &proposal) {
            ++made;
            return new ProposalReviewCard(proposal, m_rig->actions.get(), reviewed(), m_drafts.get());
        });
        queue.resize(600, 400);
        queue.show();
        queue.setProposals(proposals);
        pagetest::settle();
        QVERIFY(made < proposals.size());
        const int first = made;
        // Stops early once every proposal has a card. Each scroll is followed by a settle, so
        // cards made by scrolling appear before the next scroll.
        for (int i = 0; i < 10 && made < proposals.size(); ++i) {
            queue.verticalScrollBar()->setValue(queue.verticalScrollBar()->maximum());
            pagetest::settle();
        }
        QVERIFY(made > first);
        QCOMPARE(queue.cards().size(), made);
        QCOMPARE(queue.cards().first()->state()->proposal().id, u"pr0"_s);
    }

private:
    // The callback a card calls after a decision. It counts calls in m_reviewed and completes at
    // once, with no further work.
    pages::ProposalReviewState::Reviewed reviewed()
    {
        return [this](QString) -> QCoro::Task<> {
            ++m_reviewed;
            co_return;
        };
    }

    std::unique_ptr<pagetest::PageRig> m_rig;
    // Shared by every card and view in a test, so text kept from a failed approval outlives the
    // card that held it.
    std::unique_ptr<pages::ProposalDrafts> m_drafts;
    // How many decisions reached the host through reviewed(). Reset in init.
    int m_reviewed = 0;
};

QTEST_MAIN(ProposalReviewTest)
#include "tst_proposalreview.moc"
