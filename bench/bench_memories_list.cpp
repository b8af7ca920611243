// The memories page with 10,000 memories: loading them into the state and the list model, a tag
// filter change, the list's first layout at 1000 x 700, a scroll from top to bottom one viewport
// at a time rendered offscreen, the relative-time refresh, and the resident memory the rows add.
// Budgets: a filter change and each scrolled frame within 16 ms, the first layout within 100 ms.
// Then the library's page list, whose rows wrap their titles whole: 10,000 pages, ten of them
// titled with 100 kB of text, laid out, scrolled the same way and laid out again at a new width;
// then refreshes from the engine that retitle one page (to a title of more lines) and add one, each
// timed by the longest stall of the main loop until the list shows it. Budget: 50 ms a refresh
// (the process exits with 1 when a refresh is over it).
//
// Run with QT_QPA_PLATFORM=offscreen.

#include "BenchProse.h"
#include "MainLoopStalls.h"
#include "api/ApiClient.h"
#include "pages/environment/PageEnvironment.h"
#include "pages/library/PageListModel.h"
#include "pages/library/PageListView.h"
#include "pages/memories/MemoriesView.h"
#include "pages/memories/MemoryListModel.h"
#include "pages/memories/MemoryListView.h"
#include "pages/memories/MemoryRowDelegate.h"
#include "support/HttpPeer.h"
#include "ui/UiResources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int memoryCount = 10000;

// Realistic lengths: many one-liners, most a sentence or three, a few long notes.
QByteArray memoriesJson()
{
    static const QStringList words{u"meeting"_s, u"deploy"_s, u"Dana"_s, u"prefers"_s, u"the"_s, u"staging"_s,
                                   u"database"_s, u"release"_s, u"branch"_s, u"review"_s, u"Thursday"_s, u"café"_s,
                                   u"approvals"_s, u"onboarding"_s, u"import"_s, u"and"_s, u"with"_s, u"notes"_s};
    static const QStringList tags{u"work"_s, u"infra"_s, u"personal"_s, u"project-a"_s, u"project-b"_s, u"meeting"_s,
                                  u"idea"_s, u"bug"_s, u"design"_s, u"health"_s, u"travel"_s, u"reading"_s,
                                  u"quick_capture"_s, u"service_capture"_s, u"chatgpt_import"_s, u"claude_import"_s,
                                  u"source:notes"_s, u"source:slack"_s, u"family"_s, u"finance"_s};
    static const QStringList states{u"generated"_s, u"activated"_s, u"merged"_s, u"archived"_s};
    static const QStringList types{u"episodic"_s, u"semantic"_s, u"procedural"_s, u"fact"_s};
    QRandomGenerator random(42);
    QJsonArray array;
    for (int i = 0; i < memoryCount; ++i) {
        const int band = random.bounded(100);
        const int length = band < 30 ? 4 + random.bounded(8) : band < 90 ? 15 + random.bounded(45) : 80 + random.bounded(200);
        QStringList text;
        for (int w = 0; w < length; ++w)
            text.append(words.at(random.bounded(int(words.size()))));
        QJsonArray memoryTags;
        for (int t = random.bounded(4); t > 0; --t)
            memoryTags.append(tags.at(random.bounded(int(tags.size()))));
        array.append(QJsonObject{{u"id"_s, u"mem-%1"_s.arg(i, 5, 10, QChar(u'0'))},
                                 {u"content"_s, text.join(u' ') + u'.'},
                                 {u"memory_type"_s, types.at(i % 4)},
                                 {u"lifecycle"_s, states.at(i % 4)},
                                 {u"importance"_s, 0.5},
                                 {u"evergreen"_s, i % 7 == 0},
                                 {u"tags"_s, memoryTags},
                                 {u"space"_s, u"user"_s},
                                 {u"created_at"_s, u"2026-12-%1T09:12:44Z"_s.arg(1 + i % 12, 2, 10, QChar(u'0'))}});
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QByteArray authorsJson()
{
    QJsonObject authors;
    for (int i = 0; i < memoryCount; i += 3)
        authors.insert(u"mem-%1"_s.arg(i, 5, 10, QChar(u'0')), i % 2 ? u"user:dana"_s : u"agent:codex"_s);
    return QJsonDocument(QJsonObject{{u"authors"_s, authors}}).toJson(QJsonDocument::Compact);
}

long residentKb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

double ms(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

void waitUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct ScrollFrames {
    std::size_t count = 0;
    double median = 0;
    double worst = 0;
    double worstCpu = 0; // the main thread's own time, which a busy machine does not stretch
};

// Top to bottom, one viewport per frame.
ScrollFrames scrollThrough(QAbstractItemView *list, QImage &frame)
{
    std::vector<double> frames;
    double worstCpu = 0;
    QElapsedTimer timer;
    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(0);
    const int step = list->viewport()->height();
    for (int value = 0;; value += step) {
        timer.restart();
        const qint64 cpu = bench::threadCpuNs();
        bar->setValue(std::min(value, bar->maximum()));
        list->viewport()->render(&frame);
        frames.push_back(ms(timer));
        worstCpu = std::max(worstCpu, bench::ms(bench::threadCpuNs() - cpu));
        if (value >= bar->maximum())
            break;
    }
    std::sort(frames.begin(), frames.end());
    return {frames.size(), frames[frames.size() / 2], frames.back(), worstCpu};
}

constexpr int pageCount = 10000;
constexpr qsizetype longTitle = 100 * 1024;
constexpr double refreshStallBudgetMs = 50;

QList<model::Page> libraryPages()
{
    QList<model::Page> pages;
    pages.reserve(pageCount);
    for (int i = 0; i < pageCount; ++i) {
        model::Page page;
        page.id = u"p%1"_s.arg(i);
        page.path = u"notes/area-%1/page-%2"_s.arg(i % 40).arg(i);
        page.title = bench::prose(i % 1000 == 500 ? longTitle : 12 + i % 70, false, quint32(i));
        page.kind = i % 5 ? u"authored"_s : u"imported"_s;
        page.pinned = i % 13 == 0;
        pages.append(page);
    }
    return pages;
}

// Whether the refreshes kept within their budget.
bool libraryList()
{
    pages::PageListModel model;
    pages::PageListView list(&model);
    list.resize(1000, 700);
    list.show();
    QCoreApplication::processEvents();
    QImage frame(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const QList<model::Page> pages = libraryPages();

    QElapsedTimer timer;
    timer.start();
    model.setPages(pages);
    list.doItemsLayout();
    // The scroll bar that appears takes its width from the rows, which are laid out again for it.
    QCoreApplication::processEvents();
    list.doItemsLayout();
    list.viewport()->render(&frame);
    const double firstLayout = ms(timer);
    const ScrollFrames scroll = scrollThrough(&list, frame);
    const ScrollFrames again = scrollThrough(&list, frame);
    timer.restart();
    list.resize(900, 700);
    QCoreApplication::processEvents();
    list.doItemsLayout();
    list.viewport()->render(&frame);
    const double newWidth = ms(timer);

    std::printf("library list, %d pages, %d of them with %lld kB titles, at %d x %d:\n", pageCount, pageCount / 1000,
                qlonglong(longTitle / 1024), list.viewport()->width(), list.viewport()->height());
    std::printf("  first layout and paint: %.1f ms\n", firstLayout);
    std::printf("  scroll: %zu frames, median %.2f ms, worst %.2f ms (%.2f ms of CPU); again: median %.2f ms, worst %.2f ms "
                "(%.2f ms of CPU) (budget 16)\n",
                scroll.count, scroll.median, scroll.worst, scroll.worstCpu, again.median, again.worst, again.worstCpu);
    std::printf("  layout and paint at a new width: %.1f ms\n", newWidth);

    // Refreshes as the page makes them: the whole list again, one page in it changed. Each ends
    // when the changed row has its new height and the list has painted it.
    list.verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    const auto refresh = [&](const char *what, const QList<model::Page> &refreshed, int row) {
        const int before = list.visualRect(model.index(row)).height();
        const bench::LoopStalls stalls = bench::watchMainLoop([&] { model.setPages(refreshed); },
                                                              [&] {
                                                                  if (list.visualRect(model.index(row)).height() == before)
                                                                      return false;
                                                                  list.viewport()->repaint();
                                                                  return true;
                                                              });
        const bool within = bench::ms(stalls.longestGap) <= refreshStallBudgetMs;
        std::printf("  refresh that %s: longest main-loop stall %.1f ms (%.1f ms of CPU) (budget %.0f ms) %s\n", what,
                    bench::ms(stalls.longestGap), bench::ms(stalls.longestCpu), refreshStallBudgetMs, within ? "ok" : "OVER BUDGET");
        return within;
    };
    QList<model::Page> retitled = pages;
    retitled[3].title = bench::prose(600, false, 7);
    QList<model::Page> added = retitled;
    model::Page page = added.at(2);
    page.id = u"added"_s;
    page.title = bench::prose(300, false, 8);
    added.insert(2, page);
    const bool retitleWithin = refresh("retitles one page", retitled, 3);
    const bool addWithin = refresh("adds one page", added, 2);
    return retitleWithin && addWithin;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::initResources();

    test::HttpPeer peer;
    peer.route("GET", "/v1/memories", test::HttpResponse::json(memoriesJson()));
    peer.route("POST", "/v1/memories/authors/lookup", test::HttpResponse::json(authorsJson()));
    api::ApiClient client;
    client.setBaseUrl(peer.baseUrl().toString());
    pages::PageEnvironment environment;
    environment.api = &client;

    const long before = residentKb();
    pages::MemoriesView view(environment);
    view.resize(1000, 700 + 190); // the list area itself is 1000 x 700 under the header and toolbar
    pages::MemoriesState *state = view.state();

    QElapsedTimer timer;
    timer.start();
    state->reload();
    waitUntil([&] { return !state->loadInProgress() && !state->displayItems().isEmpty(); });
    const double load = ms(timer);

    pages::MemoryListView *list = view.list();
    view.show();
    QCoreApplication::processEvents();
    std::printf("list area: %d x %d, %d rows\n", list->viewport()->width(), list->viewport()->height(),
                view.listModel()->memoryCount());

    // First layout and paint of the list with nothing measured yet.
    timer.restart();
    list->doItemsLayout();
    QImage frame(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    list->viewport()->render(&frame);
    const double firstLayout = ms(timer);
    const long after = residentKb();

    // A tag filter change: the state's new display list, the model and the relayout and paint.
    timer.restart();
    state->setTagFilter(u"work"_s);
    list->doItemsLayout();
    list->viewport()->render(&frame);
    const double filterOn = ms(timer);
    timer.restart();
    state->setTagFilter(QString());
    list->doItemsLayout();
    list->viewport()->render(&frame);
    const double filterOff = ms(timer);
    waitUntil([&] { return !state->loadInProgress(); });
    list->doItemsLayout();

    const ScrollFrames scroll = scrollThrough(list, frame);

    // The 30 s refresh repaints what is on screen.
    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    list->viewport()->render(&frame);
    timer.restart();
    for (int i = 0; i < 10; ++i)
        list->viewport()->render(&frame);
    const double refresh = ms(timer) / 10;

    std::printf("load 10,000 memories into state and model (HTTP, decode, authors): %.1f ms\n", load);
    std::printf("first layout and paint at 1000 x 700: %.1f ms (budget 100)\n", firstLayout);
    std::printf("tag filter on: %.1f ms, off: %.1f ms (budget 16)\n", filterOn, filterOff);
    std::printf("scroll: %zu frames, median %.2f ms, worst %.2f ms (budget 16)\n", scroll.count, scroll.median, scroll.worst);
    std::printf("relative-time refresh of the visible rows: %.2f ms\n", refresh);
    std::printf("resident memory added by the page with 10,000 rows: %.1f MB\n", (after - before) / 1024.0);

    return libraryList() ? 0 : 1;
}
