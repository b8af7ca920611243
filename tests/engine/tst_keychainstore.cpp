#include "engine/KeychainStore.h"
#include "engine/PreferenceNotifier.h"
#include "support/SecretServiceStandIn.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace olvane::engine;

namespace {

const QString plainKey = QStringLiteral("olvane.llmModel");
const QString secretKey = QStringLiteral("olvane.secret.llmApiKey");

QString credentialsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/secrets/credentials.json");
}

QJsonObject credentialsFile()
{
    QFile file(credentialsPath());
    // A missing file reads as an empty object. So does unparsable JSON, since fromJson then yields
    // a null document.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void writeCredentialsFile(const QJsonObject &object)
{
    // QVERIFY only returns from this helper, so a failure here marks the test failed but the
    // caller keeps running.
    QVERIFY(QDir().mkpath(QFileInfo(credentialsPath()).absolutePath()));
    QFile file(credentialsPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(object).toJson());
}

QByteArray settingsFileBytes()
{
    QSettings settings;
    // Flushes pending writes from any QSettings instance so the raw file bytes below reflect them.
    settings.sync();
    QFile file(settings.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList plainSecretKeys()
{
    QStringList keys = QSettings().allKeys();
    // Keeps only secret-looking keys, so after a migration the expected result is an empty list.
    keys.removeIf([](const QString &key) { return !KeychainStore::isSecretKey(key); });
    return keys;
}

QFileDevice::Permissions mode(const QString &path)
{
    // The User bits describe the current process's access rather than the file's mode. Masking
    // them leaves owner, group and other bits, so the comparisons hold whoever runs the test.
    return QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

} // namespace

class KeychainStoreTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            qunsetenv(name);
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Olvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Olvane"));
        QVERIFY2(QSettings().fileName().startsWith(m_home.path()), qPrintable(QSettings().fileName()));
        QVERIFY(credentialsPath().startsWith(m_home.path()));
    }

    void init()
    {
        // Set again before every test because the bus tests unset it to let the store choose a
        // backend itself.
        qputenv("OLVANE_SECRET_BACKEND", "file");
        QSettings().clear();
        QDir(QFileInfo(credentialsPath()).absolutePath()).removeRecursively();
        // Clears the store's cached values so each test reads the wiped backing stores afresh.
        KeychainStore::resetForTesting();
    }

    // "seed" is put straight into the backing store (the INI file or the credentials file)
    // before the writes; a null seed puts nothing there.
    void getSetRemove_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("present");

        for (const QString &key : {plainKey, secretKey}) {
            const QByteArray kind = KeychainStore::isSecretKey(key) ? "secret: " : "plain: ";
            QTest::newRow(kind + "set") << key << QString() << QStringList{QStringLiteral("v1")} << QStringLiteral("v1") << true;
            QTest::newRow(kind + "overwrite") << key << QString() << QStringList{QStringLiteral("v1"), QStringLiteral("v2")}
                                              << QStringLiteral("v2") << true;
            // Writing an empty string removes the key instead of storing an empty value.
            QTest::newRow(kind + "empty removes") << key << QString() << QStringList{QStringLiteral("v1"), QString()}
                                                  << QString() << false;
            QTest::newRow(kind + "empty removes a stored value") << key << QStringLiteral("old") << QStringList{QString()}
                                                                 << QString() << false;
            // Whitespace is not trimmed; two spaces count as a real value.
            QTest::newRow(kind + "blanks are a value") << key << QString() << QStringList{QStringLiteral("  ")}
                                                       << QStringLiteral("  ") << true;
            QTest::newRow(kind + "never written") << key << QString() << QStringList{} << QString() << false;
            // A non-null empty seed sits in the backing store yet must read back as absent.
            QTest::newRow(kind + "empty stored reads absent") << key << QStringLiteral("") << QStringList{} << QString() << false;
            // A value placed in the backing store without setPref is still returned.
            QTest::newRow(kind + "stored elsewhere is read") << key << QStringLiteral("ext") << QStringList{}
                                                             << QStringLiteral("ext") << true;
        }
    }

    void getSetRemove()
    {
        QFETCH(QString, key);
        QFETCH(QString, seed);
        QFETCH(QStringList, writes);
        QFETCH(QString, expected);
        QFETCH(bool, present);
        const bool secret = KeychainStore::isSecretKey(key);

        // isNull separates QString() (seed nothing) from QStringLiteral("") (seed an empty value),
        // which the "empty stored reads absent" row relies on.
        if (!seed.isNull()) {
            if (secret)
                writeCredentialsFile({{key, seed}});
            else
                QSettings().setValue(key, seed);
        }
        for (const QString &value : writes)
            KeychainStore::setPref(key, value);

        // Absent must be nullopt, distinct from an empty string.
        const std::optional<QString> want = present ? std::optional<QString>(expected) : std::nullopt;
        QCOMPARE(KeychainStore::getPref(key), want);
        // What is cached is what a fresh start reads back.
        KeychainStore::resetForTesting();
        QCOMPARE(KeychainStore::getPref(key), want);

        // The secret key's name never appears in the INI, even when the value was seeded only into
        // the credentials file.
        if (secret)
            QVERIFY(!settingsFileBytes().contains(key.toUtf8()));
        // Rows without writes check only reads. In the empty-seed row the seeded "" stays on disk,
        // so the on-disk check would not match present there.
        if (writes.isEmpty())
            return;
        if (secret) {
            QCOMPARE(credentialsFile().contains(key), present);
            if (present)
                QCOMPARE(credentialsFile().value(key).toString(), expected);
        } else {
            QCOMPARE(QSettings().contains(key), present);
            if (present)
                QCOMPARE(QSettings().value(key).toString(), expected);
        }
    }

    void secretsStayOutOfThePlainPreferences()
    {
        const QString secretValue = QStringLiteral("s3cr3t-vAlue");
        KeychainStore::setPref(secretKey, secretValue);
        KeychainStore::setPref(plainKey, QStringLiteral("plain-vAlue"));

        const QByteArray ini = settingsFileBytes();
        QVERIFY(ini.contains("plain-vAlue"));
        QVERIFY(!ini.contains(secretValue.toUtf8()));

        const QString folder = QFileInfo(credentialsPath()).absolutePath();
        QVERIFY(folder.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
        // The secrets folder must be owner-only (rwx) and the credentials file owner read/write
        // only.
        QCOMPARE(mode(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(mode(credentialsPath()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(credentialsFile().value(secretKey).toString(), secretValue);

        // A file someone loosened is private again after the next write.
        QVERIFY(QFile::setPermissions(credentialsPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        KeychainStore::setPref(QStringLiteral("olvane.secret.adminToken"), QStringLiteral("t"));
        QCOMPARE(mode(credentialsPath()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(credentialsFile().value(secretKey).toString(), secretValue);
    }

    void plainCredentialsMoveToTheSecretStore_data()
    {
        QTest::addColumn<QVariantMap>("plain");
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<QJsonObject>("expectedStored");
        QTest::addColumn<QString>("expected");

        const QString other = QStringLiteral("olvane.secret.syncApiKey");
        // A secret left in plain settings is copied into the credentials file and removed from
        // settings.
        QTest::newRow("moved") << QVariantMap{{secretKey, QStringLiteral("legacy")}} << QJsonObject{}
                               << QJsonObject{{secretKey, QStringLiteral("legacy")}} << QStringLiteral("legacy");
        // When the secret store already holds a value, the plain one is discarded rather than
        // copied over it.
        QTest::newRow("stored value wins") << QVariantMap{{secretKey, QStringLiteral("old")}}
                                           << QJsonObject{{secretKey, QStringLiteral("new")}}
                                           << QJsonObject{{secretKey, QStringLiteral("new")}} << QStringLiteral("new");
        // An empty plain credential is removed without creating a stored entry.
        QTest::newRow("empty one dropped") << QVariantMap{{secretKey, QString()}} << QJsonObject{} << QJsonObject{} << QString();
        // Reading one secret key moves every secret key found in settings, not only the one asked
        // for.
        QTest::newRow("every credential moves at once")
            << QVariantMap{{secretKey, QStringLiteral("a")}, {other, QStringLiteral("b")}} << QJsonObject{}
            << QJsonObject{{secretKey, QStringLiteral("a")}, {other, QStringLiteral("b")}} << QStringLiteral("a");
    }

    void plainCredentialsMoveToTheSecretStore()
    {
        QFETCH(QVariantMap, plain);
        QFETCH(QJsonObject, stored);
        QFETCH(QJsonObject, expectedStored);
        QFETCH(QString, expected);

        QSettings settings;
        settings.setValue(QStringLiteral("olvane.apiURL"), QStringLiteral("http://127.0.0.1:9"));
        for (auto it = plain.cbegin(); it != plain.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
        if (!stored.isEmpty())
            writeCredentialsFile(stored);

        // No setPref is called in this test, so the move has happened by the time this first read
        // returns.
        QCOMPARE(KeychainStore::getPref(secretKey).value_or(QString()), expected);
        QCOMPARE(plainSecretKeys(), QStringList());
        // In the "empty one dropped" row an absent file also reads as {}, so this passes whether
        // or not the file was created.
        QCOMPARE(credentialsFile(), expectedStored);
        QCOMPARE(KeychainStore::getPref(QStringLiteral("olvane.apiURL")), QStringLiteral("http://127.0.0.1:9"));
    }

    // A credential the store refuses is kept for the session and the write says so and why; the
    // same value written once the store works again is stored, not skipped as unchanged.
    void aRefusedCredentialIsKeptForTheSessionOnly()
    {
        const QString folder = QFileInfo(credentialsPath()).absolutePath();
        // A file where the folder should be: the credentials file cannot be written, even by root.
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        const PrefWrite refused = KeychainStore::setPref(secretKey, QStringLiteral("v"));
        // lasts() is false when the value could not be persisted. The notice names the exact path
        // that failed.
        QVERIFY(!refused.lasts());
        QCOMPARE(refused.sessionOnlyNotice(), QStringLiteral("Kept for this session only: %1 cannot be written.").arg(credentialsPath()));
        QCOMPARE(KeychainStore::getPref(secretKey), QStringLiteral("v"));
        // Plain preferences are unaffected by the broken secret store.
        QVERIFY(KeychainStore::setPref(plainKey, QStringLiteral("p")).lasts());

        // With the blocking file gone the folder can be created again, so the same value now
        // persists.
        QVERIFY(QFile::remove(folder));
        const PrefWrite again = KeychainStore::setPref(secretKey, QStringLiteral("v"));
        QVERIFY(again.lasts());
        QCOMPARE(again.sessionOnlyNotice(), QString());
        QCOMPARE(credentialsFile().value(secretKey).toString(), QStringLiteral("v"));
        // Dropping the cache proves the value came from disk, not from the session copy.
        KeychainStore::resetForTesting();
        QCOMPARE(KeychainStore::getPref(secretKey), QStringLiteral("v"));
    }

    void damagedCredentialsFileIsSetAside()
    {
        const QByteArray damaged = "{ not json";
        QVERIFY(QDir().mkpath(QFileInfo(credentialsPath()).absolutePath()));
        QFile file(credentialsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged);
        file.close();

        // The write finds unparsable content in the credentials file and must not lose it.
        KeychainStore::setPref(secretKey, QStringLiteral("v"));

        QCOMPARE(credentialsFile().value(secretKey).toString(), QStringLiteral("v"));
        const QFileInfoList aside = QDir(QFileInfo(credentialsPath()).absolutePath())
                                        .entryInfoList({QStringLiteral("credentials.json.damaged-*")}, QDir::Files);
        // Exactly one copy is set aside, named credentials.json.damaged- plus a suffix. It holds
        // the original bytes, while the new file holds only the new value.
        QCOMPARE(aside.size(), 1);
        QFile kept(aside.first().filePath());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), damaged);
    }

    void changesAreAnnounced_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << plainKey;
        QTest::newRow("secret") << secretKey;
    }
    void changesAreAnnounced()
    {
        QFETCH(QString, key);
        QSignalSpy spy(PreferenceNotifier::instance(), &PreferenceNotifier::changed);
        KeychainStore::setPref(key, QStringLiteral("a"));
        KeychainStore::setPref(key, QStringLiteral("a"));
        KeychainStore::setPref(key, QStringLiteral("b"));
        KeychainStore::setPref(key, QString());
        KeychainStore::setPref(key, QString());
        QCOMPARE(spy.size(), 3);
        for (const QList<QVariant> &arguments : spy)
            QCOMPARE(arguments, QList<QVariant>{key});
    }

    // Without a Secret Service that answers, credentials go to the file, and a bus that never
    // answers costs no more than the probe's bound.
    void fallsBackToTheFileWithoutASecretService_data()
    {
        QTest::addColumn<QString>("bus");
        QTest::newRow("no session bus") << QString();
        QTest::newRow("bus socket missing") << QStringLiteral("missing");
        QTest::newRow("bus never answers") << QStringLiteral("silent");
    }
    void fallsBackToTheFileWithoutASecretService()
    {
        QFETCH(QString, bus);
        // Bus paths point inside this temporary folder. "missing" is never created; "silent" gets
        // a local server that accepts connections but never replies.
        QTemporaryDir runtime;
        QLocalServer silentBus;
        const QByteArray savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("OLVANE_SECRET_BACKEND");
        // Unset so no default bus socket under the runtime folder can be found.
        qunsetenv("XDG_RUNTIME_DIR");
        if (bus.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(runtime.filePath(bus)));
        if (bus == QLatin1String("silent"))
            QVERIFY(silentBus.listen(runtime.filePath(bus)));
        KeychainStore::resetForTesting(std::chrono::milliseconds(300));

        QElapsedTimer timer;
        timer.start();
        KeychainStore::setPref(secretKey, QStringLiteral("v"));
        const qint64 elapsed = timer.elapsed();

        // The environment is restored before the checks, because a failing QVERIFY returns at once
        // and would otherwise leave it changed.
        qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
        QCOMPARE(credentialsFile().value(secretKey).toString(), QStringLiteral("v"));
        QCOMPARE(KeychainStore::getPref(secretKey), QStringLiteral("v"));
    }

    // Against a private session bus with a stand-in Secret Service: credentials go there and
    // nowhere else, are read back after a restart, removed, and plain ones are moved there.
    void secretServiceKeepsCredentials()
    {
        olvane::test::SecretServiceStandIn service;
        QVERIFY2(service.start(), "the Secret Service stand-in did not start");
        const QByteArray savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", service.address());
        qunsetenv("OLVANE_SECRET_BACKEND");
        const QString adminKey = QStringLiteral("olvane.secret.adminToken");
        // A legacy plain credential, expected to be moved into the service on first use.
        QSettings().setValue(adminKey, QStringLiteral("legacy"));
        KeychainStore::resetForTesting();

        KeychainStore::setPref(secretKey, QStringLiteral("from-the-service"));
        QJsonObject items = service.items();
        // Two items: the value just written and the migrated admin token, each identified by its
        // "key" attribute.
        QCOMPARE(items.size(), 2);
        QMap<QString, QString> byKey;
        for (const QJsonValue &item : items) {
            const QJsonObject object = item.toObject();
            byKey.insert(object.value(QStringLiteral("attributes")).toObject().value(QStringLiteral("key")).toString(),
                         object.value(QStringLiteral("secret")).toString());
        }
        QCOMPARE(byKey, (QMap<QString, QString>{{secretKey, QStringLiteral("from-the-service")}, {adminKey, QStringLiteral("legacy")}}));
        QCOMPARE(plainSecretKeys(), QStringList());
        // With a working Secret Service no credentials file is created.
        QVERIFY(!QFileInfo::exists(credentialsPath()));

        KeychainStore::resetForTesting();
        QCOMPARE(KeychainStore::getPref(secretKey), QStringLiteral("from-the-service"));
        QCOMPARE(KeychainStore::getPref(adminKey), QStringLiteral("legacy"));

        KeychainStore::setPref(secretKey, QString());
        KeychainStore::resetForTesting();
        QCOMPARE(KeychainStore::getPref(secretKey), std::nullopt);
        // Removing the key deletes its item from the service; only the admin token remains.
        QCOMPARE(service.items().size(), 1);

        qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
    }
};

QTEST_GUILESS_MAIN(KeychainStoreTest)
#include "tst_keychainstore.moc"
