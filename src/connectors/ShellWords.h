#pragma once

#include <QString>
#include <QStringList>

namespace olvane::connectors {

// The text as one POSIX shell word: bare when it only holds characters no shell treats
// specially, else in single quotes (a quote inside written as '\'').
QString shellQuote(const QString &text);

// Splits a command line into words the way a POSIX shell reads quotes and backslashes
// (no expansions). An unclosed quote ends with the text.
QStringList splitShellWords(const QString &commandLine);

} // namespace olvane::connectors
