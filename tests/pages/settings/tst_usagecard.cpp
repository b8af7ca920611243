/*
 * Tests the account card's usage loading: UsageState asks for the engine's health and its 7-day
 * proxy usage, and AccountSettingsSection shows them as stat tiles. Each test routes both
 * endpoints on an HttpPeer and points an ApiClient at it, with the client as the only non-null
 * part of the environment. The data-driven test checks that health is asked first and usage second
 * even when health fails, and that each record is kept only when its answer succeeds and decodes.
 * The tile test drives loading through show and hide. It checks that three storage tiles show from
 * the start and that three usage tiles join them only after a successful usage load.
 */
#include "support/HttpPeer.h"

#include "api/ApiClient.h"
#include "pages/settings/AccountSettingsSection.h"
#include "ui/SmallViews.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include "ui/UiResources.h"

#include <QtTest>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using test::HttpResponse;

namespace {

// The tiles are expected to show 1234567 memories, 0 entities and 42 events from this health
// answer.
const QByteArray health = R"({"status":"ok","version":"1","uptime_secs":5,)"
                          R"("storage":{"memories_count":1234567,"entities_count":0,"events_count":42}})";
// All-zero usage, so a row can show that a loaded record with 0 calls differs from no record at
// all.
const QByteArray usage = R"({"window_days":7,"calls":0,"errors":0,"prompt_tokens":0,"completion_tokens":0,)"
                         R"("total_tokens":0,"avg_latency_ms":0,"by_model":[]})";

} // namespace

class UsageCardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ui::initResources(); }

    void loads_data()
    {
        QTest::addColumn<QByteArray>("healthBody");
        QTest::addColumn<int>("healthStatus");
        QTest::addColumn<QByteArray>("usageBody");
        QTest::addColumn<int>("usageStatus");
        QTest::addColumn<std::optional<qint64>>("memories");
        QTest::addColumn<std::optional<qint64>>("calls");

        // A health answer with no events_count does not decode, so its row expects no health
        // record. The "{}" usage answer also fails to decode.
        const QByteArray noEvents = R"({"status":"ok","version":"1","uptime_secs":5,"storage":{"memories_count":1,"entities_count":2}})";
        QTest::newRow("both answer, zero usage shows") << health << 200 << usage << 200 << std::optional<qint64>(1234567)
                                                      << std::optional<qint64>(0);
        QTest::newRow("usage fails") << health << 200 << QByteArray("no") << 500 << std::optional<qint64>(1234567)
                                     << std::optional<qint64>();
        QTest::newRow("health fails, usage still asked") << QByteArray("no") << 503 << usage << 200 << std::optional<qint64>()
                                                        << std::optional<qint64>(0);
        QTest::newRow("count missing does not decode") << noEvents << 200 << QByteArray("{}") << 200 << std::optional<qint64>()
                                                      << std::optional<qint64>();
    }
    void loads()
    {
        QFETCH(QByteArray, healthBody);
        QFETCH(int, healthStatus);
        QFETCH(QByteArray, usageBody);
        QFETCH(int, usageStatus);
        QFETCH(std::optional<qint64>, memories);
        QFETCH(std::optional<qint64>, calls);

        test::HttpPeer peer;
        peer.route("GET", "/health", HttpResponse::json(healthBody, healthStatus));
        peer.route("GET", "/v1/proxy/usage?window_days=7", HttpResponse::json(usageBody, usageStatus));
        api::ApiClient client;
        client.setBaseUrl(peer.baseUrl().toString());
        // The environment carries only the client; the other two parts are null.
        pages::UsageState state({&client, nullptr, nullptr});
        QCoro::waitFor(state.reload());
        const auto requests = peer.requests();
        // Both requests are sent, health before usage, in every row, including the one where
        // health fails.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].target, QByteArray("/health"));
        QCOMPARE(requests[1].target, QByteArray("/v1/proxy/usage?window_days=7"));
        // A missing record becomes nullopt, so one comparison covers both the loaded and the
        // missing case.
        QCOMPARE(state.health() ? std::optional(state.health()->storage.memoriesCount) : std::nullopt, memories);
        QCOMPARE(state.proxyUsage() ? std::optional(state.proxyUsage()->calls) : std::nullopt, calls);
    }

    void showsTiles()
    {
        test::HttpPeer peer;
        peer.route("GET", "/health", HttpResponse::json(health));
        // The first usage answer is a 500 delayed by 150 ms, so the card shows its health tiles
        // while usage is still pending and then fails.
        peer.route("GET", "/v1/proxy/usage?window_days=7", HttpResponse::json(usage, 500).after(std::chrono::milliseconds(150)));
        api::ApiClient client;
        client.setBaseUrl(peer.baseUrl().toString());
        pages::AccountSettingsSection card({&client, nullptr, nullptr});
        card.resize(700, 300);
        // Before any answer: zeros and no gateway row.
        QCOMPARE(tileTexts(&card), (QStringList{u"MEMORIES 0"_s, u"ENTITIES 0"_s, u"EVENTS 0"_s}));
        card.show();
        QTRY_COMPARE(tileTexts(&card), (QStringList{u"MEMORIES 1234567"_s, u"ENTITIES 0"_s, u"EVENTS 42"_s}));
        // The failing usage answer must have been taken before the route changes.
        QTRY_COMPARE(peer.requestCount(), 2);
        peer.route("GET", "/v1/proxy/usage?window_days=7",
                   HttpResponse::json(R"({"window_days":7,"calls":12,"errors":0,"prompt_tokens":3400000,"completion_tokens":98,)"
                                      R"("total_tokens":0,"avg_latency_ms":0,"by_model":[]})"));
        // Without another show nothing asks again, so after 400 ms there are still only the three
        // health tiles.
        QTest::qWait(400);
        QCOMPARE(tileTexts(&card).size(), 3);
        // Hiding and showing the card loads again; this time usage succeeds and three more tiles
        // appear.
        card.hide();
        card.show();
        QTRY_COMPARE(tileTexts(&card).size(), 6);
        QStringList shown = tileTexts(&card);
        // The order of the tiles found as children is not fixed, so the texts are sorted before
        // they are compared.
        shown.sort();
        QCOMPARE(shown, (QStringList{u"COMPLETION TOKENS 98"_s, u"ENTITIES 0"_s, u"EVENTS 42"_s, u"LLM CALLS (7D) 12"_s,
                                     u"MEMORIES 1234567"_s, u"PROMPT TOKENS 3400000"_s}));
    }

private:
    // Title and value of each tile shown, read from the labels the tile holds.
    static QStringList tileTexts(QWidget *card)
    {
        // Hidden tiles are skipped, which is how the usage tiles stay out of the count until usage
        // loads.
        QStringList texts;
        for (auto *tile : card->findChildren<ui::StatsCard *>()) {
            if (!tile->isVisibleTo(card))
                continue;
            QStringList parts;
            for (QLabel *label : tile->findChildren<QLabel *>())
                parts.append(label->text());
            texts.append(parts.join(u' '));
        }
        return texts;
    }
};

QTEST_MAIN(UsageCardTest)
#include "tst_usagecard.moc"
