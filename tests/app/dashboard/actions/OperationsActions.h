/*
 * Builds the action cases for the operations pages: saving the MCP custom instructions, rating a
 * gateway turn, exporting and applying fine-tuning data, and the Models and Workers pages'
 * configuration writes and restarts. Each case pairs fake engine routes with a start that drives
 * the page's state object, plus checks for the finished, running and refused outcomes. Routes that
 * keep state share it with their handlers through a shared pointer captured by value, reset each
 * time the routes are installed, so every run begins from the same engine answers. The
 * configuration cases first move HOME into the test's temporary tree, end at once and check the
 * file read back.
 */
#pragma once

#include "app/dashboard/actions/ActionCase.h"
#include "engine/config/ConfigPatcher.h"
#include "engine/config/LocalLlmConfigPatcher.h"
#include "engine/config/RetrievalConfigPatcher.h"
#include "pages/operations/FineTuningFixtures.h"
#include "pages/operations/FineTuningState.h"
#include "pages/operations/GatewayFixtures.h"
#include "pages/operations/GatewayState.h"
#include "pages/operations/ModelManagerState.h"
#include "pages/operations/PromptState.h"
#include "pages/operations/RetrievalTuningState.h"
#include "pages/operations/WorkersState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

// The operations pages' actions.
namespace olvane::actiontest {

namespace operationrows {

// The test's temporary home (the parent of the user folders it set) becomes the home folder, so
// the engine's configuration file the Models and Workers pages write is one of the test's own.
// Writes a small configuration there and answers its path.
inline QString engineConfigInTestHome()
{
    // Without XDG_CONFIG_HOME there is no test tree to borrow: HOME is left as it was, no file is
    // written and an empty path is answered.
    const QString userConfig = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (userConfig.isEmpty())
        return {};
    // HOME becomes a sibling of the user config folder, since path() of that folder is its parent:
    // with XDG_CONFIG_HOME at /tmp/x/config, HOME is /tmp/x/home. qputenv takes bytes, so the path
    // is encoded as a file name.
    qputenv("HOME", QFile::encodeName(QFileInfo(userConfig).path() + QStringLiteral("/home")));
    // Read only after HOME is changed, which is what puts the configuration file inside the test's
    // own home.
    const QString path = engine::ConfigPatcher::configPath();
    // mkpath creates every missing parent folder, and a folder that already exists is not an
    // error.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Truncate replaces whatever an earlier case left, so each case starts from the same two-line
    // configuration. If the open fails, no file is written but the path is still answered.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("[server]\nport = 8080\n");
    return path;
}

// Where the fine-tuning export is saved: beside the test's user folders.
inline QString exportPath()
{
    // The export lands next to the config folder, in its parent, rather than inside it; every
    // export case reads and removes this same path.
    return QFileInfo(qEnvironmentVariable("XDG_CONFIG_HOME")).path() + QStringLiteral("/dataset.jsonl");
}

// Answers the whole file, or an empty array when it cannot be opened, so a missing file and an
// empty one read the same.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Searches the page's children recursively for the first object of this type, answering null when
// there is none.
template <typename State>
State *stateOf(QWidget *page)
{
    return page->findChild<State *>();
}

} // namespace operationrows

inline QList<ActionCase> operationsActions()
{
    using namespace Qt::Literals::StringLiterals;
    using test::HttpResponse;

    QList<ActionCase> cases;

    // The engine keeps what the last PUT stored and answers it to the next read.
    auto stored = std::make_shared<QString>(u"old"_s);
    // The GET answers two shapes: with no query it reports the stored custom instructions, with
    // any query a fixed base text. The PUT stores the sent text and replies after actionLatency,
    // so the running check can see isSaving while it waits. A refusal must leave the saved text at
    // "old", the value the routes reset to.
    cases.append({
        .name = u"MCP instructions: save"_s,
        .page = app::NavItem::prompt,
        .prepare = {},
        .routes =
            [stored](test::HttpPeer &peer) {
                *stored = u"old"_s;
                // Any query string, whatever its content, switches to the base answer; only a bare
                // GET reads back what the last PUT stored.
                peer.route("GET", "/v1/mcp/instructions", [stored](const test::HttpRequest &request) {
                    const QJsonObject body = request.query().isEmpty() ? QJsonObject{{u"custom_instructions"_s, *stored}}
                                                                       : QJsonObject{{u"mcp_instructions"_s, u"BASE"_s}};
                    return HttpResponse::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
                });
                // The text is stored when the request arrives, before the delayed reply goes out.
                peer.route("PUT", "/v1/mcp/instructions", [stored](const test::HttpRequest &request) {
                    *stored = QJsonDocument::fromJson(request.body).object().value(u"custom_instructions"_s).toString();
                    return HttpResponse::json("{}").after(actionLatency());
                });
            },
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                // setCustomInstructions only edits the draft; save() sends the PUT this case lists
                // in its requests.
                auto *state = page->findChild<pages::PromptState *>();
                state->setCustomInstructions(u"new words"_s);
                state->save();
            },
        .requests = {{"PUT", "/v1/mcp/instructions"}},
        .shown =
            [](QWidget *page, pagetest::PageRig &) {
                const auto *state = page->findChild<pages::PromptState *>();
                // Needs both the saved text updated to the new words and the saving flag cleared,
                // so a half-finished save does not pass.
                return state->savedInstructions() == u"new words"_s && !state->isSaving();
            },
        .running = [](QWidget *page, pagetest::PageRig &) { return page->findChild<pages::PromptState *>()->isSaving(); },
        .failed =
            [](QWidget *page, pagetest::PageRig &) {
                const auto *state = page->findChild<pages::PromptState *>();
                // A refused save must leave savedInstructions at "old", the seeded value, and not
                // take on the draft.
                return !state->saveSucceeded() && tellsRefusal(state->saveMessage()) && state->savedInstructions() == u"old"_s;
            },
        .refusalNotice = u"Could not save the custom instructions: "_s + engineRefusalWording(),
    });

    using namespace operationrows;
    using app::NavItem;

    // The engine holds the ratings it was sent.
    auto turns = std::make_shared<QList<QJsonObject>>();
    // The turns are reset to a and b each time the routes are installed. Feedback for turn a
    // writes the sent rating into the first entry, which the next GET reports; only turn a's
    // feedback path is routed.
    cases.append({
        .name = u"Gateway: rate a turn"_s,
        .page = NavItem::gateway,
        .routes =
            [turns](test::HttpPeer &peer) {
                *turns = {gatewaytest::turn(u"a"_s, u"first"_s), gatewaytest::turn(u"b"_s, u"second"_s)};
                // Each GET rebuilds the array from the shared list, so a read after the POST
                // carries the new rating.
                peer.route("GET", "/v1/proxy/turns", [turns](const test::HttpRequest &) {
                    QJsonArray page;
                    for (const QJsonObject &turn : *turns)
                        page.append(turn);
                    return HttpResponse::json(QJsonDocument(QJsonObject{{u"turns"_s, page}}).toJson(QJsonDocument::Compact));
                });
                // Index 0 is turn a because the routes seed a before b; the rating is copied from
                // the body exactly as sent.
                peer.route("POST", "/v1/proxy/turns/a/feedback", [turns](const test::HttpRequest &request) {
                    (*turns)[0].insert(u"rating"_s, QJsonDocument::fromJson(request.body).object().value(u"rating"_s));
                    return HttpResponse::json("{}").after(actionLatency());
                });
            },
        .start = [](QWidget *page, pagetest::PageRig &) { stateOf<pages::GatewayState>(page)->submitFeedback(u"a"_s, 1); },
        .requests = {{"POST", "/v1/proxy/turns/a/feedback"}},
        .shown =
            [](QWidget *page, pagetest::PageRig &) {
                auto *state = stateOf<pages::GatewayState>(page);
                // Polls for up to 3000 ms, since the rating shows only once the page has the turns
                // again; first() is turn a.
                return QTest::qWaitFor([state] { return !state->turns().isEmpty() && state->turns().first().rating == 1; }, 3000);
            },
        .running = [](QWidget *page, pagetest::PageRig &) { return stateOf<pages::GatewayState>(page)->isRating(u"a"_s); },
        .failed =
            [](QWidget *page, pagetest::PageRig &) {
                auto *state = stateOf<pages::GatewayState>(page);
                // A refused rating leaves the first turn with something other than rating 1.
                return tellsRefusal(state->feedbackError()) && state->turns().first().rating != 1;
            },
        .refusalNotice = u"Could not rate the turn: "_s + engineRefusalWording(),
    });

    // prepare deletes any earlier export so the failed check can demand the file be absent. The
    // sample answer lists key b before a, while the file must hold a before b, because the object
    // goes through QJsonObject, which keeps its keys sorted. One array element gives the "1
    // samples" notice.
    cases.append({
        .name = u"Fine-tuning: export JSONL"_s,
        .page = NavItem::finetuning,
        .prepare = [] { QFile::remove(exportPath()); },
        .routes =
            [](test::HttpPeer &peer) {
                finetunetest::serveLoad(peer);
                peer.route("GET", "/v1/finetune/sample", later(HttpResponse::json(R"([{"b":2,"a":1}])")));
            },
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                // The file chooser is replaced by a coroutine that answers exportPath at once, so
                // no dialog opens and the file goes where the checks read it.
                stateOf<pages::FineTuningState>(page)->setSaveFileChooser(
                    [](const QString &) -> QCoro::Task<std::optional<QString>> { co_return exportPath(); });
                asyncButton(page, u"export"_s)->click();
            },
        .requests = {{"GET", "/v1/finetune/sample?n_samples=200&format=default&min_importance=0.0&lifecycle=activated"}},
        .shown = [](QWidget *, pagetest::PageRig &) { return fileBytes(exportPath()) == QByteArray(R"({"a":1,"b":2})"); },
        .notice = u"Exported 1 samples to "_s + exportPath() + u"."_s,
        .running = [](QWidget *page, pagetest::PageRig &) { return !asyncButton(page, u"export"_s)->isEnabled(); },
        .failed = [](QWidget *page, pagetest::PageRig &) { return buttonTellsRefusal(page) && !QFile::exists(exportPath()); },
        .refusalNotice = u"Could not export the dataset: "_s + engineRefusalWording(),
    });

    // The engine's biases become the ones it applied.
    auto biases = std::make_shared<QByteArray>();
    // The bias list is seeded with oneBias each time the routes are installed. The apply POST
    // replaces it with two applied rows wrapped as a biases object and answers them wrapped as
    // applied, so shown waits for two rows and a refusal keeps the one seeded row.
    cases.append({
        .name = u"Fine-tuning: apply all"_s,
        .page = NavItem::finetuning,
        .routes =
            [biases](test::HttpPeer &peer) {
                finetunetest::serveLoad(peer);
                *biases = finetunetest::oneBias;
                // Answers whatever the shared bytes hold at the moment of the read, so a read
                // after apply returns the two rows.
                peer.route("GET", "/v1/finetune/weight-bias", [biases](const test::HttpRequest &) { return HttpResponse::json(*biases); });
                peer.route("POST", "/v1/finetune/weight-suggestions/apply", [biases](const test::HttpRequest &) {
                    // One two-row array feeds both the stored bias list and the delayed reply, so
                    // the page sees the same rows either way.
                    const QByteArray applied = R"([
                        {"memory_type":"episodic","bias":0.5,"sample_size":12,"updated_at":"2026-12-12T10:00:00Z"},
                        {"memory_type":"semantic","bias":-0.1,"sample_size":5,"updated_at":"2026-12-12T10:00:00Z"}])";
                    *biases = R"({"biases":)" + applied + '}';
                    return HttpResponse::json(R"({"applied":)" + applied + '}').after(actionLatency());
                });
            },
        .start = [](QWidget *page, pagetest::PageRig &) { asyncButton(page, u"applyAll"_s)->click(); },
        .requests = {{"POST", "/v1/finetune/weight-suggestions/apply"}},
        .shown =
            [](QWidget *page, pagetest::PageRig &) {
                auto *state = stateOf<pages::FineTuningState>(page);
                // Polls for up to 3000 ms for the row count to go from the seeded one to two.
                return QTest::qWaitFor([state] { return state->biases()->rowCount() == 2; }, 3000);
            },
        .running =
            [](QWidget *page, pagetest::PageRig &) {
                // Needs both the state's applying flag and the disabled button while the reply is
                // held back.
                return stateOf<pages::FineTuningState>(page)->isApplying() && !asyncButton(page, u"applyAll"_s)->isEnabled();
            },
        .failed =
            [](QWidget *page, pagetest::PageRig &) {
                return buttonTellsRefusal(page) && stateOf<pages::FineTuningState>(page)->biases()->rowCount() == 1;
            },
        .refusalNotice = u"Could not apply the weight suggestions: "_s + engineRefusalWording(),
    });

    // Files written in place on the main thread, and the restarts that follow them.
    cases.append({
        .name = u"Models: switch the local LLM on"_s,
        .page = NavItem::models,
        .prepare = [] { engineConfigInTestHome(); },
        .start = [](QWidget *page, pagetest::PageRig &) { stateOf<pages::ModelManagerState>(page)->setLocalLlmEnabled(true); },
        .shown =
            [](QWidget *, pagetest::PageRig &) {
                // Reads the file through configPath, which resolves under the test home that
                // prepare set up, and needs enabled to be true.
                return engine::LocalLlmConfigPatcher::readCurrent(engine::ConfigPatcher::configPath()).enabled == true;
            },
        .endsAtOnce = true,
    });
    // The shown check compares the engine's recorded requests with exactly one restart; any other
    // request or a second restart fails it.
    cases.append({
        .name = u"Models: restart now"_s,
        .page = NavItem::models,
        .prepare = [] { engineConfigInTestHome(); },
        .start = [](QWidget *page, pagetest::PageRig &) { stateOf<pages::ModelManagerState>(page)->restartNow(); },
        .shown = [](QWidget *, pagetest::PageRig &rig) { return rig.engine->asked == QStringList{u"restart"_s}; },
        .endsAtOnce = true,
    });
    cases.append({
        .name = u"Workers: save the retrieval tuning"_s,
        .page = NavItem::workers,
        .prepare = [] { engineConfigInTestHome(); },
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                // The retrieval tuning is reached through the Workers state; only the frequency
                // field is changed before save writes the file.
                pages::RetrievalTuningState *tuning = stateOf<pages::WorkersState>(page)->tuning();
                tuning->setValue(pages::RetrievalTuningState::Field::frequency, 0.4);
                tuning->save();
            },
        .shown =
            [](QWidget *, pagetest::PageRig &) {
                // The frequency read back from the configuration file must equal the 0.4 set in
                // start.
                return engine::RetrievalConfigPatcher::readCurrent(engine::ConfigPatcher::configPath()).frequency == 0.4;
            },
        .endsAtOnce = true,
    });
    cases.append({
        .name = u"Workers: restart now"_s,
        .page = NavItem::workers,
        .prepare = [] { engineConfigInTestHome(); },
        .start = [](QWidget *page, pagetest::PageRig &) { stateOf<pages::WorkersState>(page)->tuning()->restartNow(); },
        .shown = [](QWidget *, pagetest::PageRig &rig) { return rig.engine->asked == QStringList{u"restart"_s}; },
        .endsAtOnce = true,
    });
    return cases;
}

} // namespace olvane::actiontest
