/*
 * Tests ReviewTurnModel, the checkable list behind the import review, using
 * QAbstractItemModelTester to catch any breach of the model rules. One test removes turns by id
 * and checks that the rest keep their order and the included count. The other checks that setData,
 * setAllIncluded and toggle all change the included flags, and that each of them emits
 * countsChanged once.
 */
#include "pages/import/ReviewTurnModel.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using pages::ReviewTurnModel;

namespace {

// Each user message is its row number as text, so order checks can compare plain number strings;
// every turn shares the same answer.
QList<model::ImportedTurn> numberedTurns(int count)
{
    QList<model::ImportedTurn> turns;
    for (int i = 0; i < count; ++i)
        turns.append(model::ImportedTurn::create(QString::number(i), u"answer"_s));
    return turns;
}

QStringList messages(const ReviewTurnModel &model)
{
    QStringList texts;
    for (const auto &turn : model.turns())
        texts.append(turn.userMessage);
    return texts;
}

} // namespace

class ReviewTurnModelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A few runs are removed in place, many scattered ones in one pass; the others keep their order
    // and the included count follows.
    void removingTurnsByIdKeepsTheRest_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("stride");
        QTest::addRow("two runs") << 10 << 4;
        QTest::addRow("fifty runs") << 100 << 2;
    }

    // Example: 10 turns with stride 4 remove rows 0, 4 and 8, leaving 1,2,3,5,6,7,9; row 1 was
    // unchecked, so 6 of the 7 remain included.
    void removingTurnsByIdKeepsTheRest()
    {
        QFETCH(int, count);
        QFETCH(int, stride);
        ReviewTurnModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setTurns(numberedTurns(count));
        // Unchecking row 1 before the removal checks that the removal keeps each flag on its own
        // turn, not on its position: after it, "1" is row 0 and must still be unchecked.
        model.setIncluded(1, false);
        QSet<QUuid> removed;
        QStringList expected;
        for (int i = 0; i < count; ++i) {
            if (i % stride == 0)
                removed.insert(model.turns().at(i).id);
            else
                expected.append(QString::number(i));
        }
        // An id that is not listed (a turn of an earlier file) changes nothing.
        removed.insert(QUuid::createUuid());
        model.removeTurns(removed);
        QCOMPARE(messages(model), expected);
        // Exactly one surviving turn, row 1, is unchecked, which gives the minus one.
        QCOMPARE(model.includedCount(), expected.size() - 1);
        QCOMPARE(model.index(0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    }

    void checkStateAndSelectAllFollowTheFlags()
    {
        ReviewTurnModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setTurns(numberedTurns(3));
        QSignalSpy counts(&model, &ReviewTurnModel::countsChanged);
        // Unchecking through the check-state role is accepted and lowers the included count from 3
        // to 2.
        QVERIFY(model.setData(model.index(2), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(model.includedCount(), 2);
        QCOMPARE(model.includedTurns().size(), 2);
        model.setAllIncluded(false);
        QCOMPARE(model.includedCount(), 0);
        model.toggle(0);
        // After everything was unchecked, toggling row 0 makes it the only included turn.
        QCOMPARE(model.includedTurns().first().userMessage, u"0"_s);
        // One countsChanged each for setData, setAllIncluded and toggle.
        QCOMPARE(counts.size(), 3);
        // Only the check-state role is editable; an edit-role write is refused.
        QVERIFY(!model.setData(model.index(0), u"x"_s, Qt::EditRole));
    }
};

QTEST_MAIN(ReviewTurnModelTest)
#include "tst_reviewturnmodel.moc"
