/*
 * Exercises the widget kit: text cutting in labels, error wording, the async button and its error
 * modal, the load-state container, field chrome, the search field and its placeholder contrast,
 * headers, the flow layout rule, blur-in text, relative time labels, lifecycle colours, small
 * views and motion curves. Most tests build a widget directly and find its parts by object name,
 * such as "title", "message", "retry" and "word". Tests that need error modals install overlay and
 * modal hosts on a window first. cleanup empties the shared modal center, resets the relative-time
 * clock and clears the appearance override, because each of these is process-wide state that one
 * test could leave behind for the next.
 */
#include "UiTestUtil.h"

#include "ui/AsyncButton.h"
#include "ui/ElidedLabel.h"
#include "ui/Fields.h"
#include "ui/Flow.h"
#include "ui/Headers.h"
#include "ui/LoadState.h"
#include "ui/Modal.h"
#include "ui/Motion.h"
#include "ui/SmallViews.h"
#include "ui/UiResources.h"
#include "ui/ZelLabel.h"

#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <stdexcept>

using namespace olvane::ui;
using namespace olvane::api;
using namespace Qt::Literals::StringLiterals;

class ViewsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initResources(); }
    void cleanup()
    {
        ZELModalCenter::shared().setItems({});
        RelativeTimeText::setClock({});
        Appearance::instance().setOverride(std::nullopt);
    }

    // Engine text is cut by whole characters before a label lays it out.
    void labelsCutLongText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // A string of exactly kLabelTextLimit characters.
        const QString limit(kLabelTextLimit, u'a');
        QTest::newRow("short text stays") << u"Paris trip \U0001F600"_s << u"Paris trip \U0001F600"_s;
        QTest::newRow("exactly the limit stays") << limit << limit;
        // One character over the limit keeps limit characters and adds a single ellipsis, so the
        // shown text is limit + 1 long.
        QTest::newRow("one more is cut") << limit + u'b' << limit + u"\u2026"_s;
        // limit - 1 characters followed by a joined family emoji of several code units: the cut
        // falls inside the emoji, which is kept whole before the ellipsis, so the result goes past
        // the limit in code units.
        QTest::newRow("family emoji at the limit stays whole")
            << limit.chopped(1) + u"\U0001F468\u200D\U0001F469\u200D\U0001F467zz"_s
            << limit.chopped(1) + u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u2026"_s;
    }
    void labelsCutLongText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // labelText is the shared cut; both label types must apply it on construction and again
        // when their text is set.
        QCOMPARE(labelText(text), shown);
        ZelLabel label(text, QFont(), ZEL::ink);
        QCOMPARE(label.text(), shown);
        // The "x" prefix pushes the exactly-limit row over the limit, proving that setText cuts
        // again rather than keeping the earlier result.
        label.setText(u"x"_s + text);
        QCOMPARE(label.text(), labelText(u"x"_s + text));

        ElidedLabel elided(text, QFont(), ZEL::ink);
        QCOMPARE(elided.fullText(), shown);
        elided.setFullText(u"x"_s + text);
        QCOMPARE(elided.fullText(), labelText(u"x"_s + text));
    }

    // A 50 MB memory or version does not hold up the window.
    void hugeTextInALabelIsQuick()
    {
        // 50 MiB UTF-16 characters, so a layout pass over the whole text would be far too slow for
        // the limit below.
        const QString huge(50 * 1024 * 1024, u'v');
        QElapsedTimer clock;
        clock.start();
        ZelLabel label(huge, QFont(), ZEL::ink);
        label.setWordWrap(true);
        label.resize(300, 100);
        label.show();
        QVERIFY(label.sizeHint().isValid());
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        // Construction, size hint, word-wrapped layout and exposure together must finish within
        // one second.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        // Only the limit characters plus one ellipsis are stored, whatever the input size.
        QCOMPARE(label.text().size(), kLabelTextLimit + 1);
    }

    void humanMessages_data()
    {
        QTest::addColumn<ApiError>("error");
        QTest::addColumn<QString>("text");
        const QString unreachable = u"Can't reach the Olvane server."_s;
        // HTTP errors read "HTTP <code>: <body>"; an empty body still leaves ": " at the end.
        QTest::newRow("http") << ApiError::http(404, u"not found"_s) << u"HTTP 404: not found"_s;
        QTest::newRow("http empty body") << ApiError::http(500, QString()) << u"HTTP 500: "_s;
        QTest::newRow("http body not text") << ApiError::http(502, u"HTTP 502"_s) << u"HTTP 502: HTTP 502"_s;
        QTest::newRow("proxy") << ApiError::proxyUnavailable()
                               << u"No LLM is reachable: the server proxy is disabled and no direct API key is set. Open Settings \u2192 Assistant LLM to add a key (or enable [proxy] in config.toml). Showing memory-only results."_s;
        // All five connectivity kinds map to the same sentence, whatever their own description
        // says.
        QTest::newRow("not connected") << ApiError(ApiError::Kind::NotConnected, u"offline"_s) << unreachable;
        QTest::newRow("connection lost") << ApiError(ApiError::Kind::ConnectionLost, u"lost"_s) << unreachable;
        QTest::newRow("cannot connect") << ApiError(ApiError::Kind::CannotConnect, u"refused"_s) << unreachable;
        QTest::newRow("host not found") << ApiError(ApiError::Kind::HostNotFound, u"dns"_s) << unreachable;
        QTest::newRow("timed out") << ApiError(ApiError::Kind::TimedOut, u"slow"_s) << unreachable;
        // The remaining kinds show their own description unchanged.
        QTest::newRow("bad url keeps its description") << ApiError(ApiError::Kind::BadUrl, u"bad URL"_s) << u"bad URL"_s;
        QTest::newRow("decoding") << ApiError(ApiError::Kind::Decoding, u"missing key id"_s) << u"missing key id"_s;
        QTest::newRow("cancelled") << ApiError(ApiError::Kind::Cancelled, u"cancelled"_s) << u"cancelled"_s;
        QTest::newRow("tls") << ApiError(ApiError::Kind::Tls, u"certificate"_s) << u"certificate"_s;
    }
    void humanMessages()
    {
        QFETCH(ApiError, error);
        QFETCH(QString, text);
        QCOMPARE(humanMessage(error), text);
        // The same wording must come out whether the error is passed directly or wrapped in an
        // exception_ptr.
        QCOMPARE(humanMessage(std::make_exception_ptr(error)), text);
    }

    void otherErrorsUseTheirDescription()
    {
        // Exceptions that are not ApiError use their what() text.
        QCOMPARE(humanMessage(std::make_exception_ptr(std::runtime_error("disk full"))), u"disk full"_s);
        QCOMPARE(errorDescription(std::make_exception_ptr(ApiError(ApiError::Kind::TimedOut, u"timed out"_s))), u"timed out"_s);
    }

    void asyncButtonRunsOnceAndReportsFailure()
    {
        QWidget window;
        window.resize(600, 400);
        installOverlayAndModalHosts(&window);
        int runs = 0;
        bool fail = true;
        // The task counts its runs, waits 20 ms on a timer so it stays loading long enough to be
        // observed, then throws a 409 while fail is set.
        auto *button = new AsyncButton(
            [&]() -> QCoro::Task<void> {
                ++runs;
                QTimer timer;
                timer.start(20);
                co_await timer;
                if (fail)
                    throw ApiError::http(409, u"conflict"_s);
            },
            u"Sync now"_s, u"arrow.clockwise"_s, ZELSecondary{}, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QSize idle = button->sizeHint();
        uitest::click(button);
        QVERIFY(button->isLoading());
        QVERIFY(!button->isEnabled());
        // While loading, the button is disabled and wider, because a spinner is added without
        // dropping the label.
        QVERIFY(button->sizeHint().width() > idle.width()); // spinner added in front, label kept
        // A second click during loading must not start another run, so runs stays at 1.
        button->click();
        QTRY_VERIFY(!button->isLoading());
        QCOMPARE(runs, 1);
        QVERIFY(button->isEnabled());
        QVERIFY(button->isShowingError());
        QCOMPARE(*button->errorMessage(), u"HTTP 409: conflict"_s);
        // The failure posts exactly one item to the shared modal center, and the installed host
        // builds a panel titled "Error" with the human message.
        QCOMPARE(ZELModalCenter::shared().items().size(), 1);
        auto *host = window.findChild<ZELModalHost *>();
        QWidget *panel = host->panelFor(ZELModalCenter::shared().items().first().id);
        QCOMPARE(panel->findChild<QLabel *>(u"title"_s)->text(), u"Error"_s);
        QCOMPARE(panel->findChild<QLabel *>(u"message"_s)->text(), u"HTTP 409: conflict"_s);

        // Clicking the panel's button dismisses it and clears the button's error state.
        uitest::click(panel->findChild<ZelButton *>());
        QVERIFY(!button->isShowingError());
        fail = false;
        uitest::click(button);
        QTRY_VERIFY(!button->isLoading());
        QVERIFY(!button->isShowingError());
        // errorMessage keeps the last failure even after a later run succeeds.
        QCOMPARE(*button->errorMessage(), u"HTTP 409: conflict"_s); // not cleared by a success
    }

    void asyncButtonWithEmptyDescription()
    {
        QWidget window;
        installOverlayAndModalHosts(&window);
        auto *button = new AsyncButton([]() -> QCoro::Task<void> {
            // The co_return makes the lambda a coroutine, so the throw happens inside the task,
            // not at the call.
            throw std::runtime_error("");
            co_return;
        }, u"Go"_s, {}, ZELPrimary{}, &window);
        window.show();
        uitest::click(button);
        QTRY_VERIFY(button->isShowingError());
        // An empty what() still puts the button into error state, with an empty message.
        QCOMPARE(*button->errorMessage(), QString());
    }

    void loadableContent()
    {
        int retries = 0;
        // LoadableContent takes an initial state, a retry callback and a builder that turns a
        // loaded value into a view.
        LoadableContent<QString> view(Loadable<QString>::idle(), [&] { ++retries; },
                                      [](const QString &s) { return new QLabel(s); });
        view.resize(500, 400);
        view.show();
        QVERIFY(qobject_cast<QLabel *>(view.currentView()) == nullptr);
        QWidget *spinnerPane = view.currentView();
        view.setState(Loadable<QString>::loading());
        // Idle and loading share one pane, so switching between them keeps the same widget.
        QCOMPARE(view.currentView(), spinnerPane); // idle and loading draw the same spinner
        view.setState(Loadable<QString>::failed(u"HTTP 500: "_s));
        auto *error = qobject_cast<ErrorStateView *>(view.currentView());
        QVERIFY(error);
        auto *message = error->findChild<QLabel *>(u"message"_s);
        QCOMPARE(message->text(), u"HTTP 500: "_s);
        // The failed state shows an ErrorStateView whose message is capped at 360 px wide.
        QVERIFY(message->maximumWidth() <= 360);
        auto *retry = error->findChild<ZelButton *>(u"retry"_s);
        QCOMPARE(retry->text(), u"Retry"_s);
        QCOMPARE(retry->symbol(), u"arrow.clockwise"_s);
        // Retry only invokes the callback; the state stays failed until the owner sets a new one.
        uitest::click(retry);
        QCOMPARE(retries, 1);
        view.setState(Loadable<QString>::loaded(u"42 memories"_s));
        // The loaded state builds its view from the value through the builder.
        QCOMPARE(qobject_cast<QLabel *>(view.currentView())->text(), u"42 memories"_s);
    }

    void fieldChrome()
    {
        QWidget window;
        auto *regularEdit = new QLineEdit(u"abc"_s, &window);
        auto *compactEdit = new QLineEdit(u"abc"_s, &window);
        ZELFieldChrome *regular = zelField(regularEdit);
        // Passing true gives the compact chrome: tighter margins (9, 6 against 12, 9) and a
        // smaller font.
        ZELFieldChrome *compact = zelField(compactEdit, true);
        QCOMPARE(regular->layout()->contentsMargins(), QMargins(12, 9, 12, 9));
        QCOMPARE(compact->layout()->contentsMargins(), QMargins(9, 6, 9, 6));
        QVERIFY(compactEdit->font().pointSizeF() < regularEdit->font().pointSizeF());
        // The chrome draws the border, so the line edit's own frame is turned off.
        QVERIFY(!regularEdit->hasFrame());
        uitest::setAppearance(&window, false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(regular->borderColour(), ZEL::hairline.resolve(false));
        uitest::hover(regular, true);
        // Hover changes the border immediately, with no animation.
        QCOMPARE(regular->borderColour(), ZEL::hairlineStrong.resolve(false)); // at once
        regularEdit->setFocus();
        QTRY_VERIFY(regular->isFocused());
        QColor focused = ZEL::ink.resolve(false);
        focused.setAlphaF(0.55f);
        // Focus fades the border towards ink at alpha 0.55, so it is polled until the animation
        // ends.
        QTRY_COMPARE(regular->borderColour(), focused); // faded in
        uitest::hover(regular, false);
        // Focus takes precedence: losing hover keeps the focus colour.
        QCOMPARE(regular->borderColour(), focused); // focus wins over hover
    }

    void searchField()
    {
        State<QString> text;
        // The binding links both ways: typing writes the State, and setting the State updates the
        // field.
        ZELSearchField withHint(text.binding(), u"Search memories"_s, u"Ctrl K"_s);
        withHint.show();
        QVERIFY(withHint.hintBadge()->isVisible());
        QVERIFY(!withHint.clearButton()->isVisible());
        QCOMPARE(withHint.field()->placeholderText(), u"Search memories"_s);
        QTest::keyClick(withHint.field(), Qt::Key_Space);
        // A single space counts as text: it shows the clear button and hides the hint badge.
        QCOMPARE(text.get(), u" "_s); // a single space counts as text
        QVERIFY(withHint.clearButton()->isVisible());
        QVERIFY(!withHint.hintBadge()->isVisible());
        // Clear empties the State and brings the hint badge back.
        uitest::click(withHint.clearButton());
        QCOMPARE(text.get(), QString());
        QVERIFY(withHint.hintBadge()->isVisible());

        text.set(u"brain"_s); // changed by the owner
        QCOMPARE(withHint.field()->text(), u"brain"_s);

        State<QString> other;
        ZELSearchField noHint(other.binding(), u"Filter"_s);
        noHint.show();
        // Without a hint, hintBadge() returns null rather than a hidden widget.
        QVERIFY(!noHint.hintBadge());
        QVERIFY(!noHint.clearButton()->isVisible());
    }

    // The placeholder is drawn in a token colour that stands out from the pill fill in both appearances,
    // however the window came to be dark (the platform's own placeholder is near black on #1C1C1C).
    void placeholderStandsOutFromTheField_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light window") << u"palette"_s << false;
        QTest::newRow("dark window") << u"palette"_s << true;
        QTest::newRow("window turns dark later") << u"palette later"_s << true;
        QTest::newRow("dark forced by the override later") << u"override later"_s << true;
        QTest::newRow("made alone, then put in a dark window") << u"reparented"_s << true;
    }
    void placeholderStandsOutFromTheField()
    {
        QFETCH(QString, how);
        QFETCH(bool, dark);
        QWidget window;
        // Only the "palette" rows start dark; every other row starts light and becomes dark
        // afterwards by palette, by override or after reparenting.
        uitest::setAppearance(&window, how == u"palette"_s && dark);
        auto *column = new QVBoxLayout(&window);
        State<QString> empty;
        // The "reparented" row creates the search field without a parent; adding it to the column
        // moves it into the window.
        auto *search = new ZELSearchField(empty.binding(), u"Search pages"_s, std::nullopt, how == u"reparented"_s ? nullptr : &window);
        auto *edit = new QLineEdit(&window);
        edit->setPlaceholderText(u"tag1, tag2"_s);
        ZELFieldChrome *field = zelField(edit, true);
        column->addWidget(search);
        column->addWidget(field);
        window.resize(260, 100);
        // The palette turns dark only after the fields exist, so they must follow the change
        // rather than only their initial state.
        if (how == u"palette later"_s || how == u"reparented"_s)
            uitest::setAppearance(&window, true);
        if (how == u"override later"_s)
            Appearance::instance().setOverride(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QColor fill = ZEL::bgPill.resolve(dark);
        // Two kinds of field are checked: the search field, and compact chrome around a plain line
        // edit.
        for (auto [chrome, line] : {std::pair<QWidget *, QLineEdit *>{search, search->field()}, std::pair<QWidget *, QLineEdit *>{field, edit}}) {
            // Both palette roles must follow the resolved appearance: placeholder in inkFaint,
            // typed text in ink.
            QCOMPARE(line->palette().color(QPalette::PlaceholderText), ZEL::inkFaint.resolve(dark));
            QCOMPARE(line->palette().color(QPalette::Text), ZEL::ink.resolve(dark));
            const QImage image = uitest::render(chrome);
            // Pixel (2, 2) is inside the chrome and must show the pill fill.
            QCOMPARE(image.pixelColor(2, 2), fill);
            // The strongest placeholder pixel is far from the fill (glyph cores reach the full colour).
            int strongest = 0;
            // Scans every pixel in the line edit's rect and keeps the largest grey difference from
            // the fill; at least 60 levels are required.
            const QRect text = line->geometry();
            for (int y = text.top(); y <= text.bottom(); ++y)
                for (int x = text.left(); x <= text.right(); ++x)
                    strongest = std::max(strongest, std::abs(qGray(image.pixel(x, y)) - qGray(fill.rgb())));
            QVERIFY2(strongest >= 60, qPrintable(u"%1 grey levels between placeholder and fill"_s.arg(strongest)));
        }
    }

    void headers()
    {
        // With no subtitle, no "subtitle" label is created at all.
        ZELModalHeader bare(u"New block"_s, std::nullopt, [] {});
        QVERIFY(!bare.findChild<QLabel *>(u"subtitle"_s));
        auto *close = bare.findChild<ZELIconButton *>();
        QCOMPARE(close->toolTip(), u"Close"_s);
        // The close button is 24 by 24 and has the "Close" tooltip.
        QCOMPARE(close->size(), QSize(24, 24));
        int closed = 0;
        ZELModalHeader full(u"Memory"_s, u"episodic · 3 days old"_s, [&] { ++closed; });
        QCOMPARE(full.findChild<QLabel *>(u"subtitle"_s)->text(), u"episodic · 3 days old"_s);
        uitest::click(full.findChild<ZELIconButton *>());
        // Clicking close invokes the callback exactly once.
        QCOMPARE(closed, 1);
        QCOMPARE(full.layout()->contentsMargins(), QMargins(20, 18, 20, 14));

        ZELPageHeader page(u"Memories"_s);
        page.resize(600, page.sizeHint().height());
        QCOMPARE(page.findChild<QLabel *>(u"title"_s)->font().family(), u"Inter"_s);
        const QImage img = uitest::render(&page);
        // The fill spans the full width; the last row is the hairline rule over nothing.
        QCOMPARE(QColor(img.pixel(599, 2)), ZEL::bgPanel.resolve(false));
        // The bottom row is a hairline with alpha qRound(255 * 0.10) = qRound(25.5) = 26.
        QCOMPARE(qAlpha(img.pixel(300, img.height() - 1)), qRound(255 * 0.10));
    }

    void flowRule_data()
    {
        QTest::addColumn<QList<QSizeF>>("sizes");
        QTest::addColumn<double>("right");
        QTest::addColumn<QList<QPointF>>("places");
        QTest::addColumn<QSizeF>("measured");
        // Horizontal gap 8 and row gap 6: 50 + 8 + 50 = 108 fits exactly, and the second item
        // starts at x = 58.
        QTest::newRow("two fit exactly") << QList<QSizeF>{{50, 20}, {50, 20}} << 108.0 << QList<QPointF>{{0, 0}, {58, 0}} << QSizeF(108, 20);
        // One pixel less wraps the second item to y = 20 + 6 = 26, so the height is 26 + 20 = 46.
        QTest::newRow("one short wraps") << QList<QSizeF>{{50, 20}, {50, 20}} << 107.0 << QList<QPointF>{{0, 0}, {0, 26}} << QSizeF(50, 46);
        // The first row is 20 + 8 + 20 wide and 30 tall; the 100-wide item would end at 156 > 60,
        // so it wraps to y = 30 + 6 = 36, giving a measured 100 by 46.
        QTest::newRow("tallest sets the row") << QList<QSizeF>{{20, 20}, {20, 30}, {100, 10}} << 60.0
                                              << QList<QPointF>{{0, 0}, {28, 0}, {0, 36}} << QSizeF(100, 46);
        // An item wider than the limit is still placed at the start of its own row, and the
        // measured width exceeds the limit.
        QTest::newRow("too wide gets its own row") << QList<QSizeF>{{300, 10}} << 100.0 << QList<QPointF>{{0, 0}} << QSizeF(300, 10);
        QTest::newRow("none") << QList<QSizeF>{} << 100.0 << QList<QPointF>{} << QSizeF(0, 0);
    }
    void flowRule()
    {
        QFETCH(QList<QSizeF>, sizes);
        QFETCH(double, right);
        QFETCH(QList<QPointF>, places);
        QFETCH(QSizeF, measured);
        QCOMPARE(FlowRule::place(sizes, QRectF(0, 0, right, 500), 8, 6), places);
        QCOMPARE(FlowRule::measure(sizes, right, 8, 6), measured);
        // Offset bounds shift every place.
        const auto shifted = FlowRule::place(sizes, QRectF(100, 40, right, 500), 8, 6);
        for (int i = 0; i < shifted.size(); ++i)
            QCOMPARE(shifted[i], places[i] + QPointF(100, 40));
    }

    void flowWithoutWidthIsOneRow()
    {
        // Without a width limit all items share one row: 50 + 8 + 60 + 8 + 70 = 196 wide and as
        // tall as the tallest, 30.
        QCOMPARE(FlowRule::measure({{50, 20}, {60, 10}, {70, 30}}, std::nullopt, 8, 6), QSizeF(196, 30));
    }

    void blurInText()
    {
        // Only spaces separate words: leading and trailing spaces are dropped, while the tab stays
        // attached to "kept".
        QCOMPARE(BlurInText::words(u"  Your memory,  \tkept  "_s), (QStringList{u"Your"_s, u"memory,"_s, u"\tkept"_s}));
        // With 1 here, word 0 resolves to ink and word 1 to inkFaint.
        BlurInText muted(u"one two three"_s, systemFont(20), ZEL::ink, 1, 0.2, 0.08, -0.5);
        const auto words = muted.findChildren<ZelLabel *>(u"word"_s);
        QCOMPARE(words.size(), 3);
        QCOMPARE(words[0]->resolvedColour(), ZEL::ink.resolve(false));
        QCOMPARE(words[1]->resolvedColour(), ZEL::inkFaint.resolve(false));
        QCOMPARE(muted.delayMs(0), 200);
        // Delays are 0.2 s plus 0.08 s per word: 200 + 2 * 80 = 360 ms.
        QCOMPARE(muted.delayMs(2), 360);
        BlurInText together(u"a b"_s, systemFont(20), ZEL::ink, std::nullopt, 0.5, 0, 0);
        // A zero per-word step gives every word the same delay.
        QCOMPARE(together.delayMs(1), together.delayMs(0));
        const auto all = together.findChildren<ZelLabel *>(u"word"_s);
        // Passing nullopt instead of 1 leaves later words in ink.
        QCOMPARE(all[1]->resolvedColour(), ZEL::ink.resolve(false));
        // Two spaces give one 8 pt gap, as one does.
        BlurInText gap(u"a  b"_s, systemFont(20), ZEL::ink, std::nullopt, 0, 0, 0);
        gap.resize(400, 100);
        gap.show();
        const auto pair = gap.findChildren<ZelLabel *>(u"word"_s);
        // The double space still leaves one 8-unit gap between the two word labels.
        QCOMPARE(pair[1]->x() - (pair[0]->x() + pair[0]->width()), 8);
    }

    void relativeTime_data()
    {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("label");
        // The clock is fixed at 12:00:00 UTC, so 11:59:18 is 42 s earlier.
        QTest::newRow("42 s") << u"2024-05-01T11:59:18Z"_s << u"hace 42s"_s;
        // Seconds are floored, so 59.9 s shows as 59s.
        QTest::newRow("59.9 s truncates") << u"2024-05-01T11:59:00.100Z"_s << u"hace 59s"_s;
        QTest::newRow("61 s") << u"2024-05-01T11:58:59Z"_s << u"hace 1m"_s;
        // Larger units are floored too: 2 h 59 m shows as 2h, and 47 h as 1d.
        QTest::newRow("2 h 59 m") << u"2024-05-01T09:01:00Z"_s << u"hace 2h"_s;
        QTest::newRow("47 h") << u"2024-04-29T13:00:00Z"_s << u"hace 1d"_s;
        QTest::newRow("400 days") << u"2023-03-28T12:00:00Z"_s << u"hace 400d"_s;
        // The offset is honoured: 13:00 at +02:00 is 11:00 UTC, one hour earlier.
        QTest::newRow("offset") << u"2024-05-01T13:00:00+02:00"_s << u"hace 1h"_s;
        QTest::newRow("fraction and Z") << u"2024-05-01T10:00:00.123Z"_s << u"hace 1h"_s;
        QTest::newRow("long fraction") << u"2024-05-01T10:00:00.123456Z"_s << u"hace 1h"_s;
        // A time in the future is clamped to 0s.
        QTest::newRow("future shows 0s") << u"2024-05-01T12:00:30Z"_s << u"hace 0s"_s;
        // Input without a zone, with a space separator, empty, unparseable or impossible is
        // returned unchanged.
        QTest::newRow("no zone is raw") << u"2024-05-01T10:00:00"_s << u"2024-05-01T10:00:00"_s;
        QTest::newRow("date alone is raw") << u"2024-05-01"_s << u"2024-05-01"_s;
        QTest::newRow("space separator is raw") << u"2024-05-01 10:00:00Z"_s << u"2024-05-01 10:00:00Z"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("not a date") << u"yesterday"_s << u"yesterday"_s;
        QTest::newRow("impossible date") << u"2024-02-31T10:00:00Z"_s << u"2024-02-31T10:00:00Z"_s;
    }
    void relativeTime()
    {
        QFETCH(QString, iso);
        QFETCH(QString, label);
        // A fixed "now" keeps every label independent of the wall clock.
        const QDateTime now = QDateTime::fromString(u"2024-05-01T12:00:00Z"_s, Qt::ISODate);
        QCOMPARE(relativeTimeLabel(iso, now), label);
    }

    void relativeTimeRefreshes()
    {
        QDateTime now = QDateTime::fromString(u"2024-05-01T12:00:59Z"_s, Qt::ISODate);
        // The clock reads the local variable by reference, so advancing it takes effect at the
        // label's next refresh.
        RelativeTimeText::setClock([&] { return now; });
        // A 40 ms refresh keeps the test fast; the default refreshMs is restored at the end.
        RelativeTimeText::setRefreshInterval(40);
        RelativeTimeText label(u"2024-05-01T12:00:00Z"_s);
        // The label computes its text only once it is shown, so it is still empty here.
        QVERIFY(label.text().isEmpty());
        label.show();
        QCOMPARE(label.text(), u"hace 59s"_s);
        now = now.addSecs(30);
        // 59 s + 30 s = 89 s, but the text stays at 59s until the timer fires, and then becomes
        // 1m.
        QCOMPARE(label.text(), u"hace 59s"_s); // kept until the next refresh
        QTRY_COMPARE_WITH_TIMEOUT(label.text(), u"hace 1m"_s, 1000);
        RelativeTimeText::setRefreshInterval(RelativeTimeText::refreshMs);
    }

    void lifecycleColoursByState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<ZelToken>("color");
        QTest::addColumn<double>("bgOpacity");
        QTest::newRow("Archived") << u"Archived"_s << ZEL::warnYellow << 0.12;
        QTest::newRow("ACTIVATED") << u"ACTIVATED"_s << ZEL::runBlue << 1.0;
        QTest::newRow("merged") << u"merged"_s << ZEL::fixed(0x9B84BC) << 0.12;
        QTest::newRow("expired uses 0.1") << u"expired"_s << ZEL::errorRed << 0.1;
        // State names ignore case but are not trimmed; unknown and empty states get inkMid at
        // opacity 1.0.
        QTest::newRow("padded") << u" archived"_s << ZEL::inkMid << 1.0;
        QTest::newRow("empty") << QString() << ZEL::inkMid << 1.0;
    }
    void lifecycleColoursByState()
    {
        QFETCH(QString, state);
        QFETCH(ZelToken, color);
        QFETCH(double, bgOpacity);
        const LifecycleColours c = lifecycleColours(state);
        QCOMPARE(c.color, color);
        QCOMPARE(c.backgroundOpacity, bgOpacity);
    }

    void smallViews()
    {
        StatsCard card(u"LLM calls (7d)"_s, u"1,204"_s, ZEL::okGreen, u"bolt"_s);
        // Card titles are shown upper-cased.
        QCOMPARE(card.findChild<QLabel *>(u"title"_s)->text(), u"LLM CALLS (7D)"_s);
        QCOMPARE(card.layout()->contentsMargins(), QMargins(14, 14, 14, 14));
        SectionLabel section(u"Recent"_s, ZEL::inkMid, ZEL::ink);
        QCOMPARE(section.shownText(), u"RECENT"_s);
        QCOMPARE(ZELLogoPill::markWidth(40), 2.8);
        // markWidth is not proportional: 10 gives 1.0 rather than a quarter of 2.8.
        QCOMPARE(ZELLogoPill::markWidth(10), 1.0);
        QCOMPARE(ZELLogoPill(100, false).glyphSide(), 98.0);
        QCOMPARE(ZELLogoPill(100, true).glyphSide(), 82.0);
        const QRectF bounds = RoseMark::path(QRectF(0, 0, 100, 100)).boundingRect();
        // The rose path must stay inside the rect it is drawn for.
        QVERIFY(QRectF(0, 0, 100, 100).contains(bounds));
        LifecycleBadge empty{QString()};
        LifecycleBadge named{u"activated"_s};
        // A named badge must be wider than an empty one.
        QVERIFY(named.sizeHint().width() > empty.sizeHint().width());
    }

    void springSettles()
    {
        // spring(0.28, 0.86) must last between 250 and 600 ms, run from 0 to 1, and be past 0.9 at
        // the halfway point.
        const Motion::Spring spring = Motion::spring(0.28, 0.86);
        QVERIFY(spring.durationMs > 250 && spring.durationMs < 600);
        QCOMPARE(spring.curve.valueForProgress(0), 0.0);
        QCOMPARE(spring.curve.valueForProgress(1), 1.0);
        QVERIFY(spring.curve.valueForProgress(0.5) > 0.9);
        const QEasingCurve entrance = Motion::entrance();
        // The entrance curve is already past 0.8 at 30% progress.
        QVERIFY(entrance.valueForProgress(0.3) > 0.8); // the curve rushes in and settles
    }
};

QTEST_MAIN(ViewsTest)
#include "tst_views.moc"
