#pragma once

#include "api/ApiRecords.h"
#include "pages/environment/PageState.h"
#include "ui/OpenDialog.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace olvane::pages {

class LocalTranscriptsState;
class ReviewTurnModel;
struct ImportOutcome;

using ui::OpenFileChooser;

// The import page: chat histories read on this machine (an export file chosen or dropped, a pasted
// transcript), reviewed and sent to the engine in batches; the engine's conversation queue and
// whether it can be worked off; and the engine's own import of local transcripts.
//
// Files and pastes are read and parsed off the main thread; only the newest read is applied, and
// only while the page exists.
class ImportState : public PageState
{
    Q_OBJECT
public:
    static constexpr qsizetype batchSize = 200;

    explicit ImportState(const PageEnvironment &environment, QObject *parent = nullptr);
    ~ImportState() override;

    ReviewTurnModel *turns() const { return m_turns; }
    LocalTranscriptsState *transcripts() const { return m_transcripts; }

    const QString &pastedText() const { return m_pastedText; }
    void setPastedText(const QString &text);
    // The paste holds more than blanks and line breaks.
    bool canParsePaste() const;
    // The source word sent with the next submission.
    const QString &sourceLabel() const { return m_sourceLabel; }
    const std::optional<QString> &parseError() const { return m_parseError; }
    // A file or paste is being read and parsed; the sources are disabled meanwhile.
    bool isReading() const { return m_reading.has_value(); }
    // "Reading conversations.json…" while a file is read, "Reading pasted text…" for a paste.
    QString readingText() const;

    bool isDropTargeted() const { return m_dropTargeted; }
    void setDropTargeted(bool targeted);

    const std::optional<api::BatchIngestResult> &lastResult() const { return m_lastResult; }
    // "Queued 3, already present 1, rejected 0"; empty without a result.
    QString resultLine() const;
    // A submission runs, started here or by an import page closed since.
    bool isSubmitting() const;
    // "Sending 400 of 1000 turns…" while a submission runs; empty otherwise.
    QString progressText() const;
    // How a submission that an earlier import page started ended ("Imported 1,000 of 1,000
    // turns."), for a page opened again while it ran; absent otherwise.
    const std::optional<ActionOutcome> &followedSubmission() const { return m_followedSubmission; }
    // "Review (3/5 selected)" and "Import 3 turns".
    QString reviewTitle() const;
    QString importLabel() const;

    const std::optional<qint64> &pendingCount() const { return m_pendingCount; }
    const std::optional<QString> &llmBackend() const { return m_llmBackend; }
    // Queued conversations wait with no backend to extract them.
    bool isExtractionPaused() const;
    bool showNoLlmAlert() const { return m_showNoLlmAlert; }
    void dismissNoLlmAlert();

    void setFileChooser(OpenFileChooser chooser) { m_chooseFile = std::move(chooser); }

    QCoro::Task<> refreshPending();
    QCoro::Task<> chooseFile();
    QCoro::Task<> loadExportFile(QString path);
    // The first of the dropped addresses; one that is not a local file is dropped silently.
    void handleDrop(const QList<QUrl> &urls);
    QCoro::Task<> parsePastedTranscript();
    void selectAll();
    void deselectAll();
    // Sends the included turns in batches of 200 under the source word of this moment, as an
    // action of the application: leaving the page does not stop it. A failed batch ends it with
    // that error, thrown for the button's alert while the page exists.
    QCoro::Task<> submitImport();

    static const QString submitAction;

protected:
    QCoro::Task<> load() override;
    void actionEnded(const QString &key, const ActionOutcome &outcome) override;

private:
    QCoro::Task<> applyRead(QString readingName, std::function<ImportOutcome()> work);
    void followReachability();
    void followProgress();

    ReviewTurnModel *m_turns;
    LocalTranscriptsState *m_transcripts;
    OpenFileChooser m_chooseFile;
    QString m_pastedText;
    QString m_sourceLabel = QStringLiteral("imported");
    std::optional<QString> m_parseError;
    // What is being read, shown in the drop zone.
    std::optional<QString> m_reading;
    quint64 m_readGeneration = 0;
    bool m_dropTargeted = false;
    std::optional<api::BatchIngestResult> m_lastResult;
    std::optional<ActionOutcome> m_followedSubmission;
    bool m_submittedHere = false;
    std::optional<qint64> m_pendingCount;
    std::optional<QString> m_llmBackend;
    bool m_showNoLlmAlert = false;
    std::optional<int> m_seenGeneration;
};

} // namespace olvane::pages
