/*
 * Tests that readFileBytes returns every byte of a regular or empty file, and refuses anything
 * else with a readable reason. It refuses pipes, devices, links to devices, folders, missing paths
 * and files over a byte limit, and it must do so without blocking. prepare() creates each row's
 * kind of object inside one temporary folder and returns the path to pass to the reader. Each call
 * is timed, so a reader that waits on a pipe or reads a device without end fails its row. Further
 * tests cover writeFileAtomically and writeSecretFile when the disk refuses the data, and /proc
 * files whose reported size is smaller than their content.
 */
#include "engine/SafeFile.h"
#include "support/NoFileGrows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace olvane::engine;

class SafeFileTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Turns a row's kind into a path. A kind that starts with '/' is returned unchanged, as for
    // "/dev/zero". A kind that matches no branch, such as "missing", creates nothing, so its path
    // does not exist.
    QString prepare(const QString &kind)
    {
        const QString path = m_dir.filePath(kind);
        if (kind == QLatin1String("regular")) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write("a = 1\n\0b", 8);
        } else if (kind == QLatin1String("empty")) {
            QFile file(path);
            // Opening for writing alone creates a zero-length file, which the "empty file" row
            // expects to read back as an empty, non-null array.
            file.open(QIODevice::WriteOnly);
        } else if (kind == QLatin1String("pipe")) {
            ::mkfifo(QFile::encodeName(path).constData(), 0600);
        } else if (kind == QLatin1String("link to the zero device")) {
            QFile::link(QStringLiteral("/dev/zero"), path);
        } else if (kind == QLatin1String("folder")) {
            QDir().mkpath(path);
        } else if (kind == QLatin1String("sparse, one byte too large")) {
            // Sparse: takes no disk space, and must be refused before anything is read.
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.resize(maximumReadFileBytes + 1);
        } else if (kind.startsWith(QLatin1Char('/'))) {
            return kind;
        }
        return path;
    }

private Q_SLOTS:
    // Each row: what stands at the path, the limit, and the bytes read (null: refused, with a
    // reason that holds `reason`).
    void readFileBytes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QString>("reason");
        // A default QByteArray is null, whereas QByteArray("") is empty but not null;
        // readFileBytes() uses isNull() to tell refused rows from the empty-file row.
        const QByteArray refused;
        QTest::newRow("regular file, every byte") << "regular" << maximumReadFileBytes << QByteArray("a = 1\n\0b", 8) << QString();
        QTest::newRow("empty file") << "empty" << maximumReadFileBytes << QByteArray("") << QString();
        // The limit is inclusive: 8 bytes against a limit of 8 are read in full, while the next
        // row's limit of 7 refuses the same file.
        QTest::newRow("exactly the limit") << "regular" << qint64(8) << QByteArray("a = 1\n\0b", 8) << QString();
        QTest::newRow("one byte over the limit") << "regular" << qint64(7) << refused << "it is larger than 7 bytes";
        QTest::newRow("sparse file over the limit") << "sparse, one byte too large" << maximumReadFileBytes << refused
                                                    << "it is larger than 512 MB";
        QTest::newRow("/dev/zero") << "/dev/zero" << maximumReadFileBytes << refused << "it is not a regular file";
        QTest::newRow("link to the zero device") << "link to the zero device" << maximumReadFileBytes << refused << "it is not a regular file";
        QTest::newRow("named pipe without a writer") << "pipe" << maximumReadFileBytes << refused << "it is not a regular file";
        QTest::newRow("folder") << "folder" << maximumReadFileBytes << refused << "it is a folder";
        QTest::newRow("missing") << "missing" << maximumReadFileBytes << refused << "No such file or directory";
    }
    void readFileBytes()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, limit);
        QFETCH(QByteArray, expected);
        QFETCH(QString, reason);
        const QString path = prepare(kind);

        QElapsedTimer timer;
        timer.start();
        QString error;
        const auto bytes = olvane::engine::readFileBytes(path, &error, limit);
        // Two seconds covers an ordinary read with room to spare, but not a reader blocked on the
        // pipe or copying /dev/zero until it fills the limit.
        QVERIFY2(timer.elapsed() < 2000, "reading must not wait or run on");
        if (expected.isNull()) {
            QVERIFY(!bytes);
            // The reason only has to be contained in the error, so extra text such as the path may
            // surround it; for a missing path it is the system's error text.
            QVERIFY2(error.contains(reason), qPrintable(error));
        } else {
            QVERIFY2(bytes, qPrintable(error));
            QCOMPARE(*bytes, expected);
        }
    }

    // Files under /proc say they are empty; they are read to their end all the same, and the limit
    // holds for what comes after the size they gave.
    // A write the disk does not take fails, and the file stays as it was: the data is buffered
    // until the commit, so a failure only shows when it goes to disk.
    void aFileTheDiskDoesNotTakeIsKept()
    {
        const QString path = m_dir.filePath(QStringLiteral("kept.toml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a = 1\n");
        file.close();
        QString error;
        bool written = true;
        bool secretWritten = true;
        {
            // Both writes happen inside this scope, and the guard is gone before the read-back
            // below.
            const olvane::test::NoFileGrows full;
            written = writeFileAtomically(path, "a = 2\n", std::nullopt, &error);
            secretWritten = writeSecretFile(path, "a = 3\n");
        }
        QVERIFY(!written);
        QVERIFY(!secretWritten);
        QVERIFY(!error.isEmpty());
        // The file still holds its first content, not "a = 2" or "a = 3".
        QCOMPARE(olvane::engine::readFileBytes(path), std::optional<QByteArray>("a = 1\n"));
        // The kept.toml* filter would also list any temporary sibling left behind by either failed
        // write; only the file itself may remain.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("kept.toml*")}, QDir::Files), QStringList{QStringLiteral("kept.toml")});
    }

    void sizeIsOnlyAHint()
    {
        const auto status = olvane::engine::readFileBytes(QStringLiteral("/proc/self/status"));
        QVERIFY(status);
        QVERIFY(status->contains("Pid:"));
        QString error;
        // The 16-byte limit is below the status text's length, so the read is refused even though
        // the size the file reported was within the limit.
        QVERIFY(!olvane::engine::readFileBytes(QStringLiteral("/proc/self/status"), &error, 16));
        QVERIFY2(error.startsWith(QStringLiteral("it is larger than")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(SafeFileTest)
#include "tst_safefile.moc"
