/*
 * Tests EngineHome, which prepares the engine's hidden home folder: it creates the folders,
 * chooses or generates the admin key, writes or patches config.toml and .admin_token, and reports
 * trouble in server.log and through its accessors. Each test builds a temporary home and lays down
 * configuration and token bytes. It then calls prepareFirstRun, which returns true when no
 * configuration existed beforehand. Finally it checks the key, the bytes and modes on disk, and
 * the problem, refusal and mismatch texts. Expected files are compared byte for byte after @KEY@
 * and @DATA@ are replaced by the key and the data folder. cleanup resets the application id after
 * every test so a folder name chosen by one test cannot leak into the next.
 */
#include "engine/BuildFlavour.h"
#include "engine/EngineHome.h"
#include "support/NoFileGrows.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace olvane::engine;
using olvane::test::NoFileGrows;

namespace {

// Whether config.toml is missing, a regular file, or a folder at the same path; the folder makes
// reading it fail.
enum class ConfigKind { Absent, File, Folder };

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return only from this helper on failure; the failure is still recorded
// against the running test.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Keeps only the nine owner, group and other bits and drops Qt's current-user flags, so results
// can be compared directly with mode0600 and the like.
QFileDevice::Permissions mode(const QString &path)
{
    return QFileInfo(path).permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                             | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                             | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

// Named after the octal modes they stand for. mode0640 adds group read, so a test can tell a file
// left alone from one rewritten owner-only.
const QFileDevice::Permissions mode0600 = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const QFileDevice::Permissions mode0700 = mode0600 | QFileDevice::ExeOwner;
const QFileDevice::Permissions mode0640 = mode0600 | QFileDevice::ReadGroup;

// Parses through the test support's TOML-to-JSON conversion. Output that is not valid JSON gives
// an empty object.
QJsonObject parsedToml(const QString &path)
{
    return QJsonDocument::fromJson(olvane::test::tomlFileAsJson(path)).object();
}

// A generated key is exactly 48 lowercase hex digits, and the anchors reject padded or longer
// strings. A kept key such as "abc123" fails, which tells a reused key from a new one.
bool isNewKey(const QString &key)
{
    static const QRegularExpression hex48(QStringLiteral("^[0-9a-f]{48}$"));
    return hex48.match(key).hasMatch();
}

} // namespace

class EngineHomeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { setApplicationIdForTesting(std::nullopt); }

    void firstRunPreparesAnEmptyHome()
    {
        QTemporaryDir home;
        EngineHome engineHome(home.path());
        QVERIFY(engineHome.prepareFirstRun());

        const QString dir = home.filePath(QStringLiteral(".olvane"));
        QCOMPARE(engineHome.olvaneDir(), dir);
        QCOMPARE(engineHome.configPath(), dir + QStringLiteral("/config.toml"));
        QCOMPARE(engineHome.serverLogPath(), dir + QStringLiteral("/server.log"));
        // The data folder and both subfolders must exist with owner-only 0700.
        for (const QString &folder : {dir, dir + QStringLiteral("/memory"), dir + QStringLiteral("/data")}) {
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
            QCOMPARE(mode(folder), mode0700);
        }

        // The generated key is written to .admin_token exactly, with no trailing break. The token
        // file and config.toml are both owner-only 0600.
        const QString key = engineHome.adminToken();
        QVERIFY2(isNewKey(key), qPrintable(key));
        const QString tokenPath = dir + QStringLiteral("/.admin_token");
        QCOMPARE(readBytes(tokenPath), key.toUtf8());
        QCOMPARE(mode(tokenPath), mode0600);
        QCOMPARE(mode(engineHome.configPath()), mode0600);

        // The whole first-run configuration, which ends without a final line break. @DATA@ becomes
        // the data folder and @KEY@ the generated key before comparing.
        const QString expected = QStringLiteral(
            "[server]\nhost = \"127.0.0.1\"\nport = 8080\n\n"
            "[storage]\npath = \"@DATA@/tavrisa.sqlite\"\nmemory_dir = \"@DATA@/memory\"\n\n"
            "[auth]\nadmin_key = \"@KEY@\"\n\n"
            "[embeddings]\nbackend = \"fastembed\"\nserver_side_query_embedding = false\n\n"
            "[retrieval]\ntop_k = 10\nmmr_lambda = 0.6\n\n"
            "[retrieval.weights]\nfrequency = 0.25\nrecency = 0.30\ncentrality = 0.15\ntask_impact = 0.20\nconfirmations = 0.10\n\n"
            "[lifecycle]\nauto_archive_after_days = 90\nauto_expire_after_days = 365\nmin_importance_protect = 0.8\nprotect_evergreen = true\n\n"
            "[multitenancy]\nenabled = false");
        QCOMPARE(QString::fromUtf8(readBytes(engineHome.configPath())),
                 QString(expected).replace(QStringLiteral("@DATA@"), dir).replace(QStringLiteral("@KEY@"), key));

        // Parsing confirms the text is valid TOML as well as byte-exact; the weight written as
        // 0.30 reads back as 0.3.
        const QJsonObject toml = parsedToml(engineHome.configPath());
        QCOMPARE(toml.value(QStringLiteral("auth")).toObject().value(QStringLiteral("admin_key")).toString(), key);
        QCOMPARE(toml.value(QStringLiteral("retrieval")).toObject().value(QStringLiteral("weights")).toObject()
                     .value(QStringLiteral("recency")).toDouble(), 0.3);

        // A second home gets a different key, so keys are not fixed.
        QTemporaryDir otherHome;
        EngineHome other(otherHome.path());
        other.prepareFirstRun();
        QVERIFY(isNewKey(other.adminToken()));
        QVERIFY(other.adminToken() != key);
    }

    void secondRunChangesNothing()
    {
        QTemporaryDir home;
        EngineHome first(home.path());
        QVERIFY(first.prepareFirstRun());

        // Back-date both files so a rewrite within the same clock tick still shows.
        const QDateTime past = QDateTime::currentDateTimeUtc().addSecs(-3600);
        // The configuration and the token file are the two files a second run could rewrite.
        const QStringList files{first.configPath(), first.olvaneDir() + QStringLiteral("/.admin_token")};
        QList<QByteArray> before;
        for (const QString &path : files) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The file must be open for setFileTime. Moving the time an hour back lets a
            // same-second rewrite still show as a changed modification time.
            QVERIFY(file.setFileTime(past, QFileDevice::FileModificationTime));
            before.append(readBytes(path));
        }

        EngineHome second(home.path());
        // With the configuration present the second run returns false. It must reuse the key
        // without rewriting either file, even with identical bytes.
        QVERIFY(!second.prepareFirstRun());
        QCOMPARE(second.adminToken(), first.adminToken());
        for (qsizetype i = 0; i < files.size(); ++i) {
            QCOMPARE(readBytes(files.at(i)), before.at(i));
            // Whole seconds are compared because file systems may not keep finer times.
            QCOMPARE(QFileInfo(files.at(i)).lastModified().toSecsSinceEpoch(), past.toSecsSinceEpoch());
        }
    }

    // Each row: the configuration and .admin_token found, the key that must come out (empty:
    // a new one) and the configuration expected afterwards (null: byte-identical).
    // @KEY@ stands for the new key, @DATA@ for the data folder.
    void existingFiles_data()
    {
        // Rows give whether config.toml is a file or a folder, its bytes, the token file bytes,
        // the key expected, and the configuration expected after the run.
        QTest::addColumn<ConfigKind>("kind");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("tokenFile");
        QTest::addColumn<QString>("expectedKey");
        QTest::addColumn<QByteArray>("expectedConfig");

        // Default-constructed values are null, and the test tells them apart with isNull and
        // isEmpty. QByteArray("") would count as a token file that was written.
        const QByteArray same;
        const QByteArray noTokenFile;
        const QString newKey;

        // A key in [auth] is taken as it is, the file is left alone, and no .admin_token is
        // created.
        QTest::newRow("key in [auth]") << ConfigKind::File << QByteArray("[server]\nport = 1\n\n[auth]\nadmin_key = \"abc123\"\n")
                                       << noTokenFile << QStringLiteral("abc123") << same;
        // The configuration's key wins, and the token file keeps its own bytes.
        QTest::newRow("key in [auth] wins over .admin_token")
            << ConfigKind::File << QByteArray("[auth]\nadmin_key = \"abc123\"\n") << QByteArray("other")
            << QStringLiteral("abc123") << same;
        QTest::newRow("literal key with a comment") << ConfigKind::File << QByteArray("[auth]\nadmin_key = 'k-1' # set by hand\n")
                                                    << noTokenFile << QStringLiteral("k-1") << same;
        // An escaped U+FEFF decodes to a real one-character key and is not stripped as a byte
        // order mark.
        QTest::newRow("escaped U+FEFF is a key") << ConfigKind::File << QByteArray("[auth]\nadmin_key = \"\\uFEFF\"\n")
                                                 << noTokenFile << QStringLiteral("\uFEFF") << same;
        QTest::newRow("escaped key") << ConfigKind::File << QByteArray("[auth]\nadmin_key = \"a\\\"b\\u00e9\"\n")
                                     << noTokenFile << QStringLiteral("a\"b\u00e9") << same;
        // Blanks inside the brackets and a trailing comment still match [auth].
        QTest::newRow("header with spaces and comment") << ConfigKind::File << QByteArray("[ auth ]  # tokens\nadmin_key = \"spaced\"\n")
                                                        << noTokenFile << QStringLiteral("spaced") << same;
        // A key the file lacks goes in at every launch, not only when it is made.
        QTest::newRow("key only in .admin_token")
            << ConfigKind::File << QByteArray("[auth]\nadmin_key = \"\"\n") << QByteArray("  tok42 \t\n") << QStringLiteral("tok42")
            << QByteArray("[auth]\nadmin_key = \"@KEY@\"\n");
        // Without an [auth] table, the table is appended after one blank line, carrying the token
        // file's key trimmed of blanks.
        QTest::newRow("key only in .admin_token, no [auth]")
            << ConfigKind::File << QByteArray("[server]\nport = 1\n") << QByteArray("tok42") << QStringLiteral("tok42")
            << QByteArray("[server]\nport = 1\n\n[auth]\nadmin_key = \"@KEY@\"\n");
        // A token file holding only whitespace counts as no key. A new key is generated and goes
        // into both files.
        QTest::newRow("whitespace-only .admin_token") << ConfigKind::File << QByteArray("[auth]\nadmin_key = \"\"\n")
                                                      << QByteArray(" \n\t\n") << newKey
                                                      << QByteArray("[auth]\nadmin_key = \"@KEY@\"\n");
        // The triple-quoted value spans lines and holds "[old]", which must not be taken for a
        // header. The whole value becomes one line, and the following key survives.
        QTest::newRow("multi-line key value is replaced whole")
            << ConfigKind::File << QByteArray("[auth]\nadmin_key = \"\"\"\n[old]\"\"\"\nmode = 1\n") << noTokenFile << newKey
            << QByteArray("[auth]\nadmin_key = \"@KEY@\"\nmode = 1\n");
        // admin_key under [server] does not count. The new line goes right under the [auth]
        // header, above its existing keys.
        QTest::newRow("key line in another table") << ConfigKind::File
                                                   << QByteArray("[server]\nadmin_key = \"x\"\n\n[auth]\nmode = 1\n")
                                                   << noTokenFile << newKey
                                                   << QByteArray("[server]\nadmin_key = \"x\"\n\n[auth]\nadmin_key = \"@KEY@\"\nmode = 1\n");
        // A commented-out line does not count; the new line goes directly below the header, above
        // the comment.
        QTest::newRow("key line commented out") << ConfigKind::File << QByteArray("[auth]\n# admin_key = \"old\"\n")
                                                << noTokenFile << newKey
                                                << QByteArray("[auth]\nadmin_key = \"@KEY@\"\n# admin_key = \"old\"\n");
        // [auth.extra] is not [auth], so a fresh [auth] table is appended.
        QTest::newRow("auth subtable is another table") << ConfigKind::File << QByteArray("[auth.extra]\nadmin_key = \"x\"\n")
                                                        << noTokenFile << newKey
                                                        << QByteArray("[auth.extra]\nadmin_key = \"x\"\n\n[auth]\nadmin_key = \"@KEY@\"\n");
        QTest::newRow("no [auth]") << ConfigKind::File << QByteArray("[server]\nport = 8080\n") << noTokenFile << newKey
                                   << QByteArray("[server]\nport = 8080\n\n[auth]\nadmin_key = \"@KEY@\"\n");
        // A missing final break is added before the blank line, and the appended table ends with a
        // break.
        QTest::newRow("no [auth], no final break") << ConfigKind::File << QByteArray("[server]\nport = 8080") << noTokenFile << newKey
                                                   << QByteArray("[server]\nport = 8080\n\n[auth]\nadmin_key = \"@KEY@\"\n");
        // When [auth] is the last line without a break, the key line follows it and the file still
        // ends without one.
        QTest::newRow("[auth] last, no final break") << ConfigKind::File << QByteArray("[server]\n[auth]") << noTokenFile << newKey
                                                     << QByteArray("[server]\n[auth]\nadmin_key = \"@KEY@\"");
        // Only the first [auth] header gets the key; the later duplicate is left untouched.
        QTest::newRow("two [auth] headers: first only")
            << ConfigKind::File << QByteArray("[auth]\n\n[other]\n\n[auth]\nadmin_key = \"late\"\n") << noTokenFile << newKey
            << QByteArray("[auth]\nadmin_key = \"@KEY@\"\n\n[other]\n\n[auth]\nadmin_key = \"late\"\n");
        // The inserted line uses CRLF like the rest of the file.
        QTest::newRow("CRLF, spaced header with comment")
            << ConfigKind::File << QByteArray("[server]\r\nport = 1\r\n[ auth ] # creds\r\nadmin_key = \"\"\r\n") << noTokenFile << newKey
            << QByteArray("[server]\r\nport = 1\r\n[ auth ] # creds\r\nadmin_key = \"@KEY@\"\r\n");

        // Storage paths are rewritten only for the exact keys db_path and memory_dir, in any
        // table. A relative or empty db_path becomes the fixed database file under the data
        // folder, whatever name it had. memory_dir becomes the memory folder, with its indent and
        // comment dropped. Absolute paths, db_path_backup and a memory_dir with no value stay as
        // they are.
        QTest::newRow("relative storage paths")
            << ConfigKind::File
            << QByteArray("[storage]\ndb_path = \"data/x.sqlite\"\n  memory_dir = 'mem' # old\ndb_path_backup = \"rel\"\n"
                          "[a]\ndb_path = \"/abs/db\"\n[b]\ndb_path =\nmemory_dir\n[auth]\nadmin_key = \"k\"\n")
            << noTokenFile << QStringLiteral("k")
            << QByteArray("[storage]\ndb_path = \"@DATA@/data/tavrisa.sqlite\"\nmemory_dir = \"@DATA@/memory\"\ndb_path_backup = \"rel\"\n"
                          "[a]\ndb_path = \"/abs/db\"\n[b]\ndb_path = \"@DATA@/data/tavrisa.sqlite\"\nmemory_dir\n[auth]\nadmin_key = \"k\"\n");
        // A rewritten line keeps the file's CRLF endings.
        QTest::newRow("CRLF file stays CRLF") << ConfigKind::File << QByteArray("[storage]\r\nmemory_dir = \"m\"\r\n[auth]\r\nadmin_key = \"k\"\r\n")
                                              << noTokenFile << QStringLiteral("k")
                                              << QByteArray("[storage]\r\nmemory_dir = \"@DATA@/memory\"\r\n[auth]\r\nadmin_key = \"k\"\r\n");
        // U+2028 does not end the comment line, so the db_path after it stays part of the comment
        // and unchanged. The memory_dir on the next real line is rewritten.
        QTest::newRow("U+2028 in a comment is no line break")
            << ConfigKind::File << QByteArray("# note\xe2\x80\xa8" "db_path = \"rel\"\nmemory_dir = \"m\"\n[auth]\nadmin_key = \"k\"\n")
            << noTokenFile << QStringLiteral("k")
            << QByteArray("# note\xe2\x80\xa8" "db_path = \"rel\"\nmemory_dir = \"@DATA@/memory\"\n[auth]\nadmin_key = \"k\"\n");

        // Invalid UTF-8 makes the file unreadable. It stays byte-identical, and since no key can
        // be read from it, a new key is generated.
        QTest::newRow("not UTF-8") << ConfigKind::File << QByteArray("[auth]\nadmin_key = \"\xff\"\ndb_path = \"rel\"\n")
                                   << noTokenFile << newKey << same;
        // An incomplete UTF-8 sequence at the end is just as unreadable. The key comes from
        // .admin_token with its break trimmed, and the token file is not rewritten.
        QTest::newRow("truncated UTF-8, key in .admin_token")
            << ConfigKind::File << QByteArray("db_path = \"rel\"\n[auth]\nadmin_key = \"k\"\n\xc3") << QByteArray("tok\n")
            << QStringLiteral("tok") << same;
        // A folder at the configuration path cannot be read, so a new key is generated and the
        // folder stays.
        QTest::newRow("config.toml is a folder") << ConfigKind::Folder << QByteArray() << noTokenFile << newKey << same;
    }

    void existingFiles()
    {
        QFETCH(ConfigKind, kind);
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, tokenFile);
        QFETCH(QString, expectedKey);
        QFETCH(QByteArray, expectedConfig);

        QTemporaryDir home;
        EngineHome engineHome(home.path());
        const QString dir = engineHome.olvaneDir();
        const QString tokenPath = dir + QStringLiteral("/.admin_token");
        QVERIFY(QDir().mkpath(dir));
        // With a folder in place of config.toml, the run must fail to read it.
        if (kind == ConfigKind::Folder) {
            QVERIFY(QDir().mkpath(engineHome.configPath()));
        } else {
            writeBytes(engineHome.configPath(), config);
            // Group read is added so the final mode check can tell whether the file was rewritten
            // owner-only or left alone.
            QVERIFY(QFile::setPermissions(engineHome.configPath(), mode0640));
        }
        if (!tokenFile.isNull())
            writeBytes(tokenPath, tokenFile);

        // The configuration already exists, so this is never reported as a first run.
        QVERIFY(!engineHome.prepareFirstRun());
        const QString key = engineHome.adminToken();

        // A generated key must also be stored in .admin_token with mode 0600.
        if (expectedKey.isEmpty()) {
            QVERIFY2(isNewKey(key), qPrintable(key));
            QCOMPARE(readBytes(tokenPath), key.toUtf8());
            QCOMPARE(mode(tokenPath), mode0600);
        } else {
            QCOMPARE(key, expectedKey);
            // A kept key creates no token file where none existed and leaves an existing one with
            // its bytes.
            QCOMPARE(QFileInfo::exists(tokenPath), !tokenFile.isNull());
            if (!tokenFile.isNull())
                QCOMPARE(readBytes(tokenPath), tokenFile);
        }

        // Nothing more can be checked when the configuration path is a folder.
        if (kind == ConfigKind::Folder) {
            QVERIFY(QFileInfo(engineHome.configPath()).isDir());
            return;
        }
        // A null expectation means the original bytes; otherwise the placeholders are filled in.
        const QByteArray expected = expectedConfig.isNull()
            ? config
            : QByteArray(expectedConfig).replace("@KEY@", key.toUtf8()).replace("@DATA@", dir.toUtf8());
        QCOMPARE(readBytes(engineHome.configPath()), expected);
        // Written, it holds the key and becomes private; left alone, it keeps its mode.
        QCOMPARE(mode(engineHome.configPath()), expected == config ? mode0640 : mode0600);
    }

    // The key the client already sends is the one a data folder without a key gets (a folder
    // removed to start afresh, or one that could not be written at the first launch), so the
    // engine does not refuse it; a key the folder holds is never replaced by it.
    void clientKeyGoesWhereTheFolderHasNone_data()
    {
        QTest::addColumn<QByteArray>("config");    // null: no config.toml
        QTest::addColumn<QByteArray>("tokenFile"); // null: no .admin_token
        QTest::addColumn<QString>("clientKey");
        QTest::addColumn<QString>("expectedKey"); // empty: a new one

        const QByteArray none;
        const QString clientKey = QStringLiteral("client-key-1");
        // With no configuration and no token file, the key the client sends is adopted.
        QTest::newRow("removed folder") << none << none << clientKey << clientKey;
        QTest::newRow("empty [auth], no .admin_token") << QByteArray("[auth]\nadmin_key = \"\"\n") << none << clientKey << clientKey;
        QTest::newRow("no [auth], no .admin_token") << QByteArray("[server]\nport = 1\n") << none << clientKey << clientKey;
        QTest::newRow("whitespace-only .admin_token")
            << QByteArray("[auth]\nadmin_key = \"\"\n") << QByteArray(" \n") << clientKey << clientKey;
        // A key the user put in [auth] is kept, and no token file is written for it.
        QTest::newRow("key in [auth] stays the user's")
            << QByteArray("[auth]\nadmin_key = \"users-key\"\n") << none << clientKey << QStringLiteral("users-key");
        QTest::newRow("key in .admin_token stays")
            << QByteArray("[auth]\nadmin_key = \"\"\n") << QByteArray("file-key") << clientKey << QStringLiteral("file-key");
        // A key the client cannot send, or .admin_token would give back changed, is not taken.
        QTest::newRow("client key with a control character") << none << none << QStringLiteral("bad\u0001key") << QString();
        QTest::newRow("client key with a trailing blank") << none << none << QStringLiteral("key ") << QString();
        // An empty client key is passed as std::nullopt, and a new key is generated.
        QTest::newRow("no client key") << none << none << QString() << QString();
    }
    void clientKeyGoesWhereTheFolderHasNone()
    {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, tokenFile);
        QFETCH(QString, clientKey);
        QFETCH(QString, expectedKey);

        QTemporaryDir home;
        EngineHome engineHome(home.path());
        const QString tokenPath = engineHome.olvaneDir() + QStringLiteral("/.admin_token");
        QVERIFY(QDir().mkpath(engineHome.olvaneDir()));
        if (!config.isNull())
            writeBytes(engineHome.configPath(), config);
        if (!tokenFile.isNull())
            writeBytes(tokenPath, tokenFile);

        // The optional client key is offered to prepareFirstRun. The result is true only in the
        // rows with no config.toml.
        QCOMPARE(engineHome.prepareFirstRun(clientKey.isEmpty() ? std::nullopt : std::optional(clientKey)), config.isNull());
        const QString key = engineHome.adminToken();
        if (expectedKey.isEmpty())
            QVERIFY2(isNewKey(key), qPrintable(key));
        else
            QCOMPARE(key, expectedKey);
        // Whatever the source, the resulting key must appear in the parsed [auth] table, in
        // configAdminKey and, trimmed, in .admin_token. The users-key row is the exception with no
        // token file. A client sending that key is then told no mismatch.
        QCOMPARE(parsedToml(engineHome.configPath()).value(QStringLiteral("auth")).toObject().value(QStringLiteral("admin_key")).toString(),
                 key);
        QCOMPARE(engineHome.configAdminKey(), std::optional(key));
        if (key == QLatin1String("users-key"))
            QVERIFY(!QFileInfo::exists(tokenPath));
        else
            QCOMPARE(QString::fromUtf8(readBytes(tokenPath)).trimmed(), key);
        QCOMPARE(engineHome.adminKeyMismatch(key), std::nullopt);
    }

    // The app never leaves keys it wrote readable by others, and says so in server.log once.
    void writtenConfigBecomesPrivate()
    {
        QTemporaryDir home;
        EngineHome engineHome(home.path());
        QVERIFY(QDir().mkpath(engineHome.olvaneDir()));
        // The data folder is made readable by group and others so the test starts from a widely
        // readable layout.
        QVERIFY(QFile::setPermissions(engineHome.olvaneDir(), mode0700 | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                                   | QFileDevice::ReadOther | QFileDevice::ExeOther));
        writeBytes(engineHome.configPath(), "[server]\nport = 8080\n");
        // The configuration starts readable by group and others. Writing the key into it must
        // narrow it to 0600.
        QVERIFY(QFile::setPermissions(engineHome.configPath(), mode0640 | QFileDevice::ReadOther));

        QVERIFY(!engineHome.prepareFirstRun());
        QVERIFY(isNewKey(engineHome.adminToken()));
        QCOMPARE(mode(engineHome.configPath()), mode0600);
        const QByteArray log = readBytes(engineHome.serverLogPath());
        // The log notes the mode change exactly once and never contains the key itself.
        QCOMPARE(log.count("is now readable only by you (mode 0600)"), 1);
        QVERIFY(!log.contains(engineHome.adminToken().toUtf8()));

        // A second run writes nothing and notes nothing.
        EngineHome again(home.path());
        // The second run finds the key already present, so it writes nothing and the log keeps the
        // same bytes.
        QVERIFY(!again.prepareFirstRun());
        QCOMPARE(readBytes(engineHome.serverLogPath()), log);
    }

    // A configuration that exists but cannot be read as UTF-8 is left alone, and said once.
    void unreadableConfigIsReported_data()
    {
        QTest::addColumn<ConfigKind>("kind");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not UTF-8") << ConfigKind::File << QByteArray("[auth]\nadmin_key = \"\xff\"\n") << QStringLiteral("is not UTF-8 text");
        QTest::newRow("a folder") << ConfigKind::Folder << QByteArray() << QStringLiteral("could not be read");
    }
    void unreadableConfigIsReported()
    {
        QFETCH(ConfigKind, kind);
        QFETCH(QByteArray, config);
        QFETCH(QString, reason);
        QTemporaryDir home;
        EngineHome engineHome(home.path());
        QVERIFY(QDir().mkpath(engineHome.olvaneDir()));
        if (kind == ConfigKind::Folder)
            QVERIFY(QDir().mkpath(engineHome.configPath()));
        else
            writeBytes(engineHome.configPath(), config);

        // An unreadable configuration leaves prepareFirstRun returning false, with configProblem
        // naming the path and the reason.
        QVERIFY(!engineHome.prepareFirstRun());
        const std::optional<QString> problem = engineHome.configProblem();
        QVERIFY(problem);
        QVERIFY2(problem->startsWith(QStringLiteral("The configuration file ") + engineHome.configPath() + QLatin1Char(' ')), qPrintable(*problem));
        QVERIFY2(problem->contains(reason), qPrintable(*problem));
        QVERIFY(problem->endsWith(QStringLiteral(", so its settings and admin key were not checked.")));
        // The problem text is logged exactly once, and a file that could not be decoded keeps its
        // bytes.
        QCOMPARE(readBytes(engineHome.serverLogPath()).count(problem->toUtf8()), 1);
        if (kind == ConfigKind::File)
            QCOMPARE(readBytes(engineHome.configPath()), config);

        // A readable file has no problem.
        QTemporaryDir fine;
        EngineHome fresh(fine.path());
        // A freshly prepared home reports no configuration problem.
        fresh.prepareFirstRun();
        QVERIFY(!fresh.configProblem());
    }

    // Paths go into the configuration as TOML strings, so any home folder name stays valid.
    // A new key is not written beside an [auth] a line edit cannot change safely: the file stays
    // as it was, the key lives in .admin_token, and the refusal says why.
    void keyIsNotAddedBesideAnUnsafeAuthTable_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("detail");
        // Each row's detail names the 1-based line where the unsupported form starts.
        QTest::newRow("inline auth table") << QByteArray("log = 1\nauth = { admin_key = \"\" }\n\n[server]\nport = 1\n")
                                           << QStringLiteral("line 2 uses an inline table");
        QTest::newRow("inline auth table first") << QByteArray("auth = { admin_key = \"\" }\n[server]\n")
                                                 << QStringLiteral("line 1 uses an inline table");
        QTest::newRow("dotted auth key") << QByteArray("auth.mode = \"x\"\n") << QStringLiteral("line 1 uses a dotted key");
        QTest::newRow("ends inside an open array") << QByteArray("[server]\na = [\n") << QStringLiteral("line 2 starts a value that is never closed");
        QTest::newRow("ends inside a multi-line string") << QByteArray("[auth]\nnote = \"\"\"\n[x]\n")
                                                         << QStringLiteral("line 2 starts a value that is never closed");
    }
    void keyIsNotAddedBesideAnUnsafeAuthTable()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, detail);
        QTemporaryDir home;
        EngineHome engineHome(home.path());
        QVERIFY(QDir().mkpath(engineHome.olvaneDir()));
        writeBytes(engineHome.configPath(), config);

        // The new key goes only to .admin_token and config.toml keeps its bytes. adminKeyRefusal
        // reports UnsupportedForm with that detail.
        QVERIFY(!engineHome.prepareFirstRun());
        QVERIFY(isNewKey(engineHome.adminToken()));
        QCOMPARE(readBytes(engineHome.olvaneDir() + QStringLiteral("/.admin_token")), engineHome.adminToken().toUtf8());
        QCOMPARE(readBytes(engineHome.configPath()), config);
        const auto refusal = engineHome.adminKeyRefusal();
        QVERIFY(refusal);
        QCOMPARE(refusal->kind(), PatchError::Kind::UnsupportedForm);
        QCOMPARE(refusal->detail(), detail);
        QVERIFY2(refusal->description().startsWith(QStringLiteral("Cannot save [auth] in ") + engineHome.configPath()),
                 qPrintable(refusal->description()));
        // The user is told which file to fix, why, and where the key to put in it is; so is the log.
        const std::optional<QString> problem = engineHome.adminKeyProblem();
        QVERIFY(problem);
        QVERIFY2(problem->contains(QStringLiteral("into %1 (%2), so the engine will refuse").arg(engineHome.configPath(), detail)),
                 qPrintable(*problem));
        QVERIFY2(problem->contains(QStringLiteral("the key in %1/.admin_token").arg(engineHome.olvaneDir())), qPrintable(*problem));
        QVERIFY(!problem->contains(engineHome.adminToken()));
        QVERIFY(QString::fromUtf8(readBytes(engineHome.serverLogPath())).contains(*problem));

        // A later run takes the key from .admin_token, but the file still lacks it: said again.
        EngineHome again(home.path());
        // A later run takes the same key from .admin_token. The file still lacks it, so the
        // identical problem comes back and configAdminKey stays empty.
        QVERIFY(!again.prepareFirstRun());
        QCOMPARE(again.adminToken(), engineHome.adminToken());
        QCOMPARE(again.adminKeyProblem(), problem);
        QCOMPARE(readBytes(engineHome.configPath()), config);
        QVERIFY(!again.configAdminKey());
    }

    // A configuration that cannot be written is no success: the key is not in it, and the user is
    // told where to find the key to write there themselves. Until the file can be written, every
    // run says so; then the key goes in.
    void unwritableConfigIsReported_data()
    {
        QTest::addColumn<QByteArray>("config"); // null: the data folder is a plain file
        QTest::addColumn<QByteArray>("tokenFile");
        QTest::addColumn<bool>("keyFileWritten");
        // The data folder is a plain file, so nothing can be created. prepareFirstRun still
        // returns true because no configuration existed. With the key nowhere on disk, the message
        // points to the app's settings instead of a file.
        QTest::newRow("first run, no data folder") << QByteArray() << QByteArray() << false;
        // The key comes from the token file, so the message points the user to that file.
        QTest::newRow("key from .admin_token") << QByteArray("[auth]\nadmin_key = \"\"\n") << QByteArray("tok42") << true;
        QTest::newRow("new key, nowhere on disk") << QByteArray("[server]\nport = 1\n") << QByteArray() << false;
    }
    void unwritableConfigIsReported()
    {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, tokenFile);
        QFETCH(bool, keyFileWritten);
        QTemporaryDir home;
        EngineHome engineHome(home.path());
        const QString tokenPath = engineHome.olvaneDir() + QStringLiteral("/.admin_token");
        if (config.isNull()) {
            writeBytes(engineHome.olvaneDir(), "not a folder");
        } else {
            QVERIFY(QDir().mkpath(engineHome.olvaneDir()));
            writeBytes(engineHome.configPath(), config);
        }
        if (!tokenFile.isEmpty())
            writeBytes(tokenPath, tokenFile);

        std::optional<QString> problem;
        {
            // Inside the NoFileGrows scope the run is expected to report the configuration
            // Unwritable. The problem text is captured before the scope ends.
            const NoFileGrows full;
            QCOMPARE(engineHome.prepareFirstRun(), config.isNull());
            problem = engineHome.adminKeyProblem();
        }
        // The key is either the token file's or a newly generated one.
        QVERIFY(!tokenFile.isEmpty() || isNewKey(engineHome.adminToken()));
        // value_or with an Unreadable placeholder makes a missing refusal fail the kind comparison
        // rather than dereference an empty optional.
        QCOMPARE(engineHome.adminKeyRefusal().value_or(PatchError::unreadable({})).kind(), PatchError::Kind::Unwritable);
        QVERIFY(!engineHome.configAdminKey());
        QVERIFY(problem);
        QVERIFY2(problem->startsWith(QStringLiteral("Olvane could not write the engine's admin key into %1 (it could not be "
                                                    "written), so the engine will refuse Olvane's requests.")
                                         .arg(engineHome.configPath())),
                 qPrintable(*problem));
        const QString where =
            keyFileWritten ? QStringLiteral("the key in ") + tokenPath : QStringLiteral("the admin token shown in Settings → Connection");
        QVERIFY2(problem->contains(QStringLiteral("set admin_key in its [auth] table to %1 yourself, then restart the server.").arg(where)),
                 qPrintable(*problem));
        QVERIFY(!problem->contains(engineHome.adminToken()));
        if (!config.isNull())
            QCOMPARE(readBytes(engineHome.configPath()), config);

        // The plain-file row has no configuration to retry.
        if (config.isNull())
            return;
        EngineHome again(home.path());
        {
            const NoFileGrows full;
            // Still inside the guard, the next run reports the same problem again.
            again.prepareFirstRun();
        }
        QVERIFY(again.adminKeyProblem());
        EngineHome writable(home.path());
        // Once writes succeed, the key goes in and the problem clears.
        QVERIFY(!writable.prepareFirstRun());
        QVERIFY(!writable.adminKeyProblem());
        QCOMPARE(writable.configAdminKey(), std::optional(writable.adminToken()));
        QCOMPARE(parsedToml(writable.configPath()).value(QStringLiteral("auth")).toObject().value(QStringLiteral("admin_key")).toString(),
                 writable.adminToken());
    }

    // The key the client sends is compared with the one in the file; a key the user wrote there is
    // told, never replaced. Nothing is claimed about a file whose key could not be read or written.
    void adminKeyMismatch_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("keyInUse");
        QTest::addColumn<bool>("mismatch");
        const QByteArray usersKey("[auth]\nadmin_key = \"users-key\"\n");
        // A client key differing from the user's key yields the full mismatch message.
        QTest::newRow("another key in [auth]") << usersKey << QStringLiteral("olvane-key") << true;
        // A client with no token is also told of the mismatch.
        QTest::newRow("no token in the client") << usersKey << QString() << true;
        QTest::newRow("the same key") << usersKey << QStringLiteral("users-key") << false;
        // [auth] lacks a key, so tok42 from the token file is written into it and matches the
        // client.
        QTest::newRow("key written from .admin_token") << QByteArray("[auth]\n") << QStringLiteral("tok42") << false;
        // No mismatch is claimed when the file's key could not be read or, in the next row, could
        // not be written.
        QTest::newRow("unreadable file") << QByteArray("[auth]\nadmin_key = \"\xff\"\n") << QStringLiteral("olvane-key") << false;
        QTest::newRow("[auth] refused") << QByteArray("auth = { admin_key = \"x\" }\n") << QStringLiteral("olvane-key") << false;
    }
    void adminKeyMismatch()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, keyInUse);
        QFETCH(bool, mismatch);
        QTemporaryDir home;
        EngineHome engineHome(home.path());
        QVERIFY(QDir().mkpath(engineHome.olvaneDir()));
        writeBytes(engineHome.configPath(), config);
        // Every row has tok42 in .admin_token, so only rows whose [auth] lacks a key can take it.
        writeBytes(engineHome.olvaneDir() + QStringLiteral("/.admin_token"), "tok42");
        const QByteArray before = readBytes(engineHome.configPath());

        engineHome.prepareFirstRun();
        const std::optional<QString> told = engineHome.adminKeyMismatch(keyInUse);
        QCOMPARE(told.has_value(), mismatch);
        if (!mismatch)
            return;
        QCOMPARE(*told,
                 QStringLiteral("The admin key in %1 is not the admin token Olvane uses, so the engine will refuse "
                                "Olvane's requests. Set admin_key in its [auth] table to the admin token shown in "
                                "Settings → Connection and restart the server, or enter the file's key there.")
                     .arg(engineHome.configPath()));
        // Reporting a mismatch never rewrites the configuration.
        QCOMPARE(readBytes(engineHome.configPath()), before);
    }

    void unusualHomeFolderNamesStayValidToml()
    {
        QTemporaryDir root;
        // The quote, backslash and space in the folder name must come out as valid TOML escapes in
        // every written path.
        const QString home = root.filePath(QStringLiteral("we\"ird\\ho me"));
        QVERIFY(QDir().mkpath(home));
        EngineHome fresh(home);
        QVERIFY(fresh.prepareFirstRun());
        const QString dir = fresh.olvaneDir();

        QJsonObject toml = parsedToml(fresh.configPath());
        QVERIFY2(!toml.isEmpty(), "tomllib rejected the written configuration");
        const QJsonObject storage = toml.value(QStringLiteral("storage")).toObject();
        QCOMPARE(storage.value(QStringLiteral("path")).toString(), dir + QStringLiteral("/tavrisa.sqlite"));
        QCOMPARE(storage.value(QStringLiteral("memory_dir")).toString(), dir + QStringLiteral("/memory"));
        QCOMPARE(toml.value(QStringLiteral("auth")).toObject().value(QStringLiteral("admin_key")).toString(), fresh.adminToken());

        // Replacing the configuration with a relative db_path and no [auth] makes the next run
        // rewrite the path absolute. It takes the key back from .admin_token.
        writeBytes(fresh.configPath(), "[storage]\ndb_path = \"rel.sqlite\"\n");
        EngineHome repaired(home);
        QVERIFY(!repaired.prepareFirstRun());
        toml = parsedToml(repaired.configPath());
        QCOMPARE(toml.value(QStringLiteral("storage")).toObject().value(QStringLiteral("db_path")).toString(),
                 dir + QStringLiteral("/data/tavrisa.sqlite"));
        QCOMPARE(repaired.adminToken(), fresh.adminToken());
    }

    void enterpriseBuildUsesItsOwnFolder_data()
    {
        QTest::addColumn<QString>("applicationId");
        QTest::addColumn<QString>("folder");
        // Any application id containing "enterprise", in any case, selects the separate
        // .olvane-enterprise folder.
        QTest::newRow("regular") << QStringLiteral("org.olvane.desktop") << QStringLiteral(".olvane");
        QTest::newRow("enterprise") << QStringLiteral("org.olvane.desktop.enterprise") << QStringLiteral(".olvane-enterprise");
        QTest::newRow("capitalised") << QStringLiteral("org.olvane.Enterprise.desktop") << QStringLiteral(".olvane-enterprise");
        QTest::newRow("upper case") << QStringLiteral("ORG.OLVANE.ENTERPRISE") << QStringLiteral(".olvane-enterprise");
    }
    void enterpriseBuildUsesItsOwnFolder()
    {
        QFETCH(QString, applicationId);
        QFETCH(QString, folder);
        // The override holds until cleanup resets it after this test.
        setApplicationIdForTesting(applicationId);
        QTemporaryDir home;
        EngineHome engineHome(home.path());
        QCOMPARE(engineHome.olvaneDir(), home.filePath(folder));
        QCOMPARE(engineHome.configPath(), home.filePath(folder + QStringLiteral("/config.toml")));
        // A fresh home in the chosen folder is a first run and gets its own token file.
        QVERIFY(engineHome.prepareFirstRun());
        QVERIFY(QFileInfo::exists(home.filePath(folder + QStringLiteral("/.admin_token"))));
    }
};

QTEST_GUILESS_MAIN(EngineHomeTest)
#include "tst_enginehome.moc"
