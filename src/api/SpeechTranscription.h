#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

namespace olvane::api {

// OpenAI's speech-to-text request for one recording, sent as multipart/form-data built by hand:
// the model, response_format "text", then the file as "audio.m4a" (audio/mp4), CR LF line ends and
// an unquoted boundary of "zel-" and a fresh UUID.
class SpeechTranscription
{
public:
    static inline const QString defaultModel = QStringLiteral("gpt-4o-mini-transcribe");
    static inline const QUrl defaultBaseUrl = QUrl(QStringLiteral("https://api.openai.com"));
    static constexpr std::chrono::milliseconds defaultTimeout{60000};
    static constexpr qsizetype excerptLength = 200;

    // The transcript (trimmed), or the sentence that says why there is none.
    struct Outcome {
        std::optional<QString> transcript;
        QString error;
    };

    static QByteArray newBoundary();
    // The request line and headers: POST to <baseUrl>/v1/audio/transcriptions, "Bearer " and the key
    // (even an empty one), the form's content type.
    static QNetworkRequest request(const QUrl &baseUrl, const QString &apiKey, const QByteArray &boundary,
                                   std::chrono::milliseconds timeout);
    static QByteArray body(const QByteArray &boundary, const QString &model, const QByteArray &audio);

    // Sends the audio to <baseUrl>/v1/audio/transcriptions with the key as bearer token.
    static QCoro::Task<Outcome> transcribe(QNetworkAccessManager *network, QUrl baseUrl, QByteArray audio, QString apiKey,
                                           QString model = defaultModel, std::chrono::milliseconds timeout = defaultTimeout);
};

} // namespace olvane::api
