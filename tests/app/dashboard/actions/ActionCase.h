#pragma once

#include "app/dashboard/NavItem.h"
#include "pages/PageFakes.h"
#include "support/HttpPeer.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QWidget>

#include <functional>

// One row of the table of every action of every page (tst_actions.cpp): how to open its page,
// start it and recognise what it did. Each page group keeps its rows in a header of this folder.
namespace olvane::actiontest {

// How the user moves on while the action runs.
enum class Departure {
    otherPage,   // the page is left: its view and state are destroyed
    hideAndShow, // the window is closed to the tray and opened again
    otherRow,    // a detail pane: another row is picked, so the pane is built anew
};

struct ExpectedRequest {
    QByteArray method;
    QByteArray target; // path and query as sent, percent-encoded
};

struct ActionCase {
    QString name;
    app::NavItem page = app::NavItem::overview;
    // Files, preferences or folders the page reads; runs before the page is built.
    std::function<void()> prepare;
    // The engine's answers: the page's loads at once, the action's own after a delay (~150 ms),
    // so the user moves on while it runs.
    std::function<void(test::HttpPeer &peer)> routes;
    // Starts the action as the user would, through the page's view or its state (page is what
    // app::buildPage made).
    std::function<void(QWidget *page, pagetest::PageRig &rig)> start;
    // Exactly what the action sends, once each; no other request but GETs may reach the engine.
    QList<ExpectedRequest> requests;
    // The action's result, as the page shows it (opened again where it was left).
    std::function<bool(QWidget *page, pagetest::PageRig &rig)> shown;
    // For a page with a detail pane: picks another row. Empty where there is none.
    std::function<void(QWidget *page)> pickAnotherRow;
    // The action runs to its end on the main thread (a configuration file written in place), so
    // it has ended before the user can move on.
    bool endsAtOnce = false;
};

// Paths of requests that only read though they are not GETs (a lookup sent as a POST), which a
// page's reload after an action may send: counted with the reads.
inline const QList<QByteArray> readsSentAsPosts{"/v1/memories/authors/lookup"};

} // namespace olvane::actiontest

Q_DECLARE_METATYPE(olvane::actiontest::ActionCase)
Q_DECLARE_METATYPE(olvane::actiontest::Departure)
