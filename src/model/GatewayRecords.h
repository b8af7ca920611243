#pragma once

#include "model/wire/Wire.h"

#include <QList>
#include <QString>

#include <optional>

namespace olvane::model {

// One conversation turn that passed through the gateway. Its keys are declared in
// snake_case and matched exactly as received: "turnId" fills nothing. Identity: turnId.
struct ProxyTurnRecord {
    QString turnId;
    QString tenantId;
    QString userMessage;
    QString assistantResponse;
    QString model;
    std::optional<qint64> rating;
    std::optional<QString> correction;
    double estimatedCostUsd = 0;
    QString createdAt;

    QString id() const { return turnId; }

    bool operator==(const ProxyTurnRecord &) const = default;
};

OLVANE_WIRE_RECORD(ProxyTurnRecord, wire::VerbatimKeys, OLVANE_FIELD_KEY(turnId, "turn_id"),
                   OLVANE_FIELD_KEY(tenantId, "tenant_id"),
                   OLVANE_FIELD_KEY(userMessage, "user_message"),
                   OLVANE_FIELD_KEY(assistantResponse, "assistant_response"),
                   OLVANE_FIELD_KEY(model, "model"), OLVANE_FIELD_KEY(rating, "rating"),
                   OLVANE_FIELD_KEY(correction, "correction"),
                   OLVANE_FIELD_KEY(estimatedCostUsd, "estimated_cost_usd"),
                   OLVANE_FIELD_KEY(createdAt, "created_at"))

// Gateway usage of one model in the window. Identity: model.
struct ProxyModelUsage {
    QString model;
    qint64 calls = 0;
    qint64 totalTokens = 0;
    qint64 avgLatencyMs = 0;

    QString id() const { return model; }
};

OLVANE_WIRE_RECORD(ProxyModelUsage, OLVANE_FIELD(model), OLVANE_FIELD(calls),
                   OLVANE_FIELD(totalTokens), OLVANE_FIELD(avgLatencyMs))

// Gateway usage over a window of days.
struct ProxyUsageSummary {
    qint64 windowDays = 0;
    qint64 calls = 0;
    qint64 errors = 0;
    qint64 promptTokens = 0;
    qint64 completionTokens = 0;
    qint64 totalTokens = 0;
    qint64 avgLatencyMs = 0;
    QList<ProxyModelUsage> byModel;
};

OLVANE_WIRE_RECORD(ProxyUsageSummary, OLVANE_FIELD(windowDays), OLVANE_FIELD(calls),
                   OLVANE_FIELD(errors), OLVANE_FIELD(promptTokens),
                   OLVANE_FIELD(completionTokens), OLVANE_FIELD(totalTokens),
                   OLVANE_FIELD(avgLatencyMs), OLVANE_FIELD(byModel))

struct FinetuneStats {
    qint64 turnsWithFeedback = 0;
};

OLVANE_WIRE_RECORD(FinetuneStats, OLVANE_FIELD(turnsWithFeedback))

// The engine's suggestion for one memory type. Identity: memoryType.
struct FinetuneWeightSuggestion {
    QString memoryType;
    double positiveRate = 0;
    double negativeRate = 0;
    qint64 sampleSize = 0;
    double suggestedImportanceDelta = 0;

    QString id() const { return memoryType; }

    bool operator==(const FinetuneWeightSuggestion &) const = default;
};

OLVANE_WIRE_RECORD(FinetuneWeightSuggestion, OLVANE_FIELD(memoryType), OLVANE_FIELD(positiveRate),
                   OLVANE_FIELD(negativeRate), OLVANE_FIELD(sampleSize),
                   OLVANE_FIELD(suggestedImportanceDelta))

// The importance bias in force for one memory type. Identity: memoryType.
struct FinetuneWeightBias {
    QString memoryType;
    double bias = 0;
    qint64 sampleSize = 0;
    QString updatedAt;

    QString id() const { return memoryType; }

    bool operator==(const FinetuneWeightBias &) const = default;
};

OLVANE_WIRE_RECORD(FinetuneWeightBias, OLVANE_FIELD(memoryType), OLVANE_FIELD(bias),
                   OLVANE_FIELD(sampleSize), OLVANE_FIELD(updatedAt))

} // namespace olvane::model
