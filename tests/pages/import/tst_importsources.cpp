/*
 * Drives the reading side of the import page through ImportState and ImportView: export files,
 * pasted transcripts, the file chooser and drops on the drop zone. Each of these starts a read
 * that the tests await with finishRead. Fixtures go into one temporary directory, which also holds
 * a named pipe for the non-regular-file case. Every test builds its own PageRig, and cleanup
 * drains the global thread pool and settles events between tests. The checks cover which reader
 * and source word win, the error text of each failure, and that the review list survives failures.
 */
#include "model/chatimport/ConversationImportParser.h"
#include "pages/PageFakes.h"
#include "pages/import/DropZone.h"
#include "pages/import/ImportFixtures.h"
#include "pages/import/ImportState.h"
#include "pages/import/ImportView.h"
#include "pages/import/ReviewTurnModel.h"
#include "ui/Buttons.h"
#include "ui/UiResources.h"
#include "ui/ZelLabel.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QThreadPool>
#include <QtTest>

#include <sys/stat.h>

using namespace olvane;
using namespace olvane::importtest;
using namespace Qt::Literals::StringLiterals;
using pages::ImportState;
using pages::ImportView;
using pagetest::PageRig;
using pagetest::settle;

namespace {

// Collects the user message of every turn in the review model, in row order, for comparison with
// the fixture texts.
QStringList userMessages(const ImportState &state)
{
    QStringList texts;
    for (const auto &turn : state.turns()->turns())
        texts.append(turn.userMessage);
    return texts;
}

// Waits for the read in flight to be applied.
bool finishRead(const ImportState &state)
{
    // Polls for up to 60 seconds while processing events, so a result handed back to this thread
    // can be applied. It returns false if the read was still running at the deadline.
    return QTest::qWaitFor([&] { return !state.isReading(); }, 60000);
}

void drop(pages::DropZone *zone, const QList<QUrl> &urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    // The application hands a drop to the widget that took the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &enter);
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &event);
}

// Looks the button up by object name anywhere below root; an unknown name gives null.
ui::ZelButton *button(const QWidget &root, const QString &name)
{
    return root.findChild<ui::ZelButton *>(name);
}

} // namespace

class ImportSourcesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        ui::initResources();
        QVERIFY(m_dir.isValid());
    }

    // A read a test left running finishes before the next test starts.
    void cleanup()
    {
        QThreadPool::globalInstance()->waitForDone();
        settle();
    }

    void exportFilesAreReadByTheRightReaderAndNamed_data()
    {
        // Each row gives the file's bytes, the source word the state should report after reading
        // it, and the first question it should list.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("firstQuestion");
        QTest::addRow("chatgpt") << chatGptExport(3) << u"chatgpt_import"_s << u"GPT question 0"_s;
        QTest::addRow("claude") << claudeExport(2) << u"claude_import"_s << u"Claude question 0"_s;
        // A conversation both readers understand goes to the ChatGPT reader first.
        QByteArray both = chatGptExport(1);
        // claudeExport(1) is [{"uuid":"c","chat_messages":[…]}]. mid(2) and chopped(2) strip the
        // outer [{ and }], and removing the uuid pair leaves "chat_messages":[…]. That text
        // replaces the title pair, so one object carries both mapping and chat_messages.
        both.replace("\"title\":\"t\"", claudeExport(1).mid(2).chopped(2).replace("\"uuid\":\"c\",", ""));
        // Proves the spliced file is readable by the other reader as well, so this row tests which
        // reader is tried first rather than a broken splice.
        QVERIFY(model::ConversationImportParser::parseClaudeExport(both).hasTurns());
        QTest::addRow("both shapes") << both << u"chatgpt_import"_s << u"GPT question 0"_s;
    }

    void exportFilesAreReadByTheRightReaderAndNamed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, source);
        QFETCH(QString, firstQuestion);
        PageRig rig;
        ImportState state(rig.env());
        // The tester checks the turn model's signals and row counts against the item model rules
        // while the read is applied, and reports any breach as a test failure.
        QAbstractItemModelTester tester(state.turns(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Before any read, the source word is imported.
        QCOMPARE(state.sourceLabel(), u"imported"_s);
        state.loadExportFile(writeFile(m_dir, u"export.json"_s, bytes));
        QVERIFY(finishRead(state));
        QCOMPARE(state.sourceLabel(), source);
        QCOMPARE(state.parseError(), std::nullopt);
        QCOMPARE(userMessages(state).value(0), firstQuestion);
        // A freshly read file has every turn included.
        QVERIFY(state.turns()->includedCount() == state.turns()->rowCount());
    }

    // Each failure leaves the list under review and the source word as they were.
    void failuresKeepTheReviewListAndSayWhy_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        // The missing file keeps the system's error text after the prefix, while the pipe, device
        // and folder rows get the page's own wording.
        QTest::addRow("missing file") << m_dir.filePath(u"gone.json"_s) << u"Couldn't read file: No such file or directory"_s;
        QTest::addRow("named pipe") << m_pipe << u"Couldn't read file: it is not a regular file"_s;
        QTest::addRow("device") << u"/dev/zero"_s << u"Couldn't read file: it is not a regular file"_s;
        QTest::addRow("folder") << m_dir.path() << u"Couldn't read file: it is a folder"_s;
        QTest::addRow("no pairs") << writeFile(m_dir, u"notes.txt"_s, "just some notes, not an export")
                                  << u"No user/assistant turn pairs found in that file."_s;
        QTest::addRow("json of another shape") << writeFile(m_dir, u"other.json"_s, R"({"mapping":{}})")
                                               << u"No user/assistant turn pairs found in that file."_s;
    }

    void failuresKeepTheReviewListAndSayWhy()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        PageRig rig;
        ImportState state(rig.env());
        // A successful read comes first, so each row can check that the failure leaves this list
        // and its source word untouched.
        state.loadExportFile(writeFile(m_dir, u"first.json"_s, chatGptExport(2)));
        QVERIFY(finishRead(state));
        const QStringList before = userMessages(state);

        state.loadExportFile(path);
        QVERIFY(finishRead(state));
        QCOMPARE(state.parseError(), std::optional<QString>(message));
        QCOMPARE(userMessages(state), before);
        QCOMPARE(state.sourceLabel(), u"chatgpt_import"_s);
    }

    void pasteParsesOffTheMainThreadAndKeepsTheText()
    {
        PageRig rig;
        ImportState state(rig.env());
        state.loadExportFile(writeFile(m_dir, u"file.json"_s, chatGptExport(4)));
        QVERIFY(finishRead(state));

        // Text made only of whitespace doesn't count as something to parse.
        state.setPastedText(u"   \n\t"_s);
        QVERIFY(!state.canParsePaste());
        state.setPastedText(u"nothing to pair here"_s);
        state.parsePastedTranscript();
        QVERIFY(finishRead(state));
        QCOMPARE(state.parseError(),
                 std::optional<QString>(u"Couldn't detect any turns — try prefixing lines with \"User:\" / \"Assistant:\"."_s));
        // The failed paste leaves the four turns read from the file.
        QCOMPARE(state.turns()->rowCount(), 4);

        const QString paste = u"User: What is 2+2?\nAssistant: 4."_s;
        state.setPastedText(paste);
        state.parsePastedTranscript();
        // A worker that is done before the page awaits it hands its result over at once.
        if (state.isReading())
            QCOMPARE(state.readingText(), u"Reading pasted text…"_s);
        QVERIFY(finishRead(state));
        QCOMPARE(state.parseError(), std::nullopt);
        QCOMPARE(userMessages(state), QStringList{u"What is 2+2?"_s});
        QCOMPARE(state.sourceLabel(), u"pasted_transcript"_s);
        // The editor text stays in place after a successful parse.
        QCOMPARE(state.pastedText(), paste);
    }

    void chooserCancelDoesNothingAndAChosenFileLoads()
    {
        PageRig rig;
        ImportState state(rig.env());
        std::optional<QString> answer;
        int asked = 0;
        // Stands in for the file dialog: it counts its calls and answers with whatever answer
        // holds at that moment, with nullopt acting as a cancel.
        state.setFileChooser([&]() -> QCoro::Task<std::optional<QString>> {
            ++asked;
            co_return answer;
        });
        state.chooseFile();
        QCOMPARE(asked, 1);
        // A cancelled choice starts no read and leaves the list empty.
        QVERIFY(!state.isReading());
        QCOMPARE(state.turns()->rowCount(), 0);

        answer = writeFile(m_dir, u"chosen.json"_s, claudeExport(1));
        state.chooseFile();
        QVERIFY(finishRead(state));
        QCOMPARE(state.sourceLabel(), u"claude_import"_s);
    }

    // Dropping three files reads the first only; a text file fails as an export, not as a type.
    void dropReadsTheFirstFileOnly()
    {
        PageRig rig;
        ImportView view(rig.env());
        view.resize(900, 1000);
        view.show();
        auto *zone = view.findChild<pages::DropZone *>(u"dropZone"_s);
        drop(zone,
             {QUrl::fromLocalFile(writeFile(m_dir, u"a.json"_s, chatGptExport(1, u"A"_s))),
              QUrl::fromLocalFile(writeFile(m_dir, u"b.json"_s, chatGptExport(1, u"B"_s))),
              QUrl::fromLocalFile(writeFile(m_dir, u"c.json"_s, chatGptExport(1, u"C"_s)))});
        QVERIFY(finishRead(*view.state()));
        QCOMPARE(view.state()->parseError(), std::nullopt);
        // Only the A file's question is listed, so b.json and c.json were never read.
        QCOMPARE(userMessages(*view.state()), QStringList{u"A question 0"_s});

        drop(zone, {QUrl::fromLocalFile(writeFile(m_dir, u"readme.txt"_s, "hello"))});
        QVERIFY(finishRead(*view.state()));
        QCOMPARE(view.state()->parseError(), std::optional<QString>(u"No user/assistant turn pairs found in that file."_s));
        // Lets the view apply the state's error before the label is checked.
        settle();
        auto *error = view.findChild<ui::ZelLabel *>(u"parseError"_s);
        QVERIFY(error->isVisibleTo(&view));
        QCOMPARE(error->text(), u"No user/assistant turn pairs found in that file."_s);

        // Neither a remote URL nor an empty URL list starts a read.
        drop(zone, {QUrl(u"https://example.com/conversations.json"_s)});
        QVERIFY(!view.state()->isReading());
        drop(zone, {});
        QVERIFY(!view.state()->isReading());
    }

    // A large export is parsed on a worker: the window keeps answering and the sources wait.
    void aLargeExportKeepsTheEventLoopRunningAndTheSourcesDisabled()
    {
        PageRig rig;
        ImportView view(rig.env());
        view.resize(900, 1000);
        view.show();
        auto *editor = view.findChild<QPlainTextEdit *>(u"pasteEditor"_s);
        editor->setPlainText(u"User: hi\nAssistant: hello"_s);
        // The paste button is enabled before the read, so its disabled state later comes from the
        // read alone.
        QVERIFY(button(view, u"parseTranscript"_s)->isEnabled());

        // 60000 pairs make the file large enough that the read is still running when
        // loadExportFile returns.
        view.state()->loadExportFile(writeFile(m_dir, u"big.json"_s, chatGptExport(60000)));
        QVERIFY(view.state()->isReading());
        settle();
        QVERIFY(!button(view, u"chooseFile"_s)->isEnabled());
        QVERIFY(!button(view, u"parseTranscript"_s)->isEnabled());
        auto *reading = view.findChild<ui::ZelLabel *>(u"readingText"_s);
        QVERIFY(reading->isVisibleTo(&view));
        QCOMPARE(reading->text(), u"Reading big.json…"_s);

        // A 5 ms timer counts how often the event loop ran while the worker parsed. At least three
        // ticks shows the main thread kept handling events during the read.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(5);
        QVERIFY(finishRead(*view.state()));
        QVERIFY2(ticks >= 3, qPrintable(u"only %1 ticks while parsing"_s.arg(ticks)));
        settle();
        QCOMPARE(view.state()->turns()->rowCount(), 60000);
        QVERIFY(button(view, u"chooseFile"_s)->isEnabled());
        QVERIFY(button(view, u"parseTranscript"_s)->isEnabled());
        // The reading label hides again once the result is applied.
        QVERIFY(!reading->isVisibleTo(&view));
    }

    // Leaving the page while a file is read: the worker finishes into nothing.
    void leavingMidReadIsClean()
    {
        PageRig rig;
        // Allocated on the heap so it can be deleted while the read is still in flight.
        auto *view = new ImportView(rig.env());
        view->show();
        view->state()->loadExportFile(writeFile(m_dir, u"mid.json"_s, chatGptExport(20000)));
        QVERIFY(view->state()->isReading());
        delete view;
        // No assertion follows the delete: the test passes when draining the pool and the later
        // event processing complete without a crash.
        QThreadPool::globalInstance()->waitForDone();
        settle();
        QTest::qWait(20);
        settle();
    }

private:
    QTemporaryDir m_dir;
    // Initialized after m_dir because members are constructed in declaration order. It creates a
    // FIFO in the temporary directory, which the named pipe row then tries to read as an export.
    QString m_pipe = [this] {
        const QString path = m_dir.filePath(u"pipe.json"_s);
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
        return path;
    }();
};

QTEST_MAIN(ImportSourcesTest)
#include "tst_importsources.moc"
