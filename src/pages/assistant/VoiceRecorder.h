#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace olvane::pages {

// Records the microphone into a file. start() says why it could not; stop() ends when the file
// is complete and gives its path (empty when nothing was written). A failure after a successful
// start (the device went away, the encoder stopped) goes to the failure handler.
class RecordingBackend
{
public:
    virtual ~RecordingBackend() = default;
    virtual std::optional<QString> start(const QString &filePath) = 0;
    virtual QCoro::Task<QString> stop() = 0;

    void setFailureHandler(std::function<void(const QString &reason)> handler) { m_failed = std::move(handler); }

protected:
    void reportFailure(const QString &reason) const
    {
        if (m_failed)
            m_failed(reason);
    }

private:
    std::function<void(const QString &)> m_failed;
};

// Whether the user lets the application use the microphone. Desktop Linux asks nobody, so the
// answer is "granted"; tests set "denied".
class MicrophonePermission
{
public:
    enum class Answer { granted, denied };
    static Answer answer();
    static void setAnswerForTesting(std::optional<Answer> answer);
};

// Dictation: records into the private temporary folder, then sends the recording to OpenAI's
// speech-to-text service and hands back the transcript. The recording is deleted after every
// transcription, and when the recorder goes while still recording.
class VoiceRecorder : public QObject
{
    Q_OBJECT
public:
    static inline const QString deniedMessage = QStringLiteral("Microphone access denied — allow it in System Settings → Privacy.");
    static inline const QString recordingFailed = QStringLiteral("Recording failed: ");

    explicit VoiceRecorder(QObject *parent = nullptr);
    ~VoiceRecorder() override;

    bool isRecording() const { return m_recording; }
    bool isTranscribing() const { return m_transcribing; }
    std::optional<QString> lastError() const { return m_lastError; }

    void start();
    // Stops; a recording goes to be transcribed with the key, and a non-empty transcript to onText.
    void stopAndTranscribe(const QString &apiKey, std::function<void(const QString &)> onText);
    // Stops and deletes the recording without sending it.
    void stopAndDiscard();

    // Seams: where recordings come from and where they go.
    void setBackend(std::unique_ptr<RecordingBackend> backend);
    void setTranscriptionBaseUrl(const QUrl &url) { m_baseUrl = url; }
    void setTranscriptionTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    // The file being recorded, empty when none.
    QString recordingFile() const { return m_file; }

Q_SIGNALS:
    void changed();
    void lastErrorChanged();

private:
    // Waits for the recording's end, then transcribes it when a key is given; deletes it either way.
    QCoro::Task<> finish(std::optional<QString> apiKey, std::function<void(const QString &)> onText);
    void setLastError(std::optional<QString> error);
    // Ends the recording; true when there is a file to finish.
    bool stopRecording();
    void backendFailed(const QString &reason);

    std::unique_ptr<RecordingBackend> m_backend;
    QUrl m_baseUrl;
    std::chrono::milliseconds m_timeout;
    bool m_recording = false;
    bool m_transcribing = false;
    std::optional<QString> m_lastError;
    QString m_file;
};

// The microphone through Qt Multimedia: MPEG-4 with AAC at 16 kHz, one channel.
std::unique_ptr<RecordingBackend> makeMicrophoneBackend();

} // namespace olvane::pages
