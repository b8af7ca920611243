/*
 * Builds and sends one speech-to-text request by hand. newBoundary() makes a fresh boundary,
 * request() makes the URL and the headers that name it, body() makes the multipart form that uses
 * it, and transcribe() posts them and turns the reply into an Outcome. A 2xx answer becomes the
 * trimmed transcript. Any other answer becomes an error sentence: the network layer's own text, a
 * timeout, a fixed text, or the start of the server's answer.
 */
#include "api/SpeechTranscription.h"

#include "engine/Trim.h"
#include "model/GraphemeText.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QUuid>

namespace olvane::api {

namespace {

// Multipart delimiters and part headers need CR LF line ends, not a bare line feed.
const QByteArray crlf = "\r\n";

// UTF-8 text of a body, or none when it is not valid UTF-8.
std::optional<QString> utf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // A body with any invalid UTF-8 gives none, not a partly decoded string.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QByteArray SpeechTranscription::newBoundary()
{
    return "zel-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
}

QNetworkRequest SpeechTranscription::request(const QUrl &baseUrl, const QString &apiKey, const QByteArray &boundary,
                                             std::chrono::milliseconds timeout)
{
    QUrl url = baseUrl;
    // Drops one trailing slash so the joined path never doubles it: a base path "/" gives
    // "/v1/audio/transcriptions", and "/proxy/" gives "/proxy/v1/audio/transcriptions".
    url.setPath(url.path().chopped(url.path().endsWith(QLatin1Char('/')) ? 1 : 0) + QStringLiteral("/v1/audio/transcriptions"));
    QNetworkRequest request(url);
    request.setTransferTimeout(int(timeout.count()));
    request.setRawHeader("Authorization", "Bearer " + apiKey.toUtf8());
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    return request;
}

QByteArray SpeechTranscription::body(const QByteArray &boundary, const QString &model, const QByteArray &audio)
{
    QByteArray out;
    const auto field = [&](const QByteArray &name, const QByteArray &value) {
        out += "--" + boundary + crlf;
        out += "Content-Disposition: form-data; name=\"" + name + "\"" + crlf + crlf + value + crlf;
    };
    field("model", model.toUtf8());
    field("response_format", "text");
    out += "--" + boundary + crlf;
    out += "Content-Disposition: form-data; name=\"file\"; filename=\"audio.m4a\"" + crlf;
    out += "Content-Type: audio/mp4" + crlf + crlf;
    out += audio;
    out += crlf + "--" + boundary + "--" + crlf;
    return out;
}

QCoro::Task<SpeechTranscription::Outcome> SpeechTranscription::transcribe(QNetworkAccessManager *network, QUrl baseUrl, QByteArray audio,
                                                                          QString apiKey, QString model, std::chrono::milliseconds timeout)
{
    const QPointer<QNetworkAccessManager> guard(network);
    // With a null manager the cancelled outcome is returned and nothing is sent.
    if (!network)
        co_return Outcome{std::nullopt, QStringLiteral("The request was cancelled.")};
    // One boundary per call goes to both request() and body(), because the header must name the
    // delimiter that the body uses.
    const QByteArray boundary = newBoundary();
    QNetworkReply *reply = network->post(request(baseUrl, apiKey, boundary, timeout), body(boundary, model, audio));
    co_await reply;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray bytes = reply->readAll();
    if (status >= 200 && status <= 299)
        co_return Outcome{engine::trimmed(utf8(bytes).value_or(QString()), engine::Trim::BlanksAndLineBreaks), QString()};
    // Status 0 means no HTTP answer arrived. A cancelled operation is reported as a timeout,
    // because Qt ends a stalled transfer that way once the transfer timeout set in request() runs
    // out.
    if (status == 0) {
        if (reply->error() == QNetworkReply::OperationCanceledError)
            co_return Outcome{std::nullopt, QStringLiteral("The request timed out.")};
        co_return Outcome{std::nullopt, reply->errorString()};
    }
    const std::optional<QString> text = utf8(bytes);
    if (!text || text->isEmpty())
        co_return Outcome{std::nullopt, QStringLiteral("provider error")};
    // Otherwise the error is the first excerptLength (200) graphemes of the server's own text.
    co_return Outcome{std::nullopt, model::leadingGraphemes(*text, excerptLength)};
}

} // namespace olvane::api
