/*
 * Exercises the memory list in three ways. The model turns reloads into in-place changes, appended
 * rows or a full reset, depending on whether the ids match, and it keeps a footer row last. The
 * view keeps its scroll offset across reloads. The row delegate counts content lines, caps the
 * count at two and caches each measurement. Small helpers build deterministic memories and seeded
 * random word strings so each run sees the same data.
 */
#include "pages/memories/MemoryListModel.h"
#include "pages/memories/MemoryListView.h"
#include "pages/memories/MemoryRowDelegate.h"
#include "ui/UiResources.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFontMetricsF>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>

#include <QtTest>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using model::MemoryUnit;
using pages::MemoryListModel;
using pages::MemoryRowDelegate;

namespace {

// Content falls back to "memory " plus the id, so memory(u"m2") carries "memory m2". Type,
// lifecycle and timestamp are fixed, so two calls with one id compare equal field by field.
MemoryUnit memory(const QString &id, const QString &content = {})
{
    MemoryUnit m;
    m.id = id;
    m.content = content.isEmpty() ? u"memory "_s + id : content;
    m.memoryType = u"semantic"_s;
    m.lifecycle = u"activated"_s;
    m.createdAt = u"2026-12-12T10:00:00Z"_s;
    return m;
}

// Ids are prefix plus index, so memories(3) gives m0, m1 and m2. Two calls with the same prefix
// yield identical lists, which is how the tests produce same-id reloads.
QList<MemoryUnit> memories(int count, const QString &prefix = u"m"_s)
{
    QList<MemoryUnit> list;
    for (int i = 0; i < count; ++i)
        list.append(memory(prefix + QString::number(i)));
    return list;
}

QString words(QRandomGenerator &random, int count)
{
    // The pool mixes very wide and very narrow glyphs, accented letters and a dash, so string
    // widths vary widely between draws.
    static const QStringList pool{u"the"_s, u"engine"_s, u"remembers"_s, u"a"_s, u"meeting"_s, u"Zürich"_s,
                                  u"WWWW"_s, u"iiii"_s, u"—"_s, u"naïve"_s, u"coffee"_s, u"résumé"_s};
    QStringList out;
    // bounded(n) returns a value in [0, n), so every index stays inside the pool.
    for (int i = 0; i < count; ++i)
        out.append(pool.at(random.bounded(int(pool.size()))));
    return out.join(u' ');
}

} // namespace

class MemoryListTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ui::initResources(); }

    void modelStaysConsistent()
    {
        MemoryListModel model;
        // The tester watches every signal and index the model produces during the calls below and
        // reports any inconsistency as a QtTest failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setMemories(memories(5));
        // The footer is switched on first, so the later grow, shrink and id-change reloads all
        // happen with a trailing footer row present.
        model.setFooter(true, false);
        model.setMemories(memories(8));    // grows at its end
        model.setMemories(memories(3));    // shrinks
        auto edited = memories(3);
        edited[1].content = u"edited"_s;
        model.setMemories(edited);         // same ids, new content
        model.setMemories(memories(4, u"n"_s)); // other ids
        model.setAuthors({{u"n1"_s, u"agent:codex"_s}});
        model.setSelection(true, {u"n2"_s});
        model.setOpenId(u"n3"_s);
        model.setFooter(true, true);
        model.setFooter(false, false);
        // With the footer switched off, only the four n-prefixed memories remain as rows.
        QCOMPARE(model.rowCount(), 4);
        // Row 1 holds id n1 because memories(4, "n") yields n0 to n3 in order.
        QCOMPARE(model.index(1).data(MemoryListModel::AuthorRole).toString(), u"agent:codex"_s);
        QVERIFY(model.index(2).data(MemoryListModel::CheckedRole).toBool());
        QVERIFY(model.index(3).data(MemoryListModel::OpenRole).toBool());
        QVERIFY(!model.index(0).data(MemoryListModel::OpenRole).toBool());
    }

    // Rows are identified by id: a reload with the same memories changes rows in place.
    void rowsKeptById()
    {
        MemoryListModel model;
        model.setFooter(true, false);
        model.setMemories(memories(3));
        // The spies are created after the first load, so they count only the reloads that follow.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        model.setMemories(memories(3));
        QCOMPARE(resets.size(), 0);
        // A reload with identical ids produces exactly one dataChanged signal and no reset.
        QCOMPARE(changed.size(), 1);
        model.setMemories(memories(5));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(inserted.size(), 1);
        // Argument 1 of rowsInserted is the first new row. The two new memories go in at row 3,
        // ahead of the footer.
        QCOMPARE(inserted.first().at(1).toInt(), 3);
        QVERIFY2(model.isFooter(5), "the footer stays last");
        model.setMemories(memories(5, u"x"_s));
        // Every id differs from the current rows, so the model resets instead of changing rows in
        // place.
        QCOMPARE(resets.size(), 1);
        QCOMPARE(model.index(5).data(MemoryListModel::FooterRole).toBool(), true);
        QCOMPARE(model.index(5).data().toString(), u"Load more"_s);
    }

    void reloadKeepsScrollPosition()
    {
        MemoryListModel model;
        pages::MemoryListView view(&model);
        view.resize(600, 400);
        model.setMemories(memories(300));
        // Three hundred one-line rows are loaded before showing. The test then waits until the
        // scroll range passes 2000, so that offset 1500 lies inside the list.
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.verticalScrollBar()->maximum() > 2000);
        view.verticalScrollBar()->setValue(1500);
        auto reloaded = memories(300);
        // One row's height changes between loads, while every id stays the same.
        reloaded[10].content = QString(400, u'x'); // one row grows to two lines
        model.setMemories(reloaded);
        // The wait lets any deferred relayout run before the offset is checked.
        QTest::qWait(150);
        QCOMPARE(view.verticalScrollBar()->value(), 1500);
        // The first 300 ids are unchanged, so this reload only appends 100 rows.
        model.setMemories(memories(400)); // "Load more"
        QTest::qWait(150);
        QCOMPARE(view.verticalScrollBar()->value(), 1500);
    }

    // The kept count of text lines matches what a full layout of the text says.
    void lineCountMatchesLayout()
    {
        MemoryRowDelegate delegate;
        const QFontMetricsF metrics(MemoryRowDelegate::contentFont(false));
        QRandomGenerator random(7);
        const qreal rowWidth = 520;
        // This mirrors the delegate's text width: the row width minus two insets and a further 20.
        const qreal textWidth = rowWidth - 2 * MemoryRowDelegate::rowInset - 20;
        for (int n = 1; n < 40; ++n) {
            const QString text = words(random, n);
            // The expected count is capped at two: any text wider than one line counts as two.
            const int expected = metrics.horizontalAdvance(text) <= textWidth ? 1 : 2;
            QCOMPARE(delegate.contentLineCount(text, rowWidth, false), expected);
        }
        // An explicit line break gives two lines even though both words are short.
        QCOMPARE(delegate.contentLineCount(u"two\nlines"_s, rowWidth, false), 2);
        // The combining accent sequence exercises grapheme handling. Five repeats fit on one line,
        // 400 repeats wrap, and 5000 dots still report only two lines.
        QCOMPARE(delegate.contentLineCount(u"e\u0301"_s.repeated(5), rowWidth, false), 1);
        QCOMPARE(delegate.contentLineCount(u"e\u0301"_s.repeated(400), rowWidth, false), 2);
        QCOMPARE(delegate.contentLineCount(QString(5000, u'.'), rowWidth, false), 2);
        QVERIFY(delegate.rowHeight(2) > delegate.rowHeight(1));

        // Measured once per text and width; the check circle narrows the text.
        const int measured = delegate.measurements();
        const QString edge = QString(60, u'a');
        // The width is one pixel wider than the rounded-up text advance plus the same margins, so
        // the text sits just inside one line.
        const qreal fits = std::ceil(metrics.horizontalAdvance(edge)) + 2 * MemoryRowDelegate::rowInset + 20 + 1;
        QCOMPARE(delegate.contentLineCount(edge, fits, false), 1);
        QCOMPARE(delegate.contentLineCount(edge, fits, false), 1);
        // Two identical calls add only one measurement; the second is served from the cache.
        QCOMPARE(delegate.measurements(), measured + 1);
        // Passing true reserves room for the check circle, so the same text at the same width
        // wraps to two lines.
        QCOMPARE(delegate.contentLineCount(edge, fits, true), 2);
    }
};

QTEST_MAIN(MemoryListTest)
#include "tst_memorylist.moc"
