#pragma once

#include <QEventLoop>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace olvane::test {

// Runs python3 with a script and arguments; returns its standard output, or fails the test.
struct PythonResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
PythonResult runPython(const QString &script, const QStringList &arguments = {}, const QByteArray &input = {});

// Parses a TOML file with Python's tomllib and returns it as compact JSON (keys sorted),
// or an empty array when the file is not valid TOML.
QByteArray tomlFileAsJson(const QString &path);

// Points the user's configuration, data and cache folders into root and cuts the session bus,
// so preferences and secrets written by a test stay there (credentials in the fallback file). Call before the first QSettings use.
void useTemporaryUserFolders(const QString &root);

// $OLVANE_BUILD_DIR/screenshots/<area>, created if missing: pictures of the views for people to look at.
QString screenshotFolder(const QString &area = QStringLiteral("pages"));

// Exactly length characters of plain-text paragraphs with markup characters, emoji and a word
// longer than a line, for checking that a view shows text whole and as it is.
QString readingProse(qsizetype length);

// True while a process with that id exists (a zombie counts until it is reaped).
bool processAlive(qint64 pid);

// The stand-in engine executable built with the tests (see support/standin/main.cpp).
QString standInEnginePath();

// Waits until the stand-in wrote its record file, then returns it parsed; empty on time-out.
QJsonObject waitForStandInRecord(const QString &path, int timeoutMs = 10000);

// An application/x-www-form-urlencoded body as decoded name -> value (a later name wins).
QMap<QString, QString> formFields(const QByteArray &body);

// Runs the event loop until the task finished and returns its result, rethrowing what it threw
// (QCoro::waitFor never returns from a task that throws).
template<typename T>
T waitForTask(QCoro::Task<T> &&task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto run = [&](QCoro::Task<T> awaited) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await awaited;
                result = true;
            } else {
                result = co_await awaited;
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    QCoro::Task<> runner = run(std::move(task));
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace olvane::test
