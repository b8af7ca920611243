/*
 * Checks that the application-wide scroll bar style installs only once and draws each kind of
 * scrolling view in the appearance's colours. It also checks that, with no arrow buttons, the
 * handle spans the full bar. Four builder functions each put one overflowing view into a Page. The
 * data-driven test pairs each builder with light and dark, plus one forced-dark row, then grabs
 * the shown window and samples one track pixel and one handle pixel against token colours. The
 * expected handle colour is the translucent ghost-ink token blended over the page colour, and
 * every colour check allows three levels per channel.
 */
#include "UiTestUtil.h"
#include "support/TestSupport.h"
#include "ui/PlainScroll.h"
#include "ui/ReadingText.h"
#include "ui/RecordListView.h"
#include "ui/ScrollBarStyle.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

using namespace olvane::ui;
using namespace Qt::Literals::StringLiterals;

namespace {

// A page-coloured window holding one view whose content is taller than it.
class Page : public QWidget
{
public:
    // The page owns this layout, and the test adds the built view to it later, so the view fills
    // the page inside the layout's margins.
    Page() { new QVBoxLayout(this); }

protected:
    // Filling the whole rect with the page token means that a clear track shows exactly this
    // colour in the grabbed image.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), ZEL::bgPage.resolve(this)); }
};

using Build = std::function<QAbstractScrollArea *(QWidget *page)>;

QAbstractScrollArea *pageScroll(QWidget *page)
{
    auto *content = new QWidget;
    // 2000 px of content inside a page resized to 240 px guarantees that the vertical bar gets a
    // nonzero maximum.
    content->setMinimumHeight(2000);
    return plainScroll(content, page);
}

QAbstractScrollArea *listView(QWidget *page)
{
    auto *view = new RecordListView(0, {}, page);
    // 300 identical rows overflow the page; the model is parented to the view, so it goes away
    // with it.
    view->setModel(new QStringListModel(QStringList(300, u"A memory"_s), view));
    return view;
}

QAbstractScrollArea *textView(QWidget *page)
{
    auto *edit = new QTextEdit(page);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setPlainText(olvane::test::readingProse(6000));
    return edit;
}

QAbstractScrollArea *readingView(QWidget *page)
{
    auto *text = new ReadingText(u"Body"_s, TextRole::body, ZEL::ink, page);
    // Going 5000 past growLimit is what lets the test's wait for scrollsItself() succeed instead
    // of the view growing to fit.
    text->setText(olvane::test::readingProse(ReadingText::growLimit + 5000));
    return text;
}

// fg drawn over bg.
QColor over(const QColor &fg, const QColor &bg)
{
    // Source-over blend per channel, fg*a + bg*(1-a), with an opaque result; for example black at
    // alpha 0.1 over white gives 0.9 in each channel.
    const double a = fg.alphaF();
    return QColor::fromRgbF(float(fg.redF() * a + bg.redF() * (1 - a)), float(fg.greenF() * a + bg.greenF() * (1 - a)),
                            float(fg.blueF() * a + bg.blueF() * (1 - a)));
}

bool near(const QColor &a, const QColor &b)
{
    // A tolerance of 3 out of 255 per channel allows for rounding between the float blend and the
    // 8-bit grabbed pixels.
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

QString describe(const QColor &c)
{
    // The hex name is used only to make failure messages readable.
    return c.name();
}

} // namespace

// Registering the builder type lets QTest data rows carry it and QFETCH read it back.
Q_DECLARE_METATYPE(Build)

class ScrollBarStyleTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        initResources();
        // Installed once for the whole run; installsOnce then checks that a second call changes
        // nothing.
        ScrollBarStyle::install();
    }
    // A forced appearance is global, so it is cleared after every row to let the next row's
    // palette decide again.
    void cleanup() { Appearance::instance().setOverride(std::nullopt); }

    void installsOnce()
    {
        QStyle *installed = QApplication::style();
        QVERIFY(qobject_cast<ScrollBarStyle *>(installed));
        // A repeated install must keep the same style object, not replace it.
        ScrollBarStyle::install();
        QCOMPARE(QApplication::style(), installed);
    }

    // Every kind of scrolling view draws its bar in the appearance's colours: a clear track over the
    // page and a handle of faint ink, whether the appearance comes from the palette or is forced.
    void barsFollowTheAppearance_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("forced");
        // Nine rows in all: four kinds in light and dark with forced false, plus one list view row
        // forced dark.
        const QList<std::pair<const char *, Build>> kinds = {
            {"page scroll area", pageScroll}, {"list view", listView}, {"text view", textView}, {"reading view", readingView}};
        for (const auto &[kind, build] : kinds) {
            for (const bool dark : {false, true})
                QTest::addRow("%s, %s", kind, dark ? "dark" : "light") << build << dark << false;
        }
        QTest::newRow("list view, forced dark") << Build(listView) << true << true;
    }
    void barsFollowTheAppearance()
    {
        QFETCH(Build, build);
        QFETCH(bool, dark);
        QFETCH(bool, forced);
        Page page;
        // Forced rows use the process-wide override; the other rows set the page palette, which
        // the views inherit.
        if (forced)
            Appearance::instance().setOverride(dark);
        else
            uitest::setAppearance(&page, dark);
        QAbstractScrollArea *area = build(&page);
        page.layout()->addWidget(area);
        page.resize(320, 240);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // ReadingText takes time before it scrolls by itself, so the bar is read only once it says
        // it scrolls itself and has settled.
        if (auto *text = qobject_cast<ReadingText *>(area))
            QTRY_VERIFY(text->scrollsItself() && text->isSettled());
        QScrollBar *bar = area->verticalScrollBar();
        // Polling waits until layout has given the bar a real range.
        QTRY_VERIFY(bar->isVisible() && bar->maximum() > 0);

        const QImage image = page.grab().toImage();
        // The bar's rect in page coordinates, so that its pixels can be found in the grab of the
        // page.
        const QRect barRect(bar->mapTo(&page, QPoint(0, 0)), bar->size());
        // The option mirrors the bar's range, position and page step, so subControlRect returns
        // the handle where the style actually drew it, in bar coordinates.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.pageStep = bar->pageStep();
        const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        // The handle must end more than 20 px above the bar's bottom, so the track sample 10 px
        // above the bottom falls on bare track.
        QVERIFY(handle.bottom() < barRect.height() - 20);

        const QColor background = ZEL::bgPage.resolve(dark);
        const QColor track = image.pixelColor(barRect.center().x(), barRect.bottom() - 10);
        QVERIFY2(near(track, background), qPrintable(u"track %1, page %2"_s.arg(describe(track), describe(background))));
        // The handle centre is in bar coordinates; adding the bar's top-left moves it into page
        // coordinates for the grab.
        const QColor handleColour = image.pixelColor(barRect.topLeft() + handle.center());
        const QColor expected = over(ZEL::inkGhost.resolve(dark), background);
        QVERIFY2(near(handleColour, expected), qPrintable(u"handle %1, expected %2"_s.arg(describe(handleColour), describe(expected))));
    }

    // With no arrow buttons the handle travels the whole bar: its length is the visible share, a drag
    // to the end reaches the last value and a click on the track below it turns a page.
    void handleTravelsTheWholeBar()
    {
        QScrollBar bar(Qt::Vertical);
        // Range 0..300 with page step 100 describes 400 units of content, 100 of them visible.
        bar.setRange(0, 300);
        bar.setPageStep(100);
        bar.resize(14, 400);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = Qt::Vertical;
        option.maximum = 300;
        option.pageStep = 100;
        QStyle *style = bar.style();
        const QRect handle = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
        // Handle length is the visible share of the whole bar: 400 * 100 / (300 + 100) = 100 px,
        // starting at the top for value 0.
        QCOMPARE(handle, QRect(0, 0, 14, 100));
        // Empty arrow rects are what leave the full 400 px to the handle and track.
        QVERIFY(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, &bar).isEmpty());
        QVERIFY(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine, &bar).isEmpty());

        QTest::mousePress(&bar, Qt::LeftButton, {}, handle.center());
        // The handle can travel 400 - 100 = 300 px for 300 values, so dragging it 300 px down must
        // land on the maximum.
        QTest::mouseMove(&bar, handle.center() + QPoint(0, 300));
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, handle.center() + QPoint(0, 300));
        QCOMPARE(bar.value(), 300);

        // Moving back to 0 puts the handle at 0..100, so y = 250 is on the track below it.
        bar.setValue(0);
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(7, 250));
        // A track click turns one page: 0 + pageStep 100.
        QCOMPARE(bar.value(), 100);
    }
};

QTEST_MAIN(ScrollBarStyleTest)
#include "tst_scrollbarstyle.moc"
