/*
 * Starts a private session bus, then runs secret_service_stub.py with that bus's address in its
 * environment only, optionally locked. The script keeps its items in a JSON file in a temporary
 * folder, which items() parses. The destructor kills the script while it still runs.
 */
#include "support/SecretServiceStandIn.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcessEnvironment>

namespace olvane::test {

SecretServiceStandIn::~SecretServiceStandIn()
{
    // Only a started service is killed and waited for, so a failed start leaves nothing to end.
    if (m_service.state() != QProcess::NotRunning) {
        m_service.kill();
        m_service.waitForFinished();
    }
}

bool SecretServiceStandIn::start(bool locked)
{
    // The bus must be up first; its address goes only to the service's environment, not this
    // process's.
    if (!m_bus.start())
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(m_bus.address()));
    m_service.setProcessEnvironment(environment);
    m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The script writes its items to this file; items() reads the same path.
    QStringList arguments{qEnvironmentVariable("OLVANE_SOURCE_DIR") + QStringLiteral("/tests/support/secret_service_stub.py"),
                          m_folder.filePath(QStringLiteral("items.json"))};
    if (locked)
        arguments.append(QStringLiteral("--locked"));
    // The distribution's interpreter carries the D-Bus bindings.
    m_service.start(QStringLiteral("/usr/bin/python3"), arguments);
    // Waits up to 10 seconds for a first line that is exactly "ready".
    return m_service.waitForReadyRead(10000) && m_service.readLine().trimmed() == "ready";
}

QJsonObject SecretServiceStandIn::items() const
{
    QFile file(m_folder.filePath(QStringLiteral("items.json")));
    // A missing file or JSON that is not an object yields an empty object.
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

} // namespace olvane::test
