/*
 * Turns health answers into HealthInfo readings, and readings into the tray's status text, tooltip
 * and bullet colour. fromAnswer reads one HTTP answer. interpret combines that reading with
 * whether the engine process is alive and with the reading before it. The text and colour
 * functions switch on the resulting state, and Unknown falls through to the checking wording and
 * the last colour.
 */
#include "app/HealthStatus.h"

#include "ui/ZelLabel.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace olvane::app {

HealthInfo HealthInfo::fromAnswer(int httpStatus, const QByteArray &body)
{
    // Any status but 200 reads as stopped, including a 0 for no status. A 200 with a body that is
    // not a JSON object is still running, only without a version or uptime.
    if (httpStatus != 200)
        return stopped();
    HealthInfo info;
    info.state = State::Running;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return info;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QStringLiteral("version"));
    if (version.isString())
        info.version = version.toString();
    const QJsonValue uptime = object.value(QStringLiteral("uptime_seconds"));
    if (uptime.isDouble()) {
        const double value = uptime.toDouble();
        // Only finite whole numbers below 9.0e15 in magnitude are kept. That is under 2^53, so the
        // double holds the value exactly and it fits a qint64; an uptime of 12.5 or 1e300 stays
        // empty.
        if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 9.0e15)
            info.uptimeSeconds = qint64(value);
    }
    return info;
}

HealthInfo HealthInfo::interpret(const HealthInfo &polled, bool processAlive, const HealthInfo &previous)
{
    // A reading that got an answer stands as it is, and so does a stopped one with no live
    // process. A stopped poll with a live process becomes NotAnswering after Running or
    // NotAnswering, and Starting after Unknown, Stopped or Starting.
    if (polled.state != State::Stopped || !processAlive)
        return polled;
    const bool answeredBefore = previous.state == State::Running || previous.state == State::NotAnswering;
    return {answeredBefore ? State::NotAnswering : State::Starting, std::nullopt, std::nullopt};
}

QString formatUptime(qint64 seconds)
{
    // 3725 seconds gives 1h 2m and 125 gives 2m 5s; the seconds are dropped once hours are shown.
    if (seconds < 60)
        return QStringLiteral("%1s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1m %2s").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1h %2m").arg(seconds / 3600).arg((seconds % 3600) / 60);
}

namespace {
// The menu's status line and the tooltip stay one short line, whatever the engine calls itself.
constexpr qsizetype versionTextLimit = 64;

QString runningDetails(const HealthInfo &info, const QString &versionPrefix)
{
    QString text;
    if (info.version)
        text += versionPrefix + ui::labelText(*info.version, versionTextLimit);
    // Version and uptime are each left out when they are absent, so a running reading with neither
    // adds nothing after the base text.
    if (info.uptimeSeconds)
        text += QStringLiteral(" (") + formatUptime(*info.uptimeSeconds) + QLatin1Char(')');
    return text;
}
} // namespace

QString statusLineText(const HealthInfo &info)
{
    switch (info.state) {
    case HealthInfo::State::Running:
        return QStringLiteral("Server: Running") + runningDetails(info, QStringLiteral(" — v"));
    case HealthInfo::State::Stopped:
        return QStringLiteral("Server: Stopped");
    case HealthInfo::State::Starting:
        return QStringLiteral("Server: Starting…");
    case HealthInfo::State::NotAnswering:
        return QStringLiteral("Server: Not answering");
    case HealthInfo::State::Unknown:
        break;
    }
    return QStringLiteral("Server: checking…");
}

QString healthTooltip(const HealthInfo &info)
{
    switch (info.state) {
    case HealthInfo::State::Running:
        return QStringLiteral("Olvane — Running") + runningDetails(info, QStringLiteral(" v"));
    case HealthInfo::State::Stopped:
        // A click on the icon opens the dashboard, where the engine can be started.
        return QStringLiteral("Olvane — Stopped (click to open the dashboard)");
    case HealthInfo::State::Starting:
        return QStringLiteral("Olvane — Starting…");
    case HealthInfo::State::NotAnswering:
        return QStringLiteral("Olvane — Not answering");
    case HealthInfo::State::Unknown:
        break;
    }
    return QStringLiteral("Olvane — checking server…");
}

QColor statusColour(HealthInfo::State state)
{
    switch (state) {
    case HealthInfo::State::Running:
        return QColor(0x34, 0xC7, 0x59);
    case HealthInfo::State::Stopped:
        return QColor(0xFF, 0x3B, 0x30);
    case HealthInfo::State::Starting:
    case HealthInfo::State::NotAnswering:
        return QColor(0xFF, 0x95, 0x00);
    case HealthInfo::State::Unknown:
        break;
    }
    return QColor(0x8E, 0x8E, 0x93);
}

} // namespace olvane::app
