/*
 * Lays out five 40-pixel-high widgets in an AdaptiveGrid at several widths and checks how many
 * columns it picks and how wide each one becomes, with a maximum column width and without one.
 */
#include "ui/AdaptiveGrid.h"

#include <QApplication>
#include <QtTest>

using olvane::ui::AdaptiveGrid;

class AdaptiveGridTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columnsBetweenMinimumAndMaximum_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("columnWidth");
        // 260 to 340 wide, 12 apart, five items.
        QTest::newRow("narrow: one column at its minimum") << 200 << 1 << 260;
        // Two columns would need 2 × 260 + 12 = 532, more than 500, so one column takes the width
        // but stops at 340.
        QTest::newRow("one column grows to the maximum") << 500 << 1 << 340;
        // (600 − 12) / 2 = 294, inside 260 to 340.
        QTest::newRow("two share the width") << 600 << 2 << 294;
        // Five columns of 340 plus four gaps take 1748 of 1900, and with five items there is no
        // sixth column.
        QTest::newRow("wide: capped, room left over") << 1900 << 5 << 340;
    }
    void columnsBetweenMinimumAndMaximum()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, columnWidth);
        QWidget window;
        auto *grid = new AdaptiveGrid(260, 12, &window);
        grid->setMaximumColumnWidth(340);
        QList<QWidget *> items;
        for (int i = 0; i < 5; ++i) {
            items.append(new QWidget);
            items.last()->setMinimumHeight(40);
            grid->addWidget(items.last());
        }
        grid->resize(width, 300);
        window.show();
        QCoreApplication::processEvents();
        QCOMPARE(grid->columnCount(), columns);
        QCOMPARE(grid->columnWidth(), columnWidth);
        // At 200 the single column is wider than the grid, so only the wider rows check the first
        // item's place.
        if (width >= 260) {
            QCOMPARE(items.first()->x(), 0);
            QCOMPARE(items.first()->width(), columnWidth);
        }
        if (columns > 1)
            QCOMPARE(items.at(1)->x(), columnWidth + 12);
    }

    void withoutMaximumColumnsShareTheWidth()
    {
        AdaptiveGrid grid(100, 10);
        auto *a = new QWidget;
        auto *b = new QWidget;
        grid.addWidget(a);
        grid.addWidget(b);
        grid.resize(1000, 100);
        grid.show();
        QCoreApplication::processEvents();
        QCOMPARE(grid.columnCount(), 2);
        QCOMPARE(a->width() + b->width() + 10, 1000);
    }
};

QTEST_MAIN(AdaptiveGridTest)
#include "tst_adaptivegrid.moc"
