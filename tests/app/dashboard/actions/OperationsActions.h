#pragma once

#include "app/dashboard/actions/ActionCase.h"
#include "pages/operations/PromptState.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

// The operations pages' actions.
namespace olvane::actiontest {

inline QList<ActionCase> operationsActions()
{
    using namespace Qt::Literals::StringLiterals;
    using namespace std::chrono_literals;
    using test::HttpResponse;

    QList<ActionCase> cases;

    // The engine keeps what the last PUT stored and answers it to the next read.
    auto stored = std::make_shared<QString>(u"old"_s);
    cases.append({
        .name = u"MCP instructions: save"_s,
        .page = app::NavItem::prompt,
        .prepare = {},
        .routes =
            [stored](test::HttpPeer &peer) {
                *stored = u"old"_s;
                peer.route("GET", "/v1/mcp/instructions", [stored](const test::HttpRequest &request) {
                    const QJsonObject body = request.query().isEmpty() ? QJsonObject{{u"custom_instructions"_s, *stored}}
                                                                       : QJsonObject{{u"mcp_instructions"_s, u"BASE"_s}};
                    return HttpResponse::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
                });
                peer.route("PUT", "/v1/mcp/instructions", [stored](const test::HttpRequest &request) {
                    *stored = QJsonDocument::fromJson(request.body).object().value(u"custom_instructions"_s).toString();
                    return HttpResponse::json("{}").after(150ms);
                });
            },
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                auto *state = page->findChild<pages::PromptState *>();
                state->setCustomInstructions(u"new words"_s);
                state->save();
            },
        .requests = {{"PUT", "/v1/mcp/instructions"}},
        .shown =
            [](QWidget *page, pagetest::PageRig &) {
                const auto *state = page->findChild<pages::PromptState *>();
                return state->savedInstructions() == u"new words"_s && !state->isSaving();
            },
        .pickAnotherRow = {},
    });
    return cases;
}

} // namespace olvane::actiontest
