/*
 * Exercises row delegates, a record list model, an elided label, a motion blur and a card through
 * Qt Test. Tests build small models, either QStandardItemModel rows or RecordListModel<Note>
 * records built by notes() and noteModel(). They then paint into a QImage or a QListView, and
 * check either pixels or the delegate's layoutsBuilt() counter. The over() and near() helpers turn
 * kit colours into the exact pixel a blended fill should give, within rounding. Tests that force
 * light or dark through Appearance::instance().setOverride set it back to std::nullopt before they
 * return.
 */
#include "UiTestUtil.h"
#include "ui/Card.h"
#include "ui/ElidedLabel.h"
#include "ui/MotionEffect.h"
#include "ui/RecordListModel.h"
#include "ui/RowDelegate.h"
#include "ui/TextRoles.h"
#include "ui/UiResources.h"

#include <QAbstractItemModelTester>
#include <QListView>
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
        // The text box starts 8 px in and is 16 px narrower than the row, so it keeps an 8 px
        // margin on each side. A 200 px row gives 184 px of text, ending at x = 192.
        drawText(painter, option.rect.topLeft() + QPointF(8, 4), option.rect.width() - 16, index.data().toString(),
                 TextRole::callout.font(), ZEL::ink.resolve(option.widget));
    }
};

// A row of one text wrapped to the row's width, as tall as the text.
class WrapDelegate : public RowDelegate
{
public:
    // The height given to RowDelegate goes unused here in practice, because sizeHint below
    // computes each row's height from its text.
    WrapDelegate()
        : RowDelegate(0)
    { }
    static QFont font() { return TextRole::callout.font(); }

    // The hint is as wide as the list row and as tall as the wrapped text at that width, both
    // truncated to int.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const qreal width = listRowWidth(option);
        return {int(width), int(wrappedTextHeight(index, 0, width, index.data().toString(), font()))};
    }

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Painting uses the same width and font as sizeHint, so the painted text takes the height
        // that was measured. Black ink lets a test find it with a gray threshold.
        drawWrappedText(painter, option, index, 0, option.rect.topLeft(), listRowWidth(option), index.data().toString(), font(), Qt::black);
    }
};

// Adds one single-column item per text, in the order given.
void appendRows(QStandardItemModel &model, const QStringList &texts)
{
    for (const QString &text : texts)
        model.appendRow(new QStandardItem(text));
}

// A record of a refreshed list: "b" is the note b, "b*" the same note with its text changed.
struct Note {
    QString id;
    QString text;
    bool operator==(const Note &) const = default;
};

using NoteListModel = RecordListModel<Note>;

QList<Note> notes(const QString &tokens)
{
    QList<Note> list;
    for (const QString &token : tokens.split(u' ', Qt::SkipEmptyParts)) {
        // A trailing '*' is dropped from the id, so "b" and "b*" name the same record.
        const QString id = token.chopped(token.endsWith(u'*') ? 1 : 0);
        // Texts of different lengths, so rows differ in height and a row moved is measured apart.
        QString text = (u"note "_s + id + u' ').repeated(4 + 3 * (id.at(0).unicode() % 7));
        // Before the suffix, id "a" gives 97 % 7 = 6, so 4 + 18 = 22 repeats of "note a ", which
        // is 154 characters. A starred token only appends "changed", so its record differs from
        // the plain one in text alone.
        if (token.endsWith(u'*'))
            text += u"changed"_s;
        list.append({id, text});
    }
    return list;
}

NoteListModel *noteModel(QObject *parent)
{
    // The first function names each record by its id and the second gives its text. The parent
    // QObject owns the model.
    return new NoteListModel([](const Note &note) { return note.id; }, [](const Note &note) { return note.text; }, parent);
}

// Source-over blend onto an opaque bottom. A top with alpha 0.25 and red 1.0 over a red of 0 gives
// red 0.25, and the result is opaque.
QColor over(const QColor &top, const QColor &bottom)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)), float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// Allows 2 of 255 per channel for rounding in painting and ignores alpha.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
}

} // namespace

class PiecesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the first test function.
    void initTestCase() { initResources(); }

    // Hovered and selected rows get the kit's fills under their content; plain rows none.
    void rowFills_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            const char *look = dark ? "dark" : "light";
            // The state flags travel as int, and the test turns them back into QStyle::State.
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
        // The image is as tall as the 24 px row the delegate paints.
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
        // Selection wins over hover, so a selected and hovered row expects the selection fill.
        if (state & QStyle::State_Selected)
            expected = over(RowDelegate::selectionFill.resolve(dark), page);
        else if (state & QStyle::State_MouseOver)
            expected = over(RowDelegate::hoverFill.resolve(dark), page);
        // (196, 22) lies right of the text box, which ends at 192, so only the fill can show
        // there.
        QVERIFY2(near(image.pixelColor(196, 22), expected), qPrintable(image.pixelColor(196, 22).name() + u" != "_s + expected.name()));
        Appearance::instance().setOverride(std::nullopt);
    }

    // Each text is laid out once per width, however often its row is painted.
    void textLayoutsAreKept()
    {
        QStandardItemModel model;
        appendRows(model, {u"alpha"_s, u"beta"_s, u"a title long enough to be cut at the end of its row"_s});
        TitleDelegate delegate;
        QImage image(120, 24, QImage::Format_ARGB32);
        // Each call paints every row at the given width, and its painter ends when the lambda
        // returns.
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
        // Two passes at 120 build only 3 layouts: one per text, with the second pass reusing them.
        QCOMPARE(delegate.layoutsBuilt(), 3);
        paintAll(100); // a narrower list cuts differently
        // A new width builds all three again, and the count adds up to 6. After clearTextCache the
        // count starts over from zero.
        QCOMPARE(delegate.layoutsBuilt(), 6);
        delegate.clearTextCache();
        paintAll(100);
        QCOMPARE(delegate.layoutsBuilt(), 3);
    }

    // A wrapped row shows its text whole however long it is: the row grows with the text past the
    // length one-line labels are cut at, and its last lines are painted.
    void wrappedRowShowsItsWholeText()
    {
        // "wrapped " has 8 characters, and 8 × 625 = 5000.
        const QString text = u"wrapped "_s.repeated(625);
        QCOMPARE(text.size(), 5000);
        QStandardItemModel model;
        appendRows(model, {text.left(2500), text});
        WrapDelegate delegate;
        QStyleOptionViewItem option;
        // The height is left at 0 because sizeHint works it out.
        option.rect = QRect(0, 0, 300, 0);
        const int half = delegate.sizeHint(option, model.index(0, 0)).height();
        const int whole = delegate.sizeHint(option, model.index(1, 0)).height();
        // Integer arithmetic, so a half of 400 requires a whole above 760. This leaves room for
        // rounding of the last line.
        QVERIFY2(whole > half * 19 / 10, qPrintable(u"%1 vs %2"_s.arg(whole).arg(half)));

        QImage image(300, whole, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        option.rect = image.rect();
        delegate.paint(&painter, option, model.index(1, 0));
        painter.end();
        // The scan covers the band of the last two lines and stops at the first pixel darker than
        // gray 128.
        const int lineHeight = QFontMetrics(WrapDelegate::font()).height();
        bool inkAtTheEnd = false;
        for (int y = whole - 2 * lineHeight; y < whole && !inkAtTheEnd; ++y)
            for (int x = 0; x < image.width() && !inkAtTheEnd; ++x)
                inkAtTheEnd = qGray(image.pixel(x, y)) < 128;
        QVERIFY(inkAtTheEnd);
    }

    // A wrapped text is laid out once per row and width, however often the row is measured and
    // painted; a change of the row's data or of the width lays it out again.
    void wrappedTextsAreKeptPerRowAndWidth()
    {
        QStandardItemModel model;
        appendRows(model, {u"alpha"_s, u"beta gamma delta"_s, u"epsilon"_s});
        WrapDelegate delegate;
        QImage image(300, 400, QImage::Format_ARGB32);
        QList<int> heights;
        // Each row is measured, then painted at the measured height, as a list view does.
        const auto measureAndPaint = [&](int width) {
            heights.clear();
            QPainter painter(&image);
            for (int row = 0; row < model.rowCount(); ++row) {
                QStyleOptionViewItem option;
                option.rect = QRect(0, 0, width, 0);
                option.rect.setHeight(delegate.sizeHint(option, model.index(row, 0)).height());
                heights.append(option.rect.height());
                delegate.paint(&painter, option, model.index(row, 0));
            }
        };
        measureAndPaint(200);
        measureAndPaint(200);
        // Measuring and painting a row share one layout, so two passes over three rows build 3.
        QCOMPARE(delegate.layoutsBuilt(), 3);
        const int before = heights.at(1);
        model.item(1)->setText(u"beta gamma delta "_s.repeated(20));
        measureAndPaint(200);
        // Only the changed row 1 is laid out again.
        QCOMPARE(delegate.layoutsBuilt(), 4);
        QVERIFY(heights.at(1) > before);
        measureAndPaint(120);
        // The new width lays out all three rows again: 4 + 3 = 7.
        QCOMPARE(delegate.layoutsBuilt(), 7);
    }

    // A new list changes only the rows that differ; only what cannot be told that way resets.
    void recordListChangesOnlyWhatDiffers_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("changes");
        // Each entry reads "what first-last", as the logging lambdas below format it.
        QTest::newRow("one changed") << u"a b c"_s << u"a b* c"_s << QStringList{u"changed 1-1"_s};
        QTest::newRow("unchanged") << u"a b c"_s << u"a b c"_s << QStringList{};
        QTest::newRow("one inserted") << u"a b c"_s << u"a x b c"_s << QStringList{u"inserted 1-1"_s};
        QTest::newRow("one removed") << u"a b c"_s << u"a c"_s << QStringList{u"removed 1-1"_s};
        QTest::newRow("runs removed, inserted and changed")
            << u"a b c d e"_s << u"x a c* y z e"_s
            << QStringList{u"removed 3-3"_s, u"removed 1-1"_s, u"inserted 0-0"_s, u"inserted 3-4"_s, u"changed 2-2"_s};
        QTest::newRow("reordered") << u"a b c"_s << u"b a c"_s << QStringList{u"reset"_s};
        QTest::newRow("nothing in common") << u"a b"_s << u"x y"_s << QStringList{u"reset"_s};
        // The second "a" takes b's place, so row 1 is removed and inserted rather than kept.
        QTest::newRow("an id repeated, shown as listed") << u"a b"_s << u"a a"_s << QStringList{u"removed 1-1"_s, u"inserted 1-1"_s};
        // A null string splits into no tokens, so the model goes from empty to two rows through a
        // reset.
        QTest::newRow("first list") << QString() << u"a b"_s << QStringList{u"reset"_s};
    }
    void recordListChangesOnlyWhatDiffers()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, changes);
        NoteListModel *model = noteModel(this);
        // The tester checks every signal the model sends for consistency, and reports breaches as
        // test failures.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The starting records are set before anything is connected, so only the change to the
        // second list is logged.
        model->setRecords(notes(before));
        QStringList seen;
        // Builds a logger that appends to seen by reference, with its label copied in, for each
        // connection below.
        const auto rows = [&](const QString &what) {
            return [&seen, what](int first, int last) { seen.append(u"%1 %2-%3"_s.arg(what).arg(first).arg(last)); };
        };
        connect(model, &QAbstractItemModel::rowsRemoved, this,
                [log = rows(u"removed"_s)](const QModelIndex &, int first, int last) { log(first, last); });
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [log = rows(u"inserted"_s)](const QModelIndex &, int first, int last) { log(first, last); });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [log = rows(u"changed"_s)](const QModelIndex &from, const QModelIndex &to) { log(from.row(), to.row()); });
        connect(model, &QAbstractItemModel::modelReset, this, [&seen] { seen.append(u"reset"_s); });
        model->setRecords(notes(after));
        QCOMPARE(seen, changes);
        // Whatever signals were sent, the model must end up holding exactly the second list.
        QCOMPARE(model->records(), notes(after));
        delete model;
    }

    // A wrapped text stays measured with its record: told the role that names a row's record, the
    // delegate measures again only texts that changed, through insertions and resets alike; a row
    // known by its position keeps its text while the rows before it stay. Every row then has the
    // height its text takes.
    void measuredTextsFollowTheirRecords_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("measured");
        // Six rows start as a to f. The last column counts layouts built after the change.
        QTest::newRow("by key, one changed") << true << u"a b c* d e f"_s << 1;
        QTest::newRow("by key, one inserted at the top") << true << u"x a b c d e f"_s << 1;
        QTest::newRow("by key, one removed") << true << u"a b d e f"_s << 0;
        // With a key, a reset still measures nothing, because every text is already known by its
        // record.
        QTest::newRow("by key, reordered (a reset)") << true << u"b a c d e f"_s << 0;
        QTest::newRow("by position, one changed") << false << u"a b c* d e f"_s << 1;
        // Rows 4, 5 and 6 now hold x, e and f, which differ from what those positions held before,
        // so three are measured.
        QTest::newRow("by position, one inserted") << false << u"a b c d x e f"_s << 3;
        // By position, only rows 0 and 1 get new texts.
        QTest::newRow("by position, reordered (a reset)") << false << u"b a c d e f"_s << 2;
    }
    void measuredTextsFollowTheirRecords()
    {
        QFETCH(bool, byKey);
        QFETCH(QString, after);
        QFETCH(int, measured);
        QListView view;
        NoteListModel *model = noteModel(&view);
        model->setRecords(notes(u"a b c d e f"_s));
        auto *delegate = new WrapDelegate;
        delegate->setParent(&view);
        if (byKey)
            delegate->setRowKeyRole(Qt::UserRole);
        view.setItemDelegate(delegate);
        // Non-uniform sizes make the view ask the delegate for every row's height.
        view.setUniformItemSizes(false);
        view.setModel(model);
        view.resize(260, 2000);
        view.show();
        // The layout and the repaint are forced at once, so the measuring happens now and not on a
        // later event.
        view.doItemsLayout();
        view.viewport()->repaint();
        // Layouts built so far are the baseline, and only those built by the change are compared.
        const int built = delegate->layoutsBuilt();

        model->setRecords(notes(after));
        view.doItemsLayout();
        view.viewport()->repaint();
        QCOMPARE(delegate->layoutsBuilt() - built, measured);
        // A fresh delegate has no cache, so its hints are the reference heights.
        WrapDelegate fresh;
        QStyleOptionViewItem option;
        // The option's rect is left empty, so the view in option.widget is the only thing the
        // fresh delegate measures against.
        option.widget = &view;
        for (int row = 0; row < model->rowCount(); ++row)
            QCOMPARE(view.visualRect(model->index(row)).height(), fresh.sizeHint(option, model->index(row)).height());
    }

    void elidedLabelFollowsItsWidth()
    {
        const QString text = u"A memory much longer than the label that shows it"_s;
        ElidedLabel label(text, TextRole::callout.font(), ZEL::inkSoft);
        label.resize(90, 20);
        label.show();
        // At 90 px the text must end in an ellipsis (U+2026) and still fit the width.
        QVERIFY(label.text().endsWith(u'\u2026'));
        QVERIFY(label.fontMetrics().horizontalAdvance(label.text()) <= 90);
        QCOMPARE(label.fullText(), text);
        label.resize(2000, 20);
        // Widening the label brings back the whole text, since fullText keeps it.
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
        // The 8×8 square covers x 60 to 67 and y 44 to 51, centred on the image's centre (64, 48).
        // That lets each pixel be compared with its mirror (127 − x, 95 − y).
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
        // The total alpha may move by less than an eighth of the square's own total.
        QVERIFY2(std::abs(after - before) < before / 8, qPrintable(u"%1 of %2"_s.arg(after).arg(before)));
        QVERIFY(alpha(63, 47) > alpha(58, 47));
        // x = 54 is six pixels left of the square's edge at 60. Radius 2 leaves it clear, while
        // radii 8 and 16 reach it.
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
        // The edge pixel at x = 0 is the soft hairline blended over the surface.
        QVERIFY(near(image.pixelColor(0, 10), over(ZEL::hairlineSoft.resolve(false), surface)));
        card.setFill(ZEL::errorRed, 0.06);
        card.setStroke(ZEL::errorRed, 1.0, 1.0);
        image = uitest::render(&card);
        // Once stroked, the edge pixel is the stroke colour itself.
        QVERIFY(near(image.pixelColor(0, 10), ZEL::errorRed.resolve(false)));
        Appearance::instance().setOverride(std::nullopt);
    }
};

// Generates main, which creates the application and runs every private slot of PiecesTest.
QTEST_MAIN(PiecesTest)
#include "tst_pieces.moc"
