#pragma once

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

} // namespace olvane::test
