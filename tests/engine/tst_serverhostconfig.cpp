/*
 * Tests ServerHostConfigPatcher in three areas: reading the [server] host from TOML text,
 * rewriting that key, and choosing a LAN IPv4 address from a list of interface records. The read
 * and write rows give the file text (null for no file) to the ConfigFixture helpers, together with
 * callables that take the file's path. readBack serves both as the reader and as the check after a
 * save. Expected texts after a save show that only the host line is touched or added.
 * fakeInterface() builds the interface records, so address choice is tested without the machine's
 * real network.
 */
#include "ConfigFixture.h"

#include "engine/config/ServerHostConfigPatcher.h"

#include <QTest>

using namespace olvane::engine;
using olvane::test::ConfigFixture;
using Interface = ServerHostConfigPatcher::Interface;

namespace {

// Wraps the static reader in a callable, so the same object can be handed to checkRead and
// checkSaveAndRead.
const auto readBack = [](const QString &path) { return ServerHostConfigPatcher::readCurrentHost(path); };

// The default flags for a fake interface; rows pass other flags to model a loopback or a port that
// is up but not running.
const auto upRunning = QNetworkInterface::IsUp | QNetworkInterface::IsRunning;

Interface fakeInterface(const char *name, QNetworkInterface::InterfaceType type, bool hasDevice, const char *address,
                    QNetworkInterface::InterfaceFlags flags = upRunning)
{
    Interface record;
    record.name = QLatin1String(name);
    record.type = type;
    record.flags = flags;
    record.hasDevice = hasDevice;
    // Every record lists a link-local IPv6 address before the IPv4 one, so the chooser cannot
    // simply take the first address.
    record.addresses = {QHostAddress(QStringLiteral("fe80::1")), QHostAddress(QLatin1String(address))};
    return record;
}

} // namespace

class ServerHostConfigTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readCurrentHost_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        const QString loopback = QStringLiteral("127.0.0.1");
        QTest::newRow("no file") << QString() << loopback;
        QTest::newRow("default configuration") << olvane::test::defaultTemplate() << loopback;
        QTest::newRow("trailing comment") << QStringLiteral("[server]\nhost = \"0.0.0.0\"   # LAN\n") << QStringLiteral("0.0.0.0");
        QTest::newRow("bare value") << QStringLiteral("[server]\nhost = 0.0.0.0\n") << QStringLiteral("0.0.0.0");
        QTest::newRow("literal string") << QStringLiteral("[server]\nhost = '0.0.0.0'\n") << QStringLiteral("0.0.0.0");
        QTest::newRow("empty value") << QStringLiteral("[server]\nhost = \"\"\nhost = \"0.0.0.0\"\n") << loopback;
        QTest::newRow("commented out, bare key line and first line wins")
            << QStringLiteral("[server]\n# host = \"0.0.0.0\"\nhost\nhost = \"10.0.0.1\"\nhost = \"10.0.0.2\"\n")
            << QStringLiteral("10.0.0.1");
        // Host keys at the top level and in [proxy] do not count; the [server] table here has no
        // host, so the result is loopback.
        QTest::newRow("another table") << QStringLiteral("host = \"0.0.0.0\"\n[proxy]\nhost = \"0.0.0.0\"\n[server]\n") << loopback;
        // CRLF line ends and spaces inside the brackets still match the header and the value.
        QTest::newRow("crlf and spaced header") << QStringLiteral("[ server ]\r\nhost = \"0.0.0.0\"\r\n") << QStringLiteral("0.0.0.0");
    }
    void readCurrentHost()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        olvane::test::checkRead(text, readBack, host);
    }

    void setHost_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QJsonObject>("server");
        const QString tmpl = olvane::test::defaultTemplate();
        const QString all = QStringLiteral("0.0.0.0");
        QTest::newRow("default configuration: only the host line changes")
            << tmpl << all << QString(tmpl).replace(QStringLiteral("\"127.0.0.1\""), QStringLiteral("\"0.0.0.0\""))
            << olvane::test::json(R"({"host":"0.0.0.0","port":8080})");
        // Without a host line, the new one goes directly under the header and before port.
        QTest::newRow("inserted under the header")
            << QStringLiteral("[server]\nport = 8080\n") << all << QStringLiteral("[server]\nhost = \"0.0.0.0\"\nport = 8080\n")
            << olvane::test::json(R"({"host":"0.0.0.0","port":8080})");
        // The commented-out line stays as it was, while the indented bare host with its trailing
        // comment is replaced by a whole assignment.
        QTest::newRow("commented-out and bare host lines")
            << QStringLiteral("[server]\n# host = \"x\"\n  host   # old\nport = 1\n") << all
            << QStringLiteral("[server]\n# host = \"x\"\nhost = \"0.0.0.0\"\nport = 1\n")
            << olvane::test::json(R"({"host":"0.0.0.0","port":1})");
        // With no [server] table, one is appended after a blank line, and the text then ends
        // without a line break.
        QTest::newRow("no table: appended without a final line break")
            << QStringLiteral("[proxy]\nhost = \"a\"\n") << all
            << QStringLiteral("[proxy]\nhost = \"a\"\n\n[server]\nhost = \"0.0.0.0\"")
            << olvane::test::json(R"({"host":"0.0.0.0"})");
        // With no file, the written text begins with a line break, as an append to empty text
        // would.
        QTest::newRow("no file") << QString() << QStringLiteral("127.0.0.1")
                                 << QStringLiteral("\n[server]\nhost = \"127.0.0.1\"")
                                 << olvane::test::json(R"({"host":"127.0.0.1"})");
        // The quote and backslash are escaped inside the basic string, and the rewritten line
        // keeps the file's CRLF ending.
        QTest::newRow("host needing escapes")
            << QStringLiteral("[server]\r\nhost = \"127.0.0.1\"\r\n") << QStringLiteral("a\"b\\")
            << QStringLiteral("[server]\r\nhost = \"a\\\"b\\\\\"\r\n") << olvane::test::json("{\"host\":\"a\\\"b\\\\\"}");
    }
    void setHost()
    {
        QFETCH(QString, before);
        QFETCH(QString, host);
        QFETCH(QString, after);
        QFETCH(QJsonObject, server);
        // The lambda captures the row's host by reference; "server" names the table that is
        // compared with the JSON column after the save.
        olvane::test::checkSaveAndRead(
            before, [&](const QString &path) { return ServerHostConfigPatcher::setHost(host, path); }, readBack, host,
            after, QStringLiteral("server"), server);
    }

    void lanIPv4_data()
    {
        QTest::addColumn<QList<Interface>>("interfaces");
        QTest::addColumn<QString>("address");
        // The loopback record adds IsLoopBack and has no device; the rows below show that it is
        // never chosen.
        const auto loopback = fakeInterface("lo", QNetworkInterface::Loopback, false, "127.0.0.1",
                                        upRunning | QNetworkInterface::IsLoopBack);
        const auto vpn = fakeInterface("tun0", QNetworkInterface::Virtual, false, "10.8.0.2");
        const auto docker = fakeInterface("docker0", QNetworkInterface::Ethernet, false, "172.17.0.1");
        const auto wifi = fakeInterface("wlp2s0", QNetworkInterface::Wifi, true, "192.168.1.20");
        const auto wired = fakeInterface("enp3s0", QNetworkInterface::Ethernet, true, "192.168.1.30");
        const auto wiredDown = fakeInterface("enp4s0", QNetworkInterface::Ethernet, true, "192.168.1.40",
                                         QNetworkInterface::IsUp);
        // wlp2s0 is the only record with a device, so it wins over tun0 and docker0 even though
        // both come before it.
        QTest::newRow("port preferred over vpn and bridge") << QList{loopback, vpn, docker, wifi} << QStringLiteral("192.168.1.20");
        // Between two running records with devices, the one listed first wins: wired over Wi-Fi.
        QTest::newRow("first of two ports") << QList{wired, wifi} << QStringLiteral("192.168.1.30");
        // enp4s0 is up but not running, so it is passed over; docker0, listed before tun0, is then
        // chosen.
        QTest::newRow("port that is not running") << QList{wiredDown, docker, vpn} << QStringLiteral("172.17.0.1");
        QTest::newRow("only a tunnel") << QList{loopback, vpn} << QStringLiteral("10.8.0.2");
        // No candidate gives nullopt, which value_or turns into the empty string in the column.
        QTest::newRow("offline") << QList{loopback} << QString();
        // The lambda replaces the IPv4 address with a second IPv6 one, so this record has no IPv4
        // address at all.
        QTest::newRow("ipv6 only") << QList{[] {
            Interface v6 = fakeInterface("enp3s0", QNetworkInterface::Ethernet, true, "fe80::2");
            return v6;
        }()} << QString();
    }
    void lanIPv4()
    {
        QFETCH(QList<Interface>, interfaces);
        QFETCH(QString, address);
        QCOMPARE(ServerHostConfigPatcher::lanIPv4(interfaces).value_or(QString()), address);
    }

    void lanIPv4OfThisComputerIsAnIPv4Address()
    {
        // This uses the machine's real interfaces, which may offer no LAN address, so the protocol
        // is checked only when one is returned.
        const auto address = ServerHostConfigPatcher::lanIPv4();
        if (address)
            QCOMPARE(QHostAddress(*address).protocol(), QAbstractSocket::IPv4Protocol);
        QVERIFY(!ServerHostConfigPatcher::systemInterfaces().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ServerHostConfigTest)
#include "tst_serverhostconfig.moc"
