// Times the ChatGPT export reader on a generated conversations.json of about 100 MB, beside
// QJsonDocument::fromJson alone on the same bytes, and measures the peak memory of each.
//
//   bench_chat_import [--megabytes N] [--rounds N]
//
// Each measurement runs in a child process of its own (bench_chat_import --measure WHAT FILE), so
// one peak never hides another.

#include "ChatGptExportGenerator.h"
#include "model/chatimport/ConversationImportParser.h"
#include "model/wire/JsonReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

using namespace olvane::model;
using olvane::bench::ExportGenerator;

namespace {

// --- measuring one operation in this process ---------------------------------------------------

qint64 statusKilobytes(const char *field)
{
    // Reads the kernel's status file for this process and returns the number after the field name,
    // such as 123456 from "VmRSS:   123456 kB". Returns -1 if the file can't be read or the field
    // is missing.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Restarts the peak resident size at the current resident size.
void resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // If the file can't be opened, nothing happens, and the peak then covers the whole process's
    // life.
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// Runs one operation in this child process. It prints "bestNs peakKb loadedKb summary" on one line
// and returns 0, or returns 2 for an unreadable file or an unknown operation.
int measure(const QString &what, const QString &path, int rounds)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray bytes = file.readAll();
    file.close();
    // The file is read in full before the peak is reset, so "peak minus loaded" shows only what
    // parsing adds on top of the input bytes.
    resetPeak();
    const qint64 loadedKb = statusKilobytes("VmRSS:");

    // The result is the fastest of all rounds. Each timer stops right after the parse, so building
    // the summary isn't counted.
    qint64 bestNs = std::numeric_limits<qint64>::max();
    QByteArray summary;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        if (what == QLatin1StringView("reader")) {
            const ImportResult result = ConversationImportParser::parseChatGPTExport(bytes);
            bestNs = qMin(bestNs, timer.nsecsElapsed());
            qint64 characters = 0;
            for (const ImportedTurn &turn : result.turns)
                characters += turn.userMessage.size() + turn.assistantResponse.size();
            summary = QByteArray::number(result.turns.size()) + " turns, " + QByteArray::number(characters) + " UTF-16 units"
                + (result.jsonError.isEmpty() ? QByteArray() : ", " + result.jsonError.toUtf8());
        } else if (what == QLatin1StringView("fromJson")) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
            bestNs = qMin(bestNs, timer.nsecsElapsed());
            summary = QByteArray::number(document.array().size()) + " conversations"
                + (error.error == QJsonParseError::NoError ? QByteArray() : ", " + error.errorString().toUtf8());
        } else if (what == QLatin1StringView("grammar")) {
            // Walks the whole document once without building anything, and finish() reports
            // whether the pass succeeded.
            wire::JsonReader json(bytes);
            json.skipValue();
            const bool valid = json.finish();
            bestNs = qMin(bestNs, timer.nsecsElapsed());
            summary = valid ? "valid" : json.errorString().toUtf8();
        } else {
            return 2;
        }
    }
    const qint64 peakKb = statusKilobytes("VmHWM:");
    std::printf("%lld %lld %lld %s\n", static_cast<long long>(bestNs), static_cast<long long>(peakKb),
                static_cast<long long>(loadedKb), summary.constData());
    return 0;
}

// --- the parent: generate, run each measurement in a child, print the figures ----------------

struct Figures {
    double milliseconds = 0;
    double peakMegabytes = 0;
    double loadedMegabytes = 0;
    QByteArray summary;
};

// Re-runs this executable with --measure, so each operation has its own peak resident size. Stderr
// is passed through and stdout is parsed. It waits with no time limit.
Figures runChild(const QString &what, const QString &path, int rounds)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--measure"), what, path, QStringLiteral("--rounds"), QString::number(rounds)});
    child.waitForFinished(-1);
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    Figures figures;
    // A crashed or failing child, or a line with fewer than three fields, gives zeroed figures
    // marked "failed".
    if (child.exitCode() != 0 || fields.size() < 3) {
        figures.summary = "failed";
        return figures;
    }
    // Converts nanoseconds to milliseconds and kB to MiB: "1234567890 512000 102400" gives 1234.6
    // ms, 500 MiB peak and 100 MiB loaded.
    figures.milliseconds = fields[0].toDouble() / 1e6;
    figures.peakMegabytes = fields[1].toDouble() / 1024;
    figures.loadedMegabytes = fields[2].toDouble() / 1024;
    // The summary may contain spaces, so everything after the third field is joined back together.
    figures.summary = fields.mid(3).join(' ');
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Returns the integer after the named argument, or the fallback if the name is absent or last.
    // A non-numeric value gives 0.
    const auto option = [&](const char *name, int fallback) {
        const qsizetype at = args.indexOf(QLatin1StringView(name));
        return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
    };
    const int rounds = option("--rounds", 3);
    // Child mode only when --measure is the first argument; --rounds is still read from anywhere.
    if (args.size() >= 4 && args[1] == QLatin1StringView("--measure"))
        return measure(args[2], args[3], rounds);

    const int megabytes = option("--megabytes", 100);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("conversations.json"));
    // The target is in decimal megabytes (100 gives 100,000,000 bytes), but the file size below is
    // in MiB, as the peaks are.
    ExportGenerator generator(qsizetype(megabytes) * 1000 * 1000);
    {
        QElapsedTimer timer;
        timer.start();
        const QByteArray bytes = generator.generate();
        QFile file(path);
        // Exits with 1 if the file can't be fully written, before any child runs.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
        std::printf("generated %.1f MB: %d conversations, %d message nodes (%.0f ms)\n", bytes.size() / 1e6,
                    generator.conversations(), generator.nodes(), double(timer.elapsed()));
    }
    // The generated bytes went out of scope with the block above, so the parent doesn't keep the
    // 100 MB buffer while the children run.
    const double fileMegabytes = QFile(path).size() / (1024.0 * 1024.0);

    const Figures fromJson = runChild(QStringLiteral("fromJson"), path, rounds);
    const Figures reader = runChild(QStringLiteral("reader"), path, rounds);
    const Figures grammar = runChild(QStringLiteral("grammar"), path, rounds);

    std::printf("best of %d rounds, each in its own process; peaks are VmHWM, file %.1f MiB\n", rounds, fileMegabytes);
    std::printf("%-34s %10s %14s %18s  %s\n", "operation", "time ms", "peak MiB", "peak - loaded MiB", "result");
    for (const auto &[name, figures] : {std::pair{"QJsonDocument::fromJson", fromJson},
                                        std::pair{"parseChatGPTExport", reader},
                                        std::pair{"JsonReader grammar pass (skip)", grammar}}) {
        std::printf("%-34s %10.1f %14.1f %18.1f  %s\n", name, figures.milliseconds, figures.peakMegabytes,
                    figures.peakMegabytes - figures.loadedMegabytes, figures.summary.constData());
    }
    // The ratios compare the reader's time and peak with those of fromJson and with the file size,
    // against the targets printed in the same line.
    std::printf("reader time / fromJson time: %.2f (target <= 1.5)\n", reader.milliseconds / fromJson.milliseconds);
    std::printf("reader peak / file size: %.2f (target < 4); fromJson peak / file size: %.2f\n",
                reader.peakMegabytes / fileMegabytes, fromJson.peakMegabytes / fileMegabytes);
    return 0;
}
