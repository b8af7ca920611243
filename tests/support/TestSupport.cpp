#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include <csignal>

namespace olvane::test {

PythonResult runPython(const QString &script, const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    process.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + arguments);
    PythonResult result;
    // When python3 does not start within 10 seconds, the result keeps exit code -1 and empty
    // output.
    if (!process.waitForStarted(10000))
        return result;
    process.write(input);
    // Closing standard input lets a script that reads it see the end of the input.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    // A crash is reported as exit code -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QByteArray tomlFileAsJson(const QString &path)
{
    // Sorted keys and compact separators give the same bytes for the same data, so results compare
    // directly.
    const PythonResult r = runPython(QStringLiteral(
        "import sys, json, tomllib\n"
        "with open(sys.argv[1], 'rb') as f:\n"
        "    print(json.dumps(tomllib.load(f), sort_keys=True, separators=(',', ':')))\n"), {path});
    // Any failure returns an empty byte array.
    return r.exitCode == 0 ? r.out.trimmed() : QByteArray();
}

void useTemporaryUserFolders(const QString &root)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
    // Without this address no session bus is found, so nothing reaches a real keyring.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("OLVANE_SECRET_BACKEND", "file");
}

QMap<QString, QString> formFields(const QByteArray &body)
{
    QMap<QString, QString> fields;
    for (const QByteArray &pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        // The name is everything before the first '=' and the value is everything after it,
        // percent-decoded as UTF-8; insert() replaces an earlier value under the same name.
        fields.insert(QString::fromUtf8(pair.left(equals)), QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(equals + 1))));
    }
    return fields;
}

QString screenshotFolder(const QString &area)
{
    const QString folder = qEnvironmentVariable("OLVANE_BUILD_DIR") + QStringLiteral("/screenshots/") + area;
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    QDir().mkpath(folder);
    return folder;
}

QString readingProse(qsizetype length)
{
    const QString paragraph =
        QStringLiteral("Dana prefers written updates <b>not bold</b> & reviews them in the morning \U0001F600. "
                       "averyveryverylongwordwithoutanybreakthatmustwrapsomewhereinsideitself, then more words follow. ");
    QString text;
    // Paragraphs alternate a blank-line break (even n) and a single newline (odd n) until the text
    // reaches at least length; for length 0 the loop does not run.
    for (int n = 0; text.size() < length; ++n)
        text += paragraph + (n % 2 ? QStringLiteral("\n") : QStringLiteral("\n\n"));
    text.truncate(length);
    // Never half an emoji at the end.
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.back() = QLatin1Char('.');
    return text;
}

bool processAlive(qint64 pid)
{
    // Signal 0 only checks that the process exists and may be signalled.
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    // A zombie has ended; only its parent has yet to collect it.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // When the stat file cannot be read, the process counts as alive.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may itself contain ')', so the last one is used; the state
    // letter follows it after one space, and "Z" means a zombie, reported as not alive.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

QString standInEnginePath()
{
    // The path comes from a macro that the build defines.
    return QStringLiteral(OLVANE_STANDIN_ENGINE);
}

QJsonObject waitForStandInRecord(const QString &path, int timeoutMs)
{
    QJsonObject record;
    (void)QTest::qWaitFor([&] {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            record = QJsonDocument::fromJson(file.readAll()).object();
        return !record.isEmpty();
    }, timeoutMs);
    return record;
}

} // namespace olvane::test
