// The page detail view showing a 1 MB page body: from the request to the page laid out, painted
// and scrolled to the end of its text. The figure is the longest stall of the main loop, the
// longest time between two ticks of a 1 ms timer, while that happens; the median of seven runs.
// Budget: 50 ms.
//
// The engine is the tests' HTTP peer on a thread of its own, so serving the megabyte does not
// count; reading and decoding the answer, building, laying out and painting the view do.
// Cases: the page as one text (no sections), one large section among small ones, the megabyte
// in 100 sections of 10 kB, and, for comparison, the megabyte as a single paragraph and half of it
// shown sentence by sentence from provenance.
//
// Run with QT_QPA_PLATFORM=offscreen; an argument runs only the cases whose name holds it.

#include "BenchProse.h"
#include "api/ApiClient.h"
#include "pages/library/PageDetailView.h"
#include "support/HttpPeer.h"
#include "ui/ReadingText.h"
#include "ui/UiResources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace olvane;
using bench::prose;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype megabyte = 1 << 20;
// Each case is shown this many times; the figure is the median of their longest stalls, since a
// busy machine can hold the process up now and then.
constexpr int runs = 7;

QJsonObject pageJson()
{
    return {{u"id"_s, u"p1"_s},
            {u"path"_s, u"notes/plan"_s},
            {u"title"_s, u"Launch plan"_s},
            {u"kind"_s, u"authored"_s},
            {u"space"_s, u"user"_s},
            {u"position"_s, 0},
            {u"enabled"_s, true},
            {u"pinned"_s, false},
            {u"created_at"_s, u"2026-03-01T08:00:00Z"_s},
            {u"updated_at"_s, u"2026-03-02T08:00:00Z"_s}};
}

QJsonObject section(int n, const QString &body)
{
    return {
        {u"id"_s, u"s%1"_s.arg(n)}, {u"page_id"_s, u"p1"_s}, {u"anchor"_s, u"part-%1"_s.arg(n)},      {u"heading"_s, u"Part %1"_s.arg(n)},
        {u"body"_s, body},          {u"position"_s, n},      {u"token_count"_s, int(body.size() / 4)}};
}

QByteArray detailJson(const QJsonArray &sections, const QString &content, const QJsonArray &provenance = {})
{
    return QJsonDocument(
               QJsonObject{{u"page"_s, pageJson()}, {u"sections"_s, sections}, {u"content"_s, content}, {u"provenance"_s, provenance}})
        .toJson(QJsonDocument::Compact);
}

// Each sentence of the sections' bodies as a provenance entry with one source memory.
QJsonArray sentencesOf(const QJsonArray &sections)
{
    QJsonArray entries;
    for (const QJsonValue &value : sections) {
        const QJsonObject section = value.toObject();
        int ordinal = 0;
        for (const QString &sentence : section.value(u"body"_s).toString().split(u". "_s, Qt::SkipEmptyParts)) {
            entries.append(QJsonObject{{u"id"_s, u"%1-%2"_s.arg(section.value(u"id"_s).toString()).arg(ordinal)},
                                       {u"section_id"_s, section.value(u"id"_s)},
                                       {u"ordinal"_s, ordinal},
                                       {u"span_text"_s, sentence + u'.'},
                                       {u"confidence"_s, 0.8},
                                       {u"commit_hash"_s, u"0123456789abcdef"_s},
                                       {u"source_content"_s, prose(160, false, quint32(ordinal))}});
            ++ordinal;
        }
    }
    return entries;
}

struct Case {
    const char *name;
    QByteArray reply;
};

QList<Case> cases()
{
    QList<Case> list;
    list.append({"the page as one text, 1 MB", detailJson({}, prose(megabyte, true, 1))});
    QJsonArray mixed;
    mixed.append(section(0, prose(800, true, 2)));
    mixed.append(section(1, prose(megabyte, true, 3)));
    for (int n = 2; n < 6; ++n)
        mixed.append(section(n, prose(2000, true, 10 + n)));
    list.append({"a 1 MB section among five small ones", detailJson(mixed, QString())});
    QJsonArray hundred;
    for (int n = 0; n < 100; ++n)
        hundred.append(section(n, prose(megabyte / 100, true, 100 + n)));
    list.append({"1 MB in 100 sections of 10 kB", detailJson(hundred, QString())});
    list.append({"the page as one text, 1 MB without a line break", detailJson({}, prose(megabyte, false, 4))});
    // Provenance makes a reading view of each sentence; the answer's record limit leaves room for half a megabyte.
    QJsonArray fifty;
    for (int n = 0; n < 50; ++n)
        fifty.append(section(n, prose(megabyte / 100, true, 200 + n)));
    list.append({"500 kB in 50 sections, sentence by sentence with a source each", detailJson(fifty, QString(), sentencesOf(fifty))});
    return list;
}

model::Page page()
{
    model::Page page;
    page.id = u"p1"_s;
    page.path = u"notes/plan"_s;
    page.title = u"Launch plan"_s;
    page.kind = u"authored"_s;
    return page;
}

// Runs the loop for ms milliseconds.
void idle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void waitUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::initResources();

    // The engine answers from a thread of its own.
    QThread engineThread;
    engineThread.start();
    QObject engineContext;
    engineContext.moveToThread(&engineThread);
    test::HttpPeer *peer = nullptr;
    const QList<Case> all = cases();
    QMetaObject::invokeMethod(
        &engineContext, [&] { peer = new test::HttpPeer; }, Qt::BlockingQueuedConnection);

    api::ApiClient client;
    client.setBaseUrl(peer->baseUrl().toString());

    // The longest time between two ticks of the probe.
    qint64 longest = 0;
    QElapsedTimer sinceTick;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });

    // An argument picks the cases whose name holds it.
    const QByteArray only = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    bool withinBudget = true;
    for (const Case &benchCase : all) {
        if (!QByteArray(benchCase.name).contains(only))
            continue;
        const QByteArray reply = benchCase.reply;
        QMetaObject::invokeMethod(
            &engineContext, [&] { peer->route("GET", "/v1/pages/notes/plan", test::HttpResponse::json(reply)); },
            Qt::BlockingQueuedConnection);

        std::vector<double> stalls;
        std::vector<double> shownAfter;
        for (int run = 0; run < runs; ++run) {
            idle(50);
            longest = 0;
            sinceTick.start();
            probe.start();
            QElapsedTimer total;
            total.start();

            auto *view = new pages::PageDetailView(page(), &client);
            view->resize(680, 600);
            view->show();
            waitUntil([&] { return !view->state()->isLoading(); });
            idle(100);
            shownAfter.push_back(total.nsecsElapsed() / 1e6);

            // To the end of the page, and of a text that scrolls itself.
            auto *scroll = qobject_cast<QScrollArea *>(view->contentView());
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            idle(50);
            for (ui::ReadingText *text : view->findChildren<ui::ReadingText *>()) {
                if (text->scrollsItself()) {
                    scroll->ensureWidgetVisible(text, 0, 0);
                    idle(20);
                    text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
                    idle(50);
                }
            }
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            idle(200);
            probe.stop();
            stalls.push_back(longest / 1e6);
            delete view;
            idle(20);
        }
        std::sort(stalls.begin(), stalls.end());
        std::sort(shownAfter.begin(), shownAfter.end());
        const double median = stalls.at(stalls.size() / 2);
        std::printf("%s (%.1f MB answer): longest stall median %.1f ms, worst of %d runs %.1f ms; shown after %.0f ms\n", benchCase.name,
                    reply.size() / double(megabyte), median, runs, stalls.back(), shownAfter.at(shownAfter.size() / 2));
        if (median > 50)
            withinBudget = false;
    }
    std::printf("budget 50 ms: %s\n", withinBudget ? "met" : "NOT met");

    QMetaObject::invokeMethod(
        &engineContext, [&] { delete peer; }, Qt::BlockingQueuedConnection);
    engineThread.quit();
    engineThread.wait();
    return withinBudget ? 0 : 1;
}
