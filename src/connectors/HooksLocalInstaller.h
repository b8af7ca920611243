#pragma once

#include "connectors/ClientEnvironment.h"
#include "model/OrderedJson.h"
#include "model/Result.h"

#include <QList>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace olvane::connectors {

enum class HookClient { ClaudeCode, Codex };
QString hookClientRawValue(HookClient client); // "claude-code", "codex"
QList<HookClient> allHookClients();

enum class HookScope { Home, Project };

struct ManagedEvent {
    QString cliName;
    QString settingsKey;
    int timeout = 0; // seconds
    QString explanation;
};

// The four events we hook, in the order every list follows.
const QList<ManagedEvent> &managedEvents();

enum class HookStatus { NotInstalled, Installed, Partial, Outdated, Unreadable };
QString hookStatusRawValue(HookStatus status); // "notinstalled", "installed", …

struct HookDetection {
    HookStatus status = HookStatus::NotInstalled;
    QString settingsPath;          // "—" when the scope has no settings file
    QStringList installedEvents;   // cliName of each event whose managed entry was found
    QStringList commands;          // the expected command of each event
};

struct HooksInstallerError {
    enum class Kind { UnreadableSettings, CannotWriteSettings, CliNotFound, PreviewFailed };
    Kind kind = Kind::CannotWriteSettings;
    QString path;
    QString reason;

    QString description() const;
};

// Writes the engine's recall hooks into the hook settings of Claude Code and Codex, finds its
// own entries among the user's, refreshes and removes them, and previews a session's injection.
class HooksLocalInstaller
{
public:
    explicit HooksLocalInstaller(ClientEnvironment env = ClientEnvironment::fromSystem());

    // The settings file, or nothing for the project scope without a folder.
    std::optional<QString> settingsPath(HookScope scope, HookClient client, const QString &projectDirectory = {}) const;

    HookDetection detect(HookScope scope, HookClient client, const QString &projectDirectory = {}) const;
    // True when the file was written, false when it already held exactly our entries.
    model::Result<bool, HooksInstallerError> install(HookScope scope, HookClient client, const QString &projectDirectory = {}) const;
    // True when the file was written, false when it held nothing of ours (or does not exist).
    model::Result<bool, HooksInstallerError> uninstall(HookScope scope, HookClient client, const QString &projectDirectory = {}) const;

    // Runs the helper in print-only mode and returns its trimmed output. Never blocks the caller's
    // thread; past the time-out the helper is stopped.
    QCoro::Task<model::Result<QString, HooksInstallerError>> previewInjection(QString event, HookClient client,
                                                                         std::chrono::milliseconds timeout) const;

    QString cliBinaryPath() const;
    QString engineConfigPath() const; // always the standard data folder's config.toml
    QStringList commands(const QString &binary, HookClient client) const;

    static bool isManagedCommand(const QString &command);
    static std::optional<QString> existingCommand(const model::JsonValue &settings, const QString &eventKey);
    static bool entriesEqual(const model::JsonValue &a, const model::JsonValue &b);
    static bool upsert(model::JsonValue &settings, const ManagedEvent &event, const QString &command);
    static bool remove(model::JsonValue &settings, const QString &eventKey);

private:
    QStringList previewArguments(const QString &event, HookClient client) const;
    template<typename Mutate>
    model::Result<bool, HooksInstallerError> edit(const QString &path, Mutate mutate) const;

    ClientEnvironment m_env;
};

} // namespace olvane::connectors
