// The lifecycle page exporting a memory pack of about 300 MB to a file and importing it again,
// with the tests' HTTP peer as the engine on a thread of its own (so that only the application's
// work counts): the time each takes and the longest stall of the main loop meanwhile (a 1 ms
// timer's largest gap between two ticks), and how far the resident memory rose.
// Budget: no stall over 50 ms.
//
//   bench_pack_transfer [--megabytes N]
//
// Run with QT_QPA_PLATFORM=offscreen.

#include "MainLoopStalls.h"
#include "api/ApiClient.h"
#include "pages/environment/ActionContext.h"
#include "pages/environment/PageEnvironment.h"
#include "pages/lifecycle/LifecycleFixtures.h"
#include "pages/lifecycle/LifecycleState.h"
#include "pages/lifecycle/LifecycleView.h"
#include "support/HttpPeer.h"
#include "support/ResidentMemory.h"
#include "ui/UiResources.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using olvane::bench::ms;
using test::HttpRequest;
using test::HttpResponse;

namespace {

// This is compared only inside the report line and does not change the exit status.
constexpr double stallBudgetMs = 50;

void report(const char *what, const bench::LoopStalls &stalls, qint64 residentGrowthKb, qint64 bytes)
{
    // Throughput is decimal megabytes over seconds: 300,000,000 bytes in 1,500 ms prints 300.0 MB
    // and 200 MB/s.
    std::printf("%s: %.1f MB in %.0f ms (%.0f MB/s)\n", what, double(bytes) / 1e6, ms(stalls.took),
                double(bytes) / 1e6 / (ms(stalls.took) / 1000));
    std::printf("  longest main-loop stall: %.1f ms (budget %.0f ms) %s, ending %.0f ms in\n", ms(stalls.longestGap), stallBudgetMs,
                ms(stalls.longestGap) <= stallBudgetMs ? "ok" : "OVER BUDGET", ms(stalls.longestGapAt));
    std::printf("  of which the main thread ran at most: %.1f ms\n", ms(stalls.longestCpu));
    // residentGrowthKb is divided by 1024, so this figure is in binary megabytes.
    std::printf("  resident memory rose by %.1f MB\n", double(residentGrowthKb) / 1024);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ui::initResources();
    int megabytes = 300;
    const QStringList arguments = app.arguments();
    const qsizetype option = arguments.indexOf(u"--megabytes"_s);
    // A value that is not a number reads as 0 and is raised to 1; a trailing --megabytes with no
    // value leaves 300.
    if (option >= 0 && option + 1 < arguments.size())
        megabytes = std::max(1, arguments.at(option + 1).toInt());
    // Converting to qint64 before multiplying keeps a large N from overflowing int: 300 gives
    // 300,000,000 bytes.
    const qint64 packBytes = qint64(megabytes) * 1000 * 1000;

    // The engine, on a thread of its own.
    QThread engineThread;
    QObject engineSide;
    // Queued calls on engineSide run on engineThread, so the peer is created there and later
    // deleted there.
    engineSide.moveToThread(&engineThread);
    engineThread.start();
    test::HttpPeer *peer = nullptr;
    // Blocking until the lambda returns guarantees that peer is set and its routes exist before
    // baseUrl is read below.
    QMetaObject::invokeMethod(
        &engineSide,
        [&] {
            peer = new test::HttpPeer;
            peer->route("POST", "/v1/packs/export", [packBytes](const HttpRequest &) {
                // Each export request makes a fresh pack of packBytes; the shared_ptr captured by
                // the chunk callback keeps it alive until the streamed body ends.
                auto pack = std::make_shared<lifecycletest::GeneratedPack>(packBytes);
                return HttpResponse::streamed(pack->size(), [pack] { return pack->next(); });
            });
            peer->digestBodies("POST", "/v1/import");
            peer->route("POST", "/v1/import", HttpResponse::json(R"({"mode":"merge","pack_name":"olvane","pack_version":"2",
                "memories":{"inserted":1,"skipped_duplicate":0,"remapped":0,"deleted":0},
                "blocks":{"inserted":0,"updated":0,"skipped":0},"entities":{"inserted":0,"updated":0,"skipped":0},
                "relations":{"inserted":0,"updated":0,"skipped":0},"embeddings":{"inserted":0,"updated":0,"skipped":0}})"));
            // Any other request is answered with an empty JSON array.
            peer->setFallback([](const HttpRequest &) { return HttpResponse::json("[]"); });
        },
        Qt::BlockingQueuedConnection);

    api::ApiClient client;
    client.setBaseUrl(peer->baseUrl().toString());
    pages::ActionContext actions(&client);
    pages::PageEnvironment environment;
    environment.api = &client;
    environment.actions = &actions;

    QTemporaryDir folder;
    const QString path = folder.filePath(u"store.contextpack.json"_s);
    pages::LifecycleView view(environment);
    pages::LifecycleState *state = view.state();
    state->setProgressDelay(std::chrono::milliseconds(0));
    // Both choosers are coroutines that return the temporary path at once, so no dialog waits for
    // input and the import reads the file the export wrote.
    state->setSaveFileChooser([path](const QString &) -> QCoro::Task<std::optional<QString>> { co_return path; });
    state->setOpenFileChooser([path]() -> QCoro::Task<std::optional<QString>> { co_return path; });
    view.resize(1000, 700);
    view.show();
    QEventLoop settle;
    QTimer::singleShot(200, &settle, &QEventLoop::quit);
    // Running the loop for 200 ms lets the shown view settle before anything is measured.
    settle.exec();

    // The returned value is the baseline that residentGrowthKb measures from after the transfer.
    qint64 resident = test::restartResidentPeak();
    // The first lambda starts the export; watching ends once the action context reports idle.
    const bench::LoopStalls exported = bench::watchMainLoop([state] { state->exportPack(); }, [&actions] { return actions.isIdle(); });
    const qint64 exportGrowth = test::residentGrowthKb(resident);
    if (!state->exportStatus()) {
        std::fprintf(stderr, "export failed\n");
        return 1;
    }
    // The size of the written file is the byte count for both reports, since the import reads that
    // same file.
    const qint64 size = QFileInfo(path).size();
    report("export", exported, exportGrowth, size);
    std::printf("  %s\n", qPrintable(*state->exportStatus()));

    resident = test::restartResidentPeak();
    const bench::LoopStalls imported = bench::watchMainLoop([state] { state->importPack(); }, [&actions] { return actions.isIdle(); });
    const qint64 importGrowth = test::residentGrowthKb(resident);
    if (!state->exportStatus()) {
        std::fprintf(stderr, "import failed\n");
        return 1;
    }
    report("import", imported, importGrowth, size);
    std::printf("  %s\n", qPrintable(*state->exportStatus()));

    // The peer is deleted on its own thread, and the call blocks until that is done, before the
    // thread is stopped.
    QMetaObject::invokeMethod(
        &engineSide, [peer] { delete peer; }, Qt::BlockingQueuedConnection);
    engineThread.quit();
    engineThread.wait();
    return 0;
}
