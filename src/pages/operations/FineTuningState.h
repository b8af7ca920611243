#pragma once

#include "api/GatewayApi.h"
#include "model/GatewayRecords.h"
#include "pages/environment/PageState.h"
#include "ui/RecordListModel.h"
#include "ui/SaveDialog.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace olvane::pages {

using WeightSuggestionListModel = ui::RecordListModel<model::FinetuneWeightSuggestion>;
using WeightBiasListModel = ui::RecordListModel<model::FinetuneWeightBias>;

// The fine-tuning page: the count of rated gateway turns, the export of a dataset the engine
// samples (written as JSON Lines where the user chooses), the engine's importance-weight
// suggestions per memory type and the biases in force.
//
// The three figures load together or not at all; a failed load shows only while nothing has been
// loaded yet, so a failed reload keeps the page as it was.
//
// The export and "Apply all" are actions: they take the filters (and the file chosen) when they
// start and finish when the page is left or the window hidden; a page opened again shows them
// running. An export that ends with the page gone is told in the tray.
class FineTuningState : public PageState
{
    Q_OBJECT
public:
    static const QStringList formats;
    static const QStringList memoryTypes; // "any" first: no filter
    static const QStringList spaces;      // "any" first: no filter
    static const QStringList lifecycles;
    static constexpr int importanceSteps = 20; // the slider moves by a twentieth
    static inline const QString wrongShapeText = QStringLiteral("Unexpected response shape from server.");

    explicit FineTuningState(const PageEnvironment &environment, QObject *parent = nullptr);

    // The filters of the next export.
    qint64 samples() const { return m_samples; }
    void setSamples(qint64 samples);
    // Takes typed text: digits with an optional leading minus; anything else leaves the count as it was.
    bool setSamplesText(const QString &text);
    const QString &format() const { return m_format; }
    void setFormat(const QString &format);
    const QString &memoryType() const { return m_memoryType; }
    void setMemoryType(const QString &memoryType);
    const QString &space() const { return m_space; }
    void setSpace(const QString &space);
    const QString &lifecycle() const { return m_lifecycle; }
    void setLifecycle(const QString &lifecycle);
    // Held as k / 20, so a step reads "0.15" and never 0.15000000000000002.
    double minImportance() const { return m_minImportance; }
    void setMinImportance(double value);
    api::FinetuneSampleFilter sampleFilter() const;
    // "olvane_finetune_chatml.jsonl" for the format chatml.
    QString proposedFileName() const;

    // Absent until a load succeeds.
    const std::optional<model::FinetuneStats> &stats() const { return m_stats; }
    qint64 turnsWithFeedback() const { return m_stats ? m_stats->turnsWithFeedback : 0; }
    WeightSuggestionListModel *suggestions() const { return m_suggestions; }
    WeightBiasListModel *biases() const { return m_biases; }
    bool hasContent() const override { return m_stats.has_value(); }

    // What the last finished export left beside its button.
    const std::optional<qint64> &exportedCount() const { return m_exportedCount; }
    const std::optional<QString> &exportError() const { return m_exportError; }
    bool isExporting() const;
    bool isApplying() const;

    // Where the dataset is saved; the view hands the window-modal dialog, tests an answer.
    void setSaveFileChooser(ui::SaveFileChooser chooser) { m_chooseSaveFile = std::move(chooser); }

    // Asks where to save, then the engine for samples with the filters of the moment it was
    // pressed, and writes them there. A failure is thrown, for the button's alert; a cancelled
    // dialog is not a failure.
    QCoro::Task<> exportDataset();
    // Applies the engine's suggestions at the full rate: the biases become the ones it answers,
    // then the suggestions are read again. A failure is thrown, for the button's alert.
    QCoro::Task<> applyAll();

protected:
    QCoro::Task<> load() override;
    void actionEnded(const QString &key, const ActionOutcome &outcome) override;

private:
    qint64 m_samples = 200;
    QString m_format = formats.first();
    QString m_memoryType = memoryTypes.first();
    QString m_space = spaces.first();
    QString m_lifecycle = lifecycles.first();
    double m_minImportance = 0;

    std::optional<model::FinetuneStats> m_stats;
    WeightSuggestionListModel *m_suggestions;
    WeightBiasListModel *m_biases;
    std::optional<qint64> m_exportedCount;
    std::optional<QString> m_exportError;
    bool m_appliedHere = false; // this page started the apply that runs
    ui::SaveFileChooser m_chooseSaveFile;
};

// The JSON Lines text of an engine's sample answer: one canonical line per element of its
// array, joined by line feeds with none after the last. Fails (with a sentence) when the answer is
// not JSON, or an element holds a number without a finite value; nothing when the answer is an
// object rather than an array.
struct DatasetLines {
    enum class Outcome { lines, wrongShape, failed };
    Outcome outcome = Outcome::failed;
    QList<QByteArray> lines;
    QString failure;
};
DatasetLines datasetLines(const QByteArray &answer);

} // namespace olvane::pages
