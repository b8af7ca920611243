#include "support/TestSupport.h"

#include <QProcess>

namespace olvane::test {

PythonResult runPython(const QString &script, const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    process.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + arguments);
    PythonResult result;
    if (!process.waitForStarted(10000))
        return result;
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QByteArray tomlFileAsJson(const QString &path)
{
    const PythonResult r = runPython(QStringLiteral(
        "import sys, json, tomllib\n"
        "with open(sys.argv[1], 'rb') as f:\n"
        "    print(json.dumps(tomllib.load(f), sort_keys=True, separators=(',', ':')))\n"), {path});
    return r.exitCode == 0 ? r.out.trimmed() : QByteArray();
}

} // namespace olvane::test
