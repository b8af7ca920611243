#include "pages/settings/EngineSwitchSettings.h"

#include "engine/config/McpProfileConfigPatcher.h"
#include "engine/config/ServerHostConfigPatcher.h"
#include "pages/environment/PageEnvironment.h"

namespace olvane::pages {

namespace {

const QString everyInterface = QStringLiteral("0.0.0.0");
const QString loopbackOnly = QStringLiteral("127.0.0.1");

} // namespace

EngineSwitchSettings::EngineSwitchSettings(Reader read, Writer write, EngineControl *engine, DelayScheduler scheduler,
                                           QObject *parent)
    : QObject(parent)
    , m_read(std::move(read))
    , m_write(std::move(write))
    , m_engine(engine)
    , m_saved(new SavedFlag(savedShownFor, std::move(scheduler), this))
{
    connect(m_saved, &SavedFlag::changed, this, &EngineSwitchSettings::changed);
}

EngineSwitchSettings *EngineSwitchSettings::lanAccess(EngineControl *engine, DelayScheduler scheduler, QObject *parent)
{
    return new EngineSwitchSettings(
        [] { return engine::ServerHostConfigPatcher::readCurrentHost() == everyInterface; },
        [](bool on) { return engine::ServerHostConfigPatcher::setHost(on ? everyInterface : loopbackOnly); }, engine,
        std::move(scheduler), parent);
}

EngineSwitchSettings *EngineSwitchSettings::mcpAdvancedTools(EngineControl *engine, DelayScheduler scheduler, QObject *parent)
{
    using engine::McpProfileConfigPatcher;
    return new EngineSwitchSettings(
        [] { return McpProfileConfigPatcher::readCurrent() == McpProfileConfigPatcher::Profile::Full; },
        [](bool on) {
            return McpProfileConfigPatcher::write(on ? McpProfileConfigPatcher::Profile::Full
                                                     : McpProfileConfigPatcher::Profile::Personal);
        },
        engine, std::move(scheduler), parent);
}

void EngineSwitchSettings::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    Q_EMIT changed();
}

void EngineSwitchSettings::hydrate()
{
    m_on = m_read();
    Q_EMIT changed();
}

void EngineSwitchSettings::save()
{
    m_error.reset();
    if (const engine::SaveResult failed = m_write(m_on)) {
        m_error = failed->description();
        Q_EMIT changed();
        return;
    }
    m_saved->raise();
    if (m_engine)
        m_engine->restart();
    Q_EMIT changed();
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
    return QStringLiteral("http://%1:%2/mcp").arg(lanAddress.value_or(QStringLiteral("<this-computer-IP>")), port);
}

} // namespace olvane::pages
