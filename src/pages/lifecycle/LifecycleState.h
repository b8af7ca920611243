#pragma once

#include "api/ApiRecords.h"
#include "model/MemoryRecords.h"
#include "pages/environment/PageState.h"
#include "ui/OpenDialog.h"
#include "ui/SaveDialog.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace olvane::pages {

// The five lifecycle states in their fixed order, as the engine spells them.
const QStringList &lifecycleStates();
// "Generated": the state as shown to people.
QString lifecycleLabel(const QString &state);
// The states a memory can be moved to: all five but its own (all five for a state outside them).
QStringList moveTargets(const QString &lifecycle);
// "Pass: +3 activated · 1 archived · 0 expired".
QString passLine(const api::LifecycleReport &report);
// "imp 0.50", whatever the locale.
QString importanceText(double importance);

// The lifecycle page without pixels: the memories of one state, moves of single memories, the
// engine's lifecycle pass, and pack export and import.
//
// Loads may overlap (a quick change of state, a reconnect): only the most recent one writes the
// list, its failure and the loading flag; older replies are dropped.
//
// Moves, the pass, the export and the import are actions (keys under "lifecycle/"): they finish
// when the page is left and are refused while the same one runs. A page opened again while one
// runs shows it running (the pack line tells how far a transfer got) and, when it ends, reloads
// and shows how a transfer ended.
class LifecycleState : public PageState
{
    Q_OBJECT
public:
    // What the content area shows, decided in this order.
    enum class Content { loading, error, list, empty };
    Q_ENUM(Content)

    static constexpr int listLimit = 200;
    // A transfer that runs longer than this shows its figures in the pack line.
    static constexpr std::chrono::milliseconds progressShownAfter{1500};

    explicit LifecycleState(const PageEnvironment &environment, QObject *parent = nullptr);

    const QString &selectedState() const { return m_selectedState; }
    // Changing the state reloads.
    void setSelectedState(const QString &state);

    const QList<model::MemoryUnit> &memories() const { return m_memories; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    const std::optional<api::LifecycleReport> &lastReport() const { return m_lastReport; }
    // The last export's or import's result line of this page.
    const std::optional<QString> &exportStatus() const { return m_exportStatus; }
    // What the header's pack line shows: a transfer running ("Exporting pack… 12.0 MB of 300.0 MB"),
    // else the last result; packLineFailed() when that result is a failure an earlier page's
    // transfer ended with.
    std::optional<QString> packLine() const;
    bool packLineFailed() const { return m_packLineFailed; }
    // The header's pass line: the last pass's counts, or that a pass an earlier page started runs.
    std::optional<QString> passStatus() const;
    bool isExporting() const;
    bool isImporting() const;
    bool isPassRunning() const;
    // A move of that memory runs, from this page or an earlier one.
    bool isMoving(const QString &memoryId) const;
    const std::optional<QString> &transitionError() const { return m_transitionError; }
    // Grows whenever the list is written, so the view refills only then.
    quint64 memoriesRevision() const { return m_memoriesRevision; }

    Content content() const;
    // "No memories in 'archived'."
    QString emptyTitle() const;

    // Moves one memory; a refusal is kept in transitionError() and nothing reloads.
    QCoro::Task<> transition(model::MemoryUnit memory, QString state);
    // Runs the engine's lifecycle pass and reloads; a failure is thrown for the button's alert.
    QCoro::Task<> runLifecyclePass();
    // Saves a live memory pack where the user says; a failure is thrown for the button's alert.
    QCoro::Task<> exportPack();
    // Imports a memory pack or an older backup the user picks, then reloads; a failure is thrown
    // for the button's alert.
    QCoro::Task<> importPack();

    // Where an export goes and which file an import reads: the view's dialogs, or a test's answers.
    void setSaveFileChooser(ui::SaveFileChooser chooser) { m_chooseSaveFile = std::move(chooser); }
    void setOpenFileChooser(ui::OpenFileChooser chooser) { m_chooseOpenFile = std::move(chooser); }
    // Tests show the figures at once.
    void setProgressDelay(std::chrono::milliseconds delay) { m_progressDelay = delay; }

protected:
    QCoro::Task<> load() override;
    void actionEnded(const QString &key, const ActionOutcome &outcome) override;

private:
    void setExportStatus(std::optional<QString> status);
    void followProgress(const QString &key);
    // Runs an action this page shows itself; false when refused. A failure the work recorded in
    // *failure is rethrown for the button's alert.
    QCoro::Task<bool> perform(QString key, ActionContext::Work work, ActionSpan span, std::shared_ptr<std::exception_ptr> failure);

    QString m_selectedState;
    QList<model::MemoryUnit> m_memories;
    bool m_loading = false;
    std::optional<QString> m_loadError;
    std::optional<api::LifecycleReport> m_lastReport;
    std::optional<QString> m_exportStatus;
    std::optional<QString> m_transitionError;
    quint64 m_memoriesRevision = 0;
    quint64 m_loadTicket = 0;
    ui::SaveFileChooser m_chooseSaveFile;
    ui::OpenFileChooser m_chooseOpenFile;
    QSet<QString> m_startedHere; // actions this page started and shows itself
    bool m_packLineFailed = false;
    std::chrono::milliseconds m_progressDelay = progressShownAfter;
};

} // namespace olvane::pages
