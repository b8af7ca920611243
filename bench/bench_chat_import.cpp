// Times the ChatGPT export reader on a generated conversations.json of about 100 MB, beside
// QJsonDocument::fromJson alone on the same bytes, and measures the peak memory of each.
//
//   bench_chat_import [--megabytes N] [--rounds N]
//
// Each measurement runs in a child process of its own (bench_chat_import --measure WHAT FILE), so
// one peak never hides another.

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

namespace {

// --- a conversations.json shaped like a real export --------------------------------------------

class ExportGenerator
{
public:
    explicit ExportGenerator(qsizetype targetBytes)
        : m_target(targetBytes)
    {
    }

    QByteArray generate()
    {
        m_out.reserve(m_target + m_target / 50);
        m_out += "[";
        while (m_out.size() < m_target) {
            if (m_conversations > 0)
                m_out += ",\n";
            conversation();
        }
        m_out += "]\n";
        return std::move(m_out);
    }

    int conversations() const { return m_conversations; }
    int nodes() const { return m_nodes; }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    QByteArray id()
    {
        static const char hex[] = "0123456789abcdef";
        QByteArray text(36, '-');
        for (int i = 0; i < 36; ++i) {
            if (i != 8 && i != 13 && i != 18 && i != 23)
                text[i] = hex[pick(0, 15)];
        }
        return text;
    }

    // Prose with the things real messages hold: line breaks, quotes, markdown, code, accents,
    // dashes and emoji, some written as \u escapes the way Python's json module writes them.
    QByteArray prose(int words)
    {
        static const char *const vocabulary[] = {
            "the", "memory", "engine", "keeps", "what", "you", "said", "about", "coffee", "and", "trips",
            "**bold**", "`code()`", "caf\xC3\xA9", "na\\u00efve", "\xE2\x80\x94", "\\\"quoted\\\"", "Lisbon",
            "function", "return", "value;", "\xF0\x9F\x98\x8A", "\\ud83d\\ude00", "r\xC3\xA9sum\xC3\xA9", "a",
            "to", "of", "in", "is", "it", "that", "for", "on", "with", "as", "this", "be", "at", "by"};
        QByteArray text;
        text.reserve(words * 7);
        for (int i = 0; i < words; ++i) {
            if (i > 0)
                text += pick(0, 24) == 0 ? "\\n\\n" : (pick(0, 12) == 0 ? "\\n" : " ");
            text += vocabulary[pick(0, int(std::size(vocabulary)) - 1)];
        }
        return text;
    }

    void message(const QByteArray &nodeId, const char *role, const QByteArray &parts, double time,
                 const char *recipient, const QByteArray &parent, const QByteArray &child)
    {
        ++m_nodes;
        m_out += "\"" + nodeId + "\": {\"id\": \"" + nodeId + "\", \"message\": {\"id\": \"" + nodeId
            + "\", \"author\": {\"role\": \"" + role + "\", \"name\": null, \"metadata\": {}}, \"create_time\": "
            + QByteArray::number(time, 'f', 6) + ", \"update_time\": null, \"content\": {\"content_type\": \"text\", \"parts\": ["
            + parts + "]}, \"status\": \"finished_successfully\", \"end_turn\": true, \"weight\": 1.0, \"metadata\": "
              "{\"citations\": [], \"content_references\": [], \"gizmo_id\": null, \"message_type\": null, "
              "\"model_slug\": \"gpt-4o\", \"default_model_slug\": \"gpt-4o\", \"parent_id\": \"" + parent
            + "\", \"request_id\": \"" + id().left(16) + "\", \"timestamp_\": \"absolute\", \"finish_details\": "
              "{\"type\": \"stop\", \"stop_tokens\": [200002]}, \"is_complete\": true}, \"recipient\": \"" + recipient
            + "\", \"channel\": null}, \"parent\": \"" + parent + "\", \"children\": [" + (child.isEmpty() ? QByteArray() : "\"" + child + "\"")
            + "]}";
    }

    void conversation()
    {
        ++m_conversations;
        const double start = 1.6e9 + m_conversations * 3600.0;
        const QByteArray conversationId = id();
        m_out += "{\"title\": \"" + prose(4) + "\", \"create_time\": " + QByteArray::number(start, 'f', 6)
            + ", \"update_time\": " + QByteArray::number(start + 900, 'f', 6) + ", \"mapping\": {";
        const QByteArray root = id();
        m_out += "\"" + root + "\": {\"id\": \"" + root + "\", \"message\": null, \"parent\": null, \"children\": []}";
        QByteArray parent = root;
        double time = start;
        const int exchanges = pick(2, 24);
        for (int i = 0; i < exchanges; ++i) {
            const QByteArray user = id();
            const QByteArray assistant = id();
            m_out += ", ";
            message(user, "user", "\"" + prose(pick(5, 80)) + "\"", time += pick(5, 60), "all", parent, assistant);
            if (pick(0, 6) == 0) {
                // The model saves a memory: an assistant message to the tool, then the tool's answer.
                m_out += ", ";
                message(id(), "assistant", "\"" + prose(12) + "\"", time += 1, "bio", user, QByteArray());
                m_out += ", ";
                message(id(), "tool", "\"Model set context updated.\"", time += 1, "assistant", user, QByteArray());
            }
            const bool image = pick(0, 9) == 0;
            const int replyWords = pick(0, 40) == 0 ? pick(900, 1500) : pick(20, 400);
            const QByteArray parts = image
                ? "\"" + prose(20) + "\", {\"content_type\": \"image_asset_pointer\", \"asset_pointer\": \"file-service://file-"
                      + id().left(12) + "\", \"size_bytes\": 183222, \"width\": 1024, \"height\": 768}, \"" + prose(replyWords) + "\""
                : "\"" + prose(replyWords) + "\"";
            m_out += ", ";
            message(assistant, "assistant", parts, time += pick(2, 30), "all", user, QByteArray());
            if (pick(0, 8) == 0) {
                m_out += ", ";
                message(id(), "assistant", "\"" + prose(pick(20, 200)) + "\"", time += 20, "all", user, QByteArray());
            }
            parent = assistant;
        }
        m_out += "}, \"moderation_results\": [], \"current_node\": \"" + parent + "\", \"plugin_ids\": null, "
                 "\"conversation_id\": \"" + conversationId + "\", \"conversation_template_id\": null, \"gizmo_id\": null, "
                 "\"is_archived\": false, \"safe_urls\": [], \"default_model_slug\": \"gpt-4o\", \"id\": \""
            + conversationId + "\"}";
    }

    qsizetype m_target;
    QByteArray m_out;
    std::mt19937 m_random{20240501};
    int m_conversations = 0;
    int m_nodes = 0;
};

// --- measuring one operation in this process ---------------------------------------------------

qint64 statusKilobytes(const char *field)
{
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
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

int measure(const QString &what, const QString &path, int rounds)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray bytes = file.readAll();
    file.close();
    resetPeak();
    const qint64 loadedKb = statusKilobytes("VmRSS:");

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

Figures runChild(const QString &what, const QString &path, int rounds)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--measure"), what, path, QStringLiteral("--rounds"), QString::number(rounds)});
    child.waitForFinished(-1);
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    Figures figures;
    if (child.exitCode() != 0 || fields.size() < 3) {
        figures.summary = "failed";
        return figures;
    }
    figures.milliseconds = fields[0].toDouble() / 1e6;
    figures.peakMegabytes = fields[1].toDouble() / 1024;
    figures.loadedMegabytes = fields[2].toDouble() / 1024;
    figures.summary = fields.mid(3).join(' ');
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&](const char *name, int fallback) {
        const qsizetype at = args.indexOf(QLatin1StringView(name));
        return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
    };
    const int rounds = option("--rounds", 3);
    if (args.size() >= 4 && args[1] == QLatin1StringView("--measure"))
        return measure(args[2], args[3], rounds);

    const int megabytes = option("--megabytes", 100);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("conversations.json"));
    ExportGenerator generator(qsizetype(megabytes) * 1000 * 1000);
    {
        QElapsedTimer timer;
        timer.start();
        const QByteArray bytes = generator.generate();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
        std::printf("generated %.1f MB: %d conversations, %d message nodes (%.0f ms)\n", bytes.size() / 1e6,
                    generator.conversations(), generator.nodes(), double(timer.elapsed()));
    }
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
    std::printf("reader time / fromJson time: %.2f (target <= 1.5)\n", reader.milliseconds / fromJson.milliseconds);
    std::printf("reader peak / file size: %.2f (target < 4); fromJson peak / file size: %.2f\n",
                reader.peakMegabytes / fileMegabytes, fromJson.peakMegabytes / fileMegabytes);
    return 0;
}
