/*
 * Installs the engine's plugin package for a client: the helper's export runs into a uniquely
 * named temporary folder, the package is copied into the client's folder and, for Codex,
 * registered in the marketplace JSON. ExportFolder and EarlierPackage are scope guards. The
 * temporary folder is removed whenever installPlugin returns. Whatever was at the destination is
 * moved aside and put back unless replaced() is called as the very last step. The marketplace
 * helpers go through readMarketplace, which refuses any document whose "plugins" is not an array
 * of objects, so a file it cannot make sense of is never rewritten.
 */
#include "connectors/PluginLocalInstaller.h"

#include "connectors/ConfigFileIo.h"
#include "connectors/HooksLocalInstaller.h"
#include "model/OrderedJson.h"
#include "engine/ChildProcess.h"
#include "engine/SafeFile.h"
#include "engine/Trim.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <filesystem>

namespace olvane::connectors {

namespace {

const QString Plugins = QStringLiteral("plugins");
// This is both the folder name the export produces and the "name" matched in the marketplace, so
// dropOurPlugin finds exactly the entries pluginEntry writes.
const QString PluginName = QStringLiteral("olvane");

// Removes whatever is at the path; a link is removed itself, never what it points to. False when
// something is left there.
bool removePath(const QString &path)
{
    // isDir follows links, so the link test has to come first; checked the other way round, a link
    // to a folder would have its target emptied.
    const QFileInfo info(path);
    if (info.isSymLink() || info.isFile())
        return QFile::remove(path);
    if (info.isDir())
        return QDir(path).removeRecursively();
    // Nothing there counts as success, so removing an absent package is not an error for uninstall
    // or the guards.
    return true;
}

// The export folder goes when the install ends, however it ends.
struct ExportFolder {
    QString path;
    // Runs on every co_return of installPlugin once the path is set, including each error return;
    // a failed removal is ignored.
    ~ExportFolder() { removePath(path); }
};

// What an install finds at the package's destination, set aside beside it while the new package
// goes in: put back when the install fails, deleted once it succeeded.
class EarlierPackage
{
public:
    explicit EarlierPackage(QString destination)
        : m_destination(std::move(destination))
    {
        // exists() follows links, so a dangling link is tested separately and still counts as
        // something to set aside.
        const QFileInfo found(m_destination);
        if (!found.exists() && !found.isSymLink())
            return;
        // For a destination ending in plugins/olvane this is plugins/.olvane.previous, a sibling
        // in the same folder.
        const QString aside = found.dir().filePath(QLatin1Char('.') + found.fileName() + QStringLiteral(".previous"));
        removePath(aside); // left by an install that never ended
        // When the rename fails the earlier package is deleted outright, so a later failure leaves
        // nothing at the destination rather than the old package.
        if (QDir().rename(m_destination, aside))
            m_aside = aside;
        else
            removePath(m_destination);
    }
    ~EarlierPackage()
    {
        // Not replaced: any partial copy is removed first, so the rename back finds the
        // destination free.
        if (!m_replaced) {
            removePath(m_destination);
            if (!m_aside.isEmpty())
                QDir().rename(m_aside, m_destination);
        } else if (!m_aside.isEmpty()) {
            removePath(m_aside);
        }
    }
    // Copying is deleted because two guards would both restore or both delete the same aside
    // folder.
    EarlierPackage(const EarlierPackage &) = delete;
    EarlierPackage &operator=(const EarlierPackage &) = delete;

    void replaced() { m_replaced = true; }

private:
    QString m_destination;
    QString m_aside;
    bool m_replaced = false;
};

QString copyTree(const QString &from, const QString &to)
{
    std::error_code error;
    // copy_symlinks copies links as links, not their targets. No overwrite option is given, so an
    // existing file at the destination would fail the copy; EarlierPackage has cleared it by then.
    std::filesystem::copy(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, error);
    // An empty string means the copy succeeded.
    return error ? QString::fromStdString(error.message()) : QString();
}

model::JsonValue pluginEntry()
{
    const auto text = [](const char *value) { return model::JsonValue::string(QString::fromLatin1(value)); };
    return model::JsonValue::object({
        {QStringLiteral("name"), model::JsonValue::string(PluginName)},
        {QStringLiteral("source"), model::JsonValue::object({{QStringLiteral("source"), text("local")},
                                                      {QStringLiteral("path"), text("./.codex/plugins/olvane")}})},
        {QStringLiteral("policy"), model::JsonValue::object({{QStringLiteral("installation"), text("AVAILABLE")},
                                                      {QStringLiteral("authentication"), text("ON_INSTALL")}})},
        {QStringLiteral("category"), text("Productivity")},
        {QStringLiteral("interface"), model::JsonValue::object({{QStringLiteral("displayName"), text("Olvane")}})},
    });
}

// The marketplace document when it is an object whose "plugins" is an array of objects; else why
// not in *why (when given).
std::optional<model::JsonValue> readMarketplace(const ConfigFileContent &content, QString *why = nullptr)
{
    const auto fail = [why](const QString &reason) -> std::optional<model::JsonValue> {
        if (why)
            *why = reason + QStringLiteral(", so Olvane leaves it untouched. Fix it and try again");
        return std::nullopt;
    };
    // A missing file fails here too, which is why removeMarketplaceEntry treats a missing
    // marketplace as nothing to do.
    if (content.state != ConfigFileContent::State::Read)
        return fail(QStringLiteral("the file cannot be read (%1)").arg(content.error));
    auto document = model::parseJson(content.bytes);
    if (!document || !document->isObject())
        return fail(QStringLiteral("the file is not a valid JSON object"));
    const model::JsonValue *plugins = document->find(Plugins);
    if (!plugins || !plugins->isArrayOfObjects())
        return fail(QStringLiteral("\"plugins\" is not a list of objects"));
    return document;
}

// True when the document listed our plugin.
bool dropOurPlugin(model::JsonValue &document)
{
    const auto ours = [](const model::JsonValue &plugin) {
        const model::JsonValue *name = plugin.find(QStringLiteral("name"));
        // An entry without a string "name" is never ours and is kept.
        return name && name->isString() && name->text() == PluginName;
    };
    // Precondition: the document has a "plugins" array, as readMarketplace or
    // writeMarketplaceEntry guarantees. Every matching entry is erased, so duplicates all go.
    return std::erase_if(document.find(Plugins)->items(), ours) > 0;
}

// The reason when the file could not be written.
QString writeMarketplace(const QString &path, const model::JsonValue &document)
{
    // Keys come out sorted, so a rewritten file keeps the user's content but not the order of its
    // keys.
    return writeFileAtomically(path, model::writeJson(document, {.sortKeys = true, .escapeSlashes = true}));
}

} // namespace

QString PluginInstallError::description() const
{
    switch (kind) {
    // For CliNotFound the detail is the helper's path; for the other kinds it is the reason.
    case Kind::CliNotFound: return QStringLiteral("Olvane binary not found at ") + detail + QStringLiteral(". Try reinstalling the app.");
    case Kind::ExportFailed: return QStringLiteral("Could not generate the plugin package: ") + detail;
    case Kind::CopyFailed: return QStringLiteral("Could not install the plugin: ") + detail;
    case Kind::RegisterFailed: return QStringLiteral("Could not register the plugin: ") + detail;
    case Kind::RemoveFailed: return QStringLiteral("Could not remove the plugin: ") + detail;
    }
    return QString();
}

PluginLocalInstaller::PluginLocalInstaller(ClientEnvironment env, QString tempDir)
    : m_env(std::move(env))
    , m_tempDir(tempDir.isEmpty() ? QDir::tempPath() : std::move(tempDir))
{
}

QString PluginLocalInstaller::marketplacePath() const
{
    return m_env.homeFile(QStringLiteral(".agents/plugins/marketplace.json"));
}

std::optional<QString> PluginLocalInstaller::destinationFor(const QString &appId) const
{
    // Only these two ids have a package. Any other id gives nothing, which install and uninstall
    // treat as success with nothing done.
    if (appId == QLatin1String("codex"))
        return m_env.homeFile(QStringLiteral(".codex/plugins/olvane"));
    if (appId == QLatin1String("cursor"))
        return m_env.homeFile(QStringLiteral(".cursor/plugins/local/olvane"));
    return std::nullopt;
}

QCoro::Task<std::optional<PluginInstallError>> PluginLocalInstaller::install(QString appId, QString serverConfigPath) const
{
    const auto destination = destinationFor(appId);
    if (!destination)
        co_return std::nullopt;
    // Only Codex is registered in the marketplace; Cursor only gets the copied package.
    co_return co_await installPlugin(*destination, appId == QLatin1String("codex"), serverConfigPath);
}

QCoro::Task<std::optional<PluginInstallError>> PluginLocalInstaller::installPlugin(QString destination, bool marketplace,
                                                                                   QString serverConfigPath) const
{
    const PluginLocalInstaller self = *this; // `this` may be gone after the export
    // The helper is looked up before anything is created, so a missing helper leaves no temporary
    // folder and no change at the destination.
    const QString cli = HooksLocalInstaller(self.m_env).cliBinaryPath();
    if (!isExecutableFile(cli))
        co_return PluginInstallError{PluginInstallError::Kind::CliNotFound, cli};

    // The UUID keeps concurrent installs from sharing a folder. The guard is set before the export
    // runs, so even a failed or timed-out export's partial output is removed.
    const ExportFolder exportFolder{QDir(self.m_tempDir).filePath(
        QStringLiteral("olvane-plugin-install-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())};
    const QStringList arguments{QStringLiteral("plugin"), QStringLiteral("export"), QStringLiteral("--variant"), QStringLiteral("local"),
                                QStringLiteral("--out"), exportFolder.path, QStringLiteral("--config"), serverConfigPath};
    const engine::ChildProcessResult result = co_await engine::runChildProcess(cli, arguments, self.m_exportTimeLimit);
    if (result.outcome == engine::ChildProcessResult::Outcome::FailedToStart)
        co_return PluginInstallError{PluginInstallError::Kind::ExportFailed, result.errorString};
    if (result.outcome == engine::ChildProcessResult::Outcome::TimedOut)
        co_return PluginInstallError{PluginInstallError::Kind::ExportFailed, QStringLiteral("the export took too long")};
    if (!result.succeeded())
        co_return PluginInstallError{
            PluginInstallError::Kind::ExportFailed,
            engine::trimmed(engine::decodeUtf8Strict(result.standardError, engine::ByteOrderMark::Drop).value_or(QString()),
                            engine::Trim::BlanksAndLineBreaks)};

    const QString package = QDir(exportFolder.path).filePath(PluginName);
    if (!QFileInfo::exists(package))
        co_return PluginInstallError{PluginInstallError::Kind::ExportFailed, QStringLiteral("package not generated at ") + package};
    // The destination is touched only after a successful export. Declared after exportFolder, this
    // guard is destroyed first, while the package is still there.
    EarlierPackage earlier(destination);
    const QString parent = QFileInfo(destination).absolutePath();
    if (!QDir().mkpath(parent))
        co_return PluginInstallError{PluginInstallError::Kind::CopyFailed, QStringLiteral("cannot create the folder ") + parent};
    const QString copyError = copyTree(package, destination);
    if (!copyError.isEmpty())
        co_return PluginInstallError{PluginInstallError::Kind::CopyFailed, copyError};
    // A failure here still restores the earlier package through the guard, and
    // writeMarketplaceEntry leaves the file as it was.
    if (marketplace) {
        if (const std::optional<QString> reason = self.writeMarketplaceEntry())
            co_return PluginInstallError{PluginInstallError::Kind::RegisterFailed, self.marketplacePath() + QStringLiteral(": ") + *reason};
    }
    earlier.replaced();
    co_return std::nullopt;
}

std::optional<PluginInstallError> PluginLocalInstaller::uninstall(const QString &appId) const
{
    const auto destination = destinationFor(appId);
    if (!destination)
        return std::nullopt;
    // The package goes first; when it cannot be removed, the marketplace entry stays and keeps
    // pointing at it.
    if (!removePath(*destination))
        return PluginInstallError{PluginInstallError::Kind::RemoveFailed, *destination + QStringLiteral(" could not be deleted")};
    if (appId == QLatin1String("codex")) {
        if (const std::optional<QString> reason = removeMarketplaceEntry())
            return PluginInstallError{PluginInstallError::Kind::RemoveFailed, marketplacePath() + QStringLiteral(": ") + *reason};
    }
    return std::nullopt;
}

std::optional<QString> PluginLocalInstaller::writeMarketplaceEntry() const
{
    const QString path = marketplacePath();
    const ConfigFileContent content = readConfigFile(path);
    model::JsonValue document;
    // A missing file becomes a new marketplace named "personal" that holds only our entry.
    if (!content.exists()) {
        document = model::JsonValue::object({{QStringLiteral("name"), model::JsonValue::string(QStringLiteral("personal"))},
                                      {Plugins, model::JsonValue::array({pluginEntry()})}});
    } else {
        QString why;
        const auto existing = readMarketplace(content, &why);
        if (!existing)
            return why;
        document = *existing;
        // Any earlier entry of ours is dropped and one appended at the end, so repeated installs
        // keep exactly one.
        dropOurPlugin(document);
        document.find(Plugins)->items().push_back(pluginEntry());
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot create the folder ") + folder;
    const QString backup = path + QStringLiteral(".bak");
    // The first backup stays: a copy never replaces one.
    const bool backedUp = content.exists() && QFile::copy(path, backup);
    const QString failure = writeMarketplace(path, document);
    if (failure.isEmpty())
        return std::nullopt;
    if (backedUp)
        QFile::remove(backup); // the file is as it was
    return failure;
}

std::optional<QString> PluginLocalInstaller::removeMarketplaceEntry() const
{
    auto document = readMarketplace(readConfigFile(marketplacePath()));
    // An unreadable, missing or unrecognised file is left alone and is not reported as a failure.
    if (!document)
        return std::nullopt;
    const bool listed = dropOurPlugin(*document);
    const QString failure = writeMarketplace(marketplacePath(), *document);
    // A file without our entry is rewritten all the same; only one that keeps it is a failure.
    if (failure.isEmpty() || !listed)
        return std::nullopt;
    return failure;
}

} // namespace olvane::connectors
