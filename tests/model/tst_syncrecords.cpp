// Sync and materializer records: lenient defaults, strict targets, refusal reasons.

#include "RecordCases.h"

#include "model/SyncRecords.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace olvane::model;
using namespace olvane::model::testing;

class TestSyncRecords : public QObject
{
    Q_OBJECT

private slots:
    void decoding_data()
    {
        addCaseColumns();
        // Every status key is optional and gets a default: interval 900, include flags true,
        // remote "". An absent state stays absent in the output.
        QTest::newRow("status defaults")
            << "SyncStatusResponse" << QByteArray("{}")
            << R"({"enabled":false,"operable":false,"pull_enabled":false,"pull_operable":false,"remote":"",)"
               R"("has_api_key":false,"interval_secs":900,"include_blocks":true,"include_graph":true})";
        // Null counts as missing, so each field takes its default; a null state stays absent.
        QTest::newRow("status nulls take defaults")
            << "SyncStatusResponse" << QByteArray(R"({"include_graph":null,"interval_secs":null,"state":null,"remote":null})")
            << R"({"enabled":false,"operable":false,"pull_enabled":false,"pull_operable":false,"remote":"",)"
               R"("has_api_key":false,"interval_secs":900,"include_blocks":true,"include_graph":true})";
        // A state sent in full comes back as is. An empty pull_state is filled with last_status
        // "never" and zero counts.
        QTest::newRow("status as sent")
            << "SyncStatusResponse"
            << QByteArray(R"({"enabled":true,"operable":true,"pull_enabled":true,"pull_operable":false,"remote":"https://s",)"
                          R"("has_api_key":true,"interval_secs":60,"include_blocks":false,"include_graph":false,)"
                          R"("state":{"cursor":"c","last_run_at":"t","last_status":"ok","last_error":"e","pushed_total":9,"last_pushed":2,"last_skipped":1},)"
                          R"("pull_state":{}})")
            << R"({"enabled":true,"operable":true,"pull_enabled":true,"pull_operable":false,"remote":"https://s",)"
               R"("has_api_key":true,"interval_secs":60,"include_blocks":false,"include_graph":false,)"
               R"("state":{"cursor":"c","last_run_at":"t","last_status":"ok","last_error":"e","pushed_total":9,"last_pushed":2,"last_skipped":1},)"
               R"("pull_state":{"last_status":"never","pushed_total":0,"last_pushed":0,"last_skipped":0}})";
        // Defaults cover only missing or null values; a wrong type is still an error.
        QTest::newRow("status interval as text")
            << "SyncStatusResponse" << QByteArray(R"({"interval_secs":"900"})") << "error: interval_secs: expected an integer";
        QTest::newRow("state last_status a number")
            << "SyncStatusResponse" << QByteArray(R"({"state":{"last_status":3}})") << "error: state.last_status: expected a string";
        QTest::newRow("state an array")
            << "SyncStatusResponse" << QByteArray(R"({"state":[]})") << "error: state: expected an object";

        // With no pull or push report the output stays "{}", so absent passes are not filled in.
        QTest::newRow("cycle empty") << "SyncCycleReport" << QByteArray("{}") << "{}";
        // An empty pull object is filled with zero counts and default fields, while push_error is
        // kept.
        QTest::newRow("cycle pull defaults")
            << "SyncCycleReport" << QByteArray(R"({"pull":{},"push_error":"offline"})")
            << R"({"pull":{"direction":"push","pushed":0,"skipped":0,"blocks":0,"entities":0,"relations":0,"empty":false},"push_error":"offline"})";
        // Pass counts must be whole, so 1.5 fails with "found a fraction".
        QTest::newRow("cycle pass count fraction")
            << "SyncCycleReport" << QByteArray(R"({"push":{"pushed":1.5}})") << "error: push.pushed: expected an integer, found a fraction";

        // A null rejected_targets becomes an empty list. The defaults are interval 300 and
        // max_tokens 800.
        QTest::newRow("settings defaults")
            << "MaterializerSettings" << QByteArray(R"({"rejected_targets":null})")
            << R"({"enabled":false,"interval_secs":300,"max_tokens":800,"targets":[],"rejected_targets":[]})";
        QTest::newRow("settings as sent")
            << "MaterializerSettings"
            << QByteArray(R"({"enabled":true,"interval_secs":60,"max_tokens":500,"targets":[{"dir":"/p","files":["AGENTS.md"]}],"rejected_targets":["/etc"]})")
            << "=";
        // Although the settings object is lenient, each target inside it must carry files.
        QTest::newRow("settings target without files")
            << "MaterializerSettings" << QByteArray(R"({"targets":[{"dir":"/p"}]})") << "error: targets[0].files: missing key";

        // A null targets list is accepted; the output shows only the four summary fields, all at
        // their defaults.
        QTest::newRow("report defaults")
            << "MaterializeReport" << QByteArray(R"({"targets":null})")
            << R"({"written":0,"unchanged":0,"refused":0,"empty_brief":false})";
        // refused comes from its own key, not from counting target lines, so 3 stands with an
        // empty list.
        QTest::newRow("report refused count without lines")
            << "MaterializeReport" << QByteArray(R"({"refused":3,"targets":[]})")
            << R"({"written":0,"unchanged":0,"refused":3,"empty_brief":false})";
        // Every target entry needs both path and outcome; this row and the next remove one each.
        QTest::newRow("report entry without path")
            << "MaterializeReport" << QByteArray(R"({"targets":[{"outcome":"written"}]})") << "error: targets[0].path: missing key";
        QTest::newRow("report entry without outcome")
            << "MaterializeReport" << QByteArray(R"({"targets":[{"path":"/p"}]})") << "error: targets[0].outcome: missing key";
    }
    void decoding()
    {
        checkCase({
            {QStringLiteral("SyncStatusResponse"), decoderFor<SyncStatusResponse>()},
            {QStringLiteral("SyncCycleReport"), decoderFor<SyncCycleReport>()},
            {QStringLiteral("MaterializerSettings"), decoderFor<MaterializerSettings>()},
            {QStringLiteral("MaterializeReport"), decoderFor<MaterializeReport>()},
        });
    }

    void refusedReasons()
    {
        const auto report = decodeJson<MaterializeReport>(
            R"({"written":1,"refused":2,"empty_brief":true,"targets":[)"
            R"({"outcome":"refused","path":"/a","reason":"outside home"},)"
            R"({"outcome":"refused","path":"/b"},)"
            R"({"outcome":"Refused","path":"/c","reason":"r"},)"
            R"({"outcome":"written","path":"/d","reason":"r"},)"
            R"({"outcome":"refused","path":"/e","reason":""}]})");
        QVERIFY2(report, qPrintable(report.error().description()));
        // Only entries whose outcome is exactly "refused" and which carry a reason give "path:
        // reason". /b has no reason, /c is capitalised and /d was written, so none of them count.
        // /e's empty reason still yields "/e: ".
        QCOMPARE(report->refusedReasons, (QList<QString>{QStringLiteral("/a: outside home"), QStringLiteral("/e: ")}));
        // The count of 2 is read from the refused key.
        QCOMPARE(report->refused, 2);
        QVERIFY(report->emptyBrief);
    }

    void targetEncodingAndEquality()
    {
        const MaterializerTarget target{.dir = QStringLiteral("/p"), .files = {QStringLiteral("AGENTS.md"), QStringLiteral("CLAUDE.md")}};
        const QJsonObject json = QJsonDocument::fromJson(encodeJson(target)).object();
        // QJsonObject keeps its keys sorted, so this checks which keys are written, not their
        // order.
        QCOMPARE(json.keys(), (QStringList{QStringLiteral("dir"), QStringLiteral("files")}));
        QCOMPARE(json.value(QLatin1String("files")).toArray().size(), 2);
        MaterializerTarget reordered = target;
        std::swap(reordered.files[0], reordered.files[1]);
        // Swapping the file names makes targets unequal, so order within files matters.
        QVERIFY(target != reordered);
        // Encoding then decoding must give back an equal target.
        QCOMPARE(*decodeJson<MaterializerTarget>(encodeJson(target)), target);
    }
};

// Runs each private slot as a test without a GUI application.
QTEST_GUILESS_MAIN(TestSyncRecords)
#include "tst_syncrecords.moc"
