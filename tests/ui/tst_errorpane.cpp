#include "ui/ErrorPane.h"
#include "ui/LoadState.h"
#include "ui/UiResources.h"

#include <QAbstractButton>
#include <QPointer>

#include <QtTest>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;

class ErrorPaneTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ui::initResources(); }

    // The error state is kept while the sentence stays, made again when it changes, and the old
    // one goes only later, so its own Retry may lead to the change.
    void rebuildsOnlyForANewSentence()
    {
        ui::ErrorPane pane;
        int retries = 0;
        const auto retry = [&retries] { ++retries; };
        pane.setMessage(u"HTTP 500: down"_s, retry);
        QPointer<ui::ErrorStateView> first(pane.errorState());
        QVERIFY(first);
        pane.setMessage(u"HTTP 500: down"_s, retry);
        QCOMPARE(pane.errorState(), first.data());

        QAbstractButton *button = first->findChild<QAbstractButton *>();
        QVERIFY(button);
        button->click();
        QCOMPARE(retries, 1);

        pane.setMessage(u"Can't reach the Olvane server."_s, retry);
        QVERIFY(pane.errorState() != first.data());
        QCOMPARE(pane.message(), u"Can't reach the Olvane server."_s);
        QVERIFY(first); // deleted later, not while its click may still be on the stack
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
    }
};

QTEST_MAIN(ErrorPaneTest)
#include "tst_errorpane.moc"
