#pragma once

#include <QByteArray>
#include <QColor>
#include <QMetaType>
#include <QString>

#include <optional>

namespace olvane::app {

// What the tray knows about the local engine from its last health poll.
struct HealthInfo {
    // Starting and NotAnswering: the poll got no answer while the supervisor's engine process is
    // alive, before its first answer and after one.
    enum class State { Unknown, Running, Stopped, Starting, NotAnswering };

    State state = State::Unknown;
    std::optional<QString> version;
    std::optional<qint64> uptimeSeconds;

    static HealthInfo unknown() { return {}; }
    static HealthInfo stopped() { return {State::Stopped, std::nullopt, std::nullopt}; }
    // The reading of one answer: status 200 is running (version and uptime taken when the body is
    // a JSON object holding them as a string and a whole number); any other status is stopped.
    static HealthInfo fromAnswer(int httpStatus, const QByteArray &body);

    // A poll's reading given whether the engine process is alive and the reading before: an
    // engine that is slow to answer is not a stopped one.
    static HealthInfo interpret(const HealthInfo &polled, bool processAlive, const HealthInfo &previous);
    // The engine process exists as far as the tray can tell, so the menu offers to stop it.
    bool engineUp() const { return state == State::Running || state == State::Starting || state == State::NotAnswering; }

    bool operator==(const HealthInfo &) const = default;
};

// 42s, 2m 5s, 1h 2m.
QString formatUptime(qint64 seconds);
// "Server: Running — v1.4.2 (1h 2m)", "Server: checking…", "Server: Stopped", "Server: Starting…",
// "Server: Not answering".
QString statusLineText(const HealthInfo &info);
// The tray icon's tooltip.
QString healthTooltip(const HealthInfo &info);
// The status bullet's colour: green, grey, red or orange.
QColor statusColour(HealthInfo::State state);

} // namespace olvane::app

Q_DECLARE_METATYPE(olvane::app::HealthInfo)
