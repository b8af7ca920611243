/*
 * Builds the import page's four action cases against one scripted engine: a 250-turn submission
 * sent in batches, and the local transcripts' switch, scan and purge. Every case installs the same
 * routes, and installing them resets the stored transcript settings, so a switch made by one case
 * is not seen by the next. The cases find the page's ImportState among its children and drive it
 * directly, except the submission, which loads an export file and clicks the import button. Each
 * case pairs its expected outcome with a running check, a refusal check and the wording of its
 * refusal notice.
 */
#pragma once

#include "app/dashboard/actions/ActionCase.h"
#include "pages/import/ImportFixtures.h"
#include "pages/import/ImportState.h"
#include "pages/import/LocalTranscriptsState.h"
#include "pages/import/ReviewTurnModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The import page's actions: the batched submission and the local transcripts' switch, scan and
// purge. The preview of a scan is a read.
namespace olvane::actiontest {

inline QList<ActionCase> importActions()
{
    using namespace Qt::Literals::StringLiterals;
    using test::HttpResponse;

    // Finds the page's ImportState among its children; every check below dereferences it, so the
    // page must hold one.
    const auto state = [](QWidget *page) { return page->findChild<pages::ImportState *>(); };
    // The engine keeps what the last PUT of the transcript settings stored.
    auto stored = std::make_shared<QByteArray>();
    // Installed afresh for each case, it first resets the stored settings to the two-source
    // fixture, so a switch made in one case does not carry into the next.
    const auto engine = [stored](test::HttpPeer &peer) {
        *stored = importtest::twoSourceSettings;
        peer.route("GET", "/v1/ingest/conversation/stats", importtest::queueStats(0, "ollama"));
        // Serves whatever the last PUT left, so a reload after switching on shows the import
        // enabled.
        peer.route("GET", "/v1/settings/transcript-import", [stored](const test::HttpRequest &) { return HttpResponse::json(*stored); });
        peer.route("PUT", "/v1/settings/transcript-import", [stored](const test::HttpRequest &request) {
            // Only a body with enabled set to true changes anything, and only where the stored
            // text holds exactly "enabled":false; a body switching off leaves the stored settings
            // as they were.
            if (QJsonDocument::fromJson(request.body).object().value(u"enabled"_s).toBool())
                stored->replace(R"("enabled":false)", R"("enabled":true)");
            return HttpResponse::json("{}").after(actionLatency());
        });
        // One turn in ten already present: the outcome counts what the engine took, not what was sent.
        peer.route("POST", "/v1/ingest/conversation/batch", [](const test::HttpRequest &request) {
            // Per batch, turns/10 by integer division count as duplicates and the rest as queued:
            // a batch of 50 gives 45 queued and 5 duplicates. The expected 225 and 25 are the sums
            // over the two batch requests the case expects.
            const qsizetype turns = QJsonDocument::fromJson(request.body).object().value(u"turns"_s).toArray().size();
            const QJsonObject answer{{u"queued"_s, turns - turns / 10}, {u"rejected"_s, 0}, {u"duplicates"_s, turns / 10}};
            return HttpResponse::json(QJsonDocument(answer).toJson(QJsonDocument::Compact)).after(actionLatency());
        });
        // The fixed scan body carries the counts the expected line quotes: 42 queued from 7
        // transcripts, 3 already present, 1 skipped for credentials.
        peer.route(
            "POST", "/v1/ingest/transcript/scan",
            later(HttpResponse::json(
                R"({"resources":7,"turns_read":50,"queued":42,"duplicates":3,"skipped_short":4,"skipped_secret":1,"dry_run":false})")));
        // A purge answer with 0 deleted is what the "Nothing was imported" wording below stands
        // for.
        peer.route("POST", "/v1/ingest/transcript/purge", later(HttpResponse::json(R"({"source":"claude_code","deleted":0})")));
    };

    // Shared by the three transcript cases: busy while their request runs, refused when the
    // transcripts' error tells the refusal.
    const auto busy = [state](QWidget *page, pagetest::PageRig &) { return state(page)->transcripts()->isBusy(); };
    const auto refused = [state](QWidget *page, pagetest::PageRig &) { return tellsRefusal(state(page)->transcripts()->error()); };
    const QString scanned = u"Imported 42 new turns from 7 transcripts. 3 already present; 1 skipped for containing credentials."_s;
    const QString purged = u"Nothing was imported from that source."_s;

    QList<ActionCase> cases;
    // One temporary folder kept for every run of the submission case, alive as long as the lambda
    // capturing it.
    auto folder = std::make_shared<QTemporaryDir>();
    // 250 turns sent, 25 of them already present, leaves 225 imported.
    const QString submitted = u"Imported 225 of 250 turns; 25 already present."_s;
    cases.append({
        .name = u"Import: submit 250 turns"_s,
        .page = app::NavItem::importer,
        .prepare = {},
        .routes = engine,
        .start =
            [state, folder](QWidget *page, pagetest::PageRig &) {
                pages::ImportState *import = state(page);
                import->loadExportFile(importtest::writeFile(*folder, u"250.json"_s, importtest::chatGptExport(250)));
                // Waits up to 30 s for the file to be read before clicking; on a timeout QVERIFY
                // fails the test and returns from the lambda, so the click is skipped.
                QVERIFY(QTest::qWaitFor([import] { return !import->isReading(); }, 30000));
                asyncButton(page, u"importButton"_s)->click();
            },
        .requests = {{"POST", "/v1/ingest/conversation/batch"}, {"POST", "/v1/ingest/conversation/batch"}},
        // Where it was left the page lists what the engine did; opened again while it ran, how it ended.
        .shown =
            [state, submitted](QWidget *page, pagetest::PageRig &rig) {
                const pages::ImportState *import = state(page);
                // The list is emptied once sent; the outcome may show in the page's result line,
                // in the followed submission's message when the page was opened again, or in the
                // tray.
                const auto &followed = import->followedSubmission();
                return import->turns()->rowCount() == 0
                    && (import->resultLine() == u"Queued 225, already present 25, rejected 0"_s
                        || (followed && followed->message == submitted) || toldInTray(rig, submitted));
            },
        .notice = submitted,
        .running = [state](QWidget *page, pagetest::PageRig &) { return state(page)->progressText().startsWith(u"Sending "_s); },
        // The turns stay listed for another try.
        .failed = [state](QWidget *page,
                          pagetest::PageRig &) { return buttonTellsRefusal(page) && state(page)->turns()->rowCount() == 250; },
        // The first batch was refused: nothing was stored.
        .refusalNotice = u"Imported 0 of 250 turns; the rest failed: "_s + engineRefusalWording(),
    });
    // The only request is the PUT, whose route flips the stored flag; done means enabled and no
    // longer busy.
    cases.append({
        .name = u"Local transcripts: switch on"_s,
        .page = app::NavItem::importer,
        .prepare = {},
        .routes = engine,
        .start = [state](QWidget *page, pagetest::PageRig &) { state(page)->transcripts()->setImportEnabled(true); },
        .requests = {{"PUT", "/v1/settings/transcript-import"}},
        .shown =
            [state](QWidget *page, pagetest::PageRig &) {
                const pages::LocalTranscriptsState *transcripts = state(page)->transcripts();
                return transcripts->isEnabled() && !transcripts->isBusy();
            },
        .running = busy,
        .failed =
            [state](QWidget *page, pagetest::PageRig &) {
                const pages::LocalTranscriptsState *transcripts = state(page)->transcripts();
                // Refused, the switch must stay off.
                return tellsRefusal(transcripts->error()) && !transcripts->isEnabled();
            },
        .refusalNotice = u"Could not turn on the import of local transcripts: "_s + engineRefusalWording(),
    });
    cases.append({
        .name = u"Local transcripts: scan"_s,
        .page = app::NavItem::importer,
        .prepare = {},
        .routes = engine,
        .start = [state](QWidget *page, pagetest::PageRig &) { state(page)->transcripts()->runScan(false); },
        .requests = {{"POST", "/v1/ingest/transcript/scan"}},
        .shown =
            [state, scanned](QWidget *page, pagetest::PageRig &rig) {
                // Accepted on the page or in the tray, for when the page was left while the scan
                // ran.
                return state(page)->transcripts()->resultLine() == scanned || toldInTray(rig, scanned);
            },
        .notice = scanned,
        .running = busy,
        .failed = refused,
        .refusalNotice = u"Could not scan the local transcripts: "_s + engineRefusalWording(),
    });
    cases.append({
        .name = u"Local transcripts: purge"_s,
        .page = app::NavItem::importer,
        .prepare = {},
        .routes = engine,
        .start =
            [state](QWidget *page, pagetest::PageRig &) {
                // Asks and then confirms, the two steps the page takes before the purge request
                // goes out.
                pages::LocalTranscriptsState *transcripts = state(page)->transcripts();
                transcripts->askToPurge();
                transcripts->confirmPurge();
            },
        .requests = {{"POST", "/v1/ingest/transcript/purge"}},
        .shown = [state,
                  purged](QWidget *page,
                          pagetest::PageRig &rig) { return state(page)->transcripts()->error() == purged || toldInTray(rig, purged); },
        .notice = purged,
        .running = busy,
        .failed = refused,
        .refusalNotice = u"Could not delete what was imported from Claude Code: "_s + engineRefusalWording(),
    });
    return cases;
}

} // namespace olvane::actiontest
