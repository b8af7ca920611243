// A stand-in for the engine executable: records how it was started, answers GET /health and
// behaves as the environment tells it to.
//
//   OLVANE_STANDIN_RECORD         file that receives {"arguments", "environment", "workingDirectory", "pid"}
//   OLVANE_STANDIN_PORT           port to serve on; otherwise [server] port of the --config file
//   OLVANE_STANDIN_START_DELAY_MS wait this long before listening
//   OLVANE_STANDIN_IGNORE_SIGTERM "1": SIGTERM does nothing
//   OLVANE_STANDIN_STDOUT / _STDERR  text printed at once to standard output / error
//   OLVANE_STANDIN_LINES          print "engine line <n>" this many times to standard output ...
//   OLVANE_STANDIN_LINE_INTERVAL_MS  ... this far apart
//   OLVANE_STANDIN_EXIT_AFTER_MS  end after this long, with OLVANE_STANDIN_EXIT_CODE or by OLVANE_STANDIN_EXIT_SIGNAL
//   OLVANE_STANDIN_HOSTILE        answers every request with "endless-body" (a body without end), "huge-version"
//                                 (/health with a 50 MB version), "invalid-json" or "redirects" (1,000 in a row)
//   OLVANE_STANDIN_MEMORIES       file that receives one JSON line per POST /v1/memories
//                                 ({"authorization", "body"}), each answered 201; without it they get 404

#include "support/HttpPeer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>

using olvane::test::HttpPeer;
using olvane::test::HttpRequest;
using olvane::test::HttpResponse;

namespace {

int envInt(const char *name, int fallback = 0)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

void record(const QString &path)
{
    QJsonObject environment;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &key : env.keys())
        environment.insert(key, env.value(key));
    const QJsonObject document{
        {QStringLiteral("arguments"), QJsonArray::fromStringList(QCoreApplication::arguments().mid(1))},
        {QStringLiteral("environment"), environment},
        {QStringLiteral("workingDirectory"), QDir::currentPath()},
        {QStringLiteral("pid"), QCoreApplication::applicationPid()},
    };
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(document).toJson());
        file.commit();
    }
}

int portFromConfig(const QStringList &arguments)
{
    const qsizetype index = arguments.indexOf(QStringLiteral("--config"));
    if (index < 0 || index + 1 >= arguments.size())
        return 0;
    QFile file(arguments.at(index + 1));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression port(QStringLiteral(R"(\[server\][^\[]*?^\s*port\s*=\s*(\d+))"),
                                         QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = port.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

void print(FILE *stream, const QByteArray &text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stream);
    std::fflush(stream);
}

// Every request gets the same misbehaving answer.
void serveHostile(HttpPeer &peer, const QString &mode)
{
    HttpPeer::Handler answer;
    if (mode == QLatin1String("endless-body")) {
        answer = [](const HttpRequest &) { return HttpResponse::endlessBody("{\"version\":\"x"); };
    } else if (mode == QLatin1String("huge-version")) {
        const auto health = std::make_shared<HttpResponse>(
            HttpResponse::json("{\"status\":\"ok\",\"version\":\"" + QByteArray(50 * 1024 * 1024, 'v') + "\",\"uptime_seconds\":1}"));
        peer.route("GET", "/health", [health](const HttpRequest &) { return *health; });
        return;
    } else if (mode == QLatin1String("invalid-json")) {
        answer = [](const HttpRequest &) { return HttpResponse::json("{\"version\": \"1\", [}"); };
    } else if (mode == QLatin1String("redirects")) {
        answer = [](const HttpRequest &request) {
            const int hop = request.query().queryItemValue(QStringLiteral("hop")).toInt();
            if (hop >= 1000)
                return HttpResponse::json("{}");
            return HttpResponse::redirect(request.path() + "?hop=" + QByteArray::number(hop + 1));
        };
    } else {
        print(stderr, "stand-in engine: unknown OLVANE_STANDIN_HOSTILE mode\n");
        return;
    }
    peer.setFallback(answer);
    for (const QByteArray method : {"GET", "POST", "PUT", "PATCH", "DELETE"})
        peer.route(method, "/health", answer);
}

// Stores nothing, but writes down every memory it is sent, in the order received.
void acceptMemories(HttpPeer &peer, const QString &path)
{
    peer.route("POST", "/v1/memories", [path](const HttpRequest &request) {
        QFile file(path);
        if (file.open(QIODevice::Append)) {
            const QJsonObject line{{QStringLiteral("authorization"), QString::fromUtf8(request.header("Authorization"))},
                                   {QStringLiteral("body"), QString::fromUtf8(request.body)}};
            file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
        }
        return HttpResponse::json(R"({"id":"standin-memory"})", 201);
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);

    if (qEnvironmentVariable("OLVANE_STANDIN_IGNORE_SIGTERM") == QLatin1String("1"))
        std::signal(SIGTERM, SIG_IGN);
    if (const QString path = qEnvironmentVariable("OLVANE_STANDIN_RECORD"); !path.isEmpty())
        record(path);
    print(stdout, qgetenv("OLVANE_STANDIN_STDOUT"));
    print(stderr, qgetenv("OLVANE_STANDIN_STDERR"));

    if (const int lines = envInt("OLVANE_STANDIN_LINES"); lines > 0) {
        auto timer = new QTimer(&app);
        auto written = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, written, lines] {
            print(stdout, "engine line " + QByteArray::number(++*written) + '\n');
            if (*written == lines)
                timer->stop();
        });
        timer->start(envInt("OLVANE_STANDIN_LINE_INTERVAL_MS", 1));
    }

    if (const int after = envInt("OLVANE_STANDIN_EXIT_AFTER_MS", -1); after >= 0) {
        QTimer::singleShot(after, &app, [] {
            if (const int signal = envInt("OLVANE_STANDIN_EXIT_SIGNAL"); signal > 0) {
                std::signal(signal, SIG_DFL);
                std::raise(signal);
            }
            std::_Exit(envInt("OLVANE_STANDIN_EXIT_CODE"));
        });
    }

    int port = envInt("OLVANE_STANDIN_PORT");
    if (port == 0)
        port = portFromConfig(QCoreApplication::arguments());
    std::unique_ptr<HttpPeer> peer;
    if (port > 0) {
        QTimer::singleShot(envInt("OLVANE_STANDIN_START_DELAY_MS"), &app, [&peer, port] {
            peer = std::make_unique<HttpPeer>(quint16(port));
            if (!peer->isListening())
                print(stderr, "stand-in engine: cannot listen on port " + QByteArray::number(port) + '\n');
            peer->route("GET", "/health", HttpResponse::json(R"({"status":"ok","version":"test","uptime_secs":1,"uptime_seconds":1,"storage":{"memories_count":0,"entities_count":0,"events_count":0}})"));
            if (const QString memories = qEnvironmentVariable("OLVANE_STANDIN_MEMORIES"); !memories.isEmpty())
                acceptMemories(*peer, memories);
            if (const QString hostile = qEnvironmentVariable("OLVANE_STANDIN_HOSTILE"); !hostile.isEmpty())
                serveHostile(*peer, hostile);
        });
    }
    return app.exec();
}
