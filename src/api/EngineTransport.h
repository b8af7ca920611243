#pragma once

#include "api/ApiResult.h"
#include "engine/AnswerLimit.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class QIODevice;
class QNetworkReply;

namespace olvane::api {

class AnswerSink;

// One request to the engine, as the client hands it to the transport.
struct EngineRequest {
    QString baseUrl;
    QString adminToken;
    QByteArray method;
    QString path; // already encoded, with its query
    std::optional<QByteArray> body; // JSON text; no body means no Content-Type either
    // JSON text read from the device (from its start, size() bytes) as the connection takes it, in
    // place of body; for bodies too large to hold.
    std::shared_ptr<QIODevice> bodyDevice;
    qint64 answerLimit = engine::kRecordAnswerLimit; // a longer answer fails unread
    // When set, a successful answer goes here as it arrives, without a limit; answerLimit then
    // holds for the answers of failures and redirects only.
    std::shared_ptr<AnswerSink> sink;
};

// Sends engine requests through one QNetworkAccessManager: the admin token as a Bearer
// token, JSON bodies, a transfer time-out, and redirects followed only within the same
// origin so the token never reaches another host. A token holding a control character is
// never sent (it would end the header line), and an answer longer than the request's limit
// is not read. A status of 400 or more, a transport failure, an unusable URL and both
// refusals end as an ApiError; the body bytes are the success (empty when they went to the
// request's sink).
class EngineTransport : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultTransferTimeout{60000};

    explicit EngineTransport(QObject *parent = nullptr);

    // When an owner is given, destroying it aborts the request (a Cancelled error).
    QCoro::Task<ApiResult<QByteArray>> send(EngineRequest request, const QObject *owner = nullptr);

    // Ends every request in flight; each one completes with a Cancelled error.
    void cancelAll();

    // Tests shorten the time-out.
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }

    // The base URL text followed by the encoded path, parsed without decoding it again.
    static ApiResult<QUrl> engineUrl(const QString &baseUrl, const QString &path);

private:
    QNetworkAccessManager m_network;
    std::chrono::milliseconds m_transferTimeout = defaultTransferTimeout;
    QList<QPointer<QNetworkReply>> m_inFlight;
};

} // namespace olvane::api
