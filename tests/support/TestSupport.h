#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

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

// True while a process with that id exists (a zombie counts until it is reaped).
bool processAlive(qint64 pid);

// The stand-in engine executable built with the tests (see support/standin/main.cpp).
QString standInEnginePath();

// Waits until the stand-in wrote its record file, then returns it parsed; empty on time-out.
QJsonObject waitForStandInRecord(const QString &path, int timeoutMs = 10000);

} // namespace olvane::test
