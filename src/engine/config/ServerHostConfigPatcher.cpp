#include "engine/config/ServerHostConfigPatcher.h"

#include <QFileInfo>

namespace olvane::engine {

namespace {

const QString serverHeader = QStringLiteral("[server]");
const QString hostKey = QStringLiteral("host");
const QString loopbackHost = QStringLiteral("127.0.0.1");

} // namespace

QString ServerHostConfigPatcher::readCurrentHost(const QString &path)
{
    const auto text = readUtf8File(path);
    if (!text)
        return loopbackHost;
    for (const toml::TableEntry &entry : toml::tableEntries(*text, serverHeader)) {
        if (entry.key != hostKey)
            continue;
        const QString host = tomlValueText(entry.value);
        // Only the first host entry counts, and an empty one such as host = "" still means
        // loopback.
        return host.isEmpty() ? loopbackHost : host;
    }
    return loopbackHost;
}

PatchedText ServerHostConfigPatcher::patchHost(const QString &text, const QString &host)
{
    return toml::setTableKey(text, serverHeader, hostKey, TomlValue(host).toToml(),
                             {.bareKeyLineCounts = true, .appendedTableEndsWithLineBreak = false});
}

SaveResult ServerHostConfigPatcher::setHost(const QString &host, const QString &path)
{
    return patchConfigFile(path, [&](const QString &text) { return patchHost(text, host); });
}

std::optional<QString> ServerHostConfigPatcher::lanIPv4(const QList<Interface> &interfaces)
{
    std::optional<QString> preferred;
    std::optional<QString> fallback;
    for (const Interface &interface : interfaces) {
        const auto flags = interface.flags;
        // Interfaces that are down, not running or loopback never contribute an address.
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        // Only a physical Ethernet or Wi-Fi port with a device link is preferred; bridges and
        // virtual adapters can still supply a fallback.
        const bool port = interface.hasDevice
            && (interface.type == QNetworkInterface::Ethernet || interface.type == QNetworkInterface::Wifi
                || interface.type == QNetworkInterface::Ieee80211);
        for (const QHostAddress &address : interface.addresses) {
            if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback())
                continue;
            std::optional<QString> &slot = port ? preferred : fallback;
            // The first qualifying address of each class wins. An address on an earlier port
            // interface beats any address on a later port interface.
            if (!slot)
                slot = address.toString();
        }
    }
    // Any preferred address beats every fallback; with neither, the result is empty.
    return preferred ? preferred : fallback;
}

QList<ServerHostConfigPatcher::Interface> ServerHostConfigPatcher::systemInterfaces()
{
    QList<Interface> interfaces;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &system : all) {
        Interface interface;
        interface.name = system.name();
        interface.type = system.type();
        interface.flags = system.flags();
        // Bridges, veth pairs and tunnels have no device link in sysfs.
        interface.hasDevice = QFileInfo::exists(QStringLiteral("/sys/class/net/%1/device").arg(system.name()));
        const QList<QNetworkAddressEntry> entries = system.addressEntries();
        for (const QNetworkAddressEntry &entry : entries)
            interface.addresses.append(entry.ip());
        interfaces.append(interface);
    }
    return interfaces;
}

// Its result depends on the machine's current interfaces and the /sys layout.
std::optional<QString> ServerHostConfigPatcher::lanIPv4()
{
    return lanIPv4(systemInterfaces());
}

} // namespace olvane::engine
