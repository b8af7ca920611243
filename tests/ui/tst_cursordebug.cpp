/*
 * Checks that a control given zelPointer traces its sensor on standard output as it is shown,
 * hidden and shown again, and that the shared CursorRegistry ends with one entry more than before.
 * Standard output is redirected into a temporary file around those steps, then restored before the
 * file's text is compared.
 */
#include "ui/Pointer.h"

#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

using namespace olvane::ui;

// The sensors trace themselves on standard output when OLVANE_CURSOR_DEBUG is present, even empty.
class CursorDebugTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qputenv("OLVANE_CURSOR_DEBUG", ""); }

    void sensorEntersLeavesAndEntersAgain()
    {
        QTemporaryFile capture;
        QVERIFY(capture.open());
        // Flushes output buffered earlier so it cannot land in the capture.
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        QVERIFY(dup2(capture.handle(), STDOUT_FILENO) >= 0);

        const int before = CursorRegistry::shared().entryCount();
        QWidget window;
        auto *control = new QWidget(&window);
        zelPointer(control);
        window.show();
        control->hide();
        control->show();
        const int after = CursorRegistry::shared().entryCount();

        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        capture.seek(0);
        QCOMPARE(capture.readAll(), QByteArray("[cursor] sensor registered\n[cursor] sensor unregistered\n[cursor] sensor registered\n"));
        QCOMPARE(after, before + 1);
    }
};

QTEST_MAIN(CursorDebugTest)
#include "tst_cursordebug.moc"
