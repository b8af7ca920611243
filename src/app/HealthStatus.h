#pragma once

#include <QByteArray>
#include <QColor>
#include <QMetaType>
#include <QString>

#include <optional>

namespace olvane::app {

// What the tray knows about the local engine from its last health poll.
struct HealthInfo {
    enum class State { Unknown, Running, Stopped };

    State state = State::Unknown;
    std::optional<QString> version;
    std::optional<qint64> uptimeSeconds;

    static HealthInfo unknown() { return {}; }
    static HealthInfo stopped() { return {State::Stopped, std::nullopt, std::nullopt}; }
    // The reading of one answer: status 200 is running (version and uptime taken when the body is
    // a JSON object holding them as a string and a whole number); any other status is stopped.
    static HealthInfo fromAnswer(int httpStatus, const QByteArray &body);

    bool operator==(const HealthInfo &) const = default;
};

// 42s, 2m 5s, 1h 2m.
QString formatUptime(qint64 seconds);
// "Server: Running — v1.4.2 (1h 2m)", "Server: checking…", "Server: Stopped".
QString statusLineText(const HealthInfo &info);
// The tray icon's tooltip.
QString healthTooltip(const HealthInfo &info);
// The status bullet's colour: green, grey or red.
QColor statusColour(HealthInfo::State state);

} // namespace olvane::app

Q_DECLARE_METATYPE(olvane::app::HealthInfo)
