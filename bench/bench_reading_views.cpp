// Reading views holding a megabyte: the memory detail of a 1 MB memory, the assistant's
// conversation with a 1 MB message of the user's and a reply with 1 MB of reasoning, opened, and
// an alert whose message is an engine's error body of 1 MB and of 4 MB (what the client keeps). Each
// is shown, laid out, painted and scrolled to the end of its text; the figure is the longest
// stall of the main loop while that happens (the longest time between two ticks of a 1 ms timer),
// the median of seven runs. Budget: 50 ms.
//
// The memory detail asks the tests' HTTP peer for its audit trail, which answers with none.
//
// Run with QT_QPA_PLATFORM=offscreen; an argument runs only the cases whose name holds it.

#include "BenchProse.h"
#include "MainLoopStalls.h"
#include "api/ApiClient.h"
#include "pages/assistant/ChatRow.h"
#include "pages/assistant/ChatTurnModel.h"
#include "pages/assistant/ConversationView.h"
#include "pages/memories/MemoryDetailView.h"
#include "support/HttpPeer.h"
#include "ui/Binding.h"
#include "ui/Dialogs.h"
#include "ui/Overlay.h"
#include "ui/ReadingText.h"
#include "ui/Spacing.h"
#include "ui/UiResources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype megabyte = 1 << 20;
constexpr int runs = 7;
// Time left for the last paint once everything is scrolled to its end.
constexpr qint64 lastPaintNs = 100'000'000;

// A view on screen, the scroll area it reads in and the reading text that holds the megabyte.
struct Shown {
    std::unique_ptr<QWidget> window;
    QScrollArea *area = nullptr;
    std::function<ui::ReadingText *()> text;
    // Run before the window goes (an alert leaves the modal stack).
    std::function<void()> close;
};

struct Case {
    const char *name;
    std::function<Shown()> show;
};

Shown memoryDetail(const QString &content, const pages::PageEnvironment &environment)
{
    model::MemoryUnit memory;
    memory.id = u"mem-1"_s;
    memory.content = content;
    memory.memoryType = u"fact"_s;
    memory.lifecycle = u"activated"_s;
    memory.space = u"user"_s;
    memory.createdAt = u"2026-12-12T10:00:00Z"_s;
    auto *view = new pages::MemoryDetailView(memory, environment, nullptr);
    view->resize(640, 720);
    view->show();
    return {std::unique_ptr<QWidget>(view), view->findChild<QScrollArea *>(),
            [view] { return view->findChild<ui::ReadingText *>(u"contentText"_s); }};
}

// The conversation as the assistant page holds it: rows in a column in a scroll area.
Shown conversation(const QList<model::ChatTurn> &turns, bool openReasoning)
{
    auto *area = new QScrollArea;
    std::unique_ptr<QWidget> window(area);
    auto *model = new pages::ChatTurnModel(area);
    auto *inner = new QWidget;
    auto *layout = ui::column(inner, ui::Spacing::m, QMargins(0, ui::Spacing::l, 0, ui::Spacing::l));
    auto *view = new pages::ConversationView(
        model, [](const model::MemoryUnit &) {}, [](const QString &) {}, inner);
    layout->addWidget(view);
    layout->addStretch(1);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(inner);
    area->resize(900, 640);
    area->show();
    model->setTurns(turns);
    pages::ChatRow *last = view->rowAt(int(turns.size()) - 1);
    if (openReasoning)
        last->disclosure()->setExpanded(true);
    QWidget *holder = openReasoning ? static_cast<QWidget *>(last->disclosure()) : view->rowAt(0)->bubble();
    return {std::move(window), area, [holder] { return holder->findChild<ui::ReadingText *>(); }};
}

// An alert over a window with the kit's hosts, as the dashboard presents one.
Shown alert(const QString &message)
{
    auto window = std::make_unique<QWidget>();
    window->resize(900, 700);
    auto *root = new QWidget(window.get());
    root->setGeometry(window->rect());
    ui::installOverlayAndModalHosts(root);
    window->show();
    auto presented = std::make_shared<ui::State<bool>>(false);
    ui::zelAlert(root, u"Import failed"_s, presented->binding(), message);
    presented->set(true);
    QWidget *holder = window.get();
    return {std::move(window), nullptr, [holder] { return holder->findChild<ui::ReadingText *>(u"message"_s); },
            [presented] { presented->set(false); }};
}

model::ChatTurn turn(const QString &role, const QString &content)
{
    return model::ChatTurn::make(role, content);
}

// Shows a case and scrolls to the end of its text: first the window, then the text's own view.
bench::LoopStalls showAndRead(const Case &benchCase, qint64 &settledAfter)
{
    Shown shown;
    int step = 0;
    QElapsedTimer clock;
    const bench::LoopStalls stalls = bench::watchMainLoop(
        [&] {
            clock.start();
            shown = benchCase.show();
        },
        [&] {
            ui::ReadingText *text = shown.text();
            if (step == 0) {
                if (!text || !text->isSettled())
                    return false;
                settledAfter = clock.nsecsElapsed();
                if (shown.area)
                    shown.area->ensureWidgetVisible(text, 0, 0);
                text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
                step = 1;
                clock.restart();
                return false;
            }
            return clock.nsecsElapsed() > lastPaintNs;
        });
    if (shown.close)
        shown.close();
    shown.window.reset();
    return stalls;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::initResources();

    test::HttpPeer peer;
    peer.route("GET", "/v1/audit/mem-1", test::HttpResponse::json("[]"));
    api::ApiClient client;
    client.setBaseUrl(peer.baseUrl().toString());
    pages::PageEnvironment environment;
    environment.api = &client;

    const QString paragraphs = bench::prose(megabyte, true, 1);
    const QString oneLine = bench::prose(megabyte, false, 2);
    const QString fourMegabytes = bench::prose(4 * megabyte, true, 3);
    const QString reasoned = u"<think>"_s + paragraphs + u"</think>Because."_s;
    const QList<Case> cases{
        {"memory detail, 1 MB in paragraphs", [&] { return memoryDetail(paragraphs, environment); }},
        {"memory detail, 1 MB without a line break", [&] { return memoryDetail(oneLine, environment); }},
        {"user message, 1 MB in paragraphs",
         [&] {
             return conversation({turn(u"user"_s, paragraphs), turn(u"assistant"_s, u"Noted."_s)}, false);
         }},
        {"user message, 1 MB without a line break",
         [&] {
             return conversation({turn(u"user"_s, oneLine), turn(u"assistant"_s, u"Noted."_s)}, false);
         }},
        {"reasoning of 1 MB, opened",
         [&] {
             return conversation({turn(u"user"_s, u"Why?"_s), turn(u"assistant"_s, reasoned)}, true);
         }},
        {"alert with a 1 MB message", [&] { return alert(paragraphs); }},
        {"alert with a 4 MB message", [&] { return alert(fourMegabytes); }},
    };

    // An argument picks the cases whose name holds it.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    bool withinBudget = true;
    for (const Case &benchCase : cases) {
        if (!QString::fromLatin1(benchCase.name).contains(only))
            continue;
        std::vector<double> stalls;
        std::vector<double> cpu;
        std::vector<double> settled;
        for (int run = 0; run < runs; ++run) {
            qint64 settledAfter = 0;
            const bench::LoopStalls measured = showAndRead(benchCase, settledAfter);
            stalls.push_back(bench::ms(measured.longestGap));
            cpu.push_back(bench::ms(measured.longestCpu));
            settled.push_back(bench::ms(settledAfter));
            // A pause between runs, for what the last one left to the loop.
            QElapsedTimer pause;
            pause.start();
            while (pause.elapsed() < 20)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        for (auto *figures : {&stalls, &cpu, &settled})
            std::sort(figures->begin(), figures->end());
        const double median = stalls.at(stalls.size() / 2);
        std::printf("%s: longest stall median %.1f ms (CPU %.1f ms), worst of %d runs %.1f ms; whole after %.0f ms\n", benchCase.name,
                    median, cpu.at(cpu.size() / 2), runs, stalls.back(), settled.at(settled.size() / 2));
        if (median > 50)
            withinBudget = false;
    }
    std::printf("budget 50 ms: %s\n", withinBudget ? "met" : "NOT met");
    return withinBudget ? 0 : 1;
}
