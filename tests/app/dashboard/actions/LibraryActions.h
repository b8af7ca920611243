/*
 * Builds the library's action cases against a scripted engine: rebuilding the pages, approving or
 * rejecting the one proposal pr1, and approving it after its text was edited. One shared flag,
 * reset whenever routes are installed, stands for whether the action's answer has been let go:
 * before it the engine lists one page and the proposal, after it two pages and no proposal.
 * Decisions are taken on the ProposalReviewCard once the view's filter shows the review queue. The
 * checks read PagesState and the card's state to tell running, done and refused apart.
 */
#pragma once

#include "app/dashboard/actions/ActionCase.h"
#include "pages/library/LibraryFixtures.h"
#include "pages/library/PagesState.h"
#include "pages/library/PagesView.h"
#include "pages/library/ProposalReviewCard.h"
#include "ui/Inputs.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

// The library's actions: rebuilding the pages, and approving or rejecting a proposal in the review
// queue. The page detail, the audit trail and the graph only read.
namespace olvane::actiontest {

inline QList<ActionCase> libraryActions()
{
    using namespace Qt::Literals::StringLiterals;
    using librarytest::PageFixture;
    using librarytest::ProposalFixture;
    using test::HttpResponse;

    const auto state = [](QWidget *page) { return page->findChild<pages::PagesState *>(); };
    // The page handed in may be the PagesView itself or a widget holding one; either way the view
    // is returned.
    const auto view = [](QWidget *page) {
        auto *pages = qobject_cast<pages::PagesView *>(page);
        return pages ? pages : page->findChild<pages::PagesView *>();
    };
    // The fixture proposal pr1 titled Plan with one change from old to new; its id is the one
    // every action path names.
    ProposalFixture proposal(u"pr1"_s, u"Plan"_s);
    proposal.changes.append(librarytest::change(u"old"_s, u"new"_s));
    // What the engine lists: one page and the proposal until an action changed them.
    auto done = std::make_shared<bool>(false);
    // Gives a routes builder per action path, so each case serves the same listings but answers a
    // different POST.
    const auto engine = [done, proposal](const QByteArray &action) {
        return [done, proposal, action](test::HttpPeer &peer) {
            *done = false;
            peer.route("GET", "/v1/pages", [done](const test::HttpRequest &) {
                QList<PageFixture> pages{{u"1"_s, u"a"_s}};
                // After the answer a second page appears, which the sync case counts.
                if (*done)
                    pages.append({u"2"_s, u"rebuilt"_s});
                return HttpResponse::json(librarytest::pagesJson(pages));
            });
            peer.route("GET", "/v1/pages/proposals", [done, proposal](const test::HttpRequest &) {
                return HttpResponse::json(librarytest::proposalsJson(*done ? QList<ProposalFixture>{} : QList<ProposalFixture>{proposal}));
            });
            peer.route("POST", action, [done](const test::HttpRequest &) {
                // The flag flips only when the answer is let go, not when the request arrives, so
                // listings read while the action runs still show the state before it.
                whenAnswered([done] { *done = true; });
                return HttpResponse::json(R"({"synced":1})").after(actionLatency());
            });
        };
    };
    const auto card = [](QWidget *page) { return page->findChild<pages::ProposalReviewCard *>(); };
    // A decision is taken on the card in the review queue, where it shows how it ended.
    const auto inReview = [view, card](QWidget *page) {
        // Index 3 of the filter control is the review queue where the card shows; the card is
        // looked up only after switching.
        view(page)->filterControl()->select(3);
        return card(page);
    };
    // Done needs the proposal list empty and no reload in progress, so a list read mid-refresh
    // does not pass.
    const auto proposalGone = [state](QWidget *page, pagetest::PageRig &) {
        const pages::PagesState *library = state(page);
        return library->proposals().isEmpty() && !library->isLoading();
    };

    // One decision per proposal at a time: both buttons wait while either runs.
    const auto bothWait = [card](QWidget *page, pagetest::PageRig &) {
        // No card counts as not running.
        const pages::ProposalReviewCard *shown = card(page);
        return shown && !shown->approveButton()->isEnabled() && !shown->rejectButton()->isEnabled();
    };

    QList<ActionCase> cases;
    cases.append({
        .name = u"Library: sync"_s,
        .page = app::NavItem::pages,
        .prepare = {},
        .routes = engine("/v1/pages/sync"),
        .start = [view](QWidget *page, pagetest::PageRig &) { view(page)->syncButton()->click(); },
        .requests = {{"POST", "/v1/pages/sync"}},
        .shown =
            [state](QWidget *page, pagetest::PageRig &) {
                const pages::PagesState *library = state(page);
                // Two pages means the rebuilt one arrived; isSyncing must also be false.
                return library->pages().size() == 2 && !library->isSyncing();
            },
        .running = [view](QWidget *page, pagetest::PageRig &) { return !view(page)->syncButton()->isEnabled(); },
        .failed = [state](QWidget *page, pagetest::PageRig &) { return buttonTellsRefusal(page) && state(page)->pages().size() == 1; },
        .refusalNotice = u"Could not rebuild the pages: "_s + engineRefusalWording(),
    });
    // Approve and reject share every check; only the path, the state call and the wording differ.
    for (const bool approving : {true, false}) {
        const QByteArray path = approving ? "/v1/pages/proposals/pr1/approve" : "/v1/pages/proposals/pr1/reject";
        cases.append({
            .name = approving ? u"Library: approve a proposal"_s : u"Library: reject a proposal"_s,
            .page = app::NavItem::pages,
            .prepare = {},
            .routes = engine(path),
            .start =
                [inReview, approving](QWidget *page, pagetest::PageRig &) {
                    // inReview switches to the review queue before the card is used.
                    pages::ProposalReviewState *review = inReview(page)->state();
                    approving ? review->approve() : review->reject();
                },
            .requests = {{"POST", path}},
            .shown = proposalGone,
            .running = bothWait,
            .failed =
                [card](QWidget *page, pagetest::PageRig &) {
                    // Refused, the flag stays false, the proposal stays listed and so the card
                    // stays to show its error.
                    const pages::ProposalReviewCard *shown = card(page);
                    return shown && tellsRefusal(shown->state()->error());
                },
            .refusalNotice = (approving ? u"Could not approve the proposal “Plan”: "_s : u"Could not reject the proposal “Plan”: "_s)
                + engineRefusalWording(),
        });
    }
    // The text edited in the card is sent instead of the proposed one; refused, it stays for another try.
    const QByteArray approvePath = "/v1/pages/proposals/pr1/approve";
    // Differs from the proposed "new", so the content sent proves the draft was used.
    const QString edited = u"new, edited"_s;
    // Still editing with the same draft after a refusal means the edited text was kept for another
    // try.
    const auto editing = [card, edited](QWidget *page, pagetest::PageRig &) {
        const pages::ProposalReviewCard *shown = card(page);
        return shown && shown->state()->editing() && shown->state()->draft() == edited;
    };
    cases.append({
        .name = u"Library: save & approve an edited proposal"_s,
        .page = app::NavItem::pages,
        .routes = engine(approvePath),
        .start =
            [inReview, edited](QWidget *page, pagetest::PageRig &) {
                // Enters editing, sets the draft, then clicks approve, the order a user follows.
                pages::ProposalReviewCard *review = inReview(page);
                review->state()->edit();
                review->state()->setDraft(edited);
                review->approveButton()->click();
            },
        .requests = {{"POST", approvePath}},
        .shown =
            [proposalGone, approvePath, edited](QWidget *page, pagetest::PageRig &rig) {
                // Reads the first POST to the approve path; value(0) gives an empty request when
                // none was made, so the check fails instead of reading past the list.
                const QJsonObject sent = QJsonDocument::fromJson(rig.peer->requests("POST", approvePath).value(0).body).object();
                return proposalGone(page, rig) && sent.value(u"content"_s).toString() == edited;
            },
        .running = bothWait,
        .failed = [card, editing](QWidget *page,
                                  pagetest::PageRig &rig) { return tellsRefusal(card(page)->state()->error()) && editing(page, rig); },
        .keptAfterFailure = editing,
        .refusalNotice = u"Could not approve the proposal “Plan”: "_s + engineRefusalWording()
            + u". Your edited text is kept: open the proposal in the Library’s review queue to retry."_s,
    });
    return cases;
}

} // namespace olvane::actiontest
