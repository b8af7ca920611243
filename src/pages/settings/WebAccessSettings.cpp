#include "pages/settings/WebAccessSettings.h"

#include "engine/config/OAuthConfigPatcher.h"
#include "pages/environment/PageEnvironment.h"

namespace olvane::pages {

QString trimSpacesAndTabs(const QString &text)
{
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

WebAccessSettings::WebAccessSettings(EngineControl *engine, DelayScheduler scheduler, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_saved(new SavedFlag(savedShownFor, std::move(scheduler), this))
{
    connect(m_saved, &SavedFlag::changed, this, &WebAccessSettings::changed);
}

void WebAccessSettings::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Q_EMIT changed();
}

void WebAccessSettings::setIssuer(const QString &issuer)
{
    if (issuer == m_issuer)
        return;
    m_issuer = issuer;
    Q_EMIT changed();
}

bool WebAccessSettings::issuerLooksLocal() const
{
    const QString issuer = trimSpacesAndTabs(m_issuer);
    return issuer.contains(QLatin1String("127.0.0.1")) || issuer.contains(QLatin1String("localhost"))
        || issuer.contains(QLatin1String("0.0.0.0"));
}

std::optional<QString> WebAccessSettings::warning() const
{
    if (!m_enabled)
        return std::nullopt;
    if (trimSpacesAndTabs(m_issuer).isEmpty())
        return QStringLiteral("No public URL set — web assistants can only connect if a reverse proxy supplies X-Forwarded-* headers.");
    if (issuerLooksLocal())
        return QStringLiteral("This looks like a local address. Web assistants connect from the cloud and cannot reach "
                              "localhost — use the public tunnel/proxy URL.");
    return std::nullopt;
}

void WebAccessSettings::hydrate()
{
    const engine::OAuthSettings current = engine::OAuthConfigPatcher::readCurrent();
    m_enabled = current.enabled;
    m_issuer = current.issuer;
    Q_EMIT changed();
}

void WebAccessSettings::save()
{
    m_error.reset();
    engine::OAuthSettings settings = engine::OAuthConfigPatcher::readCurrent();
    settings.enabled = m_enabled;
    settings.issuer = trimSpacesAndTabs(m_issuer);
    if (const engine::SaveResult failed = engine::OAuthConfigPatcher::writeMerged(settings)) {
        m_error = failed->description();
        Q_EMIT changed();
        return;
    }
    m_saved->raise();
    if (m_engine)
        m_engine->restart();
    Q_EMIT changed();
}

} // namespace olvane::pages
