/*
 * Declares the service calls of one endpoint area: cloud sync status and runs, the project-file
 * materializer's settings and runs, entity expertise, webhooks, MCP connections and their
 * activity, MCP instructions, and the intent router. Every call is a const method that returns a
 * QCoro task of an ApiResult, with void where no answer body is handed back. The object holds only
 * what EndpointArea keeps from the RequestContext it is built with.
 */
#pragma once

#include "api/EndpointArea.h"
#include "model/EntityRecords.h"
#include "model/McpRecords.h"
#include "model/ProfileRecords.h"
#include "model/SyncRecords.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace olvane::api {

// Cloud sync, the project-file materializer, expertise, webhooks, MCP connections and
// instructions, and the intent router.
class ServicesApi : public EndpointArea
{
public:
    // Takes the context by value and moves it into EndpointArea, which every call below is made
    // through.
    explicit ServicesApi(RequestContext context)
        : EndpointArea(std::move(context))
    {
    }

    QCoro::Task<ApiResult<model::SyncStatusResponse>> syncStatus() const;
    QCoro::Task<ApiResult<model::SyncCycleReport>> syncNow() const;
    QCoro::Task<ApiResult<model::MaterializerSettings>> materializerSettings() const;
    QCoro::Task<ApiResult<model::MaterializerSettings>> setMaterializerSettings(bool enabled,
                                                                               QList<model::MaterializerTarget> targets) const;
    QCoro::Task<ApiResult<model::MaterializeReport>> materializeNow(bool dryRun) const;
    QCoro::Task<ApiResult<QList<model::EntityExpertise>>> entityExpertise(qint64 minFacts, qint64 limit) const;
    QCoro::Task<ApiResult<QList<model::WebhookEndpoint>>> webhooks() const;
    QCoro::Task<ApiResult<model::WebhookEndpoint>> createWebhook(QString url, QString secret, QStringList events) const;
    QCoro::Task<ApiResult<void>> deleteWebhook(QString id) const;
    QCoro::Task<ApiResult<void>> triggerWebhook(QString event, QMap<QString, QString> payload) const;
    QCoro::Task<ApiResult<QList<model::McpConnection>>> connections(qint64 limit, bool activeOnly) const;
    QCoro::Task<ApiResult<QList<model::McpToolCallActivity>>> connectionActivity(qint64 limit) const;
    QCoro::Task<ApiResult<QString>> getMcpInstructions() const; // the custom part
    // Takes only the custom part, the same part that getMcpInstructions() returns, not the full
    // text that mcpInstructions() builds.
    QCoro::Task<ApiResult<void>> updateMcpInstructions(QString customInstructions) const;
    QCoro::Task<ApiResult<QString>> mcpInstructions(QString transport, bool includeCustom) const; // the full text
    // The router's classification, keys exactly as sent.
    QCoro::Task<ApiResult<QMap<QString, QString>>> routerIntent(QString query) const;
};

} // namespace olvane::api
