/*
 * Renders the kit's controls offscreen into PNG files for people to inspect, in a light and a dark
 * pass. Each scene function fills a fresh Canvas with rows of controls and captions. renderCanvas
 * lays the canvas out, runs the one-shot afterLayout hook a scene may have set, and paints it at
 * twice its size. The scenes test saves each picture and stacks them into a gallery, while the
 * focus and modal tests capture frames into side-by-side sheets. Scene functions keep their State
 * objects static so bindings outlive each canvas, and the shared modal centre is emptied after
 * every scene.
 */
#include "KitFixture.h"
#include "ui/Kit.h"

#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace olvane::ui;
using namespace Qt::Literals::StringLiterals;

// Writes a picture of every control in each of its states, light and dark, for people to look at:
// $OLVANE_BUILD_DIR/screenshots/ui/<scene>-<appearance>.png and gallery-<appearance>.png.
namespace {

// Pixels per logical unit in every saved image: a 560 by 300 canvas becomes a 1120 by 600 image.
constexpr qreal scale = 2.0;

// A page-coloured surface holding one scene, in a chosen appearance.
class Canvas : public QWidget
{
public:
    // Installs the QVBoxLayout that box() casts back to; scene functions add all their rows
    // through it.
    explicit Canvas(bool dark)
    {
        uitest::setAppearance(this, dark);
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(16, 16, 16, 16);
        box->setSpacing(10);
    }
    QVBoxLayout *box() const { return static_cast<QVBoxLayout *>(layout()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Fills the whole widget with the page colour for the appearance set on it, which scenes()
        // later reads back from a corner pixel.
        p.fillRect(rect(), ZEL::bgPage.resolve(this));
    }
};

// Small faint label used both for row titles and for the state written under each control.
QWidget *caption(const QString &text, QWidget *parent)
{
    return new ZelLabel(text, systemFont(10, QFont::Normal, true), ZEL::inkFaint, parent);
}

// One row of controls, each with its state written under it.
QHBoxLayout *stateRow(Canvas *canvas, const QString &title)
{
    // The caption goes into the canvas layout before the row, so the title sits above the controls
    // the caller then adds.
    canvas->box()->addWidget(caption(title, canvas));
    auto *row = new QHBoxLayout;
    row->setSpacing(18);
    canvas->box()->addLayout(row);
    return row;
}

void addState(QHBoxLayout *row, QWidget *control, const QString &state)
{
    auto *cell = new QVBoxLayout;
    cell->setSpacing(4);
    cell->addWidget(control, 0, Qt::AlignLeft);
    // The caption takes the control's parent, so both belong to the canvas even though the cell
    // layout is not yet attached to it.
    cell->addWidget(caption(state, control->parentWidget()), 0, Qt::AlignLeft);
    row->addLayout(cell);
}

void focus(QWidget *field)
{
    // Delivers FocusIn straight to the field so it paints its focused look on a canvas that is
    // never shown or activated.
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(field, &in);
}

using Build = std::function<void(Canvas *)>;

// Something a scene does once its controls have their final places (opening a menu).
std::function<void()> afterLayout;

void buttons(Canvas *c)
{
    // Each style is drawn in four states; pressed is hover plus setDown, since a real press would
    // also have the pointer over the button.
    const QList<std::pair<QString, ButtonStyle>> styles = {{u"ZELPrimary"_s, ZELPrimary{}},
                                                           {u"ZELSecondary"_s, ZELSecondary{}},
                                                           {u"ZELGhost"_s, ZELGhost{ZELControlSize::regular, ZEL::inkMid}},
                                                           {u"ZELDanger"_s, ZELDanger{}}};
    for (const auto &[name, style] : styles) {
        QHBoxLayout *row = stateRow(c, name);
        for (const QString &state : {u"rest"_s, u"hovered"_s, u"pressed"_s, u"disabled"_s}) {
            auto *b = new ZelButton(u"Save memory"_s, style, c);
            if (state == u"hovered"_s)
                uitest::hover(b, true);
            if (state == u"pressed"_s) {
                uitest::hover(b, true);
                b->setDown(true);
            }
            if (state == u"disabled"_s)
                b->setEnabled(false);
            addState(row, b, state);
        }
        // The trailing stretch keeps each row's cells packed to the left instead of spread across
        // the canvas width.
        row->addStretch(1);
    }
    QHBoxLayout *sizes = stateRow(c, u"sizes, with a symbol"_s);
    for (const auto &[label, size] : {std::pair{u"small"_s, ZELControlSize::small}, std::pair{u"regular"_s, ZELControlSize::regular},
                                      std::pair{u"large"_s, ZELControlSize::large}})
        addState(sizes, new ZelButton(u"Retry"_s, u"arrow.clockwise"_s, ZELPrimary{size}, c), label);
    sizes->addStretch(1);
}

void toggles(Canvas *c)
{
    // Static so the bindings stay valid after the function returns and across both appearance
    // passes; off and on each feed several controls.
    static State<bool> off(false), on(true);
    QHBoxLayout *row = stateRow(c, u"ZELToggle"_s);
    addState(row, new ZELToggle(off.binding(), std::nullopt, systemFont(13), c), u"off"_s);
    auto *hoveredOff = new ZELToggle(off.binding(), std::nullopt, systemFont(13), c);
    uitest::hover(hoveredOff, true);
    addState(row, hoveredOff, u"off hovered"_s);
    addState(row, new ZELToggle(on.binding(), std::nullopt, systemFont(13), c), u"on"_s);
    auto *hoveredOn = new ZELToggle(on.binding(), std::nullopt, systemFont(13), c);
    uitest::hover(hoveredOn, true);
    addState(row, hoveredOn, u"on hovered"_s);
    addState(row, new ZELToggle(on.binding(), u"Launch at login"_s, systemFont(13), c), u"with label"_s);
    row->addStretch(1);

    QHBoxLayout *checks = stateRow(c, u"ZELCheck"_s);
    addState(checks, new ZELCheck(off.binding(), c), u"off"_s);
    auto *hoveredCheck = new ZELCheck(off.binding(), c);
    uitest::hover(hoveredCheck, true);
    addState(checks, hoveredCheck, u"off hovered"_s);
    addState(checks, new ZELCheck(on.binding(), c), u"on"_s);
    checks->addStretch(1);

    QHBoxLayout *icons = stateRow(c, u"ZELIconButton"_s);
    addState(icons, new ZELIconButton(u"xmark"_s, 24, 10, u"Close"_s, [] {}, c), u"rest"_s);
    auto *hoveredIcon = new ZELIconButton(u"trash"_s, 24, 12, std::nullopt, [] {}, c);
    uitest::hover(hoveredIcon, true);
    addState(icons, hoveredIcon, u"hovered"_s);
    icons->addStretch(1);
}

void inputs(Canvas *c)
{
    static State<double> lo(0), mid(0.5), hi(1);
    QHBoxLayout *sliders = stateRow(c, u"ZELSlider (160 wide)"_s);
    addState(sliders, new ZELSlider(lo.binding(), {0, 1}, 160, c), u"lower bound"_s);
    addState(sliders, new ZELSlider(mid.binding(), {0, 1}, 160, c), u"middle"_s);
    addState(sliders, new ZELSlider(hi.binding(), {0, 1}, 160, c), u"upper bound"_s);
    sliders->addStretch(1);

    static State<int> count(3);
    QHBoxLayout *steppers = stateRow(c, u"ZELStepper"_s);
    addState(steppers, new ZELStepper(count.binding(), {0, 10}, 1, c), u"rest"_s);
    steppers->addStretch(1);

    static State<QString> period(u"Week"_s);
    QHBoxLayout *segments = stateRow(c, u"ZELSegmented"_s);
    auto *segmented = new ZELSegmented<QString>({u"Day"_s, u"Week"_s, u"Month"_s}, period.binding(),
                                                [](const QString &s) { return s; }, c);
    addState(segments, segmented, u"Week selected"_s);
    auto *hovered = new ZELSegmented<QString>({u"Day"_s, u"Week"_s, u"Month"_s}, period.binding(),
                                              [](const QString &s) { return s; }, c);
    // The first direct child is taken as the first segment, matching the Day hovered caption.
    uitest::hover(hovered->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).first(), true);
    addState(segments, hovered, u"Day hovered"_s);
    segments->addStretch(1);
}

void selects(Canvas *c)
{
    static State<QString> space(u"Session"_s);
    const QList<QString> options = {u"User"_s, u"Session"_s, u"Agent"_s, u"Org"_s};
    auto display = [](const QString &s) { return s; };
    QHBoxLayout *row = stateRow(c, u"ZELSelect"_s);
    addState(row, new ZELSelect<QString>(options, space.binding(), display, 140.0, c), u"closed"_s);
    auto *hovered = new ZELSelect<QString>(options, space.binding(), display, 140.0, c);
    uitest::hover(hovered, true);
    addState(row, hovered, u"hovered"_s);
    auto *open = new ZELSelect<QString>(options, space.binding(), display, 140.0, c);
    addState(row, open, u"open (menu below)"_s);
    row->addStretch(1);
    // Leaves room under the row so the open menu is drawn inside the canvas instead of being cut
    // off at its bottom edge.
    c->box()->addSpacing(140);
    c->setMinimumWidth(560);
    // Opening waits until renderCanvas has settled the layout, so the menu is placed from the
    // select's final position; the lambda holds a raw pointer that is valid while this canvas
    // lives.
    afterLayout = [open] { open->setOpen(true); };
}

void fields(Canvas *c)
{
    QHBoxLayout *chrome = stateRow(c, u"zelField"_s);
    for (const QString &state : {u"rest"_s, u"hovered"_s, u"focused"_s, u"compact"_s}) {
        auto *edit = new QLineEdit(u"Memory title"_s, c);
        // The second argument is true only for the compact state.
        ZELFieldChrome *field = zelField(edit, state == u"compact"_s);
        field->setFixedWidth(180);
        if (state == u"hovered"_s)
            uitest::hover(field, true);
        // Focus goes to the line edit inside the chrome, not to the chrome itself.
        if (state == u"focused"_s)
            focus(edit);
        addState(chrome, field, state);
    }
    chrome->addStretch(1);
    static State<QString> empty, filled(u"brain"_s);
    QHBoxLayout *search = stateRow(c, u"ZELSearchField"_s);
    // Captures search and c by reference; it is only called within this function, while both are
    // alive.
    auto add = [&](State<QString> &s, const QString &state, std::optional<QString> hint, bool focused) {
        auto *f = new ZELSearchField(s.binding(), u"Search"_s, hint, c);
        f->setFixedWidth(200);
        if (focused)
            focus(f->field());
        addState(search, f, state);
    };
    add(empty, u"empty, hint"_s, u"Ctrl K"_s, false);
    add(filled, u"text: clear button"_s, u"Ctrl K"_s, false);
    // The focused case has no hint, so the field is also pictured without one.
    add(empty, u"focused"_s, std::nullopt, true);
    search->addStretch(1);
}

void headers(Canvas *c)
{
    // No side or top margin, so the page header and band run edge to edge.
    c->box()->setContentsMargins(0, 0, 0, 16);
    c->box()->addWidget(new ZELPageHeader(u"Memories"_s, {new ZelButton(u"New memory"_s, u"plus"_s, ZELPrimary{ZELControlSize::small})}, c));
    auto *bandRow = new QWidget;
    auto *bandBox = new QHBoxLayout(bandRow);
    bandBox->setContentsMargins(0, 0, 0, 0);
    static State<QString> query;
    bandBox->addWidget(new ZELSearchField(query.binding(), u"Filter"_s, std::nullopt, bandRow));
    bandBox->addStretch(1);
    c->box()->addWidget(new ZELHeaderBand(bandRow, c));
    c->box()->addWidget(new ZELModalHeader(u"Memory detail"_s, u"episodic · created hace 3d"_s, [] {}, c));
    c->box()->addWidget(new ZELModalHeader(u"A long modal title that wraps onto a second line when the panel is narrow"_s,
                                           std::nullopt, [] {}, c));
    // A fixed 560 width makes the long modal title wrap onto a second line.
    c->setFixedWidth(560);
}

// A dialog over a page, as it stands once its entrance is over.
void presentDialog(Canvas *c, const std::function<void(QWidget *window, const Binding<bool> &shown)> &present)
{
    auto *window = new QWidget(c);
    window->setFixedSize(560, 300);
    auto *page = new QLabel(u"Page content under the panel"_s, window);
    page->move(20, 20);
    page->adjustSize();
    installOverlayAndModalHosts(window);
    static State<bool> shown(false);
    // The State is static and shared by every dialog scene and both passes; resetting it first
    // means the set(true) below is a change from false even when an earlier scene left it true.
    shown.set(false);
    present(window, shown.binding());
    c->box()->addWidget(window);
    // Switched on last, after present has bound the dialog to it and the window has joined the
    // canvas.
    shown.set(true);
}

void dialogs(Canvas *c)
{
    presentDialog(c, [](QWidget *window, const Binding<bool> &shown) {
        const QString message =
            u"It is removed from every space, from its history and from the pages that cite it. This cannot be undone."_s;
        zelConfirm(
            window, u"Delete this memory?"_s, shown, message, u"Delete"_s, [] {}, true);
    });
}

void alerts(Canvas *c)
{
    presentDialog(c, [](QWidget *window, const Binding<bool> &shown) {
        zelAlert(window, u"Couldn't save the memory"_s, shown,
                 u"HTTP 409: another memory with the same content already exists in this space. Open it to edit it, or change the text."_s);
    });
}

void states(Canvas *c)
{
    auto *row = new QHBoxLayout;
    auto *error = new ErrorStateView(u"Can't reach the Olvane server. A longer message wraps at 360 pt and every line stays centred under the symbol."_s, [] {}, c);
    // Fixed sizes give the error and empty views the same 240 height side by side.
    error->setFixedSize(440, 240);
    row->addWidget(error);
    auto *empty = new EmptyStateView(u"No memories yet"_s, u"brain"_s, c);
    empty->setFixedSize(240, 240);
    row->addWidget(empty);
    c->box()->addLayout(row);
    QHBoxLayout *busy = stateRow(c, u"AsyncButton running / spinner"_s);
    // The action finishes at once; the button is pictured idle.
    auto *button = new AsyncButton([]() -> QCoro::Task<void> { co_return; }, u"Sync now"_s, {}, ZELSecondary{}, c);
    addState(busy, button, u"idle"_s);
    addState(busy, new ZelSpinner(16, c), u"spinner"_s);
    busy->addStretch(1);
}

void smallViews(Canvas *c)
{
    auto *cards = new QHBoxLayout;
    cards->addWidget(new StatsCard(u"Memories"_s, u"12,408"_s, ZEL::ink, u"brain"_s, c));
    cards->addWidget(new StatsCard(u"LLM calls (7d)"_s, u"1,204"_s, ZEL::okGreen, std::nullopt, c));
    cards->addWidget(new StatsCard(u"Entities"_s, u"311"_s, ZEL::ink, u"circle.hexagongrid"_s, c));
    c->box()->addLayout(cards);
    QHBoxLayout *badges = stateRow(c, u"LifecycleBadge"_s);
    // Beside the usual values, the list includes a capitalised one, an unrecognised one and an
    // empty string, so the picture shows how each is drawn.
    for (const QString &s : {u"generated"_s, u"activated"_s, u"merged"_s, u"Archived"_s, u"expired"_s, u"unknown"_s, QString()})
        badges->addWidget(new LifecycleBadge(s, c));
    badges->addStretch(1);
    QHBoxLayout *brand = stateRow(c, u"SectionLabel, ZELLogoPill boxed/unboxed, SendPill, RelativeTimeText"_s);
    brand->addWidget(new SectionLabel(u"Recent"_s, ZEL::inkMid, ZEL::ink, c));
    brand->addWidget(new ZELLogoPill(40, true, c));
    brand->addWidget(new ZELLogoPill(40, false, c));
    brand->addWidget(new SendPill(28, c));
    // The fixed clock puts the label's stamp 45 minutes in the past, so the picture does not
    // depend on when it is taken; cleanupTestCase clears it.
    RelativeTimeText::setClock([] { return QDateTime::fromString(u"2024-05-01T12:00:00Z"_s, Qt::ISODate); });
    auto *age = new RelativeTimeText(u"2024-05-01T11:15:00Z"_s, c);
    brand->addWidget(age);
    brand->addStretch(1);
    c->box()->addWidget(new BlurInText(u"Your memory, kept on this computer."_s, systemFont(22, QFont::DemiBold), ZEL::ink, 3, 0, 0.06,
                                       -0.4, c));
    c->setFixedWidth(620);
    // The canvas is rendered without ever being shown, so the age label is handed the show event
    // it would otherwise get on screen.
    QShowEvent show;
    QCoreApplication::sendEvent(age, &show);
}

void glyphs(Canvas *c)
{
    QHBoxLayout *row = stateRow(c, u"AppGlyphTile (vector, raster, fallback symbol)"_s);
    for (const QString &id : {u"claude-desktop"_s, u"claude-code"_s, u"perplexity"_s, u"cursor"_s, u"raycast"_s, u"codex"_s,
                              u"copilot"_s, u"vscode"_s, u"windsurf"_s, u"opencode"_s, u"hermes"_s, u"zed"_s})
        addState(row, new AppGlyphTile(id, u"bolt.fill"_s, 36, ZEL::ink, c), id.left(8));
    row->addStretch(1);
}

// Every registered symbol with its name, to check the icon chosen for each.
void symbols(Canvas *c)
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    const QStringList names = Symbols::names();
    for (int i = 0; i < names.size(); ++i) {
        auto *cell = new QHBoxLayout;
        cell->addWidget(new SymbolImage(names[i], 14, ZEL::ink, c));
        cell->addWidget(caption(names[i], c));
        cell->addStretch(1);
        // Four columns filled row by row: the name at index 9 lands in row 2, column 1.
        grid->addLayout(cell, i / 4, i % 4);
    }
    c->box()->addLayout(grid);
    // Wide enough for four name-and-symbol cells per row.
    c->setFixedWidth(1100);
}

// A page's scroll area, a list and a text view, each taller than its box, and a bar under the pointer.
void scrollBars(Canvas *c)
{
    QHBoxLayout *row = stateRow(c, u"Scroll bars (page, list, text view, hovered)"_s);
    auto boxed = [&](QWidget *view, const QString &state) {
        // Every view gets the same 170 by 120 box, smaller than its content, so its scroll bars
        // appear.
        view->setFixedSize(170, 120);
        addState(row, view, state);
    };
    auto *content = new QWidget;
    auto *lines = new QVBoxLayout(content);
    for (int i = 0; i < 12; ++i)
        lines->addWidget(label(TextRole::body, u"Section %1"_s.arg(i + 1), ZEL::inkSoft, content));
    boxed(plainScroll(content, c), u"page"_s);
    auto *list = new RecordListView(0, {}, c);
    list->setModel(new QStringListModel(QStringList(40, u"A memory"_s), list));
    boxed(list, u"list"_s);
    auto *text = new QTextEdit(c);
    text->setFrameShape(QFrame::NoFrame);
    text->setLineWrapMode(QTextEdit::NoWrap);
    setTextColours(text, ZEL::ink);
    // Thirty long lines with wrapping off overflow the box in both height and width.
    text->setPlainText(QStringList(30, u"Dana prefers written updates and reviews them in the morning."_s).join(u'\n'));
    boxed(text, u"text view"_s);
    auto *bar = new QScrollBar(Qt::Vertical, c);
    bar->setRange(0, 100);
    bar->setPageStep(40);
    bar->setValue(30);
    bar->setFixedHeight(120);
    // Set by hand so the style paints the bar as under the pointer without a real mouse.
    bar->setAttribute(Qt::WA_UnderMouse);
    addState(row, bar, u"hovered"_s);
    row->addStretch(1);
}

QImage renderCanvas(Canvas *canvas)
{
    // adjustSize gives the canvas its layout's preferred size; activate then places every child
    // before anything is painted.
    canvas->adjustSize();
    canvas->layout()->activate();
    if (afterLayout) {
        // A first rendering settles the layout of the hidden canvas before the menu is placed.
        QImage settle(canvas->size(), QImage::Format_ARGB32_Premultiplied);
        canvas->render(&settle);
        // The hook runs once and is cleared, so the next scene does not reopen a menu from a
        // destroyed canvas.
        afterLayout();
        afterLayout = nullptr;
    }
    QImage img((QSizeF(canvas->size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(scale);
    // Starts transparent; Canvas's paintEvent then fills the whole area in the page colour.
    img.fill(Qt::transparent);
    canvas->render(&img);
    return img;
}

} // namespace

class ScreenshotsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        initResources();
        ZELFonts::registerBundledFonts();
        ScrollBarStyle::install();
        // Output goes under OLVANE_BUILD_DIR when it is set, else under the working directory.
        m_dir = qEnvironmentVariable("OLVANE_BUILD_DIR", QDir::currentPath()) + u"/screenshots/ui"_s;
        QVERIFY(QDir().mkpath(m_dir));
    }
    void cleanupTestCase()
    {
        // The modal centre and the clock are shared across tests, so they are emptied once all
        // tests have run.
        ZELModalCenter::shared().setItems({});
        RelativeTimeText::setClock({});
    }

    void scenes()
    {
        const QList<std::pair<QString, Build>> scenes = {
            {u"buttons"_s, buttons}, {u"toggles"_s, toggles},        {u"inputs"_s, inputs},  {u"select"_s, selects},
            {u"fields"_s, fields},   {u"headers"_s, headers},        {u"dialog"_s, dialogs}, {u"alert"_s, alerts},
            {u"states"_s, states},   {u"small-views"_s, smallViews}, {u"glyphs"_s, glyphs},  {u"scroll-bars"_s, scrollBars},
            {u"symbols"_s, symbols}};
        for (const bool dark : {false, true}) {
            const QString appearance = dark ? u"dark"_s : u"light"_s;
            QList<QImage> pictures;
            for (const auto &[name, build] : scenes) {
                // A fresh canvas for each scene and pass; it and every control the scene parented
                // to it go away at the end of the iteration.
                Canvas canvas(dark);
                build(&canvas);
                const QImage img = renderCanvas(&canvas);
                // Dialog and alert scenes register items with the shared modal centre; clearing it
                // keeps them out of later scenes.
                ZELModalCenter::shared().setItems({});
                // Every scene draws in the page colour of its appearance, not a blank image.
                QCOMPARE(QColor(img.pixel(2, img.height() - 2)), ZEL::bgPage.resolve(dark));
                const QString file = u"%1/%2-%3.png"_s.arg(m_dir, name, appearance);
                QVERIFY2(img.save(file), qPrintable(file));
                pictures.append(img);
            }
            // All scenes of one appearance are stacked into one tall picture.
            QVERIFY(saveGallery(pictures, u"%1/gallery-%2.png"_s.arg(m_dir, appearance)));
        }
    }

    // The kit's controls with keyboard focus on each in turn (reached by Tab), side by side:
    // focus-<appearance>.png.
    void focusRings()
    {
        for (const bool dark : {false, true}) {
            uitest::KitFixture fixture(dark);
            fixture.show();
            fixture.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&fixture));
            // Focus starts on the fixture's button; each Tab must land on the next control in
            // keyboardControls(), which the QCOMPARE below enforces.
            fixture.button->setFocus(Qt::OtherFocusReason);
            QList<QImage> panels;
            for (QWidget *control : fixture.keyboardControls()) {
                // The key goes to whichever widget holds focus now, as a real Tab would.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), control);
                QImage img((QSizeF(fixture.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
                img.setDevicePixelRatio(scale);
                fixture.render(&img);
                panels.append(img);
            }
            const QString file = u"%1/focus-%2.png"_s.arg(m_dir, dark ? u"dark"_s : u"light"_s);
            QVERIFY2(saveSideBySide(panels, file), qPrintable(file));
        }
    }

    // A confirmation's entrance, frame by frame: the backdrop dims the whole window from the first
    // frame while the panel grows: modal-entrance-<appearance>.png.
    void modalEntrance()
    {
        for (const bool dark : {false, true}) {
            // The clock is moved by hand below, so each frame is taken at a known time into the
            // entrance.
            uitest::ManualAnimationClock clock;
            Canvas window(dark);
            window.setFixedSize(560, 300);
            window.box()->addWidget(new QLabel(u"Page content under the panel"_s, &window), 0, Qt::AlignTop);
            installOverlayAndModalHosts(&window);
            State<bool> confirm(false);
            // Bound while confirm is false; the entrance starts when confirm is set to true after
            // the window is exposed.
            zelConfirm(&window, u"Delete this memory?"_s, confirm.binding(), u"This cannot be undone."_s, u"Delete"_s, [] {});
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            confirm.set(true);
            QList<QImage> frames;
            int at = 0;
            for (const int ms : {16, 48, 96, 320}) {
                // Advances by the gap since the last frame, 16, 32, 48 and 224, so the frames fall
                // at 16, 48, 96 and 320 into the entrance.
                clock.advance(ms - at);
                at = ms;
                QImage img((QSizeF(window.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
                img.setDevicePixelRatio(scale);
                window.render(&img);
                frames.append(img);
            }
            // Emptied before the window goes out of scope, so the shared centre keeps no item from
            // it.
            ZELModalCenter::shared().setItems({});
            const QString file = u"%1/modal-entrance-%2.png"_s.arg(m_dir, dark ? u"dark"_s : u"light"_s);
            QVERIFY2(saveSideBySide(frames, file), qPrintable(file));
        }
    }

private:
    static bool saveSideBySide(const QList<QImage> &pictures, const QString &file)
    {
        // Width is the first picture's width times the count, so the pictures must be non-empty
        // and all the same size.
        QImage sheet(pictures.first().width() * int(pictures.size()), pictures.first().height(), QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::gray);
        QPainter painter(&sheet);
        for (int i = 0; i < pictures.size(); ++i) {
            QImage picture = pictures[i];
            // At ratio 1 each picture is drawn at its full pixel size, not halved to its logical
            // size.
            picture.setDevicePixelRatio(1);
            painter.drawImage(i * picture.width(), 0, picture);
            // A 2-pixel grey line over the left edge of each panel separates it from the one
            // before.
            painter.fillRect(i * picture.width(), 0, 2, picture.height(), Qt::gray);
        }
        return sheet.save(file);
    }

    static bool saveGallery(const QList<QImage> &pictures, const QString &file)
    {
        // The sheet is as wide as the widest picture and as tall as all of them together: pictures
        // of 1120 by 400 and 1240 by 600 give 1240 by 1000, with grey to the right of the narrower
        // one.
        int w = 0, h = 0;
        for (const QImage &p : pictures) {
            w = std::max(w, p.width());
            h += p.height();
        }
        QImage sheet(w, h, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::gray);
        QPainter painter(&sheet);
        int y = 0;
        for (QImage p : pictures) {
            p.setDevicePixelRatio(1);
            painter.drawImage(0, y, p);
            y += p.height();
        }
        return sheet.save(file);
    }

    // Output directory, set once in initTestCase and used by every test.
    QString m_dir;
};

QTEST_MAIN(ScreenshotsTest)
#include "tst_screenshots.moc"
