#pragma once

#include "support/HttpPeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Engine answers for the lifecycle page's tests.
namespace olvane::lifecycletest {

struct MemoryFixture {
    QString id;
    QString lifecycle = QStringLiteral("generated");
    QString content = QStringLiteral("A memory");
    double importance = 0.5;
    bool evergreen = false;
    QString memoryType = QStringLiteral("semantic");
};

// A memory as the engine sends it (snake_case keys).
inline QJsonObject wire(const MemoryFixture &m)
{
    return {{QStringLiteral("id"), m.id},
            {QStringLiteral("content"), m.content},
            {QStringLiteral("memory_type"), m.memoryType},
            {QStringLiteral("lifecycle"), m.lifecycle},
            {QStringLiteral("importance"), m.importance},
            {QStringLiteral("evergreen"), m.evergreen},
            {QStringLiteral("tags"), QJsonArray()},
            {QStringLiteral("space"), QStringLiteral("user")},
            {QStringLiteral("created_at"), QStringLiteral("2026-12-13T05:00:00Z")}};
}

inline QByteArray memoriesJson(const QList<MemoryFixture> &memories)
{
    QJsonArray array;
    for (const MemoryFixture &m : memories)
        array.append(wire(m));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

inline QByteArray listTarget(const QString &state)
{
    return "/v1/memories?limit=200&lifecycle=" + state.toUtf8();
}

// The memories of one state, answered after `delay`.
inline void serveState(test::HttpPeer &peer, const QString &state, const QList<MemoryFixture> &memories,
                       std::chrono::milliseconds delay = std::chrono::milliseconds(0))
{
    peer.route("GET", listTarget(state), test::HttpResponse::json(memoriesJson(memories)).after(delay));
}

inline QByteArray lifecycleReportJson(int activated, int archived, int expired, int promoted = 0)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("activated"), activated},
                                     {QStringLiteral("archived"), archived},
                                     {QStringLiteral("expired"), expired},
                                     {QStringLiteral("promoted"), promoted}})
        .toJson(QJsonDocument::Compact);
}

} // namespace olvane::lifecycletest
