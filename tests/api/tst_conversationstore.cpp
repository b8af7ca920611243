// The assistant's chat history: ordering, titles, the cap, selection, deletion and what
// reaches the file.

#include "api/assistant/ConversationStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace olvane::api;
using namespace olvane::model;

namespace {

// Role strings passed to ChatTurn::make; the title rules look at turns whose role is user.
const QString user = QStringLiteral("user");
const QString assistant = QStringLiteral("assistant");

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty bytes, so before-and-after byte comparisons also
    // work when no file exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QJsonArray fileArray(const QString &path)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(fileBytes(path), &error);
    // Anything that is not a top-level array is reported and read as an empty array, so title
    // comparisons then fail against an empty list instead of crashing.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        qWarning("%s is not a JSON array: %s", qPrintable(path), qPrintable(error.errorString()));
    return document.array();
}

QStringList fileTitles(const QString &path)
{
    QStringList titles;
    for (const QJsonValue &conversation : fileArray(path))
        titles.append(conversation[QLatin1String("title")].toString());
    return titles;
}

// Titles in the store's current order, the in-memory counterpart of fileTitles.
QStringList titles(const ConversationStore &store)
{
    QStringList out;
    for (const Conversation &conversation : store.conversations())
        out.append(conversation.title);
    return out;
}

// A stored conversation as the file holds it, with one user turn.
QJsonObject storedConversation(const QString &title, double updatedAt)
{
    // The turn is stored with isStreaming true and with the title as its content, which the
    // streaming and update-by-id tests rely on.
    const QJsonObject turn{
        {QLatin1String("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {QLatin1String("role"), QLatin1String("user")},
        {QLatin1String("content"), title},
        {QLatin1String("isStreaming"), true},
        {QLatin1String("sources"), QJsonArray()},
        {QLatin1String("createdAt"), updatedAt},
    };
    // QUuid writes these ids lowercase without braces, unlike the uppercase the store writes, so
    // every fixture here also shows that lowercase ids load.
    return {
        {QLatin1String("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {QLatin1String("title"), title},
        {QLatin1String("turns"), QJsonArray{turn}},
        {QLatin1String("createdAt"), updatedAt},
        {QLatin1String("updatedAt"), updatedAt},
    };
}

void writeHistory(const QString &path, const QJsonArray &conversations)
{
    writeFile(path, QJsonDocument(conversations).toJson());
}

// Conversations "c0" … "c<count-1>", c0 updated last, written in that order.
void writeNumberedHistory(const QString &path, int count)
{
    QJsonArray conversations;
    for (int i = 0; i < count; ++i)
        conversations.append(storedConversation(QStringLiteral("c%1").arg(i), 1000.0 - i));
    writeHistory(path, conversations);
}

// Builds turns in the given order with ChatTurn::make, one per role and content pair.
QList<ChatTurn> turns(std::initializer_list<std::pair<QString, QString>> roleAndContent)
{
    QList<ChatTurn> out;
    for (const auto &[role, content] : roleAndContent)
        out.append(ChatTurn::make(role, content));
    return out;
}

} // namespace

class TestConversationStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set afresh in init, so each test function and each data row gets its own file in the shared
    // temporary folder.
    QString m_path;

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The Id128 form is plain hex digits, keeping braces and dashes out of the file name.
        m_path = m_dir.filePath(QStringLiteral("conversations-%1.json").arg(QUuid::createUuid().toString(QUuid::Id128)));
    }

    // A store on a missing file neither fails nor creates it; only ensureActive starts a New chat
    // and writes it.
    void missingFileStartsEmptyAndFirstWriteCreatesIt()
    {
        ConversationStore store(m_path);
        QVERIFY(store.conversations().isEmpty());
        QVERIFY(store.activeId().isNull());
        QVERIFY(store.loadError().isEmpty());
        QVERIFY(!QFile::exists(m_path));

        store.ensureActive();
        QCOMPARE(titles(store), QStringList{ConversationStore::newChatTitle});
        QCOMPARE(store.activeId(), store.conversations().first().id);
        QCOMPARE(fileTitles(m_path), QStringList{ConversationStore::newChatTitle});

        // Already active: nothing new is started.
        store.ensureActive();
        QCOMPARE(store.conversations().size(), 1);
    }

    // Checks the on-disk form: one line of compact JSON, uppercase ids, a time in seconds from the
    // 2001 reference, and memoryNote only where set.
    void writtenFileForm()
    {
        ConversationStore store(m_path);
        store.newConversation();
        QList<ChatTurn> given = turns({{user, QStringLiteral("hello")}, {assistant, QStringLiteral("hi")}});
        given[1].memoryNote = QStringLiteral("note");
        const ReferenceDate before = ReferenceDate::now();
        store.update(given);

        const QByteArray bytes = fileBytes(m_path);
        // No newline anywhere means compact JSON, unlike the indented form writeHistory produces
        // for fixtures.
        QVERIFY(!bytes.contains('\n'));
        const QJsonObject conversation = fileArray(m_path).first().toObject();
        const QString id = conversation[QLatin1String("id")].toString();
        QCOMPARE(id, id.toUpper());
        QCOMPARE(QUuid::fromString(id), store.activeId());
        // Seconds counted from 2001-01-01 00:00:00 UTC, fractions kept.
        const double updatedAt = conversation[QLatin1String("updatedAt")].toDouble();
        // The expected time is computed apart from the store; the five-second margin absorbs the
        // gap between the write and this read.
        const double expected = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC)
                                    .msecsTo(QDateTime::currentDateTimeUtc()) / 1000.0;
        QVERIFY(qAbs(updatedAt - expected) < 5);
        // The lower bound ties the stored time to the store's own ReferenceDate taken just before
        // update.
        QVERIFY(updatedAt >= before.secondsSinceReference);
        const QJsonArray storedTurns = conversation[QLatin1String("turns")].toArray();
        QCOMPARE(storedTurns.size(), 2);
        // An empty memory note is left out of the turn object rather than written as an empty
        // string.
        QVERIFY(!storedTurns[0].toObject().contains(QLatin1String("memoryNote")));
        QCOMPARE(storedTurns[1][QLatin1String("memoryNote")].toString(), QStringLiteral("note"));
        QCOMPARE(storedTurns[0][QLatin1String("id")].toString(), storedTurns[0][QLatin1String("id")].toString().toUpper());
    }

    void loadOrdersByUpdateTimeStably()
    {
        // File order is old, tie-first, newest, tie-second; sorted newest first by updatedAt, the
        // two with 20 keep their file order.
        QJsonArray conversations{
            storedConversation(QStringLiteral("old"), 10),
            storedConversation(QStringLiteral("tie-first"), 20),
            storedConversation(QStringLiteral("newest"), 30),
            storedConversation(QStringLiteral("tie-second"), 20),
        };
        writeHistory(m_path, conversations);
        const QByteArray written = fileBytes(m_path);

        ConversationStore store(m_path);
        QCOMPARE(titles(store), (QStringList{QStringLiteral("newest"), QStringLiteral("tie-first"),
                                             QStringLiteral("tie-second"), QStringLiteral("old")}));
        // With no saved selection, the newest conversation is made active on load.
        QCOMPARE(store.activeId(), store.conversations().first().id);
        // Reading never writes.
        QCOMPARE(fileBytes(m_path), written);
    }

    // Loading 60 keeps all 60; the cap of 50 applies only when the store next writes.
    void capAppliesAtTheNextWrite()
    {
        writeNumberedHistory(m_path, 60);
        ConversationStore store(m_path);
        QCOMPARE(store.conversations().size(), 60);

        // Select the oldest and update it: it moves to the front, the 50 front ones stay.
        const QUuid oldest = store.conversations().last().id;
        store.setActiveId(oldest);
        store.update(turns({{user, QStringLiteral("again")}}));

        // c59 moves to the front by being updated, then the list is cut to 50: c59 plus c0 to c48,
        // so c49 to c58 are gone from memory and file alike.
        QStringList expected{QStringLiteral("c59")};
        for (int i = 0; i < 49; ++i)
            expected.append(QStringLiteral("c%1").arg(i));
        QCOMPARE(titles(store), expected);
        QCOMPARE(fileTitles(m_path), expected);
    }

    // 50 stored plus two new gives 52; the cap drops the two oldest, c48 and c49, leaving c47
    // last.
    void newConversationAtTheCapDropsTheEnd()
    {
        writeNumberedHistory(m_path, 50);
        ConversationStore store(m_path);
        const QUuid fresh = store.newConversation();
        // Even while the active one is itself an empty new chat, another is started.
        const QUuid second = store.newConversation();

        QVERIFY(fresh != second);
        QCOMPARE(store.activeId(), second);
        QCOMPARE(store.conversations().size(), 50);
        // The later new chat takes the front, pushing the earlier one to second place.
        QCOMPARE(store.conversations().at(1).id, fresh);
        QCOMPARE(titles(store).last(), QStringLiteral("c47"));
        QCOMPARE(fileTitles(m_path), titles(store));
    }

    // Titles come from the first user turn, trimmed, then cut to 48 user-perceived characters with
    // no ellipsis.
    void titleFromFirstUserTurn_data()
    {
        QTest::addColumn<QList<ChatTurn>>("given");
        QTest::addColumn<QString>("title");

        const QString hundred = QString(100, u'x');
        // 47 a then a space: the space is the 48th character, so the title ends in it, as trimming
        // happens before the cut and not after.
        const QString spaceAt48 = QString(47, u'a') + QStringLiteral(" bcd");
        // Each a single user-perceived character of several code units.
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        // e plus a combining acute counts as one character; 60 of them are cut to 48 pairs, 96
        // code units.
        const QString accented = QStringLiteral("e\u0301");

        QTest::newRow("trimmed") << turns({{user, QStringLiteral(" \n\t hello there \r\n ")}})
                                 << QStringLiteral("hello there");
        // 100 x are cut to exactly 48.
        QTest::newRow("cut without ellipsis") << turns({{user, hundred}}) << QString(48, u'x');
        QTest::newRow("48th is a space") << turns({{user, spaceAt48}}) << QString(47, u'a') + QLatin1Char(' ');
        // Each family emoji is eight UTF-16 code units joined by zero-width joiners; 50 are cut to
        // 48 whole ones, none split inside.
        QTest::newRow("grapheme clusters") << turns({{user, family.repeated(50)}}) << family.repeated(48);
        QTest::newRow("combining marks") << turns({{user, accented.repeated(60)}}) << accented.repeated(48);
        QTest::newRow("after an assistant turn")
            << turns({{assistant, QStringLiteral("greeting")}, {user, QStringLiteral("question")}})
            << QStringLiteral("question");
        QTest::newRow("no user turn") << turns({{assistant, QStringLiteral("greeting")}})
                                      << ConversationStore::newChatTitle;
        // A blank first user turn gives New chat; the later user turn is not used in its place.
        QTest::newRow("blank first user turn")
            << turns({{user, QStringLiteral(" \n ")}, {user, QStringLiteral("second")}})
            << ConversationStore::newChatTitle;
        QTest::newRow("no turns") << QList<ChatTurn>() << ConversationStore::newChatTitle;
    }

    // Each row starts a new chat, updates it once, and checks the title both in memory and in the
    // file.
    void titleFromFirstUserTurn()
    {
        QFETCH(QList<ChatTurn>, given);
        QFETCH(QString, title);
        ConversationStore store(m_path);
        store.newConversation();
        store.update(given);
        QCOMPARE(store.active()->title, title);
        QCOMPARE(fileTitles(m_path), QStringList{title});
    }

    // The title is set the first time a non-blank user turn arrives and is not changed by later
    // updates that rewrite that turn.
    void titleIsSetOnceAndThenKept()
    {
        ConversationStore store(m_path);
        store.newConversation();
        store.update(turns({{user, QStringLiteral("   ")}}));
        QCOMPARE(store.active()->title, ConversationStore::newChatTitle);

        store.update(turns({{user, QStringLiteral("first question")}}));
        QCOMPARE(store.active()->title, QStringLiteral("first question"));

        store.update(turns({{user, QStringLiteral("rewritten")}, {assistant, QStringLiteral("answer")}}));
        QCOMPARE(store.active()->title, QStringLiteral("first question"));
        QCOMPARE(store.active()->turns.size(), 2);
    }

    // With no active conversation, an unknown active id, or an unknown id passed to update,
    // nothing changes: no signal, no write, same order.
    void updateWithoutActiveChangesNothing()
    {
        writeNumberedHistory(m_path, 2);
        const QByteArray before = fileBytes(m_path);
        ConversationStore store(m_path);
        QSignalSpy changed(&store, &ConversationStore::conversationsChanged);

        store.setActiveId(QUuid());
        store.update(turns({{user, QStringLiteral("lost?")}}));
        store.setActiveId(QUuid::createUuid());
        store.update(turns({{user, QStringLiteral("lost?")}}));
        // The by-id form reports that no conversation matched by returning false.
        QVERIFY(!store.update(QUuid::createUuid(), turns({{user, QStringLiteral("lost?")}})));

        QCOMPARE(changed.count(), 0);
        QCOMPARE(fileBytes(m_path), before);
        QCOMPARE(titles(store), (QStringList{QStringLiteral("c0"), QStringLiteral("c1")}));
    }

    // Updating by id moves that conversation to the front and replaces its turns without changing
    // which one is selected.
    void updateByIdLeavesTheActiveSelection()
    {
        writeNumberedHistory(m_path, 3);
        ConversationStore store(m_path);
        const QUuid shown = store.activeId();
        const QUuid other = store.conversations().at(2).id;

        QVERIFY(store.update(other, turns({{user, QStringLiteral("background")}})));
        QCOMPARE(store.activeId(), shown);
        QCOMPARE(store.conversations().first().id, other);
        QCOMPARE(store.conversations().first().turns.first().content, QStringLiteral("background"));
        // The shown conversation keeps its fixture turn, whose content is its title c0.
        QCOMPARE(store.conversation(shown)->turns.first().content, QStringLiteral("c0"));
    }

    // Loading clears isStreaming on stored turns and update stores it as false, so no turn stays
    // marked streaming across a save.
    void streamingFlagIsNeverKept()
    {
        // The fixture's turns are stored streaming, as an interrupted older run could leave them.
        writeNumberedHistory(m_path, 1);
        ConversationStore store(m_path);
        QVERIFY(!store.activeTurns().isEmpty());
        for (const ChatTurn &turn : store.activeTurns())
            QVERIFY(!turn.isStreaming);

        QList<ChatTurn> given = turns({{user, QStringLiteral("q")}, {assistant, QString()}});
        given[1].isStreaming = true;
        store.update(given);
        QVERIFY(!store.active()->turns.at(1).isStreaming);
        QVERIFY(!store.activeTurns().at(1).isStreaming);
        const QJsonArray storedTurns = fileArray(m_path).first()[QLatin1String("turns")].toArray();
        // The file holds an explicit false rather than dropping the key, since a turn without
        // isStreaming makes the file count as corrupt.
        QCOMPARE(storedTurns.at(1)[QLatin1String("isStreaming")], QJsonValue(false));
    }

    // setActiveId emits activeIdChanged once and neither reorders the list nor touches the file;
    // only the update afterwards brings the selected one to the front.
    void selectingDoesNotMoveOrWrite()
    {
        writeNumberedHistory(m_path, 3);
        const QByteArray before = fileBytes(m_path);
        ConversationStore store(m_path);
        const QUuid older = store.conversations().at(2).id;
        QSignalSpy active(&store, &ConversationStore::activeIdChanged);

        store.setActiveId(older);
        QCOMPARE(active.count(), 1);
        QCOMPARE(store.active()->id, older);
        QCOMPARE(titles(store), (QStringList{QStringLiteral("c0"), QStringLiteral("c1"), QStringLiteral("c2")}));
        QCOMPARE(fileBytes(m_path), before);

        store.update(turns({{user, QStringLiteral("c2")}}));
        QCOMPARE(titles(store), (QStringList{QStringLiteral("c2"), QStringLiteral("c0"), QStringLiteral("c1")}));
    }

    // Each row stores some conversations, selects one, deletes one, and gives the titles left and
    // the title of the active one afterwards.
    void deletion_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("activeIndex");
        QTest::addColumn<int>("deletedIndex"); // -1: an id that names nothing
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<QString>("activeTitle");

        const QString c0 = QStringLiteral("c0"), c1 = QStringLiteral("c1"), c2 = QStringLiteral("c2");
        QTest::newRow("active goes, front takes over") << 3 << 1 << 1 << QStringList{c0, c2} << c0;
        QTest::newRow("active front goes") << 3 << 0 << 0 << QStringList{c1, c2} << c1;
        // Deleting an inactive one leaves the selection where it was.
        QTest::newRow("inactive goes") << 3 << 2 << 0 << QStringList{c1, c2} << c2;
        QTest::newRow("unknown id") << 2 << 1 << -1 << QStringList{c0, c1} << c1;
        // Deleting the last conversation leaves a fresh New chat active rather than an empty list.
        QTest::newRow("the only one") << 1 << 0 << 0 << QStringList{ConversationStore::newChatTitle}
                                      << ConversationStore::newChatTitle;
    }

    void deletion()
    {
        QFETCH(int, stored);
        QFETCH(int, activeIndex);
        QFETCH(int, deletedIndex);
        QFETCH(QStringList, remaining);
        QFETCH(QString, activeTitle);

        writeNumberedHistory(m_path, stored);
        ConversationStore store(m_path);
        // A negative index picks a fresh random id that names no stored conversation.
        const QUuid deleted = deletedIndex < 0 ? QUuid::createUuid() : store.conversations().at(deletedIndex).id;
        store.setActiveId(store.conversations().at(activeIndex).id);

        store.deleteConversation(deleted);
        QCOMPARE(titles(store), remaining);
        QCOMPARE(store.active()->title, activeTitle);
        // Every deletion writes, an unknown id included.
        QCOMPARE(fileTitles(m_path), remaining);
        QVERIFY(!store.conversation(deleted));
    }

    // Three kinds of unusable file: truncated JSON, a turn missing the isStreaming key, and an
    // object where an array is expected.
    void corruptFileIsKeptAsideByteForByte_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not JSON") << QByteArray("[{\"id\": \"7C9E6679-");
        QTest::newRow("turn without isStreaming")
            << QByteArray(R"([{"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","title":"Kept","createdAt":1,"updatedAt":2,)"
                          R"("turns":[{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","role":"user","content":"x",)"
                          R"("sources":[],"createdAt":1}]}])");
        QTest::newRow("object at the top") << QByteArray("{\"conversations\":[]}");
    }

    // On an unusable file the store starts empty with a load error; the next write leaves the old
    // bytes, unchanged, in one file named after it with a .corrupt- suffix, and the load error
    // names that file.
    void corruptFileIsKeptAsideByteForByte()
    {
        QFETCH(QByteArray, bytes);
        writeFile(m_path, bytes);

        ConversationStore store(m_path);
        QVERIFY(store.conversations().isEmpty());
        QVERIFY(store.activeId().isNull());
        QVERIFY(!store.loadError().isEmpty());

        store.ensureActive();
        // Setting the bad file aside does not count as a write failure.
        QVERIFY(store.lastError().isEmpty());
        QCOMPARE(fileTitles(m_path), QStringList{ConversationStore::newChatTitle});

        const QFileInfo info(m_path);
        const QStringList aside =
            info.dir().entryList({info.fileName() + QLatin1String(".corrupt-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(fileBytes(info.dir().filePath(aside.first())), bytes);
        QVERIFY(store.loadError().contains(aside.first()));
    }

    // Another store of the same file wrote meanwhile (a send that outlived its page).
    void reloadTakesWhatTheFileHolds()
    {
        // Two stores on one path model a page and a send that outlived it; the page selects the
        // older of its two new chats.
        ConversationStore page(m_path);
        const QUuid older = page.newConversation();
        const QUuid shown = page.newConversation();
        page.setActiveId(older);

        ConversationStore elsewhere(m_path);
        elsewhere.update(shown, turns({{user, QStringLiteral("asked")}, {assistant, QStringLiteral("answered")}}));
        QSignalSpy changes(&page, &ConversationStore::conversationsChanged);
        // reload takes the list from the file, emits conversationsChanged once, and keeps the
        // selection while it still exists.
        page.reload();
        QCOMPARE(changes.count(), 1);
        QCOMPARE(page.activeId(), older);
        QCOMPARE(page.conversations(), elsewhere.conversations());

        // The active conversation went: the front one takes its place.
        elsewhere.deleteConversation(older);
        // Once the selected conversation is gone from the file, the front one, shown, becomes
        // active.
        page.reload();
        QCOMPARE(page.activeId(), shown);

        // A file that cannot be used leaves the store as it was.
        QVERIFY(QFile::remove(m_path));
        // A folder in place of the file makes the read fail; the list in memory stays and
        // loadError is set.
        QVERIFY(QDir().mkdir(m_path));
        page.reload();
        QCOMPARE(page.conversations(), elsewhere.conversations());
        QVERIFY(!page.loadError().isEmpty());
    }

    // A failed write keeps the conversation in memory and sets lastError; a second failure does
    // not emit lastErrorChanged again, while the first success clears the error and emits once
    // more.
    void failedWriteIsReportedAndKeptInMemory()
    {
        // A regular file where the folder should be: no write can succeed (also as root).
        const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
        writeFile(blocker, "not a folder");
        const QString path = blocker + QLatin1String("/conversations.json");

        ConversationStore store(path);
        QSignalSpy errors(&store, &ConversationStore::lastErrorChanged);
        store.ensureActive();
        QCOMPARE(store.conversations().size(), 1);
        QVERIFY(!store.lastError().isEmpty());
        QCOMPARE(errors.count(), 1);

        store.update(turns({{user, QStringLiteral("still here")}}));
        QCOMPARE(store.active()->title, QStringLiteral("still here"));
        QCOMPARE(errors.count(), 1);

        // Once the folder can be made, the next write succeeds and clears the error.
        QVERIFY(QFile::remove(blocker));
        // With the blocker gone the store creates the folder itself, so this update reaches the
        // file.
        store.update(turns({{user, QStringLiteral("still here")}, {assistant, QStringLiteral("saved")}}));
        QVERIFY(store.lastError().isEmpty());
        QCOMPARE(errors.count(), 2);
        QCOMPARE(fileTitles(path), QStringList{QStringLiteral("still here")});
    }
};

// Core application only; QTemporaryDir and QSignalSpy need no GUI.
QTEST_GUILESS_MAIN(TestConversationStore)
#include "tst_conversationstore.moc"
