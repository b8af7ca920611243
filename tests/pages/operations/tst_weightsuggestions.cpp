/*
 * Tests the weight-suggestion text helpers and the apply step of FineTuningState. Table-driven
 * tests fix how rates, deltas, biases and sample sizes are written. The apply tests load state
 * from the finetunetest fixtures, then swap peer routes and call applyAll through applyAndCatch,
 * which turns a thrown error into its display text. They check each model's rows by memory type
 * and the requests the peer recorded. QAbstractItemModelTester watches both models while apply
 * replaces their rows.
 */
#include "pages/PageFakes.h"
#include "pages/operations/FineTuningFixtures.h"
#include "support/TestSupport.h"

#include "pages/operations/FineTuningState.h"
#include "pages/operations/WeightSuggestionRows.h"
#include "ui/LoadState.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QJsonObject>

#include <QtTest>

#include <cmath>
#include <limits>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using pages::FineTuningState;
using pagetest::PageRig;
using test::HttpResponse;

namespace {

// This is apply's answer: episodic with bias 0.5, plus semantic. After the load the biases hold
// only episodic, so the test can tell which list the biases came from.
const QByteArray appliedBiases = R"({"applied":[
    {"memory_type":"episodic","bias":0.5,"sample_size":12,"updated_at":"2026-12-02T10:00:00Z"},
    {"memory_type":"semantic","bias":-0.004,"sample_size":5,"updated_at":"2026-12-02T10:00:00Z"}]})";
// A suggestions list holding only "fact". The load's list holds episodic and semantic, so a
// refetch is easy to see.
const QByteArray laterSuggestions = R"({"suggestions":[
    {"memory_type":"fact","positive_rate":1.0,"negative_rate":0.0,"sample_size":3,"suggested_importance_delta":0.1}]})";

// Collects the Qt::UserRole value of column 0 in each row, in order. These tests read that value
// as the row's memory type.
QStringList memoryTypes(const QAbstractItemModel &model)
{
    QStringList types;
    for (int row = 0; row < model.rowCount(); ++row)
        types.append(model.index(row, 0).data(Qt::UserRole).toString());
    return types;
}

// Waits for applyAll to finish. It yields nullopt on success, or the thrown error's display text,
// so a test can compare a single value.
std::optional<QString> applyAndCatch(FineTuningState &state)
{
    try {
        test::waitForTask(state.applyAll());
    } catch (...) {
        return ui::errorDescription(std::current_exception());
    }
    return std::nullopt;
}

} // namespace

class WeightSuggestionsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void percentages_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.666") << 0.666 << u"66%"_s;
        QTest::newRow("0.334") << 0.334 << u"33%"_s;
        // 0.58 × 100 is 57.99… in binary, yet it must print "58%". 0.666 must print "66%", so the
        // helper neither cuts off the raw product nor rounds to nearest.
        QTest::newRow("0.58, 57.99… in binary") << 0.58 << u"58%"_s;
        QTest::newRow("0.29, 28.99… in binary") << 0.29 << u"29%"_s;
        QTest::newRow("0.999") << 0.999 << u"99%"_s;
        QTest::newRow("1.0") << 1.0 << u"100%"_s;
        QTest::newRow("0") << 0.0 << u"0%"_s;
        // Negative zero prints "0%", not "-0%".
        QTest::newRow("negative zero") << -0.0 << u"0%"_s;
        QTest::newRow("above one, not clamped") << 1.5 << u"150%"_s;
        // Negative rates cut toward zero: -0.587 gives "-58%".
        QTest::newRow("negative, toward zero") << -0.587 << u"-58%"_s;
        QTest::newRow("not a number") << std::nan("") << u"—"_s;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << u"—"_s;
        // Non-finite values print an em dash. So does 1e17, whose percentage 1e19 is beyond a
        // signed 64-bit integer (about 9.22e18).
        QTest::newRow("beyond 64 bits") << 1e17 << u"—"_s;
    }
    void percentages()
    {
        QFETCH(double, rate);
        QFETCH(QString, text);
        QCOMPARE(pages::percentText(rate), text);
    }

    void deltasAndBiases_data()
    {
        QTest::addColumn<double>("delta");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("green");
        // -0.004 rounds to "-0.00" but keeps both its sign and the red colour. Zero and above are
        // green.
        QTest::newRow("small negative") << -0.004 << u"Δ -0.00"_s << false;
        QTest::newRow("zero") << 0.0 << u"Δ 0.00"_s << true;
        QTest::newRow("half") << 0.5 << u"Δ 0.50"_s << true;
        // 0.125 is exact in binary, so this is a true tie, and "0.12" shows it rounds half to
        // even.
        QTest::newRow("rounds half to even") << 0.125 << u"Δ 0.12"_s << true;
        QTest::newRow("negative") << -0.3 << u"Δ -0.30"_s << false;
    }
    void deltasAndBiases()
    {
        QFETCH(double, delta);
        QFETCH(QString, text);
        QFETCH(bool, green);
        QCOMPARE(pages::deltaText(delta), text);
        QCOMPARE(pages::deltaColour(delta), green ? ui::ZEL::okGreen : ui::ZEL::errorRed);
    }

    void rowTexts()
    {
        QCOMPARE(pages::biasText(0.05), u"bias 0.050"_s);
        // biasText uses three decimals and keeps the sign even when the digits round to zero.
        QCOMPARE(pages::biasText(-0.0004), u"bias -0.000"_s);
        QCOMPARE(pages::sampleSizeText(12), u"n=12"_s);
    }

    // The biases become the apply's answer (not the engine's separate list), the suggestions are
    // read again, and the statistics are not.
    void applyReplacesBiasesAndRefetchesSuggestionsOnly()
    {
        PageRig rig;
        finetunetest::serveLoad(*rig.peer);
        FineTuningState state(rig.env());
        // The testers check that each model's signals stay consistent while apply replaces its
        // rows.
        QAbstractItemModelTester suggestionsTester(state.suggestions());
        QAbstractItemModelTester biasesTester(state.biases());
        QCoro::waitFor(state.reload());
        // The fixtures' load leaves one bias row, episodic.
        QCOMPARE(memoryTypes(*state.biases()), QStringList{u"episodic"_s});

        rig.peer->route("POST", "/v1/finetune/weight-suggestions/apply", HttpResponse::json(appliedBiases));
        rig.peer->route("GET", "/v1/finetune/weight-suggestions", HttpResponse::json(laterSuggestions));
        rig.peer->route("GET", "/v1/finetune/stats", HttpResponse::json(R"({"turns_with_feedback":99})"));
        // Clears the log so that only apply's own requests are counted.
        rig.peer->clearRequests();
        QCOMPARE(applyAndCatch(state), std::nullopt);

        QCOMPARE(memoryTypes(*state.biases()), (QStringList{u"episodic"_s, u"semantic"_s}));
        QCOMPARE(state.biases()->recordAt(0).bias, 0.5);
        QCOMPARE(memoryTypes(*state.suggestions()), QStringList{u"fact"_s});
        // Stays 42 from the load even though the stats route now says 99, so apply did not read
        // the statistics again.
        QCOMPARE(state.turnsWithFeedback(), 42);
        const auto sent = rig.peer->requests();
        // Exactly two requests are sent. First the POST, whose body is {"learning_rate":1.0}, then
        // the GET of the suggestions.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).method, QByteArray("POST"));
        QCOMPARE(QJsonDocument::fromJson(sent.at(0).body).object(), (QJsonObject{{u"learning_rate"_s, 1.0}}));
        QCOMPARE(sent.at(1).target, QByteArray("/v1/finetune/weight-suggestions"));
        QVERIFY(!state.isApplying());
    }

    void anEmptyApplyEmptiesTheBiases()
    {
        PageRig rig;
        finetunetest::serveLoad(*rig.peer);
        FineTuningState state(rig.env());
        QCoro::waitFor(state.reload());
        // An empty "applied" array clears the biases instead of keeping the old rows.
        rig.peer->route("POST", "/v1/finetune/weight-suggestions/apply", HttpResponse::json(R"({"applied":[]})"));
        QCOMPARE(applyAndCatch(state), std::nullopt);
        QCOMPARE(state.biases()->rowCount(), 0);
    }

    void failedStepsKeepWhatTheyHadNotReplaced()
    {
        PageRig rig;
        finetunetest::serveLoad(*rig.peer);
        FineTuningState state(rig.env());
        QCoro::waitFor(state.reload());

        rig.peer->route("POST", "/v1/finetune/weight-suggestions/apply", HttpResponse::text("locked", 409));
        // A 409 on the apply stops the step with "HTTP 409: locked". Neither model changes, and no
        // suggestions read follows.
        QCOMPARE(applyAndCatch(state), std::optional(u"HTTP 409: locked"_s));
        QCOMPARE(memoryTypes(*state.biases()), QStringList{u"episodic"_s});
        QCOMPARE(memoryTypes(*state.suggestions()), (QStringList{u"episodic"_s, u"semantic"_s}));
        QVERIFY(!state.isApplying());
        // The single GET is the one from the load.
        QCOMPARE(rig.peer->requests("GET", "/v1/finetune/weight-suggestions").size(), 1);

        rig.peer->route("POST", "/v1/finetune/weight-suggestions/apply", HttpResponse::json(appliedBiases));
        // This time the apply succeeds but the refetch fails. The biases are replaced, the
        // suggestions keep the load's list, and the 503 is what gets reported.
        rig.peer->route("GET", "/v1/finetune/weight-suggestions", HttpResponse::text("busy", 503));
        QCOMPARE(applyAndCatch(state), std::optional(u"HTTP 503: busy"_s));
        QCOMPARE(memoryTypes(*state.biases()), (QStringList{u"episodic"_s, u"semantic"_s}));
        QCOMPARE(memoryTypes(*state.suggestions()), (QStringList{u"episodic"_s, u"semantic"_s}));
        QVERIFY(!state.isApplying());
        QCOMPARE(state.failure(), std::nullopt); // the button reports it, not the page
    }
};

QTEST_MAIN(WeightSuggestionsTest)
#include "tst_weightsuggestions.moc"
