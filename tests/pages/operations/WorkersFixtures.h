/*
 * Builds memory records and the JSON answers the workers page reads from the engine. memory fills
 * one MemoryUnit with a fixed type, lifecycle, space and creation time. memoriesJson and
 * searchJson serialize such units through model::toJsonValue, either as a bare list or wrapped in
 * search results. serveEngine registers the four routes the page reads, answering each with a
 * fixed body.
 */
#pragma once

#include "model/MemoryRecords.h"
#include "support/HttpPeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <chrono>

// Engine answers for the workers page.
namespace olvane::workerstest {

// An empty content falls back to "Memory " plus the id, so id "m3" gives "Memory m3"; any other
// content is kept as given.
inline model::MemoryUnit memory(const QString &id, const QString &content = QString())
{
    model::MemoryUnit unit;
    unit.id = id;
    unit.content = content.isEmpty() ? QStringLiteral("Memory ") + id : content;
    unit.memoryType = QStringLiteral("fact");
    unit.lifecycle = QStringLiteral("active");
    unit.space = QStringLiteral("default");
    unit.createdAt = QStringLiteral("2026-12-01T10:00:00Z");
    return unit;
}

// n recent memories "m1" … "mn".
inline QByteArray memoriesJson(int n)
{
    QJsonArray list;
    // Ids count from 1, so n = 3 gives m1, m2 and m3, and n = 0 gives an empty JSON array.
    for (int i = 1; i <= n; ++i)
        list.append(model::toJsonValue(memory(QStringLiteral("m%1").arg(i))));
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// One search result to serve. Its content, score and stage are written into the answer exactly as
// given.
struct Hit {
    QString content;
    double score;
    QString stage;
};

inline QByteArray searchJson(const QList<Hit> &hits)
{
    QJsonArray results;
    // Hit ids count from 0 (h0, h1, …), unlike memoriesJson, and each result wraps a full memory
    // record alongside its score and stage.
    for (qsizetype i = 0; i < hits.size(); ++i) {
        results.append(QJsonObject{{QStringLiteral("memory"), model::toJsonValue(memory(QStringLiteral("h%1").arg(i), hits[i].content))},
                                   {QStringLiteral("score"), hits[i].score},
                                   {QStringLiteral("stage"), hits[i].stage}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("results"), results}}).toJson(QJsonDocument::Compact);
}

// An engine with two workers on, one off, three queued conversations and 87 of 100 recent
// memories embedded.
inline void serveEngine(test::HttpPeer &peer)
{
    // Some worker flags are given as JSON booleans and others as the numbers 1 and 0, so the page
    // meets both forms in one answer.
    peer.route("GET", "/v1/debug/config",
               test::HttpResponse::json(R"({"server":{"port":8080},"workers":{"embedder_enabled":true,"conversation_enabled":true,)"
                                        R"("extractor_enabled":false,"reconciler_enabled":1,"observation_enabled":0}})"));
    peer.route("GET", "/v1/ingest/conversation/stats", test::HttpResponse::json(R"({"pending":3,"llm_backend":"none"})"));
    peer.route("GET", "/v1/memories", test::HttpResponse::json(memoriesJson(100)));
    // The coverage answer counts 100 ids, matching the 100 memories that memoriesJson(100) serves
    // on the route above.
    peer.route("POST", "/v1/embeddings/coverage", test::HttpResponse::json(R"({"total_ids":100,"embedded_ids":87})"));
}

} // namespace olvane::workerstest
