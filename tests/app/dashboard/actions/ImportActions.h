#pragma once

#include "app/dashboard/actions/ActionCase.h"
#include "pages/import/ImportFixtures.h"
#include "pages/import/ImportState.h"
#include "pages/import/LocalTranscriptsState.h"
#include "pages/import/ReviewTurnModel.h"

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
    using namespace std::chrono_literals;
    using test::HttpResponse;

    const auto state = [](QWidget *page) { return page->findChild<pages::ImportState *>(); };
    // The engine keeps what the last PUT of the transcript settings stored.
    auto stored = std::make_shared<QByteArray>();
    const auto engine = [stored](test::HttpPeer &peer) {
        *stored = importtest::twoSourceSettings;
        peer.route("GET", "/v1/ingest/conversation/stats", importtest::queueStats(0, "ollama"));
        peer.route("GET", "/v1/settings/transcript-import", [stored](const test::HttpRequest &) { return HttpResponse::json(*stored); });
        peer.route("PUT", "/v1/settings/transcript-import", [stored](const test::HttpRequest &request) {
            if (QJsonDocument::fromJson(request.body).object().value(u"enabled"_s).toBool())
                stored->replace(R"("enabled":false)", R"("enabled":true)");
            return HttpResponse::json("{}").after(150ms);
        });
        peer.route("POST", "/v1/ingest/conversation/batch", HttpResponse::json(R"({"queued":1,"rejected":0,"duplicates":0})").after(150ms));
        peer.route("POST", "/v1/ingest/transcript/scan",
                   HttpResponse::json(
                       R"({"resources":7,"turns_read":50,"queued":42,"duplicates":3,"skipped_short":4,"skipped_secret":1,"dry_run":false})")
                       .after(150ms));
        peer.route("POST", "/v1/ingest/transcript/purge", HttpResponse::json(R"({"source":"claude_code","deleted":0})").after(150ms));
    };

    QList<ActionCase> cases;
    auto folder = std::make_shared<QTemporaryDir>();
    cases.append({
        .name = u"Import: submit 250 turns"_s,
        .page = app::NavItem::importer,
        .prepare = {},
        .routes = engine,
        .start =
            [state, folder](QWidget *page, pagetest::PageRig &) {
                pages::ImportState *import = state(page);
                import->loadExportFile(importtest::writeFile(*folder, u"250.json"_s, importtest::chatGptExport(250)));
                QTest::qWaitFor([import] { return !import->isReading(); }, 30000);
                import->submitImport();
            },
        .requests = {{"POST", "/v1/ingest/conversation/batch"}, {"POST", "/v1/ingest/conversation/batch"}},
        .shown =
            [state](QWidget *page, pagetest::PageRig &) {
                const pages::ImportState *import = state(page);
                return import->turns()->rowCount() == 0 && import->resultLine() == u"Queued 2, already present 0, rejected 0"_s;
            },
        .pickAnotherRow = {},
    });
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
        .pickAnotherRow = {},
    });
    cases.append({
        .name = u"Local transcripts: scan"_s,
        .page = app::NavItem::importer,
        .prepare = {},
        .routes = engine,
        .start = [state](QWidget *page, pagetest::PageRig &) { state(page)->transcripts()->runScan(false); },
        .requests = {{"POST", "/v1/ingest/transcript/scan"}},
        .shown =
            [state](QWidget *page, pagetest::PageRig &) {
                return state(page)->transcripts()->resultLine()
                    == u"Imported 42 new turns from 7 transcripts. 3 already present; 1 skipped for containing credentials."_s;
            },
        .pickAnotherRow = {},
    });
    cases.append({
        .name = u"Local transcripts: purge"_s,
        .page = app::NavItem::importer,
        .prepare = {},
        .routes = engine,
        .start =
            [state](QWidget *page, pagetest::PageRig &) {
                pages::LocalTranscriptsState *transcripts = state(page)->transcripts();
                transcripts->askToPurge();
                transcripts->confirmPurge();
            },
        .requests = {{"POST", "/v1/ingest/transcript/purge"}},
        .shown =
            [state](QWidget *page, pagetest::PageRig &) {
                return state(page)->transcripts()->error() == u"Nothing was imported from that source."_s;
            },
        .pickAnotherRow = {},
    });
    return cases;
}

} // namespace olvane::actiontest
