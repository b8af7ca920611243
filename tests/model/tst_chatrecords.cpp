// The local chat records in their file form, and the conversation file that keeps them.

#include "RecordCases.h"

#include "model/ChatRecords.h"
#include "model/ConversationFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace olvane::model;
using namespace olvane::model::testing;

namespace {

// A memory source in camelCase keys, nested inside the turn below.
const QByteArray source =
    R"({"id":"m1","content":"tea","memoryType":"fact","lifecycle":"activated","importance":0.5,)"
    R"("evergreen":false,"tags":["t"],"space":"user","createdAt":"2026-01-02T03:04:05Z"})";

// The turn's createdAt is seconds from the reference date, with a fractional part that must
// survive decoding.
const QByteArray turn =
    R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","role":"assistant","content":"Hello","isStreaming":true,)"
    R"("sources":[)" + source + R"(],"memoryNote":"Saved to memory","createdAt":786000000.123456})";

// createdAt 0 is the reference instant itself; updatedAt is one day and half a second before it.
const QByteArray conversation =
    R"({"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","title":"Tea","turns":[)" + turn
    + R"(],"createdAt":0,"updatedAt":-86400.5})";

// QByteArray::replace changes every occurrence, so each `from` below is chosen to appear once in
// the fixture.
QByteArray replaced(const QByteArray &json, const char *from, const char *to)
{
    QByteArray out = json;
    out.replace(from, to);
    return out;
}

// Each conversation gets a distinct title and one user turn, so lists of different lengths compare
// unequal.
QList<Conversation> conversations(int count)
{
    QList<Conversation> list;
    for (int i = 0; i < count; ++i) {
        Conversation c = Conversation::make(QStringLiteral("Chat %1").arg(i));
        c.turns.append(ChatTurn::make(QStringLiteral("user"), QStringLiteral("question %1").arg(i)));
        list.append(c);
    }
    return list;
}

// A failing QVERIFY returns from this helper only, so the calling test goes on and fails at its
// later checks.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as an empty array.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns bare names, not paths, so callers join them with dir.filePath.
QStringList setAsideFiles(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList({QStringLiteral("conversations.json.corrupt-*")}, QDir::Files);
}

} // namespace

class TestChatRecords : public QObject
{
    Q_OBJECT

private slots:
    void decoding_data()
    {
        addCaseColumns();
        // Rows give the type name, the input and the expected outcome: "=" when re-encoding must
        // reproduce the input, otherwise the expected encoded text or an "error:" line with the
        // JSON path.
        QTest::newRow("conversation") << "Conversations" << "[" + conversation + "]" << "=";
        QTest::newRow("no note is left out")
            << "Conversations" << "[" + replaced(conversation, ",\"memoryNote\":\"Saved to memory\"", "") + "]" << "=";
        // A null note decodes as no note, and no note is written without the key, so the expected
        // text lacks memoryNote.
        QTest::newRow("null note reads as none")
            << "Conversations" << "[" + replaced(conversation, "\"Saved to memory\"", "null") + "]"
            << QString::fromUtf8("[" + replaced(conversation, ",\"memoryNote\":\"Saved to memory\"", "") + "]");
        // An empty note is a value of its own and is written back, unlike a missing one.
        QTest::newRow("empty note is kept")
            << "Conversations" << "[" + replaced(conversation, "Saved to memory", "") + "]" << "=";
        // Ids are accepted in lower case but always encoded in upper case.
        QTest::newRow("lower-case id is written in upper case")
            << "Conversations" << "[" + replaced(conversation, "7C9E6679-7425-40DE-944B-E07FC1F90AE7", "7c9e6679-7425-40de-944b-e07fc1f90ae7") + "]"
            << QString::fromUtf8("[" + conversation + "]");
        // isStreaming has no default; its absence fails with the full path to the turn.
        QTest::newRow("turn without isStreaming")
            << "Conversations" << "[" + replaced(conversation, "\"isStreaming\":true,", "") + "]"
            << "error: [0].turns[0].isStreaming: missing key";
        QTest::newRow("braced id")
            << "Conversations" << "[" + replaced(conversation, "\"7C9E6679-7425-40DE-944B-E07FC1F90AE7\"", "\"{7C9E6679-7425-40DE-944B-E07FC1F90AE7}\"") + "]"
            << "error: [0].id: expected a UUID";
        QTest::newRow("id not hexadecimal")
            << "Conversations" << "[" + replaced(conversation, "7C9E6679", "7C9E667G") + "]" << "error: [0].id: expected a UUID";
        // Dates must be JSON numbers of seconds; date text is rejected.
        QTest::newRow("date as text")
            << "Conversations" << "[" + replaced(conversation, "\"createdAt\":0", "\"createdAt\":\"2001-01-01\"") + "]"
            << "error: [0].createdAt: expected a number";
        // The Plain key style reads only camelCase, so a snake_case key leaves memoryType missing.
        QTest::newRow("source with engine keys")
            << "Conversations" << "[" + replaced(conversation, "\"memoryType\"", "\"memory_type\"") + "]"
            << "error: [0].turns[0].sources[0].memoryType: missing key";
    }
    void decoding()
    {
        checkCase({{QStringLiteral("Conversations"), decoderFor<QList<Conversation>>(KeyStyle::Plain)}});
    }

    void datesCountFromTheReference()
    {
        const auto decoded = decodeJson<Conversation>(conversation, KeyStyle::Plain);
        QVERIFY2(decoded, qPrintable(decoded.error().description()));
        // 0 seconds decodes to the reference instant and -86400.5 to a day and half a second
        // before it, so negative and fractional values count from the same point.
        QCOMPARE(decoded->createdAt.toDateTime(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
        QCOMPARE(decoded->updatedAt.toDateTime(), QDateTime(QDate(2000, 12, 30), QTime(23, 59, 59, 500), Qt::UTC));
        QCOMPARE(decoded->turns.first().createdAt.secondsSinceReference, 786000000.123456);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Converting the current time to reference seconds and back must give back the same
        // QDateTime.
        QCOMPARE(ReferenceDate::fromDateTime(now).toDateTime(), now);
    }

    void equality()
    {
        const Conversation a = *decodeJson<Conversation>(conversation, KeyStyle::Plain);
        Conversation b = a;
        QCOMPARE(a, b);
        // Equal values must hash alike for the same seed.
        QCOMPARE(qHash(a, 9), qHash(b, 9));
        // isStreaming and title both take part in equality, while copying and renaming keep the
        // id.
        b.turns[0].isStreaming = false;
        QVERIFY(a != b);
        Conversation renamed = a;
        renamed.title = QStringLiteral("Coffee");
        QVERIFY(a != renamed);
        QCOMPARE(renamed.id, a.id);
    }

    void fileRoundTrip()
    {
        QTemporaryDir dir;
        // The subdirectory does not exist yet: reading a missing file gives an empty list, not an
        // error, and the write below creates the directory.
        ConversationFile file(dir.filePath(QStringLiteral("sub/conversations.json")));
        const auto nothing = file.read();
        QVERIFY(nothing && nothing->isEmpty());

        const QList<Conversation> all = conversations(53);
        QVERIFY(file.write(all));
        const QJsonArray stored = QJsonDocument::fromJson(fileBytes(file.path())).array();
        // Of the 53 written, only 50 are stored, and the list read back equals the first 50.
        QCOMPARE(stored.size(), 50);
        const QJsonObject first = stored.first().toObject();
        QVERIFY(first.contains(QLatin1String("createdAt")) && first.contains(QLatin1String("updatedAt")));
        const QJsonObject storedTurn = first.value(QLatin1String("turns")).toArray().first().toObject();
        QVERIFY(storedTurn.contains(QLatin1String("isStreaming")));
        // createdAt, updatedAt and isStreaming are always written; memoryNote is left out when
        // there is none.
        QVERIFY(!storedTurn.contains(QLatin1String("memoryNote")));
        // Stored ids are upper case without braces.
        QCOMPARE(first.value(QLatin1String("id")).toString(), all.first().id.toString(QUuid::WithoutBraces).toUpper());

        ConversationFile again(file.path());
        const auto back = again.read();
        QVERIFY2(back, qPrintable(back.error().message));
        QCOMPARE(*back, all.first(50));
    }

    void writingKeepsTheFileMode()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("conversations.json"));
        writeFile(path, "[]");
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        ConversationFile file(path);
        QVERIFY(file.write(conversations(1)));
        // Writing must keep the owner-only mode the file had before.
        QCOMPARE(QFile::permissions(path) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void badFileIsSetAsideWhenRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("conversations.json"));
        // The bad file is valid JSON missing a required key, not broken syntax.
        const QByteArray bad = "[" + replaced(conversation, "\"isStreaming\":true,", "") + "]";
        writeFile(path, bad);

        ConversationFile file(path);
        const auto read = file.read();
        // A failed read moves the file aside under a corrupt-* name with its bytes unchanged,
        // leaves no file at the original path and reports the new path.
        QVERIFY(!read);
        QVERIFY(read.error().message.contains(QLatin1String("isStreaming: missing key")));
        QCOMPARE(setAsideFiles(dir).size(), 1);
        QCOMPARE(read.error().setAsidePath, dir.filePath(setAsideFiles(dir).first()));
        QCOMPARE(fileBytes(read.error().setAsidePath), bad);
        QVERIFY(!QFile::exists(path));

        // After the move, writing creates a fresh file and leaves the set-aside copy as it was.
        QVERIFY(file.write(conversations(2)));
        QCOMPARE(QJsonDocument::fromJson(fileBytes(path)).array().size(), 2);
        QCOMPARE(fileBytes(read.error().setAsidePath), bad);
    }

    void badFileIsSetAsideBeforeTheFirstWrite()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("conversations.json"));
        writeFile(path, "[{\"id\": truncated");
        // A store that never read the file must still not write over it.
        ConversationFile file(path);
        // The write checks the existing file itself and moves a bad one aside before writing.
        QVERIFY(file.write(conversations(1)));
        QCOMPARE(setAsideFiles(dir).size(), 1);
        QCOMPARE(fileBytes(dir.filePath(setAsideFiles(dir).first())), QByteArray("[{\"id\": truncated"));

        // A second bad file in the same second gets a name of its own.
        writeFile(path, "garbage");
        // Reading a second bad file moves it aside too, under a name distinct from the first.
        ConversationFile other(path);
        QVERIFY(!other.read());
        QCOMPARE(setAsideFiles(dir).size(), 2);
    }

    void writeRefusedWhenTheBadFileCannotMove()
    {
        if (::geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("conversations.json"));
        writeFile(path, "garbage");
        // Without write permission on the directory the bad file cannot be moved or replaced.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        ConversationFile file(path);
        const auto written = file.write(conversations(1));
        // Permissions return before any check, since a failing QVERIFY returns at once and would
        // leave the directory unwritable for QTemporaryDir's cleanup.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY(!written);
        QCOMPARE(fileBytes(path), QByteArray("garbage"));
    }
};

QTEST_GUILESS_MAIN(TestChatRecords)
#include "tst_chatrecords.moc"
