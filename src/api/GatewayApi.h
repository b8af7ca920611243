#pragma once

#include "api/EndpointArea.h"
#include "model/GatewayRecords.h"

#include <QList>
#include <QString>

#include <optional>

namespace olvane::api {

// What the engine samples a fine-tuning dataset from; an absent memory type or space means any.
struct FinetuneSampleFilter {
    qint64 samples = 200;
    QString format = QStringLiteral("default");
    double minImportance = 0;
    std::optional<QString> memoryType;
    std::optional<QString> space;
    QString lifecycle = QStringLiteral("activated");

    bool operator==(const FinetuneSampleFilter &) const = default;
};

// "/v1/finetune/sample?n_samples=200&format=default&min_importance=0.0&lifecycle=activated": the
// importance in the shortest text that reads back the same, always with a fraction.
ApiResult<QString> finetuneSamplePath(const FinetuneSampleFilter &filter);

// The LLM gateway's usage and turns, and the fine-tuning loop built on their ratings.
class GatewayApi : public EndpointArea
{
public:
    explicit GatewayApi(RequestContext context)
        : EndpointArea(std::move(context))
    {
    }

    QCoro::Task<ApiResult<model::ProxyUsageSummary>> proxyUsage(qint64 windowDays) const;
    QCoro::Task<ApiResult<QList<model::ProxyTurnRecord>>> proxyTurns(qint64 limit, qint64 offset) const;
    QCoro::Task<ApiResult<void>> submitTurnFeedback(QString turnId, qint64 rating, std::optional<QString> correction) const;
    QCoro::Task<ApiResult<model::FinetuneStats>> finetuneStats() const;
    QCoro::Task<ApiResult<QList<model::FinetuneWeightSuggestion>>> finetuneWeightSuggestions() const;
    QCoro::Task<ApiResult<QList<model::FinetuneWeightBias>>> finetuneWeightBias() const;
    // The biases in force afterwards.
    QCoro::Task<ApiResult<QList<model::FinetuneWeightBias>>> applyFinetuneWeightSuggestions(double learningRate) const;
    // The sampled dataset as the engine wrote it, unread.
    QCoro::Task<ApiResult<QByteArray>> finetuneSample(FinetuneSampleFilter filter) const;
};

} // namespace olvane::api
