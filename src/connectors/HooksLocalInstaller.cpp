/*
 * Manages the CLI's hook commands in a client's JSON settings file, one per entry of
 * managedEvents, at home or project scope. commands builds the expected command lines in
 * managedEvents order, and detect and install rely on that index alignment. install and uninstall
 * go through edit, which reads and parses the file and lets upsert or remove change the JSON for
 * each event. edit writes only when something changed, after a timestamped backup. A command
 * belongs to this installer only when isManagedCommand accepts it, so entries from other tools are
 * kept.
 */
#include "connectors/HooksLocalInstaller.h"

#include "connectors/ConfigFileIo.h"
#include "connectors/ShellWords.h"
#include "engine/ChildProcess.h"
#include "engine/SafeFile.h"
#include "engine/Trim.h"

#include <QDir>
#include <QFileInfo>

namespace olvane::connectors {

namespace {

const QString Hooks = QStringLiteral("hooks");
const QString Command = QStringLiteral("command");
// This is shown as the settings path when there is none; install also reports it as the path when
// no project folder is set.
const QString NoPath = QStringLiteral("\u2014");

QString tookTooLong()
{
    return QStringLiteral("the preview took too long");
}

bool isManagedEntry(const model::JsonValue &entry)
{
    const model::JsonValue *command = entry.find(Command);
    // An entry whose command is missing or is not a string is never treated as managed.
    return command && command->isString() && HooksLocalInstaller::isManagedCommand(command->text());
}

model::JsonValue desiredEntry(const ManagedEvent &event, const QString &command)
{
    // These are the three members that entriesEqual compares; the timeout comes from the event.
    return model::JsonValue::object({{QStringLiteral("type"), model::JsonValue::string(QStringLiteral("command"))},
                              {Command, model::JsonValue::string(command)},
                              {QStringLiteral("timeout"), model::JsonValue::integer(event.timeout)}});
}

// The event's groups when "hooks" is an object and the event holds an array of objects.
const model::JsonValue *eventGroups(const model::JsonValue &settings, const QString &eventKey)
{
    // Any other shape gives null, so callers treat such a file as holding no hook for the event.
    const model::JsonValue *hooks = settings.find(Hooks);
    if (!hooks || !hooks->isObject())
        return nullptr;
    const model::JsonValue *groups = hooks->find(eventKey);
    return groups && groups->isArrayOfObjects() ? groups : nullptr;
}

// Calls visit with the entry list of every group whose "hooks" is an array of objects.
template<typename Visit>
void forEachEntryList(model::JsonValue &groups, Visit visit)
{
    // visit gets the list by reference and may replace it; groups of any other shape are passed
    // over.
    for (model::JsonValue &group : groups.items()) {
        model::JsonValue *entries = group.find(Hooks);
        if (entries && entries->isArrayOfObjects())
            visit(entries->items());
    }
}

std::optional<QString> stringMember(const model::JsonValue &entry, const QString &key)
{
    const model::JsonValue *value = entry.find(key);
    return value && value->isString() ? std::optional(value->text()) : std::nullopt;
}

} // namespace

QString hookClientRawValue(HookClient client)
{
    // Any client value other than ClaudeCode yields codex.
    return client == HookClient::ClaudeCode ? QStringLiteral("claude-code") : QStringLiteral("codex");
}

QList<HookClient> allHookClients()
{
    return {HookClient::ClaudeCode, HookClient::Codex};
}

const QList<ManagedEvent> &managedEvents()
{
    static const QList<ManagedEvent> events{
        {QStringLiteral("session-start"), QStringLiteral("SessionStart"), 10,
         QStringLiteral("On session start: your full brief (memory blocks + recent relevant context).")},
        {QStringLiteral("user-prompt-submit"), QStringLiteral("UserPromptSubmit"), 5,
         QStringLiteral("Every turn: a short block of memory relevant to what you just wrote.")},
        {QStringLiteral("stop"), QStringLiteral("Stop"), 5,
         QStringLiteral("On response completion: injects nothing, triggers the transcript read.")},
        {QStringLiteral("pre-compact"), QStringLiteral("PreCompact"), 5,
         QStringLiteral("Before compaction: asks that the already-retrieved memory block not be discarded.")},
    };
    return events;
}

QString hookStatusRawValue(HookStatus status)
{
    switch (status) {
    case HookStatus::NotInstalled: return QStringLiteral("notinstalled");
    case HookStatus::Installed: return QStringLiteral("installed");
    case HookStatus::Partial: return QStringLiteral("partial");
    case HookStatus::Outdated: return QStringLiteral("outdated");
    case HookStatus::Unreadable: return QStringLiteral("unreadable");
    }
    // This is reached only for a value outside the enum, and the caller then gets an empty string.
    return QString();
}

QString HooksInstallerError::description() const
{
    switch (kind) {
    case Kind::UnreadableSettings:
        return path + QStringLiteral(" is not valid JSON. Olvane won't touch it: fix it or restore a backup and try again.");
    case Kind::CannotWriteSettings: return QStringLiteral("Could not write ") + path + QStringLiteral(": ") + reason;
    case Kind::CliNotFound: return QStringLiteral("Olvane binary not found at ") + path + QStringLiteral(". Try reinstalling the app.");
    case Kind::PreviewFailed: return QStringLiteral("Could not run ") + path + QStringLiteral(": ") + reason;
    }
    return QString();
}

HooksLocalInstaller::HooksLocalInstaller(ClientEnvironment env)
    : m_env(std::move(env))
{
}

std::optional<QString> HooksLocalInstaller::settingsPath(HookScope scope, HookClient client, const QString &projectDirectory) const
{
    // An empty base, such as project scope with no folder chosen, gives no path.
    const QString base = scope == HookScope::Home ? m_env.home : projectDirectory;
    if (base.isEmpty())
        return std::nullopt;
    return QDir(base).filePath(client == HookClient::ClaudeCode ? QStringLiteral(".claude/settings.json")
                                                                : QStringLiteral(".codex/hooks.json"));
}

QString HooksLocalInstaller::cliBinaryPath() const
{
    // When findOwnExecutable yields nothing, the path beside the running executable is used, or
    // installBinDir when that path is unknown. That path is returned even if no file is there, so
    // callers check isExecutableFile.
    const QString found = m_env.findOwnExecutable({QStringLiteral("olvane-cli"), QStringLiteral("olvane")});
    if (!found.isEmpty())
        return found;
    const QString folder = m_env.executablePath.isEmpty() ? m_env.installBinDir : m_env.executableDir();
    return QDir(folder).filePath(QStringLiteral("olvane-cli"));
}

QString HooksLocalInstaller::engineConfigPath() const
{
    return m_env.home + QStringLiteral("/.olvane/config.toml");
}

QStringList HooksLocalInstaller::commands(const QString &binary, HookClient client) const
{
    QStringList result;
    for (const ManagedEvent &event : managedEvents()) {
        // This makes one line per event in managedEvents order. For example, event stop for the
        // codex client gives "<quoted binary> hook stop --client codex --config <quoted config
        // path>". detect compares commands by this index.
        result.append(shellQuote(binary) + QStringLiteral(" hook ") + event.cliName + QStringLiteral(" --client ")
                      + hookClientRawValue(client) + QStringLiteral(" --config ") + shellQuote(engineConfigPath()));
    }
    return result;
}

bool HooksLocalInstaller::isManagedCommand(const QString &command)
{
    // Example: "/usr/local/bin/olvane-cli hook stop …" splits into words. The first word, after
    // its last slash and with .exe removed, is olvane-cli, and the second is hook, so the command
    // is managed. Words after hook are not checked, so a command with another binary folder or
    // other flags still counts.
    const QStringList words = splitShellWords(command);
    if (words.size() < 2 || words.at(1) != QLatin1String("hook"))
        return false;
    QString name = words.first().section(QLatin1Char('/'), -1);
    name.remove(QStringLiteral(".exe"));
    return name == QLatin1String("olvane-cli") || name == QLatin1String("olvane") || name == QLatin1String("tavrisa");
}

std::optional<QString> HooksLocalInstaller::existingCommand(const model::JsonValue &settings, const QString &eventKey)
{
    const model::JsonValue *groups = eventGroups(settings, eventKey);
    if (!groups)
        return std::nullopt;
    // The first managed entry in file order wins; later ones are ignored here but dropped by
    // upsert.
    for (const model::JsonValue &group : groups->items()) {
        const model::JsonValue *entries = group.find(Hooks);
        if (!entries || !entries->isArrayOfObjects())
            continue;
        for (const model::JsonValue &entry : entries->items()) {
            if (isManagedEntry(entry))
                return entry.find(Command)->text();
        }
    }
    return std::nullopt;
}

bool HooksLocalInstaller::entriesEqual(const model::JsonValue &a, const model::JsonValue &b)
{
    const auto timeoutOf = [](const model::JsonValue &entry) {
        const model::JsonValue *value = entry.find(QStringLiteral("timeout"));
        return value ? value->toInteger() : std::nullopt;
    };
    // The member counts must match, so an entry with an extra member counts as changed and is
    // rewritten.
    return a.members().size() == b.members().size() && stringMember(a, Command) == stringMember(b, Command)
        && stringMember(a, QStringLiteral("type")) == stringMember(b, QStringLiteral("type")) && timeoutOf(a) == timeoutOf(b);
}

bool HooksLocalInstaller::upsert(model::JsonValue &settings, const ManagedEvent &event, const QString &command)
{
    const model::JsonValue desired = desiredEntry(event, command);
    const model::JsonValue *existingHooks = settings.find(Hooks);
    // The work is done on copies. A hooks value that is missing or not an object, or an event
    // value that is missing or not an array of objects, is replaced, and that replacement alone
    // counts as a change.
    model::JsonValue hooks = existingHooks && existingHooks->isObject() ? *existingHooks : model::JsonValue::object();
    const model::JsonValue *existingGroups = hooks.find(event.settingsKey);
    model::JsonValue groups = existingGroups && existingGroups->isArrayOfObjects() ? *existingGroups : model::JsonValue::array();

    bool changed = !existingHooks || !existingHooks->isObject() || !existingGroups || !existingGroups->isArrayOfObjects();
    bool placed = false;
    forEachEntryList(groups, [&](std::vector<model::JsonValue> &entries) {
        std::vector<model::JsonValue> kept;
        for (const model::JsonValue &entry : entries) {
            if (!isManagedEntry(entry)) {
                kept.push_back(entry);
            } else if (!placed) {
                placed = true;
                changed = changed || !entriesEqual(entry, desired);
                kept.push_back(desired);
            } else {
                changed = true; // a second managed entry of the event
            }
        }
        entries = std::move(kept);
    });
    // When there is no managed entry anywhere, a new group holding only the desired entry is
    // appended.
    if (!placed) {
        groups.items().push_back(model::JsonValue::object({{Hooks, model::JsonValue::array({desired})}}));
        changed = true;
    }
    // The values are written back even when nothing changed; the return value is what tells edit
    // to skip the write.
    hooks.set(event.settingsKey, groups);
    settings.set(Hooks, hooks);
    return changed;
}

bool HooksLocalInstaller::remove(model::JsonValue &settings, const QString &eventKey)
{
    const model::JsonValue *existing = eventGroups(settings, eventKey);
    if (!existing || existing->items().empty())
        return false;
    model::JsonValue groups = *existing;
    bool changed = false;
    forEachEntryList(groups, [&](std::vector<model::JsonValue> &entries) {
        const auto before = entries.size();
        // Only managed entries are erased; other entries in the same list stay.
        std::erase_if(entries, isManagedEntry);
        changed = changed || entries.size() != before;
    });
    if (!changed)
        return false;
    // Groups whose hooks list is empty after this are dropped, and the event key itself goes when
    // no group is left.
    std::vector<model::JsonValue> remaining;
    for (const model::JsonValue &group : groups.items()) {
        const model::JsonValue *entries = group.find(Hooks);
        if (!(entries && entries->isArrayOfObjects() && entries->items().empty()))
            remaining.push_back(group);
    }
    // The dereference is safe because eventGroups has found an object under hooks.
    model::JsonValue hooks = *settings.find(Hooks);
    if (remaining.empty())
        hooks.remove(eventKey);
    else
        hooks.set(eventKey, model::JsonValue::array(std::move(remaining)));
    settings.set(Hooks, hooks);
    return true;
}

HookDetection HooksLocalInstaller::detect(HookScope scope, HookClient client, const QString &projectDirectory) const
{
    HookDetection detection;
    detection.commands = commands(cliBinaryPath(), client);
    const auto path = settingsPath(scope, client, projectDirectory);
    // The expected commands and the path are filled in even when the file cannot be checked.
    detection.settingsPath = path.value_or(NoPath);
    if (!path)
        return detection;
    const ConfigFileContent content = readConfigFile(*path);
    // A missing or empty file, like a missing path, returns with the status HookDetection starts
    // with.
    if (content.state == ConfigFileContent::State::Missing)
        return detection;
    if (content.state == ConfigFileContent::State::Unreadable) {
        detection.status = HookStatus::Unreadable;
        return detection;
    }
    if (content.bytes.isEmpty())
        return detection;
    const auto settings = model::parseJson(content.bytes);
    // JSON that does not parse, or a top-level value that is not an object, reads as Unreadable.
    if (!settings || !settings->isObject()) {
        detection.status = HookStatus::Unreadable;
        return detection;
    }
    bool outdated = false;
    for (qsizetype i = 0; i < managedEvents().size(); ++i) {
        const auto command = existingCommand(*settings, managedEvents().at(i).settingsKey);
        if (!command)
            continue;
        detection.installedEvents.append(managedEvents().at(i).cliName);
        outdated = outdated || *command != detection.commands.at(i);
    }
    // Example: with four events and three found, the status is Partial whatever their commands
    // are. Only when all four are found does a single differing command make it Outdated.
    if (detection.installedEvents.isEmpty())
        detection.status = HookStatus::NotInstalled;
    else if (detection.installedEvents.size() < managedEvents().size())
        detection.status = HookStatus::Partial;
    else
        detection.status = outdated ? HookStatus::Outdated : HookStatus::Installed;
    return detection;
}

template<typename Mutate>
model::Result<bool, HooksInstallerError> HooksLocalInstaller::edit(const QString &path, Mutate mutate) const
{
    const ConfigFileContent content = readConfigFile(path);
    // Unreadable bytes, bad JSON and a non-object top level all give the same error and leave the
    // file untouched.
    const HooksInstallerError unreadable{HooksInstallerError::Kind::UnreadableSettings, path, QString()};
    if (content.state == ConfigFileContent::State::Unreadable)
        return unreadable;
    model::JsonValue settings = model::JsonValue::object();
    // An empty file is edited as an empty object.
    if (!content.bytes.isEmpty()) {
        const auto parsed = model::parseJson(content.bytes);
        if (!parsed || !parsed->isObject())
            return unreadable;
        settings = *parsed;
    }
    // When nothing changed there is no backup and no write, and the result is false.
    if (!mutate(settings))
        return false;
    // The backup's result is ignored, and a file that did not exist gets no backup.
    if (content.exists())
        makeTimestampedBackup(path);
    // This creates the parent folder, for example the client's dot-folder in a new project.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString error = writeFileAtomically(path, model::writeJson(settings));
    if (!error.isEmpty())
        return HooksInstallerError{HooksInstallerError::Kind::CannotWriteSettings, path, error};
    return true;
}

model::Result<bool, HooksInstallerError> HooksLocalInstaller::install(HookScope scope, HookClient client,
                                                                 const QString &projectDirectory) const
{
    const auto path = settingsPath(scope, client, projectDirectory);
    if (!path)
        return HooksInstallerError{HooksInstallerError::Kind::CannotWriteSettings, NoPath, QStringLiteral("no project folder selected")};
    const QString binary = cliBinaryPath();
    // The CLI must be executable before any file is touched, because the commands name it.
    if (!isExecutableFile(binary))
        return HooksInstallerError{HooksInstallerError::Kind::CliNotFound, binary, QString()};
    const QStringList lines = commands(binary, client);
    return edit(*path, [&](model::JsonValue &settings) {
        bool changed = false;
        for (qsizetype i = 0; i < managedEvents().size(); ++i)
            changed = upsert(settings, managedEvents().at(i), lines.at(i)) || changed;
        return changed;
    });
}

model::Result<bool, HooksInstallerError> HooksLocalInstaller::uninstall(HookScope scope, HookClient client,
                                                                   const QString &projectDirectory) const
{
    const auto path = settingsPath(scope, client, projectDirectory);
    // A missing file or a missing path is not an error: there is nothing to remove, the result is
    // false and no file is created.
    if (!path || readConfigFile(*path).state == ConfigFileContent::State::Missing)
        return false;
    return edit(*path, [](model::JsonValue &settings) {
        bool changed = false;
        for (const ManagedEvent &event : managedEvents())
            changed = remove(settings, event.settingsKey) || changed;
        const model::JsonValue *hooks = settings.find(Hooks);
        // A hooks object left empty is removed as well, so the settings keep no empty hooks key.
        if (hooks && hooks->isObject() && hooks->members().empty())
            settings.remove(Hooks);
        return changed;
    });
}

QStringList HooksLocalInstaller::previewArguments(const QString &event, HookClient client) const
{
    return {QStringLiteral("hook"), event, QStringLiteral("--client"), hookClientRawValue(client), QStringLiteral("--print-only"),
            QStringLiteral("--config"), engineConfigPath()};
}

QCoro::Task<model::Result<QString, HooksInstallerError>> HooksLocalInstaller::previewInjection(QString event, HookClient client,
                                                                                          std::chrono::milliseconds timeout) const
{
    const QString binary = cliBinaryPath();
    if (!isExecutableFile(binary))
        co_return HooksInstallerError{HooksInstallerError::Kind::CliNotFound, binary, QString()};
    const engine::ChildProcessResult result = co_await engine::runChildProcess(binary, previewArguments(event, client), timeout);
    // The exit status is not looked at: any run that finished returns its output.
    switch (result.outcome) {
    case engine::ChildProcessResult::Outcome::FailedToStart:
        co_return HooksInstallerError{HooksInstallerError::Kind::PreviewFailed, binary, result.errorString};
    case engine::ChildProcessResult::Outcome::TimedOut:
        co_return HooksInstallerError{HooksInstallerError::Kind::CannotWriteSettings, binary, tookTooLong()};
    case engine::ChildProcessResult::Outcome::Finished:
        break;
    }
    // Output that is not valid UTF-8 becomes an empty string; a byte order mark is dropped, and
    // surrounding blanks and line breaks are trimmed.
    co_return engine::trimmed(engine::decodeUtf8Strict(result.standardOutput, engine::ByteOrderMark::Drop).value_or(QString()),
                              engine::Trim::BlanksAndLineBreaks);
}

} // namespace olvane::connectors
