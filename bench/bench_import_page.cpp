// The import page reading a ChatGPT-shaped conversations.json of about 100 MB, as if the user had
// chosen it: the time from the choice until the review list shows its first rows, and the longest
// stall of the main loop meanwhile (a 1 ms timer's largest gap between two ticks). Then a scroll
// through the whole list, one viewport at a time, and its slowest frame.
// Budget: no stall over 50 ms.
//
//   bench_import_page [--megabytes N]
//
// Run with QT_QPA_PLATFORM=offscreen.

#include "ChatGptExportGenerator.h"
#include "MainLoopStalls.h"
#include "api/ApiClient.h"
#include "pages/environment/PageEnvironment.h"
#include "pages/import/ImportState.h"
#include "pages/import/ImportView.h"
#include "pages/import/ReviewTurnModel.h"
#include "support/HttpPeer.h"
#include "ui/RecordListView.h"
#include "ui/UiResources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using olvane::bench::ms;

namespace {

constexpr double stallBudgetMs = 50;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ui::initResources();
    int megabytes = 100;
    const QStringList arguments = app.arguments();
    const qsizetype option = arguments.indexOf(u"--megabytes"_s);
    if (option >= 0 && option + 1 < arguments.size())
        megabytes = std::max(1, arguments.at(option + 1).toInt());

    QTemporaryDir folder;
    const QString path = folder.filePath(u"conversations.json"_s);
    {
        bench::ExportGenerator generator(qsizetype(megabytes) * 1000 * 1000);
        const QByteArray bytes = generator.generate();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 2;
        }
        std::printf("export: %.1f MB, %d conversations, %d message nodes\n", double(bytes.size()) / 1e6, generator.conversations(),
                    generator.nodes());
    }

    test::HttpPeer peer;
    peer.route("GET", "/v1/ingest/conversation/stats", test::HttpResponse::json(R"({"pending":0,"llm_backend":"ollama"})"));
    peer.route("GET", "/v1/settings/transcript-import",
               test::HttpResponse::json(R"({"enabled":false,"sources":[],"include_dirs":[],"available_sources":[]})"));
    api::ApiClient client;
    client.setBaseUrl(peer.baseUrl().toString());
    pages::PageEnvironment environment;
    environment.api = &client;

    pages::ImportView view(environment);
    view.resize(1000, 900);
    view.show();
    QEventLoop settle;
    QTimer::singleShot(200, &settle, &QEventLoop::quit);
    settle.exec();

    auto *list = view.findChild<ui::RecordListView *>(u"reviewList"_s);
    pages::ImportState *state = view.state();
    const auto listShows = [&] { return !state->isReading() && list->isVisible() && list->model()->rowCount() > 0; };

    const bench::LoopStalls stalls = bench::watchMainLoop([&] { state->loadExportFile(path); },
                                                          [&] {
                                                              if (!listShows())
                                                                  return false;
                                                              // The rows are laid out and painted once before the time is taken.
                                                              list->viewport()->repaint();
                                                              return true;
                                                          });

    if (state->parseError()) {
        std::fprintf(stderr, "read failed: %s\n", qPrintable(*state->parseError()));
        return 1;
    }
    std::printf("turns: %d\n", list->model()->rowCount());
    std::printf("until the review list shows: %.1f ms\n", ms(stalls.took));
    std::printf("longest main-loop stall meanwhile: %.1f ms (budget %.0f ms) %s\n", ms(stalls.longestGap), stallBudgetMs,
                ms(stalls.longestGap) <= stallBudgetMs ? "ok" : "OVER BUDGET");
    std::printf("  of which the main thread ran at most: %.1f ms\n", ms(stalls.longestCpu));

    // Scrolling: every viewport of the list, painted.
    QScrollBar *bar = list->verticalScrollBar();
    qint64 slowestFrame = 0;
    qint64 totalFrames = 0;
    int slowestAt = 0;
    int frames = 0;
    const int step = std::max(1, list->viewport()->height());
    const int scrollFrames = std::min(2000, bar->maximum() / step + 1);
    for (int i = 0; i < scrollFrames; ++i) {
        QElapsedTimer frame;
        frame.start();
        bar->setValue(int(qint64(bar->maximum()) * i / std::max(1, scrollFrames - 1)));
        list->viewport()->repaint();
        const qint64 took = frame.nsecsElapsed();
        totalFrames += took;
        if (took > slowestFrame) {
            slowestFrame = took;
            slowestAt = i;
        }
        ++frames;
    }
    std::printf("scroll: %d frames across the list, mean %.2f ms, slowest %.2f ms (frame %d)\n", frames,
                ms(totalFrames / std::max(1, frames)), ms(slowestFrame), slowestAt);
    return 0;
}
