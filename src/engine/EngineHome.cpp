#include "engine/EngineHome.h"

#include "engine/BuildFlavour.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace olvane::engine {

EngineHome::EngineHome(const QString &homePath)
{
    const QString home = homePath.isEmpty() ? QDir::homePath() : homePath;
    m_olvaneDir = QDir(home).filePath(isEnterpriseBuild() ? QStringLiteral(".olvane-enterprise") : QStringLiteral(".olvane"));
    m_configPath = QDir(m_olvaneDir).filePath(QStringLiteral("config.toml"));
    m_serverLogPath = QDir(m_olvaneDir).filePath(QStringLiteral("server.log"));

    const QDir appDir(QCoreApplication::applicationDirPath());
    const QFileInfo server(appDir.filePath(QStringLiteral("olvane-server")));
    m_serverBinaryPath = server.isFile() && server.isExecutable() ? server.filePath()
                                                                  : appDir.filePath(QStringLiteral("tavrisa-mcp"));
}

bool EngineHome::prepareFirstRun()
{
    QDir().mkpath(m_olvaneDir);
    return !QFileInfo::exists(m_configPath);
}

} // namespace olvane::engine
