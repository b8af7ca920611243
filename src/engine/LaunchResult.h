#pragma once

#include <QString>

#include <optional>

namespace olvane::engine {

// How a start or a restart of the local engine ended: the engine runs, or why it does not, in one
// sentence the user can read ("The engine is already starting.").
class LaunchResult
{
public:
    // An engine that runs (awaited results need a default).
    LaunchResult() = default;
    static LaunchResult running() { return LaunchResult(); }
    static LaunchResult refused(QString why) { return LaunchResult(std::move(why)); }
    // No supervisor to ask: the engine runs elsewhere, or start-up has not handed it over yet.
    static LaunchResult unsupervised() { return refused(QStringLiteral("Olvane has no local engine to restart.")); }

    bool isRunning() const { return !m_problem.has_value(); }
    // Empty when the engine runs.
    QString problem() const { return m_problem.value_or(QString()); }

private:
    explicit LaunchResult(std::optional<QString> problem)
        : m_problem(std::move(problem))
    { }

    std::optional<QString> m_problem;
};

} // namespace olvane::engine
