/*
 * Holds the editable web access switch and issuer URL, reads them from the engine's OAuth
 * configuration, and derives a warning from them. Saving copies the values and runs a table save
 * that merges them into the configuration file, with an engine restart built from the same actions
 * and status.
 */
#include "pages/settings/WebAccessSettings.h"

#include "engine/config/OAuthConfigPatcher.h"

namespace olvane::pages {

// Strips only spaces and tabs from both ends. For example, " \tab " gives "ab", an all-blank
// string gives "", and a trailing newline stays because it is not blank.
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

WebAccessSettings::WebAccessSettings(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent)
    : QObject(parent)
    , m_engine(environment.engine)
    , m_actions(environment.actions)
    , m_status(new SaveStatus(savedShownFor, std::move(scheduler), this))
{
    // Forwards save progress on this object's own changed() signal.
    connect(m_status, &SaveStatus::changed, this, &WebAccessSettings::changed);
}

void WebAccessSettings::setEnabled(bool enabled)
{
    // A repeated value emits nothing, so views are not redrawn for no change.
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

// A case-sensitive substring test anywhere in the trimmed text, so the address can match inside a
// path as well as in the host.
bool WebAccessSettings::issuerLooksLocal() const
{
    const QString issuer = trimSpacesAndTabs(m_issuer);
    return issuer.contains(QLatin1String("127.0.0.1")) || issuer.contains(QLatin1String("localhost"))
        || issuer.contains(QLatin1String("0.0.0.0"));
}

std::optional<QString> WebAccessSettings::warning() const
{
    // Checked in order: disabled gives no warning, a blank issuer gives the proxy-header warning,
    // a local-looking issuer gives the local-address warning, and anything else gives none.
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
    // Overwrites any unsaved edits with what the configuration file holds now.
    const engine::OAuthSettings current = engine::OAuthConfigPatcher::readCurrent();
    m_enabled = current.enabled;
    m_issuer = current.issuer;
    Q_EMIT changed();
}

void WebAccessSettings::save()
{
    // Copied now, so edits made while the save runs do not change what is written.
    const bool enabled = m_enabled;
    const QString issuer = trimSpacesAndTabs(m_issuer);
    runTableSave(
        m_actions, m_status, QStringLiteral("settings/web-access/save"), QStringLiteral("the web access settings"),
        [enabled, issuer] {
            // The file is read again inside the job, so the other OAuth fields are kept as they
            // stand at write time.
            engine::OAuthSettings settings = engine::OAuthConfigPatcher::readCurrent();
            settings.enabled = enabled;
            settings.issuer = issuer;
            return engine::OAuthConfigPatcher::writeMerged(settings);
        },
        engineRestart(m_actions, m_engine, m_status));
}

} // namespace olvane::pages
