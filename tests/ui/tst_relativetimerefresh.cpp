/*
 * Checks that a list drawn through a row delegate shows relative ages that advance with an
 * injectable clock, and that the refresher attached to the list runs only while the list can be
 * seen. AgeDelegate records every label it paints, so the first test can wait for the newest one.
 * The second test changes the visibility of the list and its window and reads isRunning() after
 * each change.
 */
#include "ui/RelativeTimeRefresh.h"
#include "ui/RowDelegate.h"
#include "ui/SmallViews.h"
#include "ui/UiResources.h"

#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QtTest>

using namespace olvane::ui;
using namespace Qt::Literals::StringLiterals;

namespace {

// Paints each row's age and remembers what it painted last.
class AgeDelegate : public RowDelegate
{
public:
    AgeDelegate()
        : RowDelegate(24)
    { }
    // Mutable because paintRow is const; each paint appends, so the last entry is the most recent
    // label drawn.
    mutable QStringList painted;

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString age = relativeTimeLabel(index.data().toString(), RelativeTimeText::now());
        painted.append(age);
        drawText(painter, option.rect.topLeft(), option.rect.width(), age, QFont(), Qt::black);
    }
};

} // namespace

// A painted list's ages move on while it is on screen, and nothing ticks while it is not.
class RelativeTimeRefreshTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initResources(); }
    void cleanup()
    {
        // Each test installs its own clock and interval; resetting both here keeps one test's
        // fixed time or fast ticking from reaching the next.
        RelativeTimeText::setClock({});
        RelativeTimeText::setRefreshInterval(RelativeTimeText::refreshMs);
    }

    void visibleRowsShowTheNewAge()
    {
        QDateTime now = QDateTime::fromString(u"2024-05-01T12:00:10Z"_s, Qt::ISODate);
        RelativeTimeText::setClock([&] { return now; });
        // A 30 ms refresh keeps the wait short; the clock stands ten seconds after the row's
        // stamp, so the first label is a 10 second age.
        RelativeTimeText::setRefreshInterval(30);
        QStringListModel model({u"2024-05-01T12:00:00Z"_s});
        AgeDelegate delegate;
        QListView list;
        list.setModel(&model);
        list.setItemDelegate(&delegate);
        auto *refresh = new RelativeTimeRefresh(&list);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // value() at index size()-1 yields an empty string while nothing has been painted yet,
        // where last() could not be called on an empty list.
        QTRY_COMPARE(delegate.painted.value(delegate.painted.size() - 1), u"hace 10s"_s);
        QVERIFY(refresh->isRunning());

        // The row is now 310 seconds old, which the label is expected to show in whole minutes as
        // 5m.
        now = now.addSecs(300);
        QTRY_COMPARE_WITH_TIMEOUT(delegate.painted.last(), u"hace 5m"_s, 2000);
    }

    void noTimerWhileHiddenOrMinimised()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *list = new QListView(&window);
        layout->addWidget(list);
        auto *refresh = new RelativeTimeRefresh(list);
        QVERIFY(!refresh->isRunning()); // not shown yet

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(refresh->isRunning());

        list->hide(); // the page is left
        QVERIFY(!refresh->isRunning());
        list->show();
        QVERIFY(refresh->isRunning());

        window.hide(); // closed to the tray
        QVERIFY(!refresh->isRunning());
        window.show();
        QVERIFY(refresh->isRunning());

        window.setWindowState(Qt::WindowMinimized);
        // Minimising goes through the window system, so these checks wait for the change instead
        // of testing at once as the hide and show checks do.
        QTRY_VERIFY(!refresh->isRunning());
        window.setWindowState(Qt::WindowNoState);
        QTRY_VERIFY(refresh->isRunning());
    }
};

QTEST_MAIN(RelativeTimeRefreshTest)
#include "tst_relativetimerefresh.moc"
