// Who owns a request: an owner that goes away takes its requests with it, and calls that
// send several requests stop where the owner went.
#include "ApiTestSupport.h"

#include "api/GraphApi.h"
#include "api/IngestApi.h"
#include "api/MemoriesApi.h"
#include "support/HttpPeer.h"

#include <QElapsedTimer>
#include <QTest>

#include <functional>
#include <memory>

using namespace olvane::api;
using namespace olvane::api::testing;
using namespace olvane::model;
using namespace olvane::test;
using namespace std::chrono_literals;

// One call under a context, reduced to a text a row can compare.
using Call = std::function<QCoro::Task<QString>(RequestContext)>;
// Registers Call as a metatype, so QTest::addColumn<Call> and QFETCH can carry a whole call in a
// data row.
Q_DECLARE_METATYPE(Call)

namespace {

// Long enough for the owner to go while a request is out, short enough for the suite.
constexpr auto answerDelay = 150ms;

// Cancellation is tested before any other error, so a cancelled call reads "cancelled" and never
// "error: …". Only a success goes through describeValue, prefixed "ok: ".
template <typename V>
QString outcome(const Result<V, ApiError> &result, const std::function<QString(const V &)> &describeValue)
{
    if (!result && result.error().kind() == ApiError::Kind::Cancelled)
        return QStringLiteral("cancelled");
    if (!result)
        return QStringLiteral("error: ") + result.error().description();
    return QStringLiteral("ok: ") + describeValue(*result);
}

// The rows show this call sending one GET per id, one after another. So an owner destroyed while
// the n-th is out leaves the later ones unsent.
QCoro::Task<QString> relations(RequestContext requests)
{
    const QStringList ids{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    const ApiResult<QList<Relation>> result = co_await GraphApi(requests).relationsAggregated(ids, 30, 1);
    co_return outcome<QList<Relation>>(result, [](const QList<Relation> &found) {
        QStringList names;
        for (const Relation &relation : found)
            names.append(relation.id);
        // Sorted, so the text does not depend on the order the relations came back in. With init's
        // routes each graph holds one relation named after its id, which gives "ok: a,b,c".
        names.sort();
        return names.join(QLatin1Char(','));
    });
}

// The rows expect a PUT followed by a GET that reads the settings back, so there are two points at
// which the owner can be cut. Both lists are passed empty.
QCoro::Task<QString> transcriptSettings(RequestContext requests)
{
    const QStringList none;
    const ApiResult<TranscriptImportSettings> result = co_await IngestApi(requests).setTranscriptImport(true, none, none);
    co_return outcome<TranscriptImportSettings>(result, [](const TranscriptImportSettings &settings) {
        return settings.enabled ? QStringLiteral("enabled") : QStringLiteral("disabled");
    });
}

// Reduced to a count, so init's "[]" answer reads "ok: 0". The rows expect the query
// limit=6&recent=true.
QCoro::Task<QString> recentMemories(RequestContext requests)
{
    const ApiResult<QList<MemoryUnit>> result =
        co_await MemoriesApi(requests).memories(std::nullopt, std::nullopt, std::nullopt, true, 6);
    co_return outcome<QList<MemoryUnit>>(result, [](const QList<MemoryUnit> &found) { return QString::number(found.size()); });
}

// One relation carrying the given id, and no entities, so each graph route can be told apart by
// its id.
QByteArray graphWith(const char *relationId)
{
    return QByteArray(R"({"entities":[],"relations":[{"id":")") + relationId
           + R"(","from_entity":"x","to_entity":"y","relation_type":"knows","weight":1,"created_at":"2024-01-01T00:00:00Z"})"
           + "]}";
}

} // namespace

// Each test function gets a new peer and client from init(), and cleanup() deletes them again.
class RequestOwnershipTest : public QObject
{
    Q_OBJECT

    HttpPeer *m_peer = nullptr;
    ApiClient *m_api = nullptr;

    // One "METHOD target" entry per request the peer recorded, in the order they arrived, to
    // compare with a row's sent list.
    QByteArrayList sentTargets() const
    {
        QByteArrayList sent;
        for (const HttpRequest &request : m_peer->requests())
            sent.append(request.method + ' ' + request.target);
        return sent;
    }

private Q_SLOTS:
    void init()
    {
        m_peer = new HttpPeer(this);
        m_api = new ApiClient(this);
        m_api->setBaseUrl(m_peer->baseUrl().toString());
        // Every route answers only after answerDelay, which leaves time for the owner to be
        // destroyed while a request is still out.
        for (const char *id : {"a", "b", "c"})
            m_peer->route("GET", QByteArray("/v1/graph/") + id, HttpResponse::json(graphWith(id)).after(answerDelay));
        m_peer->route("PUT", "/v1/settings/transcript-import", HttpResponse::json("{}").after(answerDelay));
        m_peer->route("GET", "/v1/settings/transcript-import",
                      HttpResponse::json(R"({"enabled":true,"sources":[],"include_dirs":[],"available_sources":[]})")
                          .after(answerDelay));
        m_peer->route("GET", "/v1/memories", HttpResponse::json("[]").after(answerDelay));
    }

    void cleanup()
    {
        // contextsWithoutAnOwner deletes the client itself and sets m_api to null, and deleting a
        // null pointer does nothing.
        delete m_api;
        delete m_peer;
    }

    void ownerGoesAway_data()
    {
        QTest::addColumn<Call>("call");
        // When the owner is destroyed: 0 before the call starts, n while the n-th request is
        // out, -1 once the call has completed.
        QTest::addColumn<int>("cutAt");
        QTest::addColumn<QByteArrayList>("sent");
        QTest::addColumn<QString>("expected");

        const QByteArrayList graphs{"GET /v1/graph/a?depth=1", "GET /v1/graph/b?depth=1", "GET /v1/graph/c?depth=1"};
        // cutAt 0: the owner is gone before the call starts, so nothing may reach the peer.
        QTest::newRow("relations, before the first request") << Call(relations) << 0 << QByteArrayList{} << QStringLiteral("cancelled");
        QTest::newRow("relations, during the first") << Call(relations) << 1 << graphs.first(1) << QStringLiteral("cancelled");
        QTest::newRow("relations, during the second") << Call(relations) << 2 << graphs.first(2) << QStringLiteral("cancelled");
        // The third request was already sent, yet the result is still "cancelled", because the
        // owner went while its answer was out.
        QTest::newRow("relations, during the last") << Call(relations) << 3 << graphs << QStringLiteral("cancelled");
        // cutAt -1 never equals a request count, so the owner survives and the call completes.
        QTest::newRow("relations, after the last") << Call(relations) << -1 << graphs << QStringLiteral("ok: a,b,c");

        const QByteArrayList settings{"PUT /v1/settings/transcript-import", "GET /v1/settings/transcript-import"};
        QTest::newRow("settings, during the change") << Call(transcriptSettings) << 1 << settings.first(1) << QStringLiteral("cancelled");
        QTest::newRow("settings, during the read-back") << Call(transcriptSettings) << 2 << settings << QStringLiteral("cancelled");
        QTest::newRow("settings, after both") << Call(transcriptSettings) << -1 << settings << QStringLiteral("ok: enabled");

        const QByteArrayList memories{"GET /v1/memories?limit=6&recent=true"};
        QTest::newRow("one request, before it") << Call(recentMemories) << 0 << QByteArrayList{} << QStringLiteral("cancelled");
        QTest::newRow("one request, during it") << Call(recentMemories) << 1 << memories << QStringLiteral("cancelled");
    }

    void ownerGoesAway()
    {
        QFETCH(Call, call);
        QFETCH(int, cutAt);
        QFETCH(QByteArrayList, sent);
        QFETCH(QString, expected);

        // A QPointer becomes null when its object is deleted, which lets the handler and the later
        // checks see whether the owner still exists.
        QPointer<QObject> owner = new QObject;
        const RequestContext requests(m_api, owner);
        QVERIFY(!requests.cancelled());
        // The owner is deleted on the request whose arrival makes the count equal cutAt. With
        // cutAt 2, the second GET deletes it, and the third is never sent.
        const QMetaObject::Connection cut = connect(m_peer, &HttpPeer::requestReceived, this, [this, cutAt, &owner] {
            if (owner && m_peer->requestCount() == cutAt)
                delete owner;
        });
        // The context is then cancelled before the call starts, which the next line checks.
        if (cutAt == 0)
            delete owner;
        QCOMPARE(requests.cancelled(), cutAt == 0);

        // Kept outside the owner, so the check itself never reaches into a destroyed object.
        auto result = std::make_shared<std::optional<QString>>();
        // An immediately invoked coroutine that takes its arguments by value, so its frame keeps
        // them across suspension. Nothing awaits it: the test polls the shared optional it fills.
        [](Call call, RequestContext requests, std::shared_ptr<std::optional<QString>> result) -> QCoro::Task<> {
            result->emplace(co_await call(std::move(requests)));
        }(call, requests, result);
        QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 5000);
        // Only the -1 rows may still have the owner. In those rows it is deleted here, and in
        // every other row this delete is a no-op on a null pointer. So the context reports
        // cancelled in each row.
        QCOMPARE(bool(owner), cutAt < 0);
        delete owner;
        QCOMPARE(**result, expected);
        QVERIFY(requests.cancelled());

        // Long enough for any request the call should not have sent to arrive.
        QTest::qWait(int(answerDelay.count()) * 2);
        // The handler holds a reference to the local owner, so it is disconnected before this
        // function returns.
        disconnect(cut);
        QCOMPARE(sentTargets(), sent);
    }

    // A cut request ends quickly, not when the engine gets round to answering.
    void abortIsPrompt()
    {
        // A late answer, so a result within the 2000 ms bound can only come from cutting the
        // request.
        m_peer->route("GET", "/v1/memories", HttpResponse::json("[]").after(5s));
        auto *owner = new QObject;
        QElapsedTimer clock;
        clock.start();
        auto result = std::make_shared<std::optional<QString>>();
        [](RequestContext requests, std::shared_ptr<std::optional<QString>> result) -> QCoro::Task<> {
            result->emplace(co_await recentMemories(std::move(requests)));
        }(RequestContext(m_api, owner), result);
        // The owner is deleted only once the request is out, so the timing measures the abort and
        // not a request that was never sent.
        QVERIFY(m_peer->waitForRequests(1));
        delete owner;
        QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 2000);
        QCOMPARE(**result, QStringLiteral("cancelled"));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    }

    // Without an owner the application owns the request: only the client going ends it.
    void contextsWithoutAnOwner()
    {
        // A default context has no client. It counts as cancelled from the start, and a call made
        // under it reports "cancelled".
        const RequestContext none;
        QVERIFY(none.cancelled());
        QCOMPARE(run(recentMemories(none)), QStringLiteral("cancelled"));

        const RequestContext application(m_api);
        QVERIFY(!application.cancelled());
        QVERIFY(!application.owner());
        QCOMPARE(run(recentMemories(application)), QStringLiteral("ok: 0"));
        // Cleared, so the counts below include only the relations call.
        m_peer->clearRequests();

        // The whole client's cancel reaches owned and unowned requests alike, and a compound
        // call reports it instead of skipping the entity as a failure.
        QObject owner;
        auto result = std::make_shared<std::optional<QString>>();
        [](RequestContext requests, std::shared_ptr<std::optional<QString>> result) -> QCoro::Task<> {
            result->emplace(co_await relations(std::move(requests)));
        }(RequestContext(m_api, &owner), result);
        // Two requests arrived: the second graph read is out when the client cancels everything.
        QVERIFY(m_peer->waitForRequests(2));
        m_api->cancelRequests();
        QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 2000);
        QCOMPARE(**result, QStringLiteral("cancelled"));
        QTest::qWait(int(answerDelay.count()) * 2);
        // Still 2 after the wait: the compound call stopped and did not send the third graph read.
        QCOMPARE(m_peer->requestCount(), 2);

        delete m_api;
        // Set to null, so cleanup() does not delete the client a second time.
        m_api = nullptr;
        QVERIFY(application.cancelled());
        // The count stays at 2 on the next line: once the client is gone, a call under its context
        // sends nothing.
        QCOMPARE(run(recentMemories(application)), QStringLiteral("cancelled"));
        QCOMPARE(m_peer->requestCount(), 2);
    }
};

// Runs the tests with a core application, without a GUI.
QTEST_GUILESS_MAIN(RequestOwnershipTest)
#include "tst_requestownership.moc"
