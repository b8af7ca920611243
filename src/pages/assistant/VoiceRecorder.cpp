/*
 * Drives a voice recording from start to transcript. start checks the microphone permission, makes
 * a backend on first use, and records into a uniquely named file in the private temporary folder.
 * stopAndTranscribe or stopAndDiscard ends the recording, and the finish coroutine then waits for
 * the backend. It uploads the audio for transcription only when an API key is given, removes the
 * files, and reports the text or an error. m_recording and m_transcribing gate each step, and
 * backend failures arrive queued and stop the recording with an error.
 */
#include "pages/assistant/VoiceRecorder.h"

#include "api/SpeechTranscription.h"
#include "engine/PrivateFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUuid>

namespace olvane::pages {

namespace {

// An answer set by tests; when empty, answer() returns granted.
std::optional<MicrophonePermission::Answer> &testAnswer()
{
    static std::optional<MicrophonePermission::Answer> answer;
    return answer;
}

// Uploads outlive the page that started them, so the file is always deleted at their end.
QNetworkAccessManager *uploads()
{
    static QPointer<QNetworkAccessManager> network;
    if (!network)
        network = new QNetworkAccessManager(QCoreApplication::instance());
    return network;
}

} // namespace

MicrophonePermission::Answer MicrophonePermission::answer()
{
    return testAnswer().value_or(Answer::granted);
}

void MicrophonePermission::setAnswerForTesting(std::optional<Answer> answer)
{
    testAnswer() = answer;
}

VoiceRecorder::VoiceRecorder(QObject *parent)
    : QObject(parent)
    , m_baseUrl(api::SpeechTranscription::defaultBaseUrl)
    , m_timeout(api::SpeechTranscription::defaultTimeout)
{
}

VoiceRecorder::~VoiceRecorder()
{
    // Left while recording: the recording is abandoned and must not stay on disk.
    const QString file = m_file;
    m_backend.reset();
    if (!file.isEmpty())
        QFile::remove(file);
}

void VoiceRecorder::setBackend(std::unique_ptr<RecordingBackend> backend)
{
    m_backend = std::move(backend);
    // Queued: the backend reports from inside its recorder's signal, where stopping it again is unsafe.
    if (m_backend) {
        m_backend->setFailureHandler([this](const QString &reason) {
            QMetaObject::invokeMethod(
                this, [this, reason] { backendFailed(reason); }, Qt::QueuedConnection);
        });
    }
}

void VoiceRecorder::backendFailed(const QString &reason)
{
    // Only while a recording is on its way; a stray report after its end changes nothing.
    if (m_recording)
        stopAndDiscard();
    else if (!m_transcribing)
        return;
    // Reached while recording or transcribing. For example, a failure mid-recording discards the
    // file and sets recordingFailed followed by the reason.
    setLastError(recordingFailed + reason);
}

void VoiceRecorder::setLastError(std::optional<QString> error)
{
    if (error == m_lastError)
        return;
    m_lastError = std::move(error);
    Q_EMIT lastErrorChanged();
    Q_EMIT changed();
}

void VoiceRecorder::start()
{
    setLastError(std::nullopt);
    if (MicrophonePermission::answer() == MicrophonePermission::Answer::denied) {
        setLastError(deniedMessage);
        return;
    }
    if (!m_backend)
        setBackend(makeMicrophoneBackend());
    const QString folder = engine::privateTemporaryFolder();
    if (folder.isEmpty()) {
        setLastError(QStringLiteral("Could not start recording: no private folder for the recording could be made."));
        return;
    }
    // The name is zel-voice-, then an upper-case UUID, then .m4a, so separate recordings do not
    // collide.
    const QString file = QDir(folder).filePath(QStringLiteral("zel-voice-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                                               + QStringLiteral(".m4a"));
    if (const std::optional<QString> failure = m_backend->start(file)) {
        // The backend may have created the file before failing, so the file is removed.
        QFile::remove(file);
        setLastError(QStringLiteral("Could not start recording: ") + *failure);
        return;
    }
    m_file = file;
    m_recording = true;
    Q_EMIT changed();
}

bool VoiceRecorder::stopRecording()
{
    const bool wasRecording = m_recording;
    m_recording = false;
    // Returns true only when a recording with a file was under way; m_transcribing then stays set
    // until finish ends.
    if (!wasRecording || m_file.isEmpty()) {
        Q_EMIT changed();
        return false;
    }
    // Busy until the recorder has let go of the file, so a new recording waits for it.
    m_transcribing = true;
    Q_EMIT changed();
    return true;
}

void VoiceRecorder::stopAndDiscard()
{
    if (stopRecording())
        finish(std::nullopt, {});
}

void VoiceRecorder::stopAndTranscribe(const QString &apiKey, std::function<void(const QString &)> onText)
{
    if (stopRecording())
        finish(apiKey, std::move(onText));
}

QCoro::Task<> VoiceRecorder::finish(std::optional<QString> apiKey, std::function<void(const QString &)> onText)
{
    const QPointer<VoiceRecorder> self(this);
    // m_file is taken before the first await, so the destructor does not remove a file that finish
    // still handles.
    const QString requested = std::exchange(m_file, QString());
    // The recorder writes the file's end after it was asked to stop.
    QString written = co_await m_backend->stop();
    // If the recorder was destroyed during the wait, both paths are removed and no member is
    // touched.
    if (!self) {
        QFile::remove(requested);
        QFile::remove(written);
        co_return;
    }
    // Without a key (the discard path) or without a written file, nothing is uploaded; only the
    // files and flags are cleaned up.
    if (!apiKey || written.isEmpty() || !QFile::exists(written)) {
        QFile::remove(written);
        QFile::remove(requested);
        m_transcribing = false;
        Q_EMIT changed();
        co_return;
    }
    engine::restrictToOwner(written);
    QFile file(written);
    api::SpeechTranscription::Outcome outcome;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray audio = file.readAll();
        file.close();
        outcome = co_await api::SpeechTranscription::transcribe(uploads(), m_baseUrl, audio, *apiKey,
                                                                api::SpeechTranscription::defaultModel, m_timeout);
    } else {
        outcome.error = file.errorString();
    }
    QFile::remove(written);
    // The backend may report a path other than the requested one, so both are removed.
    if (written != requested)
        QFile::remove(requested);
    // Checked again after the upload, since the recorder may be gone by then.
    if (!self)
        co_return;
    m_transcribing = false;
    Q_EMIT changed();
    if (outcome.transcript) {
        if (!outcome.transcript->isEmpty() && onText)
            onText(*outcome.transcript);
    } else {
        setLastError(QStringLiteral("Transcription failed: ") + outcome.error);
    }
}

} // namespace olvane::pages
