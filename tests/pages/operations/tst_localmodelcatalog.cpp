/*
 * Tests two catalogue functions. listLocalModels should list each entry ending in .gguf in any
 * letter case, including hidden files and dangling links. It should leave out folders, names like
 * x.gguf.part and a bare "gguf", and sort the rest by the code points of each name's NFC form. For
 * a missing folder it should return nothing and not create the folder. decimalFileSize should show
 * a byte count in powers of 1000, with a point as the decimal mark whatever the default locale is.
 */
#include "pages/operations/LocalModelCatalog.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;

namespace {

// Creates or truncates the file and sets its length, so each listed file has a known size. A
// failed QVERIFY returns only from this helper: the test is marked failed, but the caller goes on.
void touch(const QString &path, qint64 bytes = 0)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.resize(bytes);
}

// Keeps the list's order, so the whole ordering can be checked with one QStringList comparison.
QStringList names(const QList<pages::LocalModelFile> &files)
{
    QStringList result;
    for (const auto &file : files)
        result.append(file.name);
    return result;
}

} // namespace

class LocalModelCatalogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listsGgufFilesInCodePointOrderOfNfcNames()
    {
        QTemporaryDir folder;
        const QDir dir(folder.path());
        const QString decomposed = u"e\u0301z.gguf"_s; // "éz" written as e + combining acute
        // Expected order by code point: "." (0x2E) < "B" < "a" < "b" < "g" < U+00E9. Upper case
        // sorts before lower case, so the order is not case-insensitive. After NFC both é names
        // start with U+00E9, and "a" < "z" puts éa first.
        for (const QString &name : {u"b.gguf"_s, u"\u00e9a.gguf"_s, decomposed, u"a.GGUF"_s, u"B.gguf"_s, u".hidden.gguf"_s,
                                    u"x.gguf.part"_s, u"notes.txt"_s, u"gguf"_s})
            touch(dir.filePath(name), 3);
        QVERIFY(dir.mkdir(u"folder.gguf"_s));
        // A symbolic link to a file that does not exist: it is still listed by name, but with no
        // size.
        QVERIFY(QFile::link(dir.filePath(u"missing-target"_s), dir.filePath(u"gone.gguf"_s)));

        const QList<pages::LocalModelFile> files = pages::listLocalModels(folder.path());
        // Without normalisation the decomposed name would sort before "éa" ("e" < "é").
        QCOMPARE(names(files),
                 (QStringList{u".hidden.gguf"_s, u"B.gguf"_s, u"a.GGUF"_s, u"b.gguf"_s, u"gone.gguf"_s, u"\u00e9a.gguf"_s, decomposed}));
        QCOMPARE(files.first().path, dir.filePath(u".hidden.gguf"_s));
        QCOMPARE(files.first().size, qint64(3));
        // Index 4 is gone.gguf, the dangling link.
        QCOMPARE(files.at(4).size, std::nullopt); // its size cannot be read
    }

    void missingFolderListsNothingAndIsNotCreated()
    {
        QTemporaryDir home;
        const QString folder = home.filePath(u"models"_s);
        // The folder is only read, never made, even though the function is given a path inside a
        // fresh temporary home.
        QVERIFY(pages::listLocalModels(folder).isEmpty());
        QVERIFY(!QFileInfo::exists(folder));
    }

    void sizesInDecimalUnits_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"0 bytes"_s;
        QTest::newRow("one") << qint64(1) << u"1 byte"_s;
        QTest::newRow("999") << qint64(999) << u"999 bytes"_s;
        QTest::newRow("1 KB is 1000 bytes") << qint64(1000) << u"1 KB"_s;
        // 1499 bytes is 1.499 KB; the expected text has no decimals at this size, so it reads 1
        // KB.
        QTest::newRow("KB rounds") << qint64(1499) << u"1 KB"_s;
        // 999,600 bytes is 999.6 KB, which would round to 1000 KB, so the expected text moves up
        // to 1 MB.
        QTest::newRow("rounds into MB") << qint64(999'600) << u"1 MB"_s;
        QTest::newRow("MB one decimal") << qint64(4'700'000) << u"4.7 MB"_s;
        // 2,147,483,648 / 10^9 = 2.147…, shown with two decimals as 2.15. The next row shows that
        // trailing zeros are dropped, giving "2 GB".
        QTest::newRow("GB two decimals") << qint64(2'147'483'648) << u"2.15 GB"_s;
        QTest::newRow("whole GB") << qint64(2'000'000'000) << u"2 GB"_s;
        QTest::newRow("TB") << qint64(1'250'000'000'000) << u"1.25 TB"_s;
    }
    void sizesInDecimalUnits()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(pages::decimalFileSize(bytes), text);
        // A comma-decimal locale changes nothing.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(pages::decimalFileSize(bytes), text);
        // Sets the default back to C so the next data row and later tests start from the same
        // locale.
        QLocale::setDefault(QLocale::c());
    }
};

QTEST_GUILESS_MAIN(LocalModelCatalogTest)
#include "tst_localmodelcatalog.moc"
