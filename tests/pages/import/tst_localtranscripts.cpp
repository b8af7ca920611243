/*
 * Tests the local-transcripts part of the import page: turning import on and off, scan and
 * preview, and purging with confirmation. It also covers how these actions behave when the page is
 * closed while a request is still in flight. Each test routes a fake engine through PageRig, then
 * drives either a full ImportView or only its ImportState and LocalTranscriptsState. It checks the
 * request bodies, the state's flags and messages, and the tray notifications. After a scan or a
 * purge, the state reads the queue stats again, and several tests rely on that follow-up read.
 */
#include "pages/PageFakes.h"
#include "pages/import/ImportFixtures.h"
#include "pages/import/ImportState.h"
#include "pages/import/ImportView.h"
#include "pages/import/LocalTranscriptsState.h"
#include "ui/Buttons.h"
#include "ui/Modal.h"
#include "ui/UiResources.h"
#include "ui/ZelLabel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace olvane;
using namespace olvane::importtest;
using namespace Qt::Literals::StringLiterals;
using pages::ImportState;
using pages::ImportView;
using pages::LocalTranscriptsState;
using pagetest::PageRig;
using pagetest::settle;
using test::HttpResponse;

namespace {

constexpr auto settingsPath = "/v1/settings/transcript-import";
constexpr auto scanPath = "/v1/ingest/transcript/scan";
constexpr auto purgePath = "/v1/ingest/transcript/purge";
constexpr auto statsPath = "/v1/ingest/conversation/stats";

// Returns an empty object when the body is not a JSON object, so field checks on it fail instead
// of crashing.
QJsonObject bodyOf(const test::HttpRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Non-array values yield an empty list, which is how the tests check that turning import off sends
// empty source and folder lists.
QStringList strings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list.append(item.toString());
    return list;
}

// The same report with only the dry_run flag chosen; with 42 queued, 7 resources, 3 duplicates and
// 1 skipped for credentials it yields the result lines the tests expect, while turns_read and
// skipped_short appear in neither line.
QByteArray scanReport(bool dryRun)
{
    return QByteArray(R"({"resources":7,"turns_read":50,"queued":42,"duplicates":3,"skipped_short":4,"skipped_secret":1,"dry_run":)")
        + (dryRun ? "true}" : "false}");
}

// Names the action actionsFinishWhenThePageIsLeft starts before the page's state is deleted.
enum class TranscriptAction { switchOn, scan, purge };

// Returns the first ZelButton under root whose text matches exactly, or null; the tests click the
// result without a null check, so a renamed button fails the test by crashing.
ui::ZelButton *buttonLabelled(const QWidget &root, const QString &text)
{
    for (auto *button : root.findChildren<ui::ZelButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

// Registers the enum so it can be a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(TranscriptAction)

class LocalTranscriptsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ui::initResources(); }
    void cleanup()
    {
        // A test that leaves a confirmation dialog open would otherwise carry it into the next
        // test.
        ui::ZELModalCenter::shared().setItems({});
        settle();
    }

    // The engine down when the page opens: "Off", switch and scans disabled, no folders, no
    // message; the purge still asks.
    void unreadableSettingsLeaveOnlyThePurge()
    {
        PageRig rig;
        // Only the settings are routed; a 503 makes them unreadable for the whole test.
        rig.peer->route("GET", settingsPath, HttpResponse::text("down", 503));
        ImportView view(rig.env());
        view.resize(900, 1000);
        view.show();
        QTRY_COMPARE(rig.peer->requests("GET", settingsPath).size(), 1);
        settle();
        LocalTranscriptsState *transcripts = view.state()->transcripts();
        // A failed settings read leaves no settings and sets no error, so the page shows no error
        // label.
        QCOMPARE(transcripts->settings().has_value(), false);
        QCOMPARE(transcripts->error(), std::nullopt);
        QVERIFY(!view.findChild<QWidget *>(u"transcriptToggle"_s)->isEnabled());
        QVERIFY(!buttonLabelled(view, u"Scan now"_s)->isEnabled());
        QVERIFY(!buttonLabelled(view, u"Preview what would be imported"_s)->isEnabled());
        QVERIFY(!view.findChild<ui::ZelLabel *>(u"transcriptError"_s)->isVisibleTo(&view));
        bool showsOff = false;
        for (const auto *label : view.findChildren<ui::ZelLabel *>())
            showsOff = showsOff || (label->isVisibleTo(&view) && label->text() == u"Off"_s);
        QVERIFY(showsOff);

        QTest::mouseClick(buttonLabelled(view, u"Delete all imported"_s), Qt::LeftButton);
        // The purge does not depend on the settings: it still asks for confirmation, naming the
        // first source id.
        QCOMPARE(transcripts->confirmingPurge(), std::optional<QString>(u"claude_code"_s));
    }

    void switchingOnSendsEverySourceAndOffSendsNothing()
    {
        PageRig rig;
        rig.peer->route("GET", settingsPath, HttpResponse::json(twoSourceSettings));
        rig.peer->route("PUT", settingsPath, HttpResponse::json("{}"));
        ImportState state(rig.env());
        LocalTranscriptsState *transcripts = state.transcripts();
        QCoro::waitFor(transcripts->refreshSettings());
        // The two-source fixture lists three folders in all.
        QCOMPARE(transcripts->directories().size(), 3);

        // The engine reads back "on" whatever was sent; the page shows what it read.
        QByteArray on = twoSourceSettings;
        on.replace(R"("enabled":false)", R"("enabled":true)");
        rig.peer->route("GET", settingsPath, HttpResponse::json(on));
        // The GET route now returns "enabled":true, so the read after the PUT reports on whatever
        // was sent.
        QCoro::waitFor(transcripts->setImportEnabled(true));
        QJsonObject sent = bodyOf(rig.peer->requests("PUT", settingsPath).last());
        QCOMPARE(sent.value(u"enabled").toBool(), true);
        // Switching on sends every known source and all three folders.
        QCOMPARE(strings(sent.value(u"sources")), (QStringList{u"claude_code"_s, u"codex"_s}));
        QCOMPARE(strings(sent.value(u"include_dirs")),
                 (QStringList{u"/home/ada/.claude/projects"_s, u"/home/ada/.config/claude/projects"_s, u"/home/ada/.codex/sessions"_s}));
        QVERIFY(transcripts->isEnabled());
        QVERIFY(!transcripts->isBusy());

        QCoro::waitFor(transcripts->setImportEnabled(false));
        sent = bodyOf(rig.peer->requests("PUT", settingsPath).last());
        QCOMPARE(sent.value(u"enabled").toBool(), false);
        QVERIFY(strings(sent.value(u"sources")).isEmpty());
        QVERIFY(strings(sent.value(u"include_dirs")).isEmpty());
        // Switching off sends empty lists, but the flag follows the engine's read-back, which
        // still says on.
        QVERIFY(transcripts->isEnabled()); // the engine still reads back "on"

        rig.peer->route("PUT", settingsPath, HttpResponse::text("read-only settings", 409));
        QCoro::waitFor(transcripts->setImportEnabled(false));
        // A refused PUT becomes an "HTTP <status>: <body>" error; the enabled flag keeps its last
        // read value and busy is cleared.
        QCOMPARE(transcripts->error(), std::optional<QString>(u"HTTP 409: read-only settings"_s));
        QVERIFY(transcripts->isEnabled());
        QVERIFY(!transcripts->isBusy());
    }

    // The wording follows the report's own dry_run, not the button pressed.
    void scanResultIsWordedByTheReply_data()
    {
        QTest::addColumn<bool>("dryRunAsked");
        QTest::addColumn<bool>("dryRunAnswered");
        QTest::addColumn<QString>("line");
        const QString preview =
            u"Preview: 42 turns would be imported from 7 transcripts (3 already present, 1 skipped for containing credentials)."_s;
        const QString imported = u"Imported 42 new turns from 7 transcripts. 3 already present; 1 skipped for containing credentials."_s;
        QTest::addRow("preview") << true << true << preview;
        QTest::addRow("scan") << false << false << imported;
        // The button asked for a preview, but the reply reports a real scan, so the import wording
        // is expected.
        QTest::addRow("preview answered as a scan") << true << false << imported;
    }

    void scanResultIsWordedByTheReply()
    {
        QFETCH(bool, dryRunAsked);
        QFETCH(bool, dryRunAnswered);
        QFETCH(QString, line);
        PageRig rig;
        rig.peer->route("POST", scanPath, HttpResponse::json(scanReport(dryRunAnswered)));
        rig.peer->route("GET", statsPath, queueStats(2, "ollama"));
        ImportState state(rig.env());
        QCoro::waitFor(state.transcripts()->runScan(dryRunAsked));
        const QJsonObject sent = bodyOf(rig.peer->requests("POST", scanPath).last());
        QCOMPARE(sent.value(u"dry_run").toBool(), dryRunAsked);
        // No source field is sent, so one scan covers every source.
        QVERIFY(!sent.contains(u"source"));
        QCOMPARE(state.transcripts()->resultLine(), std::optional<QString>(line));
        // The busy flag lasts until the queue figures are read again.
        QCOMPARE(state.pendingCount(), std::optional<qint64>(2));
        QVERIFY(!state.transcripts()->isBusy());
    }

    void purgeReportsNothingDeletedAndClearsTheResult_data()
    {
        QTest::addColumn<int>("deleted");
        QTest::addColumn<std::optional<QString>>("message");
        // Zero deletions produce a message in error(); twelve produce none.
        QTest::addRow("nothing") << 0 << std::optional<QString>(u"Nothing was imported from that source."_s);
        QTest::addRow("twelve") << 12 << std::optional<QString>();
    }

    void purgeReportsNothingDeletedAndClearsTheResult()
    {
        QFETCH(int, deleted);
        QFETCH(std::optional<QString>, message);
        PageRig rig;
        rig.peer->route("POST", scanPath, HttpResponse::json(scanReport(false)));
        // The purge reply is built by splicing the row's count into the JSON text.
        rig.peer->route("POST", purgePath, HttpResponse::json(R"({"source":"claude_code","deleted":)" + QByteArray::number(deleted) + "}"));
        rig.peer->route("GET", statsPath, queueStats(0, "ollama"));
        ImportState state(rig.env());
        LocalTranscriptsState *transcripts = state.transcripts();
        QCoro::waitFor(transcripts->runScan(false));
        QVERIFY(transcripts->resultLine().has_value());

        transcripts->askToPurge();
        // Confirming clears the pending confirmation and marks the section busy before the reply
        // arrives.
        transcripts->confirmPurge();
        QCOMPARE(transcripts->confirmingPurge(), std::nullopt);
        QVERIFY(transcripts->isBusy());
        QTRY_VERIFY(!transcripts->isBusy());
        QCOMPARE(bodyOf(rig.peer->requests("POST", purgePath).last()).value(u"source").toString(), u"claude_code"_s);
        // A purge drops the earlier scan's result line whether or not anything was deleted.
        QCOMPARE(transcripts->resultLine().has_value(), false);
        QCOMPARE(transcripts->error(), message);
        // Stats are read exactly twice over the whole test.
        QCOMPARE(rig.peer->requests("GET", statsPath).size(), 2);
    }

    // The switch, a scan and a purge finish when the page is left: the engine gets the request once,
    // a page opened again shows the section busy and then what the action did, and the tray tells
    // a failure or the end of a scan.
    void actionsFinishWhenThePageIsLeft_data()
    {
        QTest::addColumn<TranscriptAction>("action");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("notifications");
        const QString imported = u"Imported 42 new turns from 7 transcripts. 3 already present; 1 skipped for containing credentials."_s;
        QTest::addRow("switch") << TranscriptAction::switchOn << false << QStringList();
        QTest::addRow("switch refused") << TranscriptAction::switchOn << true
                                        << QStringList{u"Could not turn on the import of local transcripts: HTTP 500: broken"_s};
        QTest::addRow("scan") << TranscriptAction::scan << false << QStringList{imported};
        QTest::addRow("scan refused") << TranscriptAction::scan << true
                                      << QStringList{u"Could not scan the local transcripts: HTTP 500: broken"_s};
        QTest::addRow("purge") << TranscriptAction::purge << false << QStringList{u"Nothing was imported from that source."_s};
        QTest::addRow("purge refused") << TranscriptAction::purge << true
                                       << QStringList{u"Could not delete what was imported from Claude Code: HTTP 500: broken"_s};
    }

    void actionsFinishWhenThePageIsLeft()
    {
        QFETCH(TranscriptAction, action);
        QFETCH(bool, fails);
        QFETCH(QStringList, notifications);
        using namespace std::chrono_literals;
        PageRig rig;
        // The engine reads back what the last PUT stored.
        auto stored = std::make_shared<QByteArray>(twoSourceSettings);
        rig.peer->route("GET", settingsPath, [stored](const test::HttpRequest &) { return HttpResponse::json(*stored); });
        rig.peer->route("PUT", settingsPath, [stored, fails](const test::HttpRequest &request) {
            if (fails)
                return HttpResponse::text("broken", 500).after(150ms);
            stored->replace(R"("enabled":false)", bodyOf(request).value(u"enabled").toBool() ? R"("enabled":true)" : R"("enabled":false)");
            return HttpResponse::json("{}").after(150ms);
        });
        rig.peer->route("POST", scanPath, (fails ? HttpResponse::text("broken", 500) : HttpResponse::json(scanReport(false))).after(150ms));
        rig.peer->route(
            "POST", purgePath,
            (fails ? HttpResponse::text("broken", 500) : HttpResponse::json(R"({"source":"claude_code","deleted":0})")).after(150ms));
        rig.peer->route("GET", statsPath, queueStats(5, "ollama"));

        // Heap-allocated so it can be deleted while its request is outstanding, which stands for
        // leaving the page.
        auto *left = new ImportState(rig.env());
        QCoro::waitFor(left->transcripts()->refreshSettings());
        QByteArray path = settingsPath;
        switch (action) {
        // The returned tasks are not awaited; each action must keep running after its state is
        // gone.
        case TranscriptAction::switchOn: left->transcripts()->setImportEnabled(true); break;
        case TranscriptAction::scan:
            left->transcripts()->runScan(false);
            path = scanPath;
            break;
        case TranscriptAction::purge:
            left->transcripts()->askToPurge();
            left->transcripts()->confirmPurge();
            path = purgePath;
            break;
        }
        QVERIFY(left->transcripts()->isBusy());
        delete left;

        ImportState again(rig.env());
        LocalTranscriptsState *transcripts = again.transcripts();
        // A state built after the first one is deleted already reports the section busy and
        // refuses a purge, so the running action is known outside the state that started it.
        QVERIFY(transcripts->isBusy());
        QVERIFY(!transcripts->canPurge());
        QCoro::waitFor(transcripts->refreshSettings());
        // rig.actions going idle marks the end of the action the first state started; up to 10 s
        // is allowed for the delayed replies.
        QTRY_VERIFY_WITH_TIMEOUT(rig.actions->isIdle(), 10000);
        QTRY_VERIFY(!transcripts->isBusy());

        // The action that outlived its page sent exactly one request, so neither the deletion nor
        // the new state repeated it.
        QCOMPARE(rig.peer->requests(action == TranscriptAction::switchOn ? "PUT" : "POST", path).size(), 1);
        // A successful switch posts nothing; a scan posts its result line, a zero-deletion purge
        // its "nothing" line, and each failure its "Could not …" line with the HTTP status and
        // body.
        QCOMPARE(rig.actions->notifications, notifications);
        if (fails) {
            // On failure the reopened page shows the same text in error() as the tray did, and the
            // success checks are skipped.
            QCOMPARE(transcripts->error(), std::optional<QString>(notifications.value(0)));
            return;
        }
        switch (action) {
        case TranscriptAction::switchOn: QTRY_VERIFY(transcripts->isEnabled()); break;
        case TranscriptAction::scan: QCOMPARE(transcripts->resultLine(), std::optional<QString>(notifications.value(0))); break;
        case TranscriptAction::purge:
            QCOMPARE(transcripts->error(), std::optional<QString>(u"Nothing was imported from that source."_s));
            break;
        }
        // The queue figures are read again after a scan or a purge.
        if (action != TranscriptAction::switchOn)
            QTRY_COMPARE(again.pendingCount(), std::optional<qint64>(5));
    }

    // Cancelling the confirmation, by its button or by closing it, never reaches the engine.
    void aCancelledConfirmationSendsNothing()
    {
        PageRig rig;
        rig.peer->route("GET", settingsPath, HttpResponse::json(twoSourceSettings));
        ImportView view(rig.env());
        view.resize(900, 1000);
        view.show();
        QTRY_VERIFY(view.state()->transcripts()->settings().has_value());
        LocalTranscriptsState *transcripts = view.state()->transcripts();

        auto &modals = ui::ZELModalCenter::shared();
        QTest::mouseClick(buttonLabelled(view, u"Delete all imported"_s), Qt::LeftButton);
        QCOMPARE(modals.items().size(), 1);
        // The confirmation is the only modal, and its content holds both the Delete and Cancel
        // buttons.
        QWidget *panel = modals.items().last().content;
        QVERIFY(buttonLabelled(*panel, u"Delete"_s));
        QTest::mouseClick(buttonLabelled(*panel, u"Cancel"_s), Qt::LeftButton);
        QCOMPARE(transcripts->confirmingPurge(), std::nullopt);
        QCOMPARE(modals.items().size(), 0);

        QTest::mouseClick(buttonLabelled(view, u"Delete all imported"_s), Qt::LeftButton);
        QCOMPARE(modals.items().size(), 1);
        // Dismissing the modal goes through the same path as the Cancel button: both clear the
        // pending purge and remove the modal.
        modals.items().last().dismiss(); // Escape or a click on the backdrop
        QCOMPARE(transcripts->confirmingPurge(), std::nullopt);
        QCOMPARE(modals.items().size(), 0);
        transcripts->confirmPurge(); // nothing awaits confirmation any more
        settle();
        // Gives any stray request time to reach the fake engine before the count of purge requests
        // is checked.
        QTest::qWait(50);
        QCOMPARE(rig.peer->requests("POST", purgePath).size(), 0);
    }

private:
};

QTEST_MAIN(LocalTranscriptsTest)
#include "tst_localtranscripts.moc"
