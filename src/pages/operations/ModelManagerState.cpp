/*
 * Backs the Models page: on each load it reads the [local_llm] values from the configuration file,
 * searches for llama-server and lists the models folder, then emits changed. Each change of the
 * switch or the model calls persist, which first marks the new active row and then saves through a
 * named application action; success raises the restart prompt, failure keeps the error sentence.
 * changed is the only signal a view needs, since the restart prompt's and the API client's
 * embedder signals are forwarded into it.
 */
#include "pages/operations/ModelManagerState.h"

#include "api/ApiClient.h"
#include "api/ModelProviders.h"
#include "engine/EngineHome.h"
#include "engine/config/LocalLlmConfigPatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
using engine::LocalLlmConfigPatcher;

namespace {

const QString saveAction = u"models/local-llm"_s;

} // namespace

LocalModelSetup LocalModelSetup::standard(const QString &homePath)
{
    const engine::EngineHome home(homePath);
    // The last component of the data folder, used to build the "~/…/models" label.
    const QString dataFolder = QFileInfo(home.olvaneDir()).fileName(); // ".olvane" or ".olvane-enterprise"
    return {home.configPath(), QDir(home.olvaneDir()).filePath(u"models"_s), u"~/"_s + dataFolder + u"/models"_s,
            standardLlamaServerPaths()};
}

const QString &ModelManagerState::llamaServerMissingText()
{
    static const QString text = u"llama-server not found — install llama.cpp so that `llama-server` is in /usr/local/bin"_s;
    return text;
}

ModelManagerState::ModelManagerState(const PageEnvironment &environment, LocalModelSetup setup, QObject *parent)
    : PageState(environment, Loading::onEveryShow, Reconnect::ignore, parent)
    , m_setup(std::move(setup))
    , m_restart(new RestartPrompt(environment.actions, environment.engine, this))
    , m_models(new LocalModelListModel(this))
{
    // Forwarded so the page redraws when the restart prompt is raised, cleared or fails.
    connect(m_restart, &RestartPrompt::changed, this, &PageState::changed);
    if (api::ApiClient *client = environment.api) {
        connect(client, &api::ApiClient::embedderBackendChanged, this, &PageState::changed);
        connect(client, &api::ApiClient::embedderModelChanged, this, &PageState::changed);
    }
}

QString ModelManagerState::autoDetectText() const
{
    return u"auto-detect ("_s + m_setup.modelsFolderLabel + u"/)"_s;
}

QString ModelManagerState::embeddingsText() const
{
    const api::ApiClient *client = environment().api;
    const api::EmbedderBackend backend = client ? client->embedderBackend() : api::EmbedderBackend::Fastembed;
    const QString model = client && !client->embedderModel().isEmpty() ? client->embedderModel() : api::defaultModel(backend);
    return u"Backend: "_s + api::displayLabel(backend) + u" · "_s + model;
}

QCoro::Task<> ModelManagerState::load()
{
    // Values set here are what the file holds, not a choice of the user: nothing is written.
    const LocalLlmConfigPatcher::Values values = LocalLlmConfigPatcher::readCurrent(m_setup.configPath);
    // value_or keeps the current field when the file lacks a key, so a first load without the
    // table leaves the switch off and the paths empty.
    m_enabled = values.enabled.value_or(m_enabled);
    m_modelPath = values.modelPath.value_or(m_modelPath);
    m_binaryPath = values.binaryPath.value_or(m_binaryPath);
    // Searched again on every load, so an install made while the page was hidden shows on its next
    // load.
    m_llamaServer = findLlamaServer(m_binaryPath, m_setup.llamaServerPaths);
    m_models->setFiles(listLocalModels(m_setup.modelsFolder));
    m_models->setActivePath(m_modelPath);
    Q_EMIT changed();
    co_return;
}

void ModelManagerState::persist()
{
    // The active row moves before the save, so the list shows the choice even when the write then
    // fails.
    m_models->setActivePath(m_modelPath);
    Q_EMIT changed();
    // The values are copied now, so the action writes what was chosen at this moment; the QPointer
    // lets the body skip the state if it has been destroyed.
    const QPointer<ModelManagerState> self(this);
    const bool enabled = m_enabled;
    const QString model = m_modelPath;
    const QString configPath = m_setup.configPath;
    // Written on the main thread: the action has ended when this returns.
    runAction(saveAction, [self, enabled, model, configPath]() -> QCoro::Task<ActionOutcome> {
        const engine::SaveResult error = LocalLlmConfigPatcher::write(enabled, model, configPath);
        if (self) {
            // A success clears an earlier error; a failure leaves the restart prompt as it was.
            self->m_patchError = error ? std::optional(error->description()) : std::nullopt;
            if (!error)
                self->m_restart->raise();
            Q_EMIT self->changed();
        }
        co_return error ? ActionOutcome::failure(u"Could not save the local model settings: "_s + error->description())
                        : ActionOutcome::success();
    });
}

void ModelManagerState::setLocalLlmEnabled(bool on)
{
    // Setting the switch to its current value writes nothing.
    if (on == m_enabled)
        return;
    m_enabled = on;
    persist();
}

void ModelManagerState::useModel(const QString &path)
{
    // No equality check: choosing the model already set saves again and raises the restart prompt
    // again.
    m_modelPath = path;
    persist();
}

void ModelManagerState::clearModel()
{
    // An empty path is saved as no model; the view then shows the auto-detect text.
    useModel(QString());
}

QCoro::Task<> ModelManagerState::chooseModel()
{
    if (!m_chooser)
        co_return;
    QPointer<ModelManagerState> self(this);
    // After the dialog the state may be gone, so self is checked; a cancelled dialog gives no
    // value and changes nothing.
    const std::optional<QString> path = co_await m_chooser();
    if (!self || !path)
        co_return;
    useModel(*path);
}

void ModelManagerState::restartNow()
{
    m_restart->restartNow();
}

void ModelManagerState::openModelsFolder()
{
    // The result of mkpath is not checked; the folder is handed to the desktop either way.
    QDir().mkpath(m_setup.modelsFolder);
    if (DesktopOpener *desktop = environment().desktop)
        desktop->open(QUrl::fromLocalFile(m_setup.modelsFolder));
}

void ModelManagerState::configureInSettings()
{
    if (Navigator *navigator = environment().navigator)
        navigator->open(u"Settings"_s);
}

} // namespace olvane::pages
