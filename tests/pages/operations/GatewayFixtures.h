/*
 * Builds gateway turns shaped like the engine's records and serves them from a fake HTTP peer that
 * pages them by limit and offset. turn fills a fixed set of fields around the given id, message
 * and cost, and numberedTurns makes a run of such turns. TurnEngine registers its route in its
 * constructor but reads `all` and `delay` only when a request arrives, so a test can fill or
 * change them after constructing it. offsetsAsked reads back the offset of every turns request the
 * peer recorded, so a test can check which pages were fetched.
 */
#pragma once

#include "pages/PageFakes.h"
#include "support/HttpPeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <chrono>
#include <optional>

// Captured gateway turns as the engine sends them, and an engine that pages through them.
namespace olvane::gatewaytest {

using namespace Qt::Literals::StringLiterals;

// The rating key is always present: it holds the number when given and JSON null otherwise. The
// correction key is added only when a correction is given.
inline QJsonObject turn(const QString &id, const QString &message, std::optional<int> rating = std::nullopt,
                        std::optional<QString> correction = std::nullopt, double cost = 0.00042)
{
    QJsonObject t{{u"turn_id"_s, id},
                  {u"tenant_id"_s, u"t-main"_s},
                  {u"user_message"_s, message},
                  {u"assistant_response"_s, u"An answer to: "_s + message},
                  {u"model"_s, u"llama-3.1-8b-instruct"_s},
                  {u"estimated_cost_usd"_s, cost},
                  {u"created_at"_s, u"2026-12-12T11:50:00Z"_s}};
    if (rating)
        t.insert(u"rating"_s, *rating);
    else
        t.insert(u"rating"_s, QJsonValue::Null);
    if (correction)
        t.insert(u"correction"_s, *correction);
    return t;
}

// Turns carry no rating or correction and the default cost. For example, count 3 with the default
// prefix gives ids t0, t1, t2 with messages "Question number 0" to "Question number 2"; count 0
// gives an empty list.
inline QList<QJsonObject> numberedTurns(int count, const QString &prefix = u"t"_s)
{
    QList<QJsonObject> turns;
    for (int i = 0; i < count; ++i)
        turns.append(turn(prefix + QString::number(i), u"Question number "_s + QString::number(i)));
    return turns;
}

// Serves GET /v1/proxy/turns from `all` by limit and offset, each answer after `delay`.
struct TurnEngine {
    explicit TurnEngine(test::HttpPeer &peer)
    {
        // The handler captures this, so the TurnEngine has to outlive every request the peer
        // answers on this route.
        peer.route("GET", "/v1/proxy/turns", [this](const test::HttpRequest &request) {
            const QUrlQuery query = request.query();
            // A missing or non-numeric limit or offset reads as 0 through toInt, so a request
            // without a limit gets an empty page.
            const int limit = query.queryItemValue(u"limit"_s).toInt();
            const int offset = query.queryItemValue(u"offset"_s).toInt();
            QJsonArray page;
            // The page is the slice [offset, offset + limit) clipped to the list's end. For
            // example, with 5 turns, limit 2 and offset 4 only index 4 is sent, and offset 5 or
            // more gives an empty "turns" array.
            for (int i = offset; i < std::min<int>(int(all.size()), offset + limit); ++i)
                page.append(all.at(i));
            auto response = test::HttpResponse::json(QJsonDocument(QJsonObject{{u"turns"_s, page}}).toJson(QJsonDocument::Compact));
            // The same delay is applied to every page, so a test can hold answers back while it
            // checks the page between requests.
            response.after(delay);
            return response;
        });
    }

    QList<QJsonObject> all;
    std::chrono::milliseconds delay{0};
};

// Each recorded request contributes one entry, and a request without an offset counts as offset 0.
inline QList<qint64> offsetsAsked(const test::HttpPeer &peer)
{
    QList<qint64> offsets;
    for (const auto &request : peer.requests("GET", "/v1/proxy/turns"))
        offsets.append(request.query().queryItemValue(u"offset"_s).toLongLong());
    return offsets;
}

} // namespace olvane::gatewaytest
