/*
 * Records the default audio input to an MPEG-4 AAC file through Qt Multimedia; this is the
 * RecordingBackend that makeMicrophoneBackend returns. start configures the recorder and begins
 * recording, returning either an error text or nothing. stop asks the recorder to stop, waits
 * asynchronously until it reports the stopped state, then yields the written file's path. Errors
 * after a successful start go to reportFailure.
 */
#include "pages/assistant/VoiceRecorder.h"

#include <QAudioInput>
#include <QCoro/QCoroSignal>
#include <QMediaCaptureSession>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPointer>
#include <QUrl>

namespace olvane::pages {

namespace {

constexpr int sampleRate = 16000;
constexpr std::chrono::seconds stopWait{5};
constexpr char aacRank[] = "avenc_aac:marginal";

class MicrophoneBackend : public RecordingBackend
{
public:
    MicrophoneBackend()
    {
        // The session ties the input and the recorder together. All three are members, so they
        // live exactly as long as the backend.
        m_session.setAudioInput(&m_input);
        m_session.setRecorder(&m_recorder);
        // Errors while start() runs are its answer; later ones end the recording under way.
        QObject::connect(&m_recorder, &QMediaRecorder::errorOccurred, &m_recorder, [this](QMediaRecorder::Error, const QString &message) {
            if (m_started)
                reportFailure(message.isEmpty() ? m_recorder.errorString() : message);
        });
    }

    ~MicrophoneBackend() override
    {
        // Cleared first so that an error raised by this last stop is not reported from a backend
        // being destroyed.
        m_started = false;
        m_recorder.stop();
    }

    std::optional<QString> start(const QString &filePath) override
    {
        QMediaFormat format(QMediaFormat::MPEG4);
        format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
        if (!format.isSupported(QMediaFormat::Encode))
            return QStringLiteral("this system cannot encode AAC audio in MPEG-4 (install the GStreamer libav and good plug-ins).");
        m_recorder.setMediaFormat(format);
        m_recorder.setAudioSampleRate(sampleRate);
        m_recorder.setAudioChannelCount(1);
        m_recorder.setQuality(QMediaRecorder::NormalQuality);
        m_recorder.setEncodingMode(QMediaRecorder::ConstantQualityEncoding);
        m_recorder.setOutputLocation(QUrl::fromLocalFile(filePath));
        m_started = false;
        m_recorder.record();
        if (m_recorder.error() != QMediaRecorder::NoError)
            return m_recorder.errorString();
        m_started = true;
        return std::nullopt;
    }

    QCoro::Task<QString> stop() override
    {
        if (m_recorder.recorderState() != QMediaRecorder::StoppedState) {
            // The QPointer shows whether the recorder, and so the backend, was destroyed while
            // this coroutine waited.
            QPointer<QMediaRecorder> recorder(&m_recorder);
            m_recorder.stop();
            // Stopping is asynchronous: the file is complete once the recorder says it stopped.
            while (recorder && recorder->recorderState() != QMediaRecorder::StoppedState) {
                // Each wait lasts at most stopWait. A timeout ends the loop, and the result still
                // comes from whatever actualLocation holds.
                if (!co_await qCoro(recorder.data(), &QMediaRecorder::recorderStateChanged, stopWait))
                    break;
            }
            if (!recorder)
                co_return QString();
        }
        // An error with no actual location yields an empty path, which the caller treats as
        // nothing written.
        if (m_recorder.error() != QMediaRecorder::NoError && m_recorder.actualLocation().isEmpty())
            co_return QString();
        co_return m_recorder.actualLocation().toLocalFile();
    }

private:
    QMediaCaptureSession m_session;
    QAudioInput m_input;
    QMediaRecorder m_recorder;
    bool m_started = false;
};

} // namespace

std::unique_ptr<RecordingBackend> makeMicrophoneBackend()
{
    // Debian ships FFmpeg's AAC encoder for GStreamer (gstreamer1.0-libav) at rank "none", which
    // Qt Multimedia does not offer; raising it here, before GStreamer starts, makes AAC available.
    static const bool ranked = [] {
        QByteArray ranks = qgetenv("GST_PLUGIN_FEATURE_RANK");
        if (!ranks.contains("avenc_aac"))
            qputenv("GST_PLUGIN_FEATURE_RANK", ranks.isEmpty() ? QByteArray(aacRank) : ranks + ',' + aacRank);
        return true;
    }();
    Q_UNUSED(ranked);
    return std::make_unique<MicrophoneBackend>();
}

} // namespace olvane::pages
