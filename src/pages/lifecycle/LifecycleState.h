#pragma once

#include "api/ApiRecords.h"
#include "model/MemoryRecords.h"
#include "pages/environment/PageState.h"
#include "ui/OpenDialog.h"
#include "ui/SaveDialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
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
class LifecycleState : public PageState
{
    Q_OBJECT
public:
    // What the content area shows, decided in this order.
    enum class Content { loading, error, list, empty };
    Q_ENUM(Content)

    static constexpr int listLimit = 200;

    explicit LifecycleState(const PageEnvironment &environment, QObject *parent = nullptr);

    const QString &selectedState() const { return m_selectedState; }
    // Changing the state reloads.
    void setSelectedState(const QString &state);

    const QList<model::MemoryUnit> &memories() const { return m_memories; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    const std::optional<api::LifecycleReport> &lastReport() const { return m_lastReport; }
    const std::optional<QString> &exportStatus() const { return m_exportStatus; }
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

protected:
    QCoro::Task<> load() override;

private:
    void setExportStatus(std::optional<QString> status);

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
};

} // namespace olvane::pages
