#pragma once

#include "pages/ShownTexts.h"

#include "ui/Modal.h"
#include "ui/Zel.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace olvane::pagetest {

// The panel on top of the modal stack, if any.
inline QWidget *topPanel()
{
    const auto &items = ui::ZELModalCenter::shared().items();
    return items.isEmpty() ? nullptr : items.last().content.data();
}

inline void closeAllPanels()
{
    ui::ZELModalCenter::shared().setItems({});
}

// The first visible button under root whose text (or tooltip for symbol buttons) is text.
inline QAbstractButton *buttonNamed(QWidget *root, const QString &text)
{
    for (auto *button : root->findChildren<QAbstractButton *>())
        if ((button->text() == text || (button->text().isEmpty() && button->toolTip() == text)) && button->isVisibleTo(root))
            return button;
    return nullptr;
}

// Every visible text under root, labels and reading views alike.
inline QStringList visibleTexts(QWidget *root)
{
    return shownTexts(root);
}

// A window like the dashboard's: the page with the modal host over it.
struct HostWindow {
    explicit HostWindow(QWidget *page, QSize size)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        ui::installOverlayAndModalHosts(&window);
        window.resize(size);
        window.show();
    }
    QWidget window;
};

} // namespace olvane::pagetest
