/*
 * Drives the sending side of the import page against a fake HTTP peer. That covers the queue stats
 * read, which decides the paused alert and banner, and the submission of reviewed turns to the
 * batch endpoint. sentBatch and sentBatches decode the recorded POST bodies back into their source
 * word and user messages, so tests can check batch sizes and order. alertOf and submitAndMark run
 * submitImport inside a coroutine; alertOf turns an ApiError into the text an alert would show.
 * Other tests cover a submission that outlives the view that started it, checked through a second
 * view and the tray's notifications.
 */
#include "pages/PageFakes.h"
#include "pages/import/ImportFixtures.h"
#include "pages/import/ImportState.h"
#include "pages/import/ImportView.h"
#include "pages/import/ReviewTurnModel.h"
#include "support/TestSupport.h"
#include "ui/AsyncButton.h"
#include "ui/SmallViews.h"
#include "ui/UiResources.h"
#include "ui/ZelLabel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>
#include <QtTest>

using namespace olvane;
using namespace olvane::importtest;
using namespace Qt::Literals::StringLiterals;
using pages::ImportState;
using pages::ImportView;
using pagetest::PageRig;
using pagetest::settle;
using test::HttpRequest;
using test::HttpResponse;

namespace {

// The fake peer's routes and recorded requests are looked up by method and these paths.
constexpr auto batchPath = "/v1/ingest/conversation/batch";
constexpr auto statsPath = "/v1/ingest/conversation/stats";

struct SentBatch {
    QString source;
    QStringList userMessages;
};

SentBatch sentBatch(const HttpRequest &request)
{
    // A body that isn't JSON, or that lacks a field, gives an empty source and an empty message
    // list, so the comparisons fail instead of throwing.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    SentBatch batch{body.value(u"source").toString(), {}};
    for (const QJsonValue &turn : body.value(u"turns").toArray())
        batch.userMessages.append(turn.toObject().value(u"user_message").toString());
    return batch;
}

QList<SentBatch> sentBatches(const test::HttpPeer &peer)
{
    QList<SentBatch> batches;
    for (const HttpRequest &request : peer.requests("POST", batchPath))
        batches.append(sentBatch(request));
    return batches;
}

// What the import button's alert would show, caught inside a coroutine as the button does.
QCoro::Task<std::optional<QString>> alertOf(ImportState &state)
{
    try {
        co_await state.submitImport();
    } catch (const api::ApiError &error) {
        co_return error.description();
    }
    co_return std::nullopt;
}

// Started without being awaited, so the test keeps control while the submission runs and watches
// finished for its end.
QCoro::Task<> submitAndMark(ImportState &state, bool &finished)
{
    co_await state.submitImport();
    finished = true;
}

bool load(ImportState &state, const QString &path)
{
    state.loadExportFile(path);
    // True only when the read ended within 60 seconds and left no parse error.
    return QTest::qWaitFor([&] { return !state.isReading(); }, 60000) && !state.parseError();
}

} // namespace

class ImportSubmissionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        ui::initResources();
        QVERIFY(m_dir.isValid());
    }

    void cleanup()
    {
        QThreadPool::globalInstance()->waitForDone();
        settle();
    }

    // The alert and the banner need queued conversations and the backend word "none", exactly.
    void queueStateRaisesTheAlertAndTheBanner_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<QByteArray>("backend");
        QTest::addColumn<bool>("paused");
        // Six rows: pending 0 or 3 crossed with the backend words none, None and empty. Only 3
        // with lowercase none is paused, so the word is compared case-sensitively and an empty
        // word never counts.
        for (const int pending : {0, 3})
            for (const QByteArray backend : {"none", "None", ""})
                QTest::addRow("%d %s", pending, backend.isEmpty() ? "empty" : backend.constData())
                    << pending << backend << (pending == 3 && backend == "none");
    }

    void queueStateRaisesTheAlertAndTheBanner()
    {
        QFETCH(int, pending);
        QFETCH(QByteArray, backend);
        QFETCH(bool, paused);
        PageRig rig;
        rig.peer->route("GET", statsPath, queueStats(pending, backend));
        ImportView view(rig.env());
        view.resize(900, 1000);
        view.show();
        // The view asks for the stats on its own; pendingCount having a value means the answer has
        // arrived.
        QTRY_VERIFY(view.state()->pendingCount().has_value());
        settle();
        QCOMPARE(*view.state()->pendingCount(), pending);
        QCOMPARE(view.state()->llmBackend(), std::optional<QString>(QString::fromUtf8(backend)));
        QCOMPARE(view.state()->showNoLlmAlert(), paused);
        QCOMPARE(view.findChild<QWidget *>(u"pausedBanner"_s)->isVisibleTo(&view), paused);
        QStringList cardTexts;
        for (const QLabel *label : view.findChild<ui::StatsCard *>(u"pendingCard"_s)->findChildren<QLabel *>())
            cardTexts.append(label->text());
        // Some label in the card must show the pending count; on failure the message lists every
        // label text.
        QVERIFY2(cardTexts.contains(QString::number(pending)), qPrintable(cardTexts.join(u'|')));
    }

    void aDismissedAlertReturnsWithTheNextOnlineGeneration()
    {
        PageRig rig;
        rig.peer->route("GET", statsPath, HttpResponse::text("down", 503));
        ImportState state(rig.env());
        // shown makes the state read the stats. The 503 answer leaves pendingCount unset rather
        // than zero.
        state.shown();
        QTRY_COMPARE(rig.peer->requests("GET", statsPath).size(), 1);
        settle();
        QCOMPARE(state.pendingCount(), std::nullopt);

        rig.peer->route("GET", statsPath, queueStats(3, "none"));
        rig.monitor->comeOnline();
        QTRY_VERIFY(state.showNoLlmAlert());
        state.dismissNoLlmAlert();
        QVERIFY(!state.showNoLlmAlert());

        // A notification without a new generation reads nothing.
        rig.monitor->repeatGeneration();
        rig.monitor->comeOnline();
        QTRY_VERIFY(state.showNoLlmAlert());
        // Three reads in all: one from shown and one for each comeOnline, with none for the
        // repeated generation.
        QCOMPARE(rig.peer->requests("GET", statsPath).size(), 3);
    }

    void turnsAreSentInBatchesOf200AndTheAnswersSummed()
    {
        PageRig rig;
        rig.peer->route("GET", statsPath, queueStats(7, "ollama"));
        int answered = 0;
        // The first two answers report size − 2 queued and 2 duplicates, and the third reports
        // size − 1 queued and 1 rejected. With batches of 200, 200 and 50 that sums to 198 + 198 +
        // 49 = 445 queued, 4 already present and 1 rejected.
        rig.peer->route("POST", batchPath, [&](const HttpRequest &request) {
            const int size = int(sentBatch(request).userMessages.size());
            // The last answer carries no duplicates: it counts 0.
            if (++answered == 3)
                return HttpResponse::json(QStringLiteral(R"({"queued":%1,"rejected":1})").arg(size - 1).toUtf8());
            return HttpResponse::json(QStringLiteral(R"({"queued":%1,"rejected":0,"duplicates":2})").arg(size - 2).toUtf8());
        });
        ImportState state(rig.env());
        QVERIFY(load(state, writeFile(m_dir, u"450.json"_s, chatGptExport(450))));
        QCOMPARE(state.importLabel(), u"Import 450 turns"_s);

        QCOMPARE(QCoro::waitFor(alertOf(state)), std::nullopt);
        const QList<SentBatch> batches = sentBatches(*rig.peer);
        QCOMPARE(batches.size(), 3);
        QCOMPARE(batches[0].userMessages.size(), 200);
        QCOMPARE(batches[1].userMessages.size(), 200);
        QCOMPARE(batches[2].userMessages.size(), 50);
        QCOMPARE(batches[0].userMessages.first(), u"GPT question 0"_s);
        QCOMPARE(batches[1].userMessages.first(), u"GPT question 200"_s);
        QCOMPARE(batches[2].userMessages.last(), u"GPT question 449"_s);
        for (const SentBatch &batch : batches)
            QCOMPARE(batch.source, u"chatgpt_import"_s);

        QCOMPARE(state.resultLine(), u"Queued 445, already present 4, rejected 1"_s);
        // After success the sent turns are gone, the stats have been read again (7 pending) and
        // the progress text is cleared.
        QCOMPARE(state.turns()->rowCount(), 0);
        QCOMPARE(state.pendingCount(), std::optional<qint64>(7));
        QCOMPARE(state.progressText(), QString());
    }

    void aFailedBatchKeepsTheListAndRefreshesNothing()
    {
        PageRig rig;
        int answered = 0;
        rig.peer->route("POST", batchPath, [&](const HttpRequest &) {
            // The second of three batches fails, after the first 200 turns were already accepted.
            return ++answered == 2 ? HttpResponse::text("queue full", 503) : HttpResponse::json(R"({"queued":200,"rejected":0})");
        });
        ImportState state(rig.env());
        QVERIFY(load(state, writeFile(m_dir, u"fail.json"_s, chatGptExport(450))));
        // Deselecting row 0 gives the list a non-default state, which the comparison must find
        // unchanged.
        state.turns()->setIncluded(0, false);
        const QList<model::ImportedTurn> before = state.turns()->turns();

        QCOMPARE(QCoro::waitFor(alertOf(state)), std::optional<QString>(u"HTTP 503: queue full"_s));
        QCOMPARE(sentBatches(*rig.peer).size(), 2);
        QCOMPARE(state.turns()->turns(), before);
        QCOMPARE(state.lastResult().has_value(), false);
        QCOMPARE(state.resultLine(), QString());
        QVERIFY(!state.isSubmitting());
        // No stats route exists here, so zero stats requests shows the failure started no refresh.
        QCOMPARE(rig.peer->requests("GET", statsPath).size(), 0);
    }

    // Turns loaded while a submission runs are neither removed nor sent, and every batch keeps
    // the word of the file it came from.
    void aFileLoadedDuringASubmissionKeepsItsTurns()
    {
        PageRig rig;
        HttpResponse slow = HttpResponse::json(R"({"queued":1,"rejected":0,"duplicates":0})");
        slow.delay = std::chrono::milliseconds(150);
        rig.peer->route("POST", batchPath, slow);
        ImportState state(rig.env());
        QVERIFY(load(state, writeFile(m_dir, u"first.json"_s, chatGptExport(450))));
        // With the last turn deselected, 449 turns go out in batches of 200, 200 and 49.
        state.turns()->setIncluded(449, false);

        bool finished = false;
        submitAndMark(state, finished);
        QCOMPARE(state.progressText(), u"Sending 0 of 449 turns…"_s);
        // Each answer takes 150 ms, so the second file is loaded while the second batch is still
        // on its way.
        QTRY_COMPARE(state.progressText(), u"Sending 200 of 449 turns…"_s);
        QVERIFY(load(state, writeFile(m_dir, u"second.json"_s, claudeExport(3))));
        QCOMPARE(state.sourceLabel(), u"claude_import"_s);
        QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);

        const QList<SentBatch> batches = sentBatches(*rig.peer);
        QCOMPARE(batches.size(), 3);
        QCOMPARE(batches[2].userMessages.size(), 49);
        for (const SentBatch &batch : batches)
            QCOMPARE(batch.source, u"chatgpt_import"_s);
        QStringList kept;
        for (const auto &turn : state.turns()->turns())
            kept.append(turn.userMessage);
        // Only the three turns from the second file remain; none of the first file's turns are
        // kept.
        QCOMPARE(kept, (QStringList{u"Claude question 0"_s, u"Claude question 1"_s, u"Claude question 2"_s}));
        QCOMPARE(state.reviewTitle(), u"Review (3/3 selected)"_s);
    }

    // Leaving the page once the first batch has arrived stops nothing: the rest is sent, a page
    // opened again shows the import running and then how it ended, and so does the tray. The
    // sentence counts what the engine took, not what was sent, and turns it refused are a failure.
    void anImportLeftAfterItsFirstBatchArrivesWhole_data()
    {
        QTest::addColumn<QList<QByteArray>>("answers"); // one per batch; empty: HTTP 503
        QTest::addColumn<int>("batchesSent");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("failed");
        QTest::addRow("all sent") << QList<QByteArray>{R"({"queued":200,"rejected":0})", R"({"queued":200,"rejected":0})",
                                                       R"({"queued":50,"rejected":0})"}
                                  << 3 << u"Imported 450 of 450 turns."_s << false;
        // 150 + 190 + 50 = 390 queued, with 10 duplicates and 50 rejected, gives the sentence. A
        // refusal marks the outcome as a failure.
        QTest::addRow("some refused") << QList<QByteArray>{R"({"queued":150,"rejected":50})",
                                                           R"({"queued":190,"rejected":0,"duplicates":10})",
                                                           R"({"queued":50,"rejected":0})"}
                                      << 3 << u"Imported 390 of 450 turns; 10 already present; the engine refused 50."_s << true;
        QTest::addRow("all refused") << QList<QByteArray>{R"({"queued":0,"rejected":200})", R"({"queued":0,"rejected":200})",
                                                          R"({"queued":0,"rejected":50})"}
                                     << 3 << u"Imported 0 of 450 turns; the engine refused 450."_s << true;
        // The list holds two answers, so the 503 on the second ends the submission and a third
        // batch is never sent.
        QTest::addRow("second batch refused") << QList<QByteArray>{R"({"queued":200,"rejected":0})", {}} << 2
                                              << u"Imported 200 of 450 turns; the rest failed: HTTP 503: queue full"_s << true;
    }

    void anImportLeftAfterItsFirstBatchArrivesWhole()
    {
        QFETCH(QList<QByteArray>, answers);
        QFETCH(int, batchesSent);
        QFETCH(QString, outcome);
        QFETCH(bool, failed);
        PageRig rig;
        rig.peer->route("GET", statsPath, queueStats(0, "ollama"));
        int answered = 0;
        rig.peer->route("POST", batchPath, [&](const HttpRequest &) {
            const QByteArray body = answers.value(answered++);
            HttpResponse answer = body.isEmpty() ? HttpResponse::text("queue full", 503) : HttpResponse::json(body);
            // Each answer is held back 100 ms, leaving time to delete the view between the first
            // and second batches.
            answer.after(std::chrono::milliseconds(100));
            return answer;
        });
        auto *left = new ImportView(rig.env());
        left->show();
        QVERIFY(load(*left->state(), writeFile(m_dir, u"leave.json"_s, chatGptExport(450))));
        left->findChild<ui::AsyncButton *>(u"importButton"_s)->click();
        QTRY_COMPARE(left->state()->progressText(), u"Sending 200 of 450 turns…"_s);
        // Deleting the view once the first batch is counted doesn't stop the submission, which
        // goes on with no page open.
        delete left;
        settle();

        // A new view shows the running submission's state and status text.
        ImportView again(rig.env());
        again.resize(900, 1000);
        again.show();
        auto *status = again.findChild<ui::ZelLabel *>(u"submissionStatus"_s);
        QVERIFY(again.state()->isSubmitting());
        QVERIFY(status->isVisibleTo(&again));
        // The second batch may have arrived meanwhile.
        QVERIFY2(status->text() == u"Sending 200 of 450 turns…"_s || status->text() == u"Sending 400 of 450 turns…"_s,
                 qPrintable(status->text()));
        // Grabs the section holding the status label into the screenshot folder; the result says
        // whether saving the image succeeded.
        const auto picture = [&again, status](const QString &name) {
            QWidget *section = status->parentWidget();
            const QString path = olvane::test::screenshotFolder() + u"/import-"_s + name + u".png"_s;
            return again.grab(QRect(section->mapTo(&again, QPoint()), section->size())).save(path);
        };
        QVERIFY(picture(u"submission-running"_s));

        // Waits up to 10 seconds for rig.actions to report idle before the batches and the tray
        // are checked.
        QTRY_VERIFY_WITH_TIMEOUT(rig.actions->isIdle(), 10000);
        settle();
        const QList<SentBatch> batches = sentBatches(*rig.peer);
        QCOMPARE(batches.size(), batchesSent);
        QStringList sent;
        for (const SentBatch &batch : batches)
            sent += batch.userMessages;
        // Three batches carry all 450 questions; two batches carry the first 400, and the second
        // of them was answered with 503.
        QCOMPARE(sent.size(), batchesSent == 3 ? 450 : 400);
        QCOMPARE(sent.first(), u"GPT question 0"_s);
        QCOMPARE(sent.last(), batchesSent == 3 ? u"GPT question 449"_s : u"GPT question 399"_s);
        QCOMPARE(rig.actions->notifications, QStringList{outcome});
        // Each row notifies the outcome exactly once, and records it as a failure only for rows
        // flagged failed.
        QCOMPARE(rig.actions->failures, failed ? QStringList{outcome} : QStringList());
        QTRY_COMPARE(status->text(), outcome);
        QVERIFY(status->isVisibleTo(&again));
        // Spaces in the data tag become hyphens in the file name, so some refused gives
        // import-submission-some-refused.png.
        QVERIFY(picture(u"submission-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
    }

    void selectionCountsAndRemovalKeepTheDeselectedTurns()
    {
        PageRig rig;
        rig.peer->route("POST", batchPath, HttpResponse::json(R"({"queued":3,"rejected":0,"duplicates":0})"));
        ImportState state(rig.env());
        QVERIFY(load(state, writeFile(m_dir, u"five.json"_s, chatGptExport(5))));
        // With everything deselected, rows 1, 3 and 4 are then included; the label counts the
        // first toggle as 1.
        state.deselectAll();
        QCOMPARE(state.reviewTitle(), u"Review (0/5 selected)"_s);
        QCOMPARE(state.importLabel(), u"Import 0 turns"_s);
        state.turns()->toggle(1);
        QCOMPARE(state.importLabel(), u"Import 1 turns"_s);
        state.turns()->toggle(3);
        state.turns()->toggle(4);

        QCOMPARE(QCoro::waitFor(alertOf(state)), std::nullopt);
        // Only the three sent turns are removed. The two deselected ones, questions 0 and 2, stay
        // in the list unselected.
        QCOMPARE(state.reviewTitle(), u"Review (0/2 selected)"_s);
        QStringList kept;
        for (const auto &turn : state.turns()->turns())
            kept.append(turn.userMessage);
        QCOMPARE(kept, (QStringList{u"GPT question 0"_s, u"GPT question 2"_s}));
        state.selectAll();
        QCOMPARE(state.reviewTitle(), u"Review (2/2 selected)"_s);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(ImportSubmissionTest)
#include "tst_importsubmission.moc"
