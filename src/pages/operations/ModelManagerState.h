#pragma once

#include "pages/environment/EngineRestart.h"
#include "pages/environment/PageState.h"
#include "pages/operations/LocalModelRows.h"
#include "ui/OpenDialog.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace olvane::pages {

// Where the Models page reads and writes: the engine's configuration file, its models folder
// and the fixed places llama-server is looked for.
struct LocalModelSetup {
    QString configPath;
    QString modelsFolder;
    QString modelsFolderLabel; // the folder as people read it: "~/.olvane/models"
    QStringList llamaServerPaths;

    // This build's data folder (".olvane" or ".olvane-enterprise") in the home folder; tests
    // pass a home of their own.
    static LocalModelSetup standard(const QString &homePath = QString());
};

// The Models page: the [local_llm] table of the engine's configuration (the switch and the
// model), whether llama-server is installed, the GGUF files of the models folder and the
// embedding backend the settings chose. It reads files only, never the engine's API.
// Saving the table and restarting the engine are actions of the application's: they take the
// values of the moment and run to their end on the main thread.
class ModelManagerState : public PageState
{
    Q_OBJECT
public:
    static const QString &llamaServerMissingText();

    ModelManagerState(const PageEnvironment &environment, LocalModelSetup setup = LocalModelSetup::standard(), QObject *parent = nullptr);

    const LocalModelSetup &setup() const { return m_setup; }
    // The open dialog that picks a model file; the view sets it, tests answer in its place.
    void setModelChooser(ui::OpenFileChooser chooser) { m_chooser = std::move(chooser); }

    bool localLlmEnabled() const { return m_enabled; }
    const QString &modelPath() const { return m_modelPath; }
    const QString &binaryPath() const { return m_binaryPath; }
    const std::optional<QString> &llamaServerFound() const { return m_llamaServer; }
    // The last failed save's sentence, until a save succeeds.
    const std::optional<QString> &patchError() const { return m_patchError; }
    // A save succeeded since the last restart request, or that restart did not happen.
    bool needsRestart() const { return m_restart->isRaised(); }
    // Why the last "Restart now" did not restart the engine.
    const std::optional<QString> &restartFailure() const { return m_restart->failure(); }
    LocalModelListModel *models() const { return m_models; }

    // "auto-detect (~/.olvane/models/)", shown while no model is chosen.
    QString autoDetectText() const;
    // "Backend: FastEmbed · local · BAAI/bge-small-en-v1.5" from the client's embedder fields.
    QString embeddingsText() const;

    // What the user does; each change of the switch or the model is saved at once.
    void setLocalLlmEnabled(bool on);
    void useModel(const QString &path);
    void clearModel();
    QCoro::Task<> chooseModel();
    void restartNow();
    // Creates the models folder (a failure is ignored) and hands it to the file manager.
    void openModelsFolder();
    void configureInSettings();

protected:
    QCoro::Task<> load() override;

private:
    void persist();

    LocalModelSetup m_setup;
    ui::OpenFileChooser m_chooser;
    bool m_enabled = false;
    QString m_modelPath;
    QString m_binaryPath;
    std::optional<QString> m_llamaServer;
    std::optional<QString> m_patchError;
    RestartPrompt *m_restart;
    LocalModelListModel *m_models;
};

} // namespace olvane::pages
