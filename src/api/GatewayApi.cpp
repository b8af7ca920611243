// The LLM gateway's usage and turns, and the fine-tuning loop built on their ratings.
#include "api/GatewayApi.h"

#include "api/JsonBody.h"
#include "engine/AnswerLimit.h"
#include "engine/NumberText.h"

namespace olvane::api {

using namespace Qt::Literals::StringLiterals;
using namespace olvane::model;

QCoro::Task<ApiResult<ProxyUsageSummary>> GatewayApi::proxyUsage(qint64 windowDays) const
{
    return fetch<ProxyUsageSummary>(EnginePath("/v1/proxy/usage"_L1).queryInt("window_days"_L1, windowDays).result(), QByteArrayLiteral("GET"));
}

// Reads only the "turns" member of the answer object.
QCoro::Task<ApiResult<QList<ProxyTurnRecord>>> GatewayApi::proxyTurns(qint64 limit, qint64 offset) const
{
    return fetchMember<QList<ProxyTurnRecord>>(
        EnginePath("/v1/proxy/turns"_L1).queryInt("limit"_L1, limit).queryInt("offset"_L1, offset).result(), QByteArrayLiteral("GET"),
        "turns"_L1);
}

// correction is added only when present, so an absent one is missing from the body rather than
// null. turnId is a single segment, so an id holding "/" still reaches the feedback route of one
// turn.
QCoro::Task<ApiResult<void>> GatewayApi::submitTurnFeedback(QString turnId, qint64 rating, std::optional<QString> correction) const
{
    QJsonObject body{{u"rating"_s, rating}};
    insertPresent(body, u"correction"_s, correction);
    return perform(EnginePath("/v1/proxy/turns"_L1).segment(turnId).literal("/feedback"_L1).result(), QByteArrayLiteral("POST"), body);
}

QCoro::Task<ApiResult<FinetuneStats>> GatewayApi::finetuneStats() const
{
    return fetch<FinetuneStats>(u"/v1/finetune/stats"_s, QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<QList<FinetuneWeightSuggestion>>> GatewayApi::finetuneWeightSuggestions() const
{
    return fetchMember<QList<FinetuneWeightSuggestion>>(u"/v1/finetune/weight-suggestions"_s, QByteArrayLiteral("GET"), "suggestions"_L1);
}

QCoro::Task<ApiResult<QList<FinetuneWeightBias>>> GatewayApi::finetuneWeightBias() const
{
    return fetchMember<QList<FinetuneWeightBias>>(u"/v1/finetune/weight-bias"_s, QByteArrayLiteral("GET"), "biases"_L1);
}

// Posts the rate and returns the answer's "applied" member, not the whole object.
QCoro::Task<ApiResult<QList<FinetuneWeightBias>>> GatewayApi::applyFinetuneWeightSuggestions(double learningRate) const
{
    return fetchMember<QList<FinetuneWeightBias>>(u"/v1/finetune/weight-suggestions/apply"_s, QByteArrayLiteral("POST"), "applied"_L1,
                                                  QJsonObject{{u"learning_rate"_s, learningRate}});
}

ApiResult<QString> finetuneSamplePath(const FinetuneSampleFilter &filter)
{
    QString importance = engine::shortestText(filter.minImportance);
    if (!importance.contains(u'.'))
        importance += ".0"_L1;
    EnginePath path("/v1/finetune/sample"_L1);
    path.queryInt("n_samples"_L1, filter.samples).query("format"_L1, filter.format).query("min_importance"_L1, importance);
    // Absent filters are left out of the query entirely, not sent as empty values; the remaining
    // parameters keep a fixed order.
    if (filter.memoryType)
        path.query("memory_type"_L1, *filter.memoryType);
    if (filter.space)
        path.query("space"_L1, *filter.space);
    return path.query("lifecycle"_L1, filter.lifecycle).result();
}

// Uses the export limit instead of the default record limit, and returns the bytes undecoded.
QCoro::Task<ApiResult<QByteArray>> GatewayApi::finetuneSample(FinetuneSampleFilter filter) const
{
    // A dataset may run to many megabytes; it is asked for one at a time, like a pack of chosen memories.
    return send(finetuneSamplePath(filter), QByteArrayLiteral("GET"), std::nullopt, engine::kExportAnswerLimit);
}

} // namespace olvane::api
