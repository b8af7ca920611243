#include "api/ApiError.h"
#include "pages/PageFakes.h"
#include "pages/environment/ActionContext.h"
#include "pages/environment/PageState.h"
#include "support/HttpPeer.h"

#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <memory>
#include <stdexcept>

using namespace olvane;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::ActionOutcome;
using pages::ActionSpan;
using test::HttpResponse;

namespace {

// A page with one action, "DELETE /items/<id>", written the way a page writes one: the id taken
// when the action starts, the request in the action context, the page reached through a QPointer.
class ItemsState : public pages::PageState
{
public:
    using PageState::followActions;
    using PageState::PageState;

    bool deleteItem(const QString &id)
    {
        const QPointer<ItemsState> self(this);
        const api::RequestContext requests = actions() ? actions()->requests() : api::RequestContext();
        return runAction(u"items/delete/"_s + id, [self, requests, id]() -> QCoro::Task<ActionOutcome> {
            const auto reply = co_await requests.request(u"/items/"_s + id, "DELETE");
            if (self)
                self->deleted.append(id);
            if (!reply)
                co_return ActionOutcome::failure(u"Could not delete item %1."_s.arg(id));
            co_return ActionOutcome::success();
        });
    }

    QStringList deleted;
    QStringList ended;

protected:
    void actionEnded(const QString &key, const ActionOutcome &) override { ended.append(key); }
};

} // namespace

class ActionContextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The action's request belongs to the application: the page that started it may go at once,
    // and the engine still gets the request, once.
    void actionOutlivesItsPage()
    {
        pagetest::PageRig rig;
        rig.peer->route("DELETE", "/items/7", HttpResponse::json("{}").after(150ms));
        auto *page = new ItemsState(rig.env());
        QVERIFY(page->deleteItem(u"7"_s));
        QSignalSpy finished(rig.actions.get(), &pages::ActionContext::finished);
        delete page;
        QVERIFY(finished.wait(3000));
        QCOMPARE(finished.at(0).at(0).toString(), u"items/delete/7"_s);
        QCOMPARE(rig.peer->requests("DELETE", "/items/7").size(), 1);
        QVERIFY(rig.actions->notifications.isEmpty()); // a brief success is not worth a notification
    }

    // The same action twice is refused while the first runs; another record's runs beside it.
    void sameActionIsRefusedWhileItRuns()
    {
        pagetest::PageRig rig;
        rig.peer->route("DELETE", "/items/1", HttpResponse::json("{}").after(100ms));
        rig.peer->route("DELETE", "/items/2", HttpResponse::json("{}").after(100ms));
        ItemsState page(rig.env());
        QVERIFY(page.deleteItem(u"1"_s));
        QVERIFY(!page.deleteItem(u"1"_s));
        QVERIFY(page.isActionRunning(u"items/delete/1"_s));
        QVERIFY(page.deleteItem(u"2"_s));
        QTRY_COMPARE(page.deleted.size(), 2);
        QVERIFY(!page.isActionRunning(u"items/delete/1"_s));
        QVERIFY(page.deleteItem(u"1"_s)); // free again once it ended
        QTRY_COMPARE(page.deleted.size(), 3);
        QCOMPARE(rig.peer->requests("DELETE", "/items/1").size(), 2);
    }

    // Who is told how it ended: the page while it exists, else the tray for a failure or a long action.
    void outcomeReachesTheUser_data()
    {
        QTest::addColumn<bool>("pageKept");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("lengthy");
        QTest::addColumn<QStringList>("notifications");

        const QString failure = u"It failed."_s;
        const QString done = u"It is done."_s;
        QTest::newRow("page kept, failure") << true << true << false << QStringList();
        QTest::newRow("page gone, failure") << false << true << false << QStringList{failure};
        QTest::newRow("page gone, brief success") << false << false << false << QStringList();
        QTest::newRow("page gone, long success") << false << false << true << QStringList{done};
        QTest::newRow("page kept, long success") << true << false << true << QStringList();
    }
    void outcomeReachesTheUser()
    {
        QFETCH(bool, pageKept);
        QFETCH(bool, fails);
        QFETCH(bool, lengthy);
        QFETCH(QStringList, notifications);

        pagetest::PageRig rig;
        auto page = std::make_unique<ItemsState>(rig.env());
        QSignalSpy finished(rig.actions.get(), &pages::ActionContext::finished);
        const bool started = page->runAction(
            u"work"_s,
            [fails]() -> QCoro::Task<ActionOutcome> {
                co_await QCoro::sleepFor(50ms);
                co_return fails ? ActionOutcome::failure(u"It failed."_s) : ActionOutcome::success(u"It is done."_s);
            },
            lengthy ? ActionSpan::lengthy : ActionSpan::brief);
        QVERIFY(started);
        if (!pageKept)
            page.reset();
        QVERIFY(finished.wait(3000));
        QCOMPARE(finished.at(0).at(1).value<ActionOutcome>().failed, fails);
        QCOMPARE(rig.actions->notifications, notifications);
    }

    // A page opened again while its action runs learns that it runs, and when it ended.
    void pageOpenedAgainFollowsTheRunningAction()
    {
        pagetest::PageRig rig;
        rig.peer->route("DELETE", "/items/3", HttpResponse::json("{}").after(100ms));
        auto first = std::make_unique<ItemsState>(rig.env());
        QVERIFY(first->deleteItem(u"3"_s));
        first.reset();

        ItemsState second(rig.env());
        second.followActions(u"items/"_s);
        QVERIFY(second.isActionRunning(u"items/delete/3"_s));
        QSignalSpy changed(&second, &pages::PageState::changed);
        QTRY_COMPARE(second.ended, QStringList{u"items/delete/3"_s});
        QVERIFY(!changed.isEmpty());
        QVERIFY(!second.isActionRunning(u"items/delete/3"_s));
        QVERIFY(second.deleted.isEmpty()); // the page that started it was gone: nothing reached a dead object
    }

    // A failure whose page was left goes to the tray, even when a page opened again follows its
    // end: the page reloads, but only the one that started the action shows its outcome.
    void failureOfALeftPageGoesToTheTray()
    {
        pagetest::PageRig rig;
        rig.peer->route("DELETE", "/items/5", HttpResponse::json("{}", 500).after(100ms));
        auto first = std::make_unique<ItemsState>(rig.env());
        QVERIFY(first->deleteItem(u"5"_s));
        first.reset();
        ItemsState reopened(rig.env());
        reopened.followActions(u"items/"_s);
        QTRY_COMPARE(reopened.ended, QStringList{u"items/delete/5"_s});
        QCOMPARE(rig.actions->notifications, QStringList{u"Could not delete item 5."_s});
    }

    // A view opened on the record while the action runs shows its failure; the tray is told too
    // unless the view is on screen when the action ends: a state's view shown, in a window that is
    // shown and not minimised.
    void failureShownInAViewOpenedAgain_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("shownInView");
        QTest::addColumn<bool>("told");
        QTest::newRow("view open at the end") << QString() << true << false;
        QTest::newRow("view closed before the end") << u"close view"_s << false << true;
        QTest::newRow("view hidden in its window") << u"hide view"_s << true << true;
        QTest::newRow("window hidden") << u"hide window"_s << true << true;
        QTest::newRow("window minimised") << u"minimise window"_s << true << true;
    }
    void failureShownInAViewOpenedAgain()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, shownInView);
        QFETCH(bool, told);
        pagetest::PageRig rig;
        rig.peer->route("DELETE", "/items/6", HttpResponse::json("{}", 500).after(100ms));
        auto first = std::make_unique<ItemsState>(rig.env());
        QVERIFY(first->deleteItem(u"6"_s));
        first.reset();
        QWidget window;
        QPointer<QWidget> view = new QWidget(&window);
        // The state registers, as an editor's state does; its view is its parent.
        auto *state = new QObject(view);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList shown;
        rig.actions->showOutcomeIn(state, u"items/delete/6"_s,
                                   [&shown](const ActionOutcome &outcome) { shown.append(outcome.shownReason()); });
        QObject other;
        rig.actions->showOutcomeIn(&other, u"items/delete/7"_s, [](const ActionOutcome &) { QFAIL("another record's view"); });
        if (meanwhile == u"close view"_s) {
            delete view;
        } else if (meanwhile == u"hide view"_s) {
            view->hide();
        } else if (meanwhile == u"hide window"_s) {
            window.hide();
        } else if (meanwhile == u"minimise window"_s) {
            window.setWindowState(Qt::WindowMinimized);
            // Offscreen, as on some desktops, a minimised window's widgets still say they are visible.
            QVERIFY(view->isVisible());
        }
        QTRY_VERIFY(rig.actions->isIdle());
        QCOMPARE(shown, shownInView ? QStringList{u"Could not delete item 6."_s} : QStringList());
        QCOMPARE(rig.actions->notifications, told ? QStringList{u"Could not delete item 6."_s} : QStringList());
    }

    // Actions awaited together that end in the same turn each return their own outcome, and
    // nothing touches a waiter that has already returned (ASan).
    void waitersOfActionsEndingTogether()
    {
        pagetest::PageRig rig;
        rig.peer->route("DELETE", "/items/1", HttpResponse::json("{}").after(50ms));
        rig.peer->route("DELETE", "/items/2", HttpResponse::json("{}", 500).after(50ms));
        const auto work = [&rig](const QString &id) {
            const api::RequestContext requests = rig.actions->requests();
            return [requests, id]() -> QCoro::Task<ActionOutcome> {
                const auto reply = co_await requests.request(u"/items/"_s + id, "DELETE");
                co_return reply ? ActionOutcome::success(id) : ActionOutcome::failure(id);
            };
        };
        QStringList outcomes;
        const auto await = [&](QString id) -> QCoro::Task<> {
            // Named first: g++ 12 destroys temporaries of a co_await expression twice.
            pages::ActionStart start{u"items/"_s + id, nullptr};
            const pages::ActionContext::Work itemWork = work(id);
            const auto outcome = co_await rig.actions->perform(std::move(start), itemWork);
            outcomes.append(outcome ? outcome->message + (outcome->failed ? u" failed"_s : u" done"_s) : u"refused"_s);
        };
        auto first = await(u"1"_s);
        auto second = await(u"2"_s);
        QTRY_COMPARE(outcomes.size(), 2);
        outcomes.sort();
        QCOMPARE(outcomes, (QStringList{u"1 done"_s, u"2 failed"_s}));
        pagetest::settle();
    }

    // A thrown error ends the action as a failure and frees its key; without an action context
    // nothing runs.
    void thrownErrorIsAFailure()
    {
        pagetest::PageRig rig;
        ItemsState page(rig.env());
        QSignalSpy finished(rig.actions.get(), &pages::ActionContext::finished);
        QVERIFY(page.runAction(u"throws"_s, []() -> QCoro::Task<ActionOutcome> {
            co_await QCoro::sleepFor(10ms);
            throw std::runtime_error("disk full");
        }));
        QVERIFY(finished.wait(3000));
        const auto outcome = finished.at(0).at(1).value<ActionOutcome>();
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.message, u"disk full"_s);
        QVERIFY(!page.isActionRunning(u"throws"_s));

        pages::PageEnvironment bare = rig.env();
        bare.actions = nullptr;
        ItemsState withoutActions(bare);
        QVERIFY(!withoutActions.deleteItem(u"9"_s));
    }

    // The application quitting ends its actions' requests; nothing touches the gone context.
    void contextGoingAwayCancelsItsRequests()
    {
        pagetest::PageRig rig;
        rig.peer->route("DELETE", "/items/4", HttpResponse::json("{}").after(2000ms));
        ItemsState page(rig.env());
        QVERIFY(page.deleteItem(u"4"_s));
        QVERIFY(rig.peer->waitForRequests(1));
        rig.actions.reset();
        QTRY_COMPARE(page.deleted, QStringList{u"4"_s});
    }
};

QTEST_MAIN(ActionContextTest)
#include "tst_actioncontext.moc"
