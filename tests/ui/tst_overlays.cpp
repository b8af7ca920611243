/*
 * Runs a Qt Test suite over the overlay and modal layers. It covers where a dropdown menu is
 * placed, selects that open through an overlay host or draw inline, the shared modal center's
 * stack, panel sizing, modals driven by flags and by items, dialogs with long messages, entrance
 * and exit motion under a manual clock, and when the hosts are shown. Most tests build a Window,
 * which lays both hosts over a root widget, then drive the shared ZELOverlayCenter and
 * ZELModalCenter and inspect the widgets they place. The centers are shared across tests, so
 * cleanup clears both after each test function and flushes deferred deletions before the next one
 * starts.
 */
#include "UiTestUtil.h"
#include "support/TestSupport.h"
#include "ui/Buttons.h"
#include "ui/Dialogs.h"
#include "ui/Headers.h"
#include "ui/Modal.h"
#include "ui/MotionEffect.h"
#include "ui/Overlay.h"
#include "ui/ReadingText.h"
#include "ui/SpacedLabel.h"
#include "ui/UiResources.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using namespace olvane::ui;
using namespace Qt::Literals::StringLiterals;

namespace {

// Item type for the item-keyed modal test. That test changes the title under the same id and
// expects no rebuild, and expects a new panel when the id changes.
struct Card {
    QString id;
    QString title;
};

// A dashboard-like window: content with the two hosts laid over it.
struct Window {
    // Owns root as a child, so root and both hosts are destroyed with the window.
    QWidget window;
    QWidget *root;
    // The default 800 by 600 size is what the geometry literals in the tests, such as the centre x
    // of 400 and the 24 pt inset rectangles, are computed against.
    Window(QSize size = {800, 600})
    {
        window.resize(size);
        root = new QWidget(&window);
        // Root fills the window, so coordinates on root and on the window agree in the click and
        // layout checks.
        root->setGeometry(window.rect());
        // Puts the overlay and modal hosts under root. Tests then find them with findChild on
        // root, and the overlay host as root's only direct ZELOverlayHost child.
        installOverlayAndModalHosts(root);
        window.show();
        // QVERIFY returns from the constructor on failure, after recording it, so a window that
        // never appears fails the test rather than hanging.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// QWidget::childAt skips hidden widgets and widgets marked WA_TransparentForMouseEvents, so this
// returns the widget a click at p would actually reach.
QWidget *topLayerAt(QWidget *root, QPoint p)
{
    return root->childAt(p);
}

// The distance from the top of one line's ink to the next line's, in a label of two alike lines.
int linePitch(QWidget *label)
{
    // A row counts as inked when any pixel in it has nonzero alpha, so the measure relies on
    // unpainted pixels of the render having zero alpha.
    const QImage image = uitest::render(label);
    auto inked = [&](int y) {
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        return false;
    };
    // Skip the blank rows above the first line; first is the top of its ink.
    int y = 0;
    while (y < image.height() && !inked(y))
        ++y;
    const int first = y;
    // Walk through the first line's ink, then through the gap, so y stops at the top of the second
    // line. For example, ink starting at rows 3 and 24 gives a pitch of 21.
    while (y < image.height() && inked(y))
        ++y;
    while (y < image.height() && !inked(y))
        ++y;
    // Returns -1 when no second line is found. A glyph whose ink has a blank row inside it would
    // end the first line early, which is why callers use two alike lines such as "Hg".
    return y < image.height() ? y - first : -1;
}

} // namespace

class OverlaysTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before any test, so resources are loaded before the first widget is built.
    void initTestCase() { initResources(); }
    // Qt Test calls this after every test function, and after every data row.
    void cleanup()
    {
        ZELOverlayCenter::shared().setItem(std::nullopt);
        ZELModalCenter::shared().setItems({});
        // Menus and panels closed by the resets may be queued with deleteLater. Flushing them here
        // keeps them from surviving into the next test's findChild and visibility checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void placement_data()
    {
        // Each row passes an anchor rectangle and host size to placeOverlay with a menu width of
        // 140, and gives the expected origin and flip.
        QTest::addColumn<QRectF>("anchor");
        QTest::addColumn<QSizeF>("host");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<bool>("flipped");
        const QSizeF host(800, 600);
        // Placed below: y is the anchor's bottom of 126 plus a 6 pt gap, giving 132.
        QTest::newRow("room below") << QRectF(100, 100, 120, 26) << host << 100.0 << 132.0 << false;
        // When flipped, y is 6 above the anchor's top, 300 - 6 = 294. In selectThroughTheHost this
        // is where the menu's bottom edge lands.
        QTest::newRow("100 below, 300 above: flips") << QRectF(100, 300, 120, 200) << host << 100.0 << 294.0 << true;
        // With 100 pt below and only 150 above, the menu stays below at 500 + 6 = 506 even though
        // it has less room there.
        QTest::newRow("100 below, 150 above: stays below") << QRectF(100, 150, 120, 350) << host << 100.0 << 506.0 << false;
        // The anchor's bottom is 420, leaving 600 - 420 = 180 below, which is enough to stay
        // below.
        QTest::newRow("exactly 180 below: below") << QRectF(100, 394, 120, 26) << host << 100.0 << 426.0 << false;
        QTest::newRow("x = 2 clamps to 8") << QRectF(2, 100, 120, 26) << host << 8.0 << 132.0 << false;
        // The right edge keeps an 8 pt margin: 800 - 8 - 140 = 652.
        QTest::newRow("20 from right edge") << QRectF(780, 100, 20, 26) << host << 652.0 << 132.0 << false;
        // In a 150-wide host the right clamp would give 150 - 8 - 140 = 2; the left margin of 8
        // wins.
        QTest::newRow("narrow window: left edge at 8") << QRectF(50, 100, 60, 26) << QSizeF(150, 600) << 8.0 << 132.0 << false;
    }
    void placement()
    {
        QFETCH(QRectF, anchor);
        QFETCH(QSizeF, host);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(bool, flipped);
        const OverlayPlacement at = placeOverlay(anchor, 140, host);
        QCOMPARE(at.x, x);
        QCOMPARE(at.y, y);
        QCOMPARE(at.flipped, flipped);
    }

    void selectThroughTheHost()
    {
        Window w;
        // The State holds the chosen value; the select reads and writes it through binding().
        State<QString> choice(u"Local"_s);
        auto *select = new ZELSelect<QString>({u"Local"_s, u"Cloud"_s, u"Team"_s}, choice.binding(),
                                              [](const QString &s) { return s; }, std::nullopt, w.root);
        // The select's bottom is at 526, leaving 600 - 526 = 74 pt below.
        select->setGeometry(40, 500, 100, 26); // 74 pt below, 500 above: opens above
        select->show();
        auto *host = w.root->findChild<ZELOverlayHost *>();
        // An idle host shows nothing and lets mouse events pass through to the page.
        QVERIFY(!host->isShowing());
        QVERIFY(host->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(topLayerAt(w.root, QPoint(60, 510)), select); // clicks reach the page

        uitest::click(select);
        QVERIFY(select->isOpen());
        const auto &item = ZELOverlayCenter::shared().item();
        QVERIFY(item);
        // The anchor frame is the select's geometry in root coordinates, unchanged because root
        // fills the window.
        QCOMPARE(item->anchorFrame, QRectF(40, 500, 100, 26));
        // The select is only 100 wide, yet it asks for a 140-wide menu.
        QCOMPARE(item->preferredWidth, 140.0);
        QVERIFY(host->isShowing());
        QWidget *menu = item->content;
        // The menu is reparented into the overlay host rather than staying under the select.
        QCOMPARE(menu->parentWidget(), host);
        QCOMPARE(menu->geometry().bottom() + 1, 494); // 6 pt above the select
        QVERIFY(menu->width() >= 140);

        // Choosing the selected row writes the value again and closes.
        QSignalSpy writes(choice.notifier(), &Notifier::changed);
        select->chooseRow(0);
        // The notifier fires even though the value written equals the current one.
        QCOMPARE(writes.count(), 1);
        QVERIFY(!select->isOpen());
        QVERIFY(!ZELOverlayCenter::shared().item());

        // A click outside the menu closes it, and the select follows.
        uitest::click(select);
        QVERIFY(ZELOverlayCenter::shared().item());
        // The click lands on the host away from the menu, at a point where the page has nothing
        // else.
        uitest::click(host, QPoint(600, 50));
        QVERIFY(!ZELOverlayCenter::shared().item());
        QVERIFY(!select->isOpen());

        uitest::click(select);
        // Rows index the option list in order, so row 2 is "Team".
        select->chooseRow(2);
        QCOMPARE(choice.get(), u"Team"_s);
    }

    void selectWithoutHostDrawsInline()
    {
        // A bare window with no hosts installed, so the select has no overlay center path to use.
        QWidget window;
        window.resize(400, 300);
        State<int> value(2);
        // The 200.0 argument fixes the select's width, which the menu then copies.
        auto *select = makeSelect<int>({1, 2, 3}, value.binding(), 200.0, &window);
        select->move(20, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The label shows the bound value 2.
        QCOMPARE(select->currentLabel(), u"2"_s);
        QCOMPARE(select->width(), 200);
        uitest::click(select);
        // No overlay item is published; the select keeps its own menu widget instead.
        QVERIFY(!ZELOverlayCenter::shared().item());
        QWidget *menu = select->menu();
        QVERIFY(menu && menu->isVisible());
        // The menu opens at the select's x of 20, and 32 pt below the select's top of 40.
        QCOMPARE(menu->pos(), QPoint(20, 72));
        QCOMPARE(menu->width(), 200);
        select->chooseRow(2);
        QCOMPARE(value.get(), 3);
        QVERIFY(!select->isOpen());
    }

    void emptySelectMenu()
    {
        Window w;
        State<QString> choice(u"none"_s);
        // With no options the select still has a usable width of at least 90.
        auto *select = makeSelect<QString>({}, choice.binding(), std::nullopt, w.root);
        select->move(10, 10);
        select->show();
        QVERIFY(select->width() >= 90);
        uitest::click(select);
        QWidget *menu = ZELOverlayCenter::shared().item()->content;
        // The empty menu has no rows, so it has zero height, but it keeps the 140 minimum width.
        QCOMPARE(menu->height(), 0);
        QCOMPARE(menu->width(), 140);
    }

    void modalCentre()
    {
        auto &center = ZELModalCenter::shared();
        // Counts itemsChanged emissions from the shared center; cleanup empties the center
        // afterwards.
        QSignalSpy spy(&center, &ZELModalCenter::itemsChanged);
        const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid();
        center.append({a, 380, {}, nullptr, {}});
        center.append({b, 380, {}, nullptr, {}});
        center.append({c, 380, {}, nullptr, {}});
        // Drops the emissions caused by the appends, so only the removals are counted.
        spy.clear();
        // Removing an id that is not present still emits once and leaves all three items.
        center.remove(QUuid::createUuid());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(center.items().size(), 3);
        center.remove(b);
        QCOMPARE(center.items().size(), 2);
        // Removing the middle item keeps the others in their order.
        QCOMPARE(center.items()[0].id, a);
        QCOMPARE(center.items()[1].id, c);
    }

    void panelSizes_data()
    {
        // Each row sizes a panel for a host through modalPanelSize, with a content height function
        // that always answers 120.
        QTest::addColumn<QSizeF>("host");
        QTest::addColumn<double>("maxWidth");
        QTest::addColumn<bool>("itemPanel");
        QTest::addColumn<QSizeF>("expected");
        // 380 fits inside 800 - 48, so the dialog gets its full width and the content's 120
        // height.
        QTest::newRow("dialog in a wide window") << QSizeF(800, 600) << 380.0 << false << QSizeF(380, 120);
        // The width is limited to the host width less 48: 300 - 48 = 252.
        QTest::newRow("narrow window shrinks to width less 48") << QSizeF(300, 600) << 380.0 << false << QSizeF(252, 120);
        // An item panel takes the 680 cap as its height, not the content's 120, because 800 - 48 =
        // 752 leaves room for it.
        QTest::newRow("item panel is 680 tall when it fits") << QSizeF(1000, 800) << 600.0 << true << QSizeF(600, 680);
        // In a 500-high host the height becomes 500 - 48 = 452.
        QTest::newRow("short window: height less 48") << QSizeF(1000, 500) << 600.0 << true << QSizeF(600, 452);
    }
    void panelSizes()
    {
        QFETCH(QSizeF, host);
        QFETCH(double, maxWidth);
        QFETCH(bool, itemPanel);
        QFETCH(QSizeF, expected);
        // A maximum height is passed only for item panels, which is what switches the height rule.
        const auto size = modalPanelSize(host, maxWidth, itemPanel ? std::optional<qreal>(680) : std::nullopt, 0,
                                         [](qreal) { return 120.0; });
        QCOMPARE(size, expected);
    }

    void flagModalStacking()
    {
        Window w;
        State<bool> detail(true); // already true when attached: shows nothing
        State<bool> confirm(false);
        auto *presenter = new QWidget(w.root);
        // Panels built by the builder belong to a modal keyed on the detail flag, with a maximum
        // width of 600.
        zelModal(presenter, detail.binding(), 600, [] {
            auto *panel = new QLabel(u"Detail"_s);
            panel->setMinimumSize(200, 300);
            return panel;
        });
        int confirmed = 0;
        zelConfirm(presenter, u"Delete memory?"_s, confirm.binding(), u"This cannot be undone."_s, u"Delete"_s,
                   [&] { ++confirmed; }, true);
        QVERIFY(ZELModalCenter::shared().items().isEmpty());
        // The flag must go from false to true after attaching before a panel is appended.
        detail.set(false);
        detail.set(true);
        QCOMPARE(ZELModalCenter::shared().items().size(), 1);

        // The confirm dialog stacks on top and is 380 wide.
        confirm.set(true);
        // A copy of the list, so later changes to the center do not alter items while it is
        // indexed.
        const auto items = ZELModalCenter::shared().items();
        QCOMPARE(items.size(), 2);
        auto *host = w.root->findChild<ZELModalHost *>();
        // The second item is the top of the stack, the confirmation opened last.
        QWidget *dialog = host->panelFor(items[1].id);
        QVERIFY(dialog);
        QCOMPARE(dialog->width(), 380);
        // Centred horizontally in the 800-wide window, within a pixel of rounding.
        QVERIFY(qAbs(dialog->geometry().center().x() - 400) <= 1);

        // The root overlay host is silent while a panel is open.
        auto hosts = w.root->findChildren<ZELOverlayHost *>(Qt::FindDirectChildrenOnly);
        // Root has exactly one overlay host of its own among its direct children.
        QCOMPARE(hosts.size(), 1);
        QVERIFY(hosts[0]->testAttribute(Qt::WA_TransparentForMouseEvents));

        // Cancel closes the dialog only; the detail panel stays.
        auto *cancel = dialog->findChildren<ZelButton *>().first();
        QCOMPARE(cancel->text(), u"Cancel"_s);
        uitest::click(cancel);
        QVERIFY(!confirm.get());
        QCOMPARE(ZELModalCenter::shared().items().size(), 1);
        QCOMPARE(confirmed, 0);

        // The confirm button closes and then runs the action once.
        confirm.set(true);
        // Reopening creates a new item, so the panel is looked up again by the current top id.
        dialog = host->panelFor(ZELModalCenter::shared().items().last().id);
        auto *confirmButton = dialog->findChildren<ZelButton *>().last();
        QCOMPARE(confirmButton->text(), u"Delete"_s);
        uitest::click(confirmButton);
        // The action ran once, and the flag is already false after the click.
        QCOMPARE(confirmed, 1);
        QVERIFY(!confirm.get());
        QCOMPARE(ZELModalCenter::shared().items().size(), 1);

        // A click on the backdrop (the 24 pt margin included) closes the top panel and resets its flag.
        QWidget *detailFrame = host->panelFor(ZELModalCenter::shared().items().last().id);
        QWidget *layer = detailFrame->parentWidget();
        // A click inside the panel is taken by the panel, so the stack keeps its one item.
        uitest::click(layer, detailFrame->geometry().center());
        QCOMPARE(ZELModalCenter::shared().items().size(), 1);
        // The point (10, 10) lies in the 24 pt margin around the panel, so it reaches the
        // backdrop.
        uitest::click(layer, QPoint(10, 10));
        QVERIFY(ZELModalCenter::shared().items().isEmpty());
        QVERIFY(!detail.get());
        // With no panel left, the modal host lets mouse events through again.
        QVERIFY(host->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    void removingAPanelBelowTheTop()
    {
        Window w;
        State<bool> first(false), second(false);
        // Two modals on root with different widths, each driven by its own flag.
        zelModal(w.root, first.binding(), 500, [] { return new QLabel(u"first"_s); });
        zelModal(w.root, second.binding(), 400, [] { return new QLabel(u"second"_s); });
        first.set(true);
        second.set(true);
        // The id of the second, topmost panel, used to confirm that it survives.
        const QUuid top = ZELModalCenter::shared().items().last().id;
        // Clearing the lower flag removes only its own item; the one left is the top panel, with
        // its id unchanged.
        first.set(false);
        QCOMPARE(ZELModalCenter::shared().items().size(), 1);
        QCOMPARE(ZELModalCenter::shared().items().first().id, top);
    }

    void dismissFromInsideAndOutside()
    {
        Window w;
        // zelDismiss returns a callable. Called for a widget outside any panel, it changes
        // nothing.
        zelDismiss(w.root)(); // outside a panel: nothing happens
        State<bool> shown(false);
        // A QPointer, so the check below sees null if the header is deleted.
        QPointer<QWidget> closeButtonHolder;
        zelModal(w.root, shown.binding(), 420, [&] {
            auto *panel = new QWidget;
            auto *box = new QVBoxLayout(panel);
            auto *header = new ZELModalHeader(u"New memory"_s, std::nullopt, [] {});
            box->addWidget(header);
            closeButtonHolder = header;
            return panel;
        });
        shown.set(true);
        // The builder ran during set(true), so the header already exists.
        QVERIFY(closeButtonHolder);
        // Dismissing from a widget inside the panel resets that panel's flag and removes its item.
        zelDismiss(closeButtonHolder)();
        QVERIFY(!shown.get());
        QVERIFY(ZELModalCenter::shared().items().isEmpty());
    }

    void presenterGoneBeforeDismissal()
    {
        Window w;
        auto *presenter = new QWidget(w.root);
        // Held in a unique_ptr so the flag can be destroyed before dismissal.
        auto flag = std::make_unique<State<bool>>(false);
        zelModal(presenter, flag->binding(), 380, [] { return new QLabel(u"x"_s); });
        flag->set(true);
        // Copies the stored dismiss callable, so the call below does not depend on the item it
        // came from.
        const auto dismiss = ZELModalCenter::shared().items().first().dismiss;
        delete presenter;
        flag.reset();
        // Both the presenter and the flag's State are gone by now.
        dismiss(); // the panel still closes
        QVERIFY(ZELModalCenter::shared().items().isEmpty());
    }

    void itemModal()
    {
        Window w;
        // A default-constructed State that holds an empty optional, so no panel opens until a card
        // is set.
        State<std::optional<Card>> card;
        int builds = 0;
        zelModal<Card>(w.root, card.binding(), 560, [&](const Card &c) {
            ++builds;
            return new QLabel(c.title);
        });
        card.set(Card{u"a"_s, u"Alpha"_s});
        QCOMPARE(ZELModalCenter::shared().items().size(), 1);
        // Item modals are capped at a height of 680.
        QCOMPARE(ZELModalCenter::shared().items().first().maxHeight, std::optional<qreal>(680));
        const QUuid first = ZELModalCenter::shared().items().first().id;

        card.set(Card{u"a"_s, u"Alpha renamed"_s}); // same id: the old content stays
        // The builder was not run again for the same id.
        QCOMPARE(builds, 1);
        QCOMPARE(ZELModalCenter::shared().items().first().id, first);

        card.set(Card{u"b"_s, u"Beta"_s}); // another id replaces the panel
        QCOMPARE(builds, 2);
        QCOMPARE(ZELModalCenter::shared().items().size(), 1);
        QVERIFY(ZELModalCenter::shared().items().first().id != first);

        // Dismissing an item modal empties the optional.
        ZELModalCenter::shared().items().first().dismiss();
        QVERIFY(!card.get());
        QVERIFY(ZELModalCenter::shared().items().isEmpty());
    }

    void selectInsidePanelUsesTheModalHostsOverlay()
    {
        Window w;
        State<bool> shown(false);
        State<QString> choice(u"a"_s);
        // Filled in by the builder, so the test can reach the select created inside the panel.
        QPointer<SelectBase> select;
        zelModal(w.root, shown.binding(), 380, [&] {
            auto *panel = new QWidget;
            panel->setMinimumSize(300, 200);
            select = makeSelect<QString>({u"a"_s, u"b"_s}, choice.binding(), std::nullopt, panel);
            select->move(20, 20);
            return panel;
        });
        shown.set(true);
        uitest::click(select);
        QVERIFY(ZELOverlayCenter::shared().item());
        auto *modalHost = w.root->findChild<ZELModalHost *>();
        // The modal host has its own overlay host; a menu opened from inside a panel goes there.
        auto *inner = modalHost->findChild<ZELOverlayHost *>();
        QVERIFY(inner && inner->isShowing());
        QCOMPARE(ZELOverlayCenter::shared().item()->content->parentWidget(), inner);
        auto *rootHost = w.root->findChildren<ZELOverlayHost *>(Qt::FindDirectChildrenOnly).first();
        // The root overlay host stays idle while the panel's own host shows the menu.
        QVERIFY(!rootHost->isShowing());
    }

    void longMessagesMakeTallerDialogs()
    {
        Window w;
        State<bool> shortOne(false), longOne(false);
        zelAlert(w.root, u"Done"_s, shortOne.binding(), u"Saved."_s);
        QString many;
        for (int i = 0; i < 12; ++i)
            many += u"This line of the message is long enough to wrap inside the dialog. "_s;
        zelAlert(w.root, u"Done"_s, longOne.binding(), many);
        shortOne.set(true);
        longOne.set(true);
        auto *host = w.root->findChild<ZELModalHost *>();
        const auto items = ZELModalCenter::shared().items();
        QWidget *small = host->panelFor(items[0].id);
        QWidget *tall = host->panelFor(items[1].id);
        // A tall dialog means the panel grew with its message rather than clipping it.
        QVERIFY(tall->height() > small->height() + 100);
        auto *message = tall->findChild<QLabel *>(u"message"_s);
        // The label is at least as tall as its text needs at its width, so no wrapped line is
        // hidden.
        QVERIFY(message->height() >= message->heightForWidth(message->width()));
        // Without a message the button row sits 14 pt under the title.
        State<bool> bare(false);
        zelAlert(w.root, u"Done"_s, bare.binding(), std::nullopt);
        bare.set(true);
        QWidget *panel = host->panelFor(ZELModalCenter::shared().items().last().id);
        auto *title = panel->findChild<QLabel *>(u"title"_s);
        auto *ok = panel->findChild<ZelButton *>();
        // geometry().bottom() is top + height - 1, so subtracting it and 1 leaves the gap between
        // title and button. For example, a title ending at 40 and a button starting at 55 gives
        // 14.
        QCOMPARE(ok->geometry().top() - title->geometry().bottom() - 1, 14);
    }

    // A message far past a label's cut is shown, described and copied whole, its last line
    // included. A window with room for it shows the dialog as tall as its text; a shorter one
    // keeps the dialog inside it and scrolls the message, so that every line and the buttons can
    // be reached.
    void longMessagesAreNeverCut_data()
    {
        QTest::addColumn<bool>("alert");
        QTest::addColumn<int>("windowHeight");
        // 2600 pt is meant to leave room for the whole message; 600 is not.
        QTest::newRow("alert, tall window") << true << 2600;
        QTest::newRow("alert, short window") << true << 600;
        QTest::newRow("confirmation, short window") << false << 600;
    }
    void longMessagesAreNeverCut()
    {
        QFETCH(bool, alert);
        QFETCH(int, windowHeight);
        // The tail holds a tag and a dash, so a cut or altered end would fail the exact
        // comparisons that follow.
        const QString text = olvane::test::readingProse(5000) + u"\n<b>last line</b> of the text \u2014 END"_s;
        Window w({800, windowHeight});
        State<bool> shown(false);
        if (alert)
            zelAlert(w.root, u"Import failed"_s, shown.binding(), text);
        else
            zelConfirm(w.root, u"Delete memory?"_s, shown.binding(), text, u"Delete"_s, [] {});
        shown.set(true);
        QWidget *frame = w.root->findChild<ZELModalHost *>()->panelFor(ZELModalCenter::shared().items().first().id);
        auto *dialog = frame->findChild<DialogPanel *>();
        auto *message = frame->findChild<QLabel *>(u"message"_s);
        QCOMPARE(message->text(), text);
        QCOMPARE(QAccessible::queryAccessibleInterface(dialog)->text(QAccessible::Description), text);
        if (alert) {
            // The message is looked up as a QLabel but is a SpacedLabel, which provides selectAll
            // and selection.
            static_cast<SpacedLabel *>(message)->selectAll();
            QCOMPARE(static_cast<SpacedLabel *>(message)->selection(), text);
        }

        // The dialog keeps 24 pt from the window's edges, with its button inside it.
        QVERIFY(QRect(24, 24, 800 - 48, windowHeight - 48).contains(frame->geometry()));
        auto *button = dialog->findChildren<ZelButton *>().last();
        // The last button's rectangle, mapped into the frame, lies wholly inside the frame.
        QVERIFY(frame->rect().contains(QRect(button->mapTo(frame, QPoint()), button->size())));
        // Every line of the message is laid out, and scrolling reaches the last.
        auto *area = frame->findChild<QScrollArea *>();
        QVERIFY(message->height() >= message->heightForWidth(message->width()));
        QScrollBar *bar = area->verticalScrollBar();
        // The dialog fits when the window exceeds the layout's natural height plus the 24 pt
        // margins on top and bottom.
        const bool fits = windowHeight > frame->layout()->heightForWidth(frame->width()) + 48;
        QCOMPARE(bar->maximum() > 0, !fits);
        // The scroll range plus the visible viewport equals the label's full height, so scrolling
        // to the end reaches its last line.
        QCOMPARE(bar->maximum() + area->viewport()->height(), message->height());
        if (fits)
            QCOMPARE(frame->height(), frame->layout()->heightForWidth(frame->width()));
    }

    // A message that scrolls in a short window is a Tab stop named by the dialog's title, and the
    // keys scroll it; one shown whole is passed by. The keyboard starts on the first button.
    void scrollingMessageTakesTheKeyboard_data()
    {
        QTest::addColumn<bool>("alert");
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("alert, short window") << true << 400 << true;
        QTest::newRow("confirmation, short window") << false << 400 << true;
        QTest::newRow("alert, tall window") << true << 2600 << false;
    }
    void scrollingMessageTakesTheKeyboard()
    {
        QFETCH(bool, alert);
        QFETCH(int, windowHeight);
        QFETCH(bool, scrolls);
        Window w({800, windowHeight});
        // The window is activated so keyboard focus and Tab moves are delivered to it.
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        const QString title = alert ? u"Import failed"_s : u"Delete memory?"_s;
        State<bool> shown(false);
        if (alert)
            zelAlert(w.root, title, shown.binding(), olvane::test::readingProse(5000));
        else
            zelConfirm(w.root, title, shown.binding(), olvane::test::readingProse(5000), u"Delete"_s, [] {});
        shown.set(true);
        QWidget *frame = w.root->findChild<ZELModalHost *>()->panelFor(ZELModalCenter::shared().items().first().id);
        auto *area = frame->findChild<QScrollArea *>();
        const auto buttons = frame->findChildren<ZelButton *>();
        QCOMPARE(buttons.first()->text(), alert ? u"OK"_s : u"Cancel"_s);
        // When the dialog opens, the keyboard starts on the first button.
        QCOMPARE(QApplication::focusWidget(), buttons.first());
        QScrollBar *bar = area->verticalScrollBar();
        QCOMPARE(bar->maximum() > 0, scrolls);
        // The message comes before the buttons.
        QTest::keyClick(buttons.first(), Qt::Key_Backtab);
        // Backtab from the first button lands on the scroll area when it scrolls. Otherwise focus
        // wraps to the last button.
        QCOMPARE(QApplication::focusWidget(), scrolls ? static_cast<QWidget *>(area) : buttons.last());
        if (!scrolls)
            return;
        QCOMPARE(area->accessibleName(), title);
        QTest::keyClick(area, Qt::Key_Down);
        // One Down press moves the scroll bar by one single step from 0.
        QCOMPARE(bar->value(), bar->singleStep());
        QTest::keyClick(area, Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum());
        QTest::keyClick(area, Qt::Key_Home);
        QCOMPARE(bar->value(), 0);
    }

    // An engine's error body of a megabyte: the alert opens with the beginning of its message in
    // place and takes the rest in over the next passes of the event loop, rather than laying the
    // whole out first; it then shows, describes and copies the message whole.
    void hugeMessageOpensBeforeItIsLaidOut()
    {
        Window w;
        // The text has 1 << 20 = 1,048,576 characters.
        const QString text = olvane::test::readingProse(1 << 20);
        State<bool> shown(false);
        zelAlert(w.root, u"Import failed"_s, shown.binding(), text);
        shown.set(true);
        QWidget *frame = w.root->findChild<ZELModalHost *>()->panelFor(ZELModalCenter::shared().items().first().id);
        QVERIFY(frame->isVisible());
        auto *message = frame->findChild<ReadingText *>(u"message"_s);
        QVERIFY(message);
        QVERIFY(message->isVisible());
        // Right after opening, the text has not finished loading.
        QVERIFY(!message->isSettled());
        // Under a quarter of the text is in the document so far, fewer than 262,144 characters.
        QVERIFY(message->document()->characterCount() < text.size() / 4);
        auto *dialog = frame->findChild<DialogPanel *>();
        // The accessible description already carries the whole text before the view has settled.
        QCOMPARE(QAccessible::queryAccessibleInterface(dialog)->text(QAccessible::Description), text);
        QVERIFY(QRect(24, 24, 800 - 48, 600 - 48).contains(frame->geometry()));
        auto *ok = dialog->findChildren<ZelButton *>().last();
        QVERIFY(frame->rect().contains(QRect(ok->mapTo(frame, QPoint()), ok->size())));

        // Lets the event loop run for up to 20 seconds while the rest of the text is fed in.
        QTRY_VERIFY_WITH_TIMEOUT(message->isSettled(), 20000);
        QCOMPARE(message->text(), text);
        message->selectAll();
        message->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
    }

    // An alert's message is selected by dragging over it and copied with the keyboard; a
    // confirmation's is not.
    void alertMessageIsSelectable_data()
    {
        QTest::addColumn<bool>("alert");
        QTest::newRow("alert") << true;
        QTest::newRow("confirmation") << false;
    }
    void alertMessageIsSelectable()
    {
        QFETCH(bool, alert);
        Window w;
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        State<bool> shown(false);
        const QString text = u"Your key was stored."_s;
        if (alert)
            zelAlert(w.root, u"Saved"_s, shown.binding(), text);
        else
            zelConfirm(w.root, u"Store the key?"_s, shown.binding(), text, u"Store"_s, [] {});
        shown.set(true);
        auto *host = w.root->findChild<ZELModalHost *>();
        QWidget *panel = host->panelFor(ZELModalCenter::shared().items().first().id);
        auto *message = panel->findChild<QLabel *>(u"message"_s);
        // Seeds the clipboard, so an unchanged clipboard shows that nothing was copied.
        QGuiApplication::clipboard()->setText(u"before"_s);
        const int middle = message->height() / 2;
        // Drags across the message's middle row from its left edge to its right.
        QTest::mousePress(message, Qt::LeftButton, {}, QPoint(0, middle));
        QTest::mouseMove(message, QPoint(message->width() - 1, middle));
        QTest::mouseRelease(message, Qt::LeftButton, {}, QPoint(message->width() - 1, middle));
        QTest::keyClick(message, Qt::Key_C, Qt::ControlModifier);
        // Only the alert replaces the clipboard with the message.
        QCOMPARE(QGuiApplication::clipboard()->text(), alert ? text : u"before"_s);
        QCOMPARE(message->focusPolicy(), alert ? Qt::ClickFocus : Qt::NoFocus); // Tab passes it by
        auto *button = panel->findChildren<ZelButton *>().last();
        QCOMPARE(button->text(), alert ? u"OK"_s : u"Store"_s);
        // The last button closes the dialog in both cases, resetting the flag.
        uitest::click(button);
        QVERIFY(!shown.get());
    }

    // A message's lines lie 3 pt further apart than a plain label's in the same font.
    void messageLinesAreSpaced()
    {
        Window w;
        State<bool> shown(false);
        // Two alike lines, so linePitch measures from the top of one to the top of the other.
        zelAlert(w.root, u"Saved"_s, shown.binding(), u"Hg\nHg"_s);
        shown.set(true);
        QWidget *panel = w.root->findChild<ZELModalHost *>()->panelFor(ZELModalCenter::shared().items().first().id);
        auto *message = panel->findChild<QLabel *>(u"message"_s);
        // A plain label with the same text, font and width is the baseline.
        QLabel plain(message->text());
        plain.setFont(message->font());
        plain.resize(message->width(), plain.heightForWidth(message->width()));
        // The baseline must find both lines, or the comparison below would mean nothing.
        QVERIFY(linePitch(&plain) > 0);
        // Allows a pixel of rounding around the 3 pt difference.
        QVERIFY(qAbs(linePitch(message) - linePitch(&plain) - 3) <= 1);
        QVERIFY(message->height() >= message->heightForWidth(message->width()));
    }

    // The backdrop dims the whole window from the entrance's first frame on; only the panel grows.
    void entranceGrowsThePanelOnly()
    {
        // Animations advance only when the test advances this clock.
        uitest::ManualAnimationClock clock;
        Window w;
        State<bool> shown(false);
        zelConfirm(w.root, u"Delete memory?"_s, shown.binding(), std::nullopt, u"Delete"_s, [] {});
        // The corner's colour before any panel opens.
        const QColor undimmed = w.window.grab().toImage().pixelColor(0, 0);
        shown.set(true);
        QWidget *frame = w.root->findChild<ZELModalHost *>()->panelFor(ZELModalCenter::shared().items().first().id);
        // A point 12 pt left of the panel, inside the backdrop and outside the growing panel.
        const QPoint besideThePanel(frame->geometry().left() - 12, frame->geometry().center().y());
        for (const int ms : {16, 34, 100}) {
            // Advances 16, then 18, then 84 ms, so the clock reaches 16, 34 and then 118 ms.
            clock.advance(ms == 16 ? 16 : ms - 16);
            const QImage frameShot = w.window.grab().toImage();
            const QColor dimmed = frameShot.pixelColor(besideThePanel);
            // Both window corners match the point beside the panel, so the backdrop covers the
            // whole window evenly at every step.
            QCOMPARE(frameShot.pixelColor(0, 0), dimmed);
            QCOMPARE(frameShot.pixelColor(frameShot.width() - 1, frameShot.height() - 1), dimmed);
            // The darkening is compared with the undimmed colour only at the last step.
            if (ms == 100)
                QVERIFY(dimmed.lightness() < undimmed.lightness());
        }
    }

    // A chosen row closes the select in 0.1 s; a click on its button closes it in 0.12 s.
    void selectClosesQuicklyOnceARowIsChosen_data()
    {
        QTest::addColumn<bool>("byRow");
        QTest::addColumn<int>("closeMs");
        QTest::newRow("row chosen") << true << 100;
        QTest::newRow("button clicked") << false << 120;
    }
    void selectClosesQuicklyOnceARowIsChosen()
    {
        QFETCH(bool, byRow);
        QFETCH(int, closeMs);
        uitest::ManualAnimationClock clock;
        Window w;
        State<QString> choice(u"Local"_s);
        auto *select = makeSelect<QString>({u"Local"_s, u"Cloud"_s}, choice.binding(), std::nullopt, w.root);
        select->setGeometry(40, 40, 120, 26);
        select->show();
        select->setOpen(true);
        // 200 ms is enough for the select to open fully, so its open look reaches 1.0.
        clock.advance(200);
        QCOMPARE(select->openLook(), 1.0);
        if (byRow)
            select->chooseRow(1);
        else
            select->setOpen(false);
        // Just before the end of the close, which is 95 ms for a chosen row and 115 ms for the
        // button, the look is still above zero.
        clock.advance(closeMs - 5);
        QVERIFY(select->openLook() > 0);
        clock.advance(5);
        // Five more milliseconds bring the look exactly to zero.
        QCOMPARE(select->openLook(), 0.0);
    }

    // The menu leaves as it came, as quickly as the select closes: fading while it moves 4 pt up,
    // with or without a host, however it was closed. Then it is gone.
    void selectMenuLeavesAsItCame_data()
    {
        QTest::addColumn<bool>("hosted");
        QTest::addColumn<QString>("closedBy");
        QTest::addColumn<int>("leaveMs");
        QTest::newRow("row chosen") << true << u"row"_s << 100;
        QTest::newRow("button clicked") << true << u"button"_s << 120;
        QTest::newRow("click outside") << true << u"outside"_s << 120;
        QTest::newRow("inline, row chosen") << false << u"row"_s << 100;
    }
    void selectMenuLeavesAsItCame()
    {
        QFETCH(bool, hosted);
        QFETCH(QString, closedBy);
        QFETCH(int, leaveMs);
        uitest::ManualAnimationClock clock;
        QWidget bare;
        bare.resize(800, 600);
        // Emplaced only for hosted rows; inline rows use the bare window instead.
        std::optional<Window> w;
        QWidget *root = &bare;
        if (hosted) {
            w.emplace();
            root = w->root;
        } else {
            bare.show();
            QVERIFY(QTest::qWaitForWindowExposed(&bare));
        }
        State<QString> choice(u"Local"_s);
        auto *select = makeSelect<QString>({u"Local"_s, u"Cloud"_s}, choice.binding(), std::nullopt, root);
        select->setGeometry(40, 40, 120, 26);
        select->show();
        select->setOpen(true);
        clock.advance(200);
        // A QPointer, so the test can see when the menu is deleted.
        QPointer<QWidget> menu = select->menu();
        QVERIFY(menu && menu->isVisible());
        const QRect place = menu->geometry();

        if (closedBy == u"row")
            select->chooseRow(1);
        else if (closedBy == u"button")
            select->setOpen(false);
        else
            uitest::click(root->findChild<ZELOverlayHost *>(), QPoint(600, 500));
        QVERIFY(!select->isOpen());
        // Halfway through the exit: 50 ms for a chosen row, 60 ms otherwise.
        clock.advance(leaveMs / 2);
        QVERIFY(menu && menu->isVisible());
        // The widget does not move; the upward motion comes from the effect's offset.
        QCOMPARE(menu->geometry(), place);
        const auto *effect = qobject_cast<MotionEffect *>(menu->graphicsEffect());
        QVERIFY(effect);
        QVERIFY(effect->opacity() > 0 && effect->opacity() < 1);
        // Midway, the offset lies between 0 and the full 4 pt rise.
        QVERIFY(effect->offsetY() < 0 && effect->offsetY() > -4);
        QVERIFY(menu->testAttribute(Qt::WA_TransparentForMouseEvents)); // a click goes past it

        clock.advance(leaveMs - leaveMs / 2);
        QVERIFY(!menu || !menu->isVisible());
        // The menu is queued for deletion after its exit, and the flush destroys it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!menu);
    }

    // The hosts lie over the whole window and are shown only while they show something: a visible
    // host, even an empty one, has every repaint under it composed through it. The modal host stays
    // up while the picture of a closed panel fades out.
    void idleHostsAreHidden()
    {
        Window w;
        auto *overlay = w.root->findChildren<ZELOverlayHost *>(Qt::FindDirectChildrenOnly).first();
        auto *modal = w.root->findChild<ZELModalHost *>();
        // Both hosts start hidden in a window with nothing open.
        QVERIFY(!overlay->isVisible());
        QVERIFY(!modal->isVisible());

        State<QString> choice(u"a"_s);
        auto *select = makeSelect<QString>({u"a"_s, u"b"_s}, choice.binding(), std::nullopt, w.root);
        select->setGeometry(40, 40, 100, 26);
        select->show();
        uitest::click(select);
        QVERIFY(overlay->isVisible());
        QCOMPARE(topLayerAt(w.root, QPoint(600, 50)), overlay); // its catcher closes the menu
        select->chooseRow(1);
        QVERIFY(overlay->isVisible()); // while the menu fades out
        // No manual clock is used here, so QTRY polls in real time until the fade ends.
        QTRY_VERIFY(!overlay->isVisible());

        State<bool> shown(false);
        zelModal(w.root, shown.binding(), 400, [] { return new QLabel(u"panel"_s); });
        shown.set(true);
        QVERIFY(modal->isVisible());
        QVERIFY(!overlay->isVisible()); // silent under a panel
        shown.set(false);
        // The modal host stays visible while the closed panel fades out.
        QVERIFY(modal->isVisible());
        QTRY_VERIFY(!modal->isVisible());
        // With both hosts hidden and nothing else at (600, 50), no child of root is there.
        QCOMPARE(topLayerAt(w.root, QPoint(600, 50)), nullptr);
    }

    // A widget the page adds while a panel is open lies under the backdrop too: a click there
    // closes the panel and presses nothing.
    void pageWidgetsAddedLaterStayUnderTheBackdrop()
    {
        Window w;
        State<bool> shown(false);
        zelAlert(w.root, u"Saved"_s, shown.binding(), std::nullopt);
        shown.set(true);
        // Added after the panel opened, at (10, 10), inside the backdrop's 24 pt margin.
        auto *late = new QPushButton(u"Late"_s, w.root);
        late->setGeometry(10, 10, 80, 30);
        late->show();
        int presses = 0;
        connect(late, &QPushButton::pressed, [&] { ++presses; });
        // A click goes to the widget on top at its point.
        QWidget *top = w.window.childAt(QPoint(20, 20));
        uitest::click(top, top->mapFrom(&w.window, QPoint(20, 20)));
        // The button received no press, and the click closed the panel.
        QCOMPARE(presses, 0);
        QVERIFY(!shown.get());
    }
};

// Creates the application object and runs every private slot as a test. The .moc include provides
// the meta-object code for this file's Q_OBJECT class.
QTEST_MAIN(OverlaysTest)
#include "tst_overlays.moc"
