#pragma once

#include "app/dashboard/actions/ActionCase.h"
#include "pages/library/LibraryFixtures.h"
#include "pages/library/PagesState.h"
#include "pages/library/PagesView.h"
#include "pages/library/ProposalReviewCard.h"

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
    const auto view = [](QWidget *page) {
        auto *pages = qobject_cast<pages::PagesView *>(page);
        return pages ? pages : page->findChild<pages::PagesView *>();
    };
    ProposalFixture proposal(u"pr1"_s, u"Plan"_s);
    proposal.changes.append(librarytest::change(u"old"_s, u"new"_s));
    // What the engine lists: one page and the proposal until an action changed them.
    auto done = std::make_shared<bool>(false);
    const auto engine = [done, proposal](const QByteArray &action) {
        return [done, proposal, action](test::HttpPeer &peer) {
            *done = false;
            peer.route("GET", "/v1/pages", [done](const test::HttpRequest &) {
                QList<PageFixture> pages{{u"1"_s, u"a"_s}};
                if (*done)
                    pages.append({u"2"_s, u"rebuilt"_s});
                return HttpResponse::json(librarytest::pagesJson(pages));
            });
            peer.route("GET", "/v1/pages/proposals", [done, proposal](const test::HttpRequest &) {
                return HttpResponse::json(librarytest::proposalsJson(*done ? QList<ProposalFixture>{} : QList<ProposalFixture>{proposal}));
            });
            peer.route("POST", action, [done](const test::HttpRequest &) {
                whenAnswered([done] { *done = true; });
                return HttpResponse::json(R"({"synced":1})").after(actionLatency());
            });
        };
    };
    const auto card = [](QWidget *page) { return page->findChild<pages::ProposalReviewCard *>(); };
    const auto proposalGone = [state](QWidget *page, pagetest::PageRig &) {
        const pages::PagesState *library = state(page);
        return library->proposals().isEmpty() && !library->isLoading();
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
                return library->pages().size() == 2 && !library->isSyncing();
            },
        .running = [view](QWidget *page, pagetest::PageRig &) { return !view(page)->syncButton()->isEnabled(); },
        .failed = [state](QWidget *page, pagetest::PageRig &) { return buttonTellsRefusal(page) && state(page)->pages().size() == 1; },
    });
    for (const bool approving : {true, false}) {
        const QByteArray path = approving ? "/v1/pages/proposals/pr1/approve" : "/v1/pages/proposals/pr1/reject";
        cases.append({
            .name = approving ? u"Library: approve a proposal"_s : u"Library: reject a proposal"_s,
            .page = app::NavItem::pages,
            .prepare = {},
            .routes = engine(path),
            .start =
                [card, approving](QWidget *page, pagetest::PageRig &) {
                    pages::ProposalReviewState *review = card(page)->state();
                    approving ? review->approve() : review->reject();
                },
            .requests = {{"POST", path}},
            .shown = proposalGone,
            // One decision per proposal at a time: both buttons wait while either runs.
            .running =
                [card](QWidget *page, pagetest::PageRig &) {
                    const pages::ProposalReviewCard *shown = card(page);
                    return shown && !shown->approveButton()->isEnabled() && !shown->rejectButton()->isEnabled();
                },
            .failed =
                [card](QWidget *page, pagetest::PageRig &) {
                    const pages::ProposalReviewCard *shown = card(page);
                    return shown && tellsRefusal(shown->state()->error());
                },
        });
    }
    return cases;
}

} // namespace olvane::actiontest
