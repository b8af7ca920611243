#pragma once

#include "api/ApiError.h"
#include "support/HttpPeer.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>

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

// A memory pack of about the size asked for, made piece by piece as it is read and never held
// whole: the engine's head ("format", then "manifest"), then memories of one fixed length.
class GeneratedPack
{
public:
    static constexpr qint64 recordBytes = 1024;
    static constexpr int piecePacks = 60; // memories per piece

    explicit GeneratedPack(qint64 approximateBytes)
        : m_memories(qMax<qint64>(1, (approximateBytes - 128) / (recordBytes + 1)))
    { }

    qint64 memories() const { return m_memories; }
    qint64 size() const { return head().size() + m_memories * recordBytes + (m_memories - 1) + tail().size(); }

    // The next piece of about 64 KB; empty at the end.
    QByteArray next()
    {
        QByteArray piece;
        // One allocation per piece, which stays below the allocators' large-block threshold.
        piece.reserve(piecePacks * (recordBytes + 1) + 256);
        if (m_next == 0)
            piece += head();
        for (int i = 0; i < piecePacks && m_next < m_memories; ++i, ++m_next) {
            if (m_next > 0)
                piece += ',';
            const qsizetype start = piece.size();
            piece += R"({"id":"m)" + QByteArray::number(m_next).rightJustified(9, '0') + R"(","content":")";
            piece.append(recordBytes - (piece.size() - start) - 2, char('a' + m_next % 26));
            piece += "\"}";
        }
        if (m_next == m_memories && !m_ended) {
            m_ended = true;
            piece += tail();
        }
        return piece;
    }

private:
    QByteArray head() const
    {
        return R"({"format":"olvane.pack/2","manifest":{"version":"2.0.0","counts":{"memories":)" + QByteArray::number(m_memories)
            + R"(,"blocks":0}},"memories":[)";
    }
    static QByteArray tail() { return "]}"; }

    qint64 m_memories;
    qint64 m_next = 0;
    bool m_ended = false;
};

inline QByteArray lifecycleReportJson(int activated, int archived, int expired, int promoted = 0)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("activated"), activated},
                                     {QStringLiteral("archived"), archived},
                                     {QStringLiteral("expired"), expired},
                                     {QStringLiteral("promoted"), promoted}})
        .toJson(QJsonDocument::Compact);
}

// What a transfer threw, as the user reads it; "<nothing thrown>" when it ended well.
inline QString thrownText(QCoro::Task<> task)
{
    try {
        test::waitForTask(std::move(task));
    } catch (const api::ApiError &error) {
        return error.description();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("<nothing thrown>");
}

} // namespace olvane::lifecycletest
