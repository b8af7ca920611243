#include "pages/settings/EngineSwitchSettings.h"

#include "engine/config/McpProfileConfigPatcher.h"
#include "engine/config/ServerHostConfigPatcher.h"

namespace olvane::pages {

namespace {

// Compared as exact text: a host reads as on only when it equals this string, so any other value,
// such as "localhost", reads as off.
const QString everyInterface = QStringLiteral("0.0.0.0");
const QString loopbackOnly = QStringLiteral("127.0.0.1");

} // namespace

EngineSwitchSettings::EngineSwitchSettings(QString key, QString what, Reader read, Writer write, const PageEnvironment &environment,
                                           DelayScheduler scheduler, QObject *parent)
    : QObject(parent)
    , m_key(std::move(key))
    , m_what(std::move(what))
    , m_read(std::move(read))
    , m_write(std::move(write))
    , m_engine(environment.engine)
    , m_actions(environment.actions)
    , m_status(new SaveStatus(savedShownFor, std::move(scheduler), this))
{
    // Relays the save status's changes, so a view needs to follow only this object's changed
    // signal.
    connect(m_status, &SaveStatus::changed, this, &EngineSwitchSettings::changed);
}

EngineSwitchSettings *EngineSwitchSettings::lanAccess(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent)
{
    return new EngineSwitchSettings(
        QStringLiteral("settings/lan-access/save"), QStringLiteral("the LAN access setting"),
        [] { return engine::ServerHostConfigPatcher::readCurrentHost() == everyInterface; },
        [](bool on) { return engine::ServerHostConfigPatcher::setHost(on ? everyInterface : loopbackOnly); }, environment,
        std::move(scheduler), parent);
}

EngineSwitchSettings *EngineSwitchSettings::mcpAdvancedTools(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent)
{
    using engine::McpProfileConfigPatcher;
    return new EngineSwitchSettings(
        QStringLiteral("settings/mcp-tools/save"), QStringLiteral("the MCP tools setting"),
        [] { return McpProfileConfigPatcher::readCurrent() == McpProfileConfigPatcher::Profile::Full; },
        [](bool on) {
            return McpProfileConfigPatcher::write(on ? McpProfileConfigPatcher::Profile::Full
                                                     : McpProfileConfigPatcher::Profile::Personal);
        },
        environment, std::move(scheduler), parent);
}

void EngineSwitchSettings::setOn(bool on)
{
    // No signal when the value does not change, so repeated clicks cause no redraw.
    if (on == m_on)
        return;
    m_on = on;
    Q_EMIT changed();
}

void EngineSwitchSettings::hydrate()
{
    // Emits even when the value read equals the old one, so a view always redraws after hydrating.
    m_on = m_read();
    Q_EMIT changed();
}

void EngineSwitchSettings::save()
{
    // The value is copied now, and the writer is captured by value, so a setOn made while the save
    // runs does not change what gets written.
    const bool on = m_on;
    runTableSave(
        m_actions, m_status, m_key, m_what, [write = m_write, on] { return write(on); }, engineRestart(m_actions, m_engine, m_status));
}

QString teammatesAddress(const QString &baseUrl, const std::optional<QString> &lanAddress)
{
    const QStringList pieces = baseUrl.split(u':', Qt::SkipEmptyParts);
    const QStringList tail = pieces.isEmpty() ? QStringList() : pieces.last().split(u'/', Qt::SkipEmptyParts);
    QString port = tail.isEmpty() ? QString() : tail.first();
    // Without a port of its own the base URL leaves the host name here; the engine's default applies.
    bool numeric = false;
    port.toUInt(&numeric);
    if (!numeric || pieces.size() < 2)
        port = QStringLiteral("8080");
    // When no LAN address is known, a placeholder fills the host part instead.
    return QStringLiteral("http://%1:%2/mcp").arg(lanAddress.value_or(QStringLiteral("<this-computer-IP>")), port);
}

} // namespace olvane::pages
