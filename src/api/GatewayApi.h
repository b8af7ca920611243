#pragma once

#include "api/EndpointArea.h"
#include "model/GatewayRecords.h"

#include <QList>
#include <QString>

#include <optional>

namespace olvane::api {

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
};

} // namespace olvane::api
