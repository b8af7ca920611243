#pragma once

#include "support/TabStops.h"
#include "ui/Modal.h"

#include <QtTest>

namespace olvane::pagetest {

// A panel presented as the dashboard presents it: over a window with the hosts, which is shown
// and active, so the panel holds the keyboard.
struct PanelWindow {
    explicit PanelWindow(QWidget *panel, qreal maxWidth, std::optional<qreal> maxHeight = std::nullopt, QSize size = {1100, 820})
    {
        window.resize(size);
        ui::installOverlayAndModalHosts(&window);
        window.show();
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
        ui::pushModalPanel(panel, maxWidth, maxHeight, [] {});
        QCoreApplication::processEvents();
    }
    ~PanelWindow() { ui::ZELModalCenter::shared().setItems({}); }
    // The containers the keyboard stops at in the panel (see test::containerTabStops).
    QStringList containerTabStops() { return active ? test::containerTabStops(&window) : QStringList{QStringLiteral("window not active")}; }

    QWidget window;
    bool active = false;
};

} // namespace olvane::pagetest
