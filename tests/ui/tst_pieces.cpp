#include "UiTestUtil.h"
#include "ui/Card.h"
#include "ui/ElidedLabel.h"
#include "ui/MotionEffect.h"
#include "ui/RowDelegate.h"
#include "ui/TextRoles.h"
#include "ui/UiResources.h"

#include <QPainter>
#include <QStandardItemModel>
#include <QtTest>

using namespace olvane::ui;
using namespace Qt::Literals::StringLiterals;

namespace {

// The least a row painter does: its text on one line.
class TitleDelegate : public RowDelegate
{
public:
    TitleDelegate()
        : RowDelegate(24)
    {
    }

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        drawText(painter, option.rect.topLeft() + QPointF(8, 4), option.rect.width() - 16, index.data().toString(),
                 TextRole::callout.font(), ZEL::ink.resolve(option.widget));
    }
};

QColor over(const QColor &top, const QColor &bottom)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)), float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
}

} // namespace

class PiecesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initResources(); }

    // Hovered and selected rows get the kit's fills under their content; plain rows none.
    void rowFills_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            const char *look = dark ? "dark" : "light";
            QTest::addRow("plain %s", look) << int(QStyle::State_Enabled) << dark;
            QTest::addRow("hovered %s", look) << int(QStyle::State_Enabled | QStyle::State_MouseOver) << dark;
            QTest::addRow("selected %s", look) << int(QStyle::State_Enabled | QStyle::State_Selected) << dark;
            QTest::addRow("selected and hovered %s", look)
                << int(QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_MouseOver) << dark;
        }
    }
    void rowFills()
    {
        QFETCH(int, state);
        QFETCH(bool, dark);
        Appearance::instance().setOverride(dark);
        QStandardItemModel model;
        model.appendRow(new QStandardItem(u"first"_s));
        TitleDelegate delegate;
        QImage image(200, 24, QImage::Format_ARGB32);
        const QColor page = ZEL::bgPage.resolve(dark);
        image.fill(page);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.state = QStyle::State(state);
        delegate.paint(&painter, option, model.index(0, 0));
        painter.end();
        QColor expected = page;
        if (state & QStyle::State_Selected)
            expected = over(RowDelegate::selectionFill.resolve(dark), page);
        else if (state & QStyle::State_MouseOver)
            expected = over(RowDelegate::hoverFill.resolve(dark), page);
        QVERIFY2(near(image.pixelColor(196, 22), expected), qPrintable(image.pixelColor(196, 22).name() + u" != "_s + expected.name()));
        Appearance::instance().setOverride(std::nullopt);
    }

    // Each text is laid out once per width, however often its row is painted.
    void textLayoutsAreKept()
    {
        QStandardItemModel model;
        for (const QString &title : {u"alpha"_s, u"beta"_s, u"a title long enough to be cut at the end of its row"_s})
            model.appendRow(new QStandardItem(title));
        TitleDelegate delegate;
        QImage image(120, 24, QImage::Format_ARGB32);
        const auto paintAll = [&](int width) {
            QPainter painter(&image);
            for (int row = 0; row < model.rowCount(); ++row) {
                QStyleOptionViewItem option;
                option.rect = QRect(0, 0, width, 24);
                delegate.paint(&painter, option, model.index(row, 0));
            }
        };
        paintAll(120);
        paintAll(120);
        QCOMPARE(delegate.layoutsBuilt(), 3);
        paintAll(100); // a narrower list cuts differently
        QCOMPARE(delegate.layoutsBuilt(), 6);
        delegate.clearTextCache();
        paintAll(100);
        QCOMPARE(delegate.layoutsBuilt(), 3);
    }

    void elidedLabelFollowsItsWidth()
    {
        const QString text = u"A memory much longer than the label that shows it"_s;
        ElidedLabel label(text, TextRole::callout.font(), ZEL::inkSoft);
        label.resize(90, 20);
        label.show();
        QVERIFY(label.text().endsWith(u'\u2026'));
        QVERIFY(label.fontMetrics().horizontalAdvance(label.text()) <= 90);
        QCOMPARE(label.fullText(), text);
        label.resize(2000, 20);
        QCOMPARE(label.text(), text);
        label.setFullText(u"short"_s);
        QCOMPARE(label.text(), u"short"_s);
    }

    // The card's edge is a 1 pt line inside it; a stroked card draws its own colour instead.
    // The entrance blur spreads a lit square evenly about its centre, keeps its light and leaves the
    // image its size, whether worked out at full or at half size.
    void blurSpreadsEvenly_data()
    {
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<bool>("reachesSixAway");
        QTest::newRow("narrow, full size") << qreal(2) << false;
        QTest::newRow("entrance start, half size") << qreal(8) << true;
        QTest::newRow("wide, half size") << qreal(16) << true;
    }
    void blurSpreadsEvenly()
    {
        QFETCH(qreal, radius);
        QFETCH(bool, reachesSixAway);
        QImage image(128, 96, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter(&image).fillRect(QRect(60, 44, 8, 8), Qt::white);
        const QImage out = olvane::ui::MotionEffect::blurred(image, radius);
        QCOMPARE(out.size(), image.size());
        const auto alpha = [&out](int x, int y) { return qAlpha(out.pixel(x, y)); };
        qint64 before = 0, after = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                before += qAlpha(image.pixel(x, y));
                after += alpha(x, y);
                QVERIFY2(std::abs(alpha(x, y) - alpha(127 - x, 95 - y)) <= 8, qPrintable(u"%1,%2"_s.arg(x).arg(y)));
            }
        }
        QVERIFY2(std::abs(after - before) < before / 8, qPrintable(u"%1 of %2"_s.arg(after).arg(before)));
        QVERIFY(alpha(63, 47) > alpha(58, 47));
        QCOMPARE(alpha(54, 47) > 8, reachesSixAway);
    }

    void cardEdges()
    {
        Appearance::instance().setOverride(false);
        Card card;
        card.resize(40, 20);
        QImage image = uitest::render(&card);
        const QColor surface = ZEL::bgSurface.resolve(false);
        QVERIFY(near(image.pixelColor(20, 10), surface));
        QVERIFY(near(image.pixelColor(0, 10), over(ZEL::hairlineSoft.resolve(false), surface)));
        card.setFill(ZEL::errorRed, 0.06);
        card.setStroke(ZEL::errorRed, 1.0, 1.0);
        image = uitest::render(&card);
        QVERIFY(near(image.pixelColor(0, 10), ZEL::errorRed.resolve(false)));
        Appearance::instance().setOverride(std::nullopt);
    }
};

QTEST_MAIN(PiecesTest)
#include "tst_pieces.moc"
