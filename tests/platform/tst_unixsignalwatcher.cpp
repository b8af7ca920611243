/*
 * Raises SIGTERM then SIGHUP at a watcher built for both, and checks that unixSignal reports each,
 * in that order, as its first argument.
 */
#include "platform/UnixSignalWatcher.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

using olvane::platform::UnixSignalWatcher;

class UnixSignalWatcherTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void deliversSignalsOnTheEventLoop()
    {
        UnixSignalWatcher watcher({SIGTERM, SIGHUP});
        QSignalSpy spy(&watcher, &UnixSignalWatcher::unixSignal);
        ::raise(SIGTERM);
        ::raise(SIGHUP);
        // QTRY_COMPARE keeps running the event loop until both emissions arrive or it times out.
        QTRY_COMPARE(spy.size(), 2);
        QCOMPARE(spy.at(0).at(0).toInt(), SIGTERM);
        QCOMPARE(spy.at(1).at(0).toInt(), SIGHUP);
    }
};

QTEST_GUILESS_MAIN(UnixSignalWatcherTest)
#include "tst_unixsignalwatcher.moc"
