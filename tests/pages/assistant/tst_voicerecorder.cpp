// Dictation without a microphone: a recording backend that writes a file on stop, the HTTP peer
// standing in for OpenAI's speech-to-text service, and the permission set by the test.

#include "pages/PageFakes.h"
#include "support/HttpPeer.h"
#include "support/TestSupport.h"

#include "api/ApiClient.h"
#include "api/SpeechTranscription.h"
#include "engine/PrivateFolder.h"
#include "pages/assistant/AssistantControls.h"
#include "pages/assistant/AssistantState.h"
#include "pages/assistant/AssistantView.h"
#include "pages/assistant/VoiceRecorder.h"
#include "ui/UiResources.h"
#include "ui/ZelLabel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace olvane;
using namespace std::chrono_literals;
using pages::MicrophonePermission;
using pages::VoiceRecorder;
using test::HttpPeer;
using test::HttpResponse;

namespace {

// Path the peer answers on; the same path is what SpeechTranscription::request appends to the base
// URL, as checked at the end of theRequestAsSent.
const QByteArray transcriptionPath = "/v1/audio/transcriptions";
// The explicit length keeps the leading zero byte, which a plain C-string constructor would stop
// at. The CRLF followed by dashes inside the audio means the multipart parser must split only on
// the real boundary line.
const QByteArray audioBytes = QByteArray("\x00\x01m4a-bytes\r\n--not-a-boundary", 28);

// Writes the audio into the requested file when stopped, or nothing.
class FakeBackend : public pages::RecordingBackend
{
public:
    // When writes is false, stop() returns an empty path, as a backend does when it produced no
    // file.
    explicit FakeBackend(bool writes)
        : m_writes(writes)
    {
    }
    // Only remembers the path and always reports success; an empty optional means no failure.
    std::optional<QString> start(const QString &filePath) override
    {
        m_path = filePath;
        return std::nullopt;
    }
    // Writes audioBytes to the remembered path and returns that path. A failed open is ignored, so
    // the path is returned anyway and the file may be missing.
    QCoro::Task<QString> stop() override
    {
        if (!m_writes)
            co_return QString();
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly))
            file.write(audioBytes);
        co_return m_path;
    }

    // The microphone fails after recording started.
    void fail(const QString &reason) { reportFailure(reason); }

private:
    // Chosen at construction; decides whether stop() produces a file.
    bool m_writes;
    // Set by start() and reused by stop(), so stop() before start() would open an empty path.
    QString m_path;
};

// One multipart part: the header lines before the first blank line, and the bytes after it.
struct Part {
    QByteArray headers;
    QByteArray content;
};

// The parts of a multipart body, split at the boundary; the closing line must end it.
QList<Part> parts(const QByteArray &body, const QByteArray &boundary)
{
    // Stays empty when the body lacks the closing delimiter, so a size comparison in the caller
    // fails rather than parsing a truncated body.
    QList<Part> out;
    const QByteArray delimiter = "--" + boundary;
    // The closing line is CRLF, the delimiter, two dashes and CRLF.
    if (!body.endsWith("\r\n" + delimiter + "--\r\n"))
        return out;
    // Cuts the closing line off. It is the delimiter plus 6 bytes for CRLF, dashes and CRLF. With
    // boundary zel-X the delimiter is 7 bytes, so 13 bytes go.
    const QByteArray inner = body.left(body.size() - delimiter.size() - 6);
    qsizetype from = 0;
    while (true) {
        // Each part opens with the delimiter on its own line; a preamble before the first one is
        // skipped silently.
        const qsizetype start = inner.indexOf(delimiter + "\r\n", from);
        if (start < 0)
            break;
        // Content begins after the delimiter and its CRLF.
        const qsizetype contentStart = start + delimiter.size() + 2;
        // Searches for CRLF, delimiter and CRLF together, so dashes in the audio that do not match
        // the delimiter never end a part.
        qsizetype next = inner.indexOf("\r\n" + delimiter + "\r\n", contentStart);
        // The last part runs to the end of inner, because the closing line was already removed.
        const qsizetype end = next < 0 ? inner.size() : next;
        const QByteArray part = inner.mid(contentStart, end - contentStart);
        const qsizetype split = part.indexOf("\r\n\r\n");
        out.append({part.left(split), part.mid(split + 4)});
        if (next < 0)
            break;
        // Skips the CRLF so the next search lands exactly on the delimiter.
        from = next + 2;
    }
    return out;
}

} // namespace

// init() builds a fresh peer and recorder before every test, so request counts, errors and
// collected texts never leak between tests.
class VoiceRecorderTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_runtime;
    // Local HTTP peer standing in for the transcription service; the recorder is pointed at its
    // base URL.
    std::unique_ptr<HttpPeer> m_openAi;
    std::unique_ptr<VoiceRecorder> m_voice;
    // Every text the recorder hands to the stopAndTranscribe callback, in order.
    QStringList m_texts;

    // Non-owning pointer to the fake last installed by record(); the recorder owns the object, so
    // the pointer dangles once the recorder is reset or given another backend.
    FakeBackend *m_backend = nullptr;

    // Installs a new fake and starts recording. A failed QVERIFY here returns only from this
    // helper, but the test also fails.
    void record(bool writes = true)
    {
        auto backend = std::make_unique<FakeBackend>(writes);
        m_backend = backend.get();
        m_voice->setBackend(std::move(backend));
        m_voice->start();
        QVERIFY(m_voice->isRecording());
    }

    // Reads the file name before stopping, so callers can check afterwards that the recording was
    // deleted.
    QString stop(const QString &key = QStringLiteral("sk-voice"))
    {
        const QString file = m_voice->recordingFile();
        m_voice->stopAndTranscribe(key, [this](const QString &text) { m_texts.append(text); });
        return file;
    }

private Q_SLOTS:
    // The recorder's private folder is derived from XDG_RUNTIME_DIR; pointing it at a temporary
    // directory keeps recordings out of the real one.
    void initTestCase()
    {
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        ui::initResources();
    }

    void init()
    {
        // Clears any forced permission answer so denial from an earlier test does not carry over.
        MicrophonePermission::setAnswerForTesting(std::nullopt);
        m_openAi = std::make_unique<HttpPeer>();
        m_voice = std::make_unique<VoiceRecorder>();
        m_voice->setTranscriptionBaseUrl(m_openAi->baseUrl());
        m_texts.clear();
    }

    // Recordings go to an Olvane folder under the runtime directory. The folder has no group or
    // other permission bits but keeps owner execute so it can be entered. Each file name is a UUID
    // in upper-case hex.
    void recordingsLiveInAPrivateFolder()
    {
        record();
        const QFileInfo file(m_voice->recordingFile());
        QCOMPARE(file.absolutePath(), QDir(m_runtime.path()).filePath(QStringLiteral("Olvane")));
        // 0x0077 is every group and other flag in QFileDevice::Permissions, so a zero result means
        // only the owner has access.
        QCOMPARE(QFileInfo(file.absolutePath()).permissions() & 0x0077, QFileDevice::Permissions());
        QVERIFY(QFileInfo(file.absolutePath()).permissions().testFlag(QFileDevice::ExeOwner));
        QVERIFY(QRegularExpression(QStringLiteral("^zel-voice-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.m4a$"))
                    .match(file.fileName())
                    .hasMatch());
    }

    // With permission denied, start() leaves the backend unused: no recording, no file name, and
    // the fixed denial message as the error.
    void deniedMicrophoneRecordsNothing()
    {
        MicrophonePermission::setAnswerForTesting(MicrophonePermission::Answer::denied);
        m_voice->setBackend(std::make_unique<FakeBackend>(true));
        m_voice->start();
        QCOMPARE(m_voice->lastError(), VoiceRecorder::deniedMessage);
        QCOMPARE(*m_voice->lastError(), QStringLiteral("Microphone access denied — allow it in System Settings → Privacy."));
        QVERIFY(!m_voice->isRecording());
        QVERIFY(m_voice->recordingFile().isEmpty());
    }

    // A backend that wrote nothing yields no request and no error.
    void stopWithoutAFileSendsNothing()
    {
        record(false);
        const QString file = stop();
        QVERIFY(!m_voice->isRecording());
        QTRY_VERIFY(!m_voice->isTranscribing());
        // Leaves time for a stray request to reach the peer before counting.
        QTest::qWait(50);
        QCOMPARE(m_openAi->requestCount(), 0);
        QCOMPARE(m_voice->lastError(), std::nullopt);
        QVERIFY(!QFile::exists(file));
    }

    // Each of the two rounds sends an empty key and checks the multipart body part by part: model,
    // response_format and then the audio file with its own content type. The reply's surrounding
    // whitespace is trimmed before the callback.
    void theRequestAsSent()
    {
        m_openAi->route("POST", transcriptionPath, HttpResponse::text("  hello there \n"));
        QByteArrayList boundaries;
        for (int i = 0; i < 2; ++i) {
            record();
            stop(QString());
            QTRY_VERIFY(!m_voice->isTranscribing());
            const test::HttpRequest request = m_openAi->lastRequest();
            QCOMPARE(request.method, QByteArray("POST"));
            // The peer drops the space at the end of a header value, as HTTP allows; what was built is checked below.
            QCOMPARE(request.header("Authorization"), QByteArray("Bearer"));
            const QByteArray contentType = request.header("Content-Type");
            QVERIFY2(contentType.startsWith("multipart/form-data; boundary=zel-"), contentType);
            const QByteArray boundary = contentType.mid(contentType.indexOf('=') + 1);
            QVERIFY(!boundary.contains('"'));
            boundaries.append(boundary);
            const QList<Part> sent = parts(request.body, boundary);
            QCOMPARE(sent.size(), 3);
            QCOMPARE(sent.at(0).headers, QByteArray("Content-Disposition: form-data; name=\"model\""));
            QCOMPARE(sent.at(0).content, QByteArray("gpt-4o-mini-transcribe"));
            QCOMPARE(sent.at(1).headers, QByteArray("Content-Disposition: form-data; name=\"response_format\""));
            QCOMPARE(sent.at(1).content, QByteArray("text"));
            QCOMPARE(sent.at(2).headers,
                     QByteArray("Content-Disposition: form-data; name=\"file\"; filename=\"audio.m4a\"\r\nContent-Type: audio/mp4"));
            QCOMPARE(sent.at(2).content, audioBytes);
            // No preamble before the first delimiter; parts() would have skipped one without
            // complaint.
            QVERIFY(request.body.startsWith("--" + boundary + "\r\n"));
        }
        // Each request gets its own boundary.
        QVERIFY(boundaries.at(0) != boundaries.at(1));
        // Built directly because the peer trims the header; this shows that an empty key still
        // yields "Bearer " with its space, and that 60s becomes a 60000 ms transfer timeout.
        const QNetworkRequest built = api::SpeechTranscription::request(QUrl(QStringLiteral("https://api.openai.com")), QString(), "zel-X", 60s);
        QCOMPARE(built.rawHeader("Authorization"), QByteArray("Bearer "));
        QCOMPARE(built.url(), QUrl(QStringLiteral("https://api.openai.com/v1/audio/transcriptions")));
        QCOMPARE(built.transferTimeout(), 60000);
        QCOMPARE(m_texts, (QStringList{QStringLiteral("hello there"), QStringLiteral("hello there")}));
    }

    // The long body is 190 'a', ten 'é' and 300 'b'. The expected error keeps the first 200
    // characters, which is 210 UTF-8 bytes, so the cut counts characters and does not split an
    // 'é'. A whitespace-only reply reaches no callback and sets no error.
    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("error");
        const QByteArray long500 = QByteArray(190, 'a') + QByteArray("éééééééééé") + QByteArray(300, 'b');
        QTest::newRow("200 trimmed") << 200 << QByteArray(" \n ok then\n") << QStringList{QStringLiteral("ok then")} << QString();
        QTest::newRow("200 whitespace only") << 200 << QByteArray(" \n\t ") << QStringList() << QString();
        QTest::newRow("401 long body") << 401 << long500 << QStringList()
                                       << QStringLiteral("Transcription failed: ") + QString(190, QLatin1Char('a'))
                                              + QStringLiteral("éééééééééé");
        // An empty body or one that is not valid UTF-8 falls back to the generic provider error.
        QTest::newRow("500 empty body") << 500 << QByteArray() << QStringList() << QStringLiteral("Transcription failed: provider error");
        QTest::newRow("500 not UTF-8") << 500 << QByteArray("\xff\xfe") << QStringList()
                                       << QStringLiteral("Transcription failed: provider error");
    }

    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, texts);
        QFETCH(QString, error);
        m_openAi->route("POST", transcriptionPath, HttpResponse::text(body, status));
        record();
        const QString file = stop();
        // Transcribing starts synchronously in stopAndTranscribe; the reply arrives later through
        // the event loop.
        QVERIFY(m_voice->isTranscribing());
        QTRY_VERIFY(!m_voice->isTranscribing());
        QCOMPARE(m_texts, texts);
        QCOMPARE(m_voice->lastError().value_or(QString()), error);
        // Whatever the reply, the recording file is deleted once transcription ends.
        QVERIFY(!QFile::exists(file));
    }

    void aSlowReplyTimesOut()
    {
        // 200 ms against a 3 s reply forces the timeout, which must finish well inside the 2000 ms
        // wait.
        m_voice->setTranscriptionTimeout(200ms);
        m_openAi->route("POST", transcriptionPath, HttpResponse::text("late").after(3s));
        record();
        const QString file = stop();
        QTRY_VERIFY_WITH_TIMEOUT(!m_voice->isTranscribing(), 2000);
        QVERIFY(m_voice->lastError()->startsWith(QStringLiteral("Transcription failed: ")));
        QVERIFY(m_texts.isEmpty());
        QVERIFY(!QFile::exists(file));
    }

    void aFailureAfterTheStartEndsTheRecording()
    {
        record();
        const QString file = m_voice->recordingFile();
        // The fake writes only on stop, so an empty file is created here to show the failure path
        // deletes it.
        QFile(file).open(QIODevice::WriteOnly);
        m_backend->fail(QStringLiteral("the device went away"));
        QTRY_VERIFY(!m_voice->isRecording());
        // Backend failures are reported with a "Recording failed: " prefix.
        QCOMPARE(m_voice->lastError(), QStringLiteral("Recording failed: the device went away"));
        QTRY_VERIFY(!m_voice->isTranscribing());
        QVERIFY(!QFile::exists(file));
        QCOMPARE(m_openAi->requestCount(), 0);

        // A report with no recording under way changes nothing.
        m_openAi->route("POST", transcriptionPath, HttpResponse::text("fine"));
        // Reuses the fake already installed, whose path is replaced by the new start. Starting
        // clears the previous error, as the next check shows.
        m_voice->start();
        QVERIFY(m_voice->isRecording());
        QCOMPARE(m_voice->lastError(), std::nullopt);
        stop();
        QTRY_VERIFY(!m_voice->isTranscribing());
        // The backend reports a failure after the recording has finished.
        m_backend->fail(QStringLiteral("late"));
        // Lets any queued handling of that report run before the error is checked.
        QCoreApplication::processEvents();
        QCOMPARE(m_voice->lastError(), std::nullopt);
    }

    // Destroying the recorder while it records removes the file it was recording to.
    void aRecordingLeftBehindIsDeleted()
    {
        record();
        const QString file = m_voice->recordingFile();
        QFile(file).open(QIODevice::WriteOnly);
        QVERIFY(QFile::exists(file));
        m_voice.reset();
        QVERIFY(!QFile::exists(file));
    }

    void thePageDictates()
    {
        QTemporaryDir dir;
        pagetest::PageRig rig;
        // With the Anthropic provider and only an LLM key, dictation has no key to use, so the
        // first click shows missingTranscriptionKey and records nothing.
        rig.api->setTranscriptionEnabled(true);
        rig.api->setLlmProvider(api::LlmProvider::Anthropic);
        rig.api->setLlmApiKey(QStringLiteral("anthropic-key"));
        auto *state = new pages::AssistantState(rig.env(), dir.filePath(QStringLiteral("c.json")));
        state->voice()->setTranscriptionBaseUrl(m_openAi->baseUrl());
        pages::AssistantView view(state, nullptr);
        view.resize(900, 640);
        view.show();
        pagetest::settle();

        // Anthropic has no transcription: without a key of its own nothing records.
        QTest::mouseClick(view.micButton(), Qt::LeftButton);
        QCOMPARE(view.errorLine()->text(), pages::AssistantState::missingTranscriptionKey);
        QVERIFY(!state->voice()->isRecording());

        rig.api->setTranscriptionApiKey(QStringLiteral("sk-voice"));
        state->voice()->setBackend(std::make_unique<FakeBackend>(true));
        // The 300 ms delay keeps the transcribing state on screen long enough to check the button
        // and take a screenshot.
        m_openAi->route("POST", transcriptionPath, HttpResponse::text("and tea").after(300ms));
        state->setInput(QStringLiteral("coffee\n"));
        QCOMPARE(view.micButton()->toolTip(), QStringLiteral("Dictate (OpenAI transcription)"));
        QTest::mouseClick(view.micButton(), Qt::LeftButton);
        QCOMPARE(view.micButton()->symbol(), QStringLiteral("stop.circle.fill"));
        QCOMPARE(view.micButton()->toolTip(), QStringLiteral("Stop recording"));
        const QString shots = olvane::test::screenshotFolder() + QStringLiteral("/assistant-");
        QVERIFY(view.grab().save(shots + QStringLiteral("recording-light.png")));
        QTest::mouseClick(view.micButton(), Qt::LeftButton);
        QCOMPARE(view.micButton()->symbol(), QStringLiteral("waveform.circle"));
        QCOMPARE(view.micButton()->toolTip(), QStringLiteral("Transcribing…"));
        QVERIFY(!view.micButton()->isEnabled());
        QVERIFY(view.grab().save(shots + QStringLiteral("transcribing-light.png")));
        QTRY_VERIFY(!state->voice()->isTranscribing());
        // The dictated text is appended to the existing input after a single space, even when the
        // input ends with a newline.
        QCOMPARE(state->input(), QStringLiteral("coffee\n and tea"));
        // The request carries the transcription key, not the Anthropic key.
        QCOMPARE(m_openAi->lastRequest().header("Authorization"), QByteArray("Bearer sk-voice"));
        QCOMPARE(view.micButton()->symbol(), QStringLiteral("waveform"));

        // The recorder's failures reach the page's error line.
        MicrophonePermission::setAnswerForTesting(MicrophonePermission::Answer::denied);
        QTest::mouseClick(view.micButton(), Qt::LeftButton);
        QCOMPARE(view.errorLine()->text(), VoiceRecorder::deniedMessage);

        rig.api->setTranscriptionEnabled(false);
        // Turning transcription off hides the mic button.
        QVERIFY(!view.micButton()->isVisibleTo(&view));
    }

    // A failure of the microphone after the start reaches the error line; a recording stops even
    // when its key was emptied meanwhile, and is then dropped unsent.
    void thePageShowsRecorderFailuresAndAlwaysStops()
    {
        QTemporaryDir dir;
        pagetest::PageRig rig;
        rig.api->setTranscriptionEnabled(true);
        // With the Ollama provider, the transcription key set here is the only key used for
        // dictation.
        rig.api->setLlmProvider(api::LlmProvider::Ollama);
        rig.api->setTranscriptionApiKey(QStringLiteral("sk-voice"));
        auto *state = new pages::AssistantState(rig.env(), dir.filePath(QStringLiteral("c.json")));
        state->voice()->setTranscriptionBaseUrl(m_openAi->baseUrl());
        pages::AssistantView view(state, nullptr);
        view.show();
        pagetest::settle();
        m_openAi->route("POST", transcriptionPath, HttpResponse::text("never"));

        auto backend = std::make_unique<FakeBackend>(true);
        FakeBackend *microphone = backend.get();
        state->voice()->setBackend(std::move(backend));
        QTest::mouseClick(view.micButton(), Qt::LeftButton);
        QVERIFY(state->voice()->isRecording());
        microphone->fail(QStringLiteral("the device went away"));
        QTRY_COMPARE(view.errorLine()->text(), QStringLiteral("Recording failed: the device went away"));
        QVERIFY(view.errorLine()->isVisibleTo(&view));
        // After the failure the button returns to its idle symbol without a click.
        QTRY_COMPARE(view.micButton()->symbol(), QStringLiteral("waveform"));

        // A new recording clears the line; the key goes while it records.
        QTest::mouseClick(view.micButton(), Qt::LeftButton);
        QVERIFY(state->voice()->isRecording());
        QVERIFY(!view.errorLine()->isVisibleTo(&view));
        const QString file = state->voice()->recordingFile();
        // Emptying the key during recording must not keep the recorder running.
        rig.api->setTranscriptionApiKey(QString());
        QCOMPARE(view.micButton()->toolTip(), QStringLiteral("Stop recording"));
        QTest::mouseClick(view.micButton(), Qt::LeftButton);
        QVERIFY(!state->voice()->isRecording());
        QCOMPARE(view.errorLine()->text(), pages::AssistantState::missingTranscriptionKey);
        QTRY_VERIFY(!state->voice()->isTranscribing());
        // Stopping without a key deletes the recording, sends no request and leaves the input
        // untouched.
        QVERIFY(!QFile::exists(file));
        QCOMPARE(m_openAi->requestCount(), 0);
        QCOMPARE(state->input(), QString());
    }
};

QTEST_MAIN(VoiceRecorderTest)
#include "tst_voicerecorder.moc"
