/*
 * Checks ConversationImportParser against ChatGPT and Claude conversation exports. Small helpers
 * build export JSON from fragments, and data-driven rows feed each parser one document and compare
 * the flattened user and assistant texts. Further tests cover the 4000-character cut, malformed or
 * wrong-shaped documents, every truncated prefix of the real-shaped fixtures, how parseExportFile
 * picks a format, and concurrent use. Each result reports two things separately: error, expected
 * to hold the no-pairs message whenever no turn comes out, and jsonError, which the rows leave
 * empty for valid JSON of the wrong shape.
 */
#include "model/chatimport/ConversationImportParser.h"

#include <QFile>
#include <QSet>
#include <QTest>

#include <thread>
#include <vector>

using namespace olvane::model;

namespace {

// Expected in result.error for every document that yields no turn, whether the JSON was broken or
// simply held no pairs.
const QString noPairs = QStringLiteral("No user/assistant turn pairs found in that file.");

// Turns as alternating user and assistant texts, the form the expectations are written in.
QStringList texts(const QList<ImportedTurn> &turns)
{
    QStringList out;
    for (const ImportedTurn &turn : turns)
        out << turn.userMessage << turn.assistantResponse;
    return out;
}

// Reads a fixture under the directory named by OLVANE_SOURCE_DIR, so that variable must be set; a
// file that cannot be opened aborts the whole run through qFatal instead of failing one test.
QByteArray fixture(const QString &name)
{
    QFile file(qEnvironmentVariable("OLVANE_SOURCE_DIR") + QStringLiteral("/tests/model/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// One ChatGPT message node; `parts` and `extra` are raw JSON.
QByteArray node(const char *key, const char *role, const char *parts, const char *extra = "")
{
    // Nothing here is escaped, so every argument must already be JSON-safe; extra is spliced
    // inside the message object after content, which makes create_time and recipient message
    // fields.
    return QByteArray("\"") + key + "\": {\"message\": {\"author\": {\"role\": \"" + role
        + "\"}, \"content\": {\"content_type\": \"text\", \"parts\": " + parts + "}" + extra + "}}";
}

QByteArray chatGPT(const QList<QByteArray> &nodes)
{
    // Wraps the nodes in a top-level array holding one conversation; rows strip the outer brackets
    // with sliced(1).chopped(1) to splice several conversations into one array.
    return "[{\"title\": \"t\", \"mapping\": {" + nodes.join(", ") + "}}]";
}

QByteArray claude(const QList<QByteArray> &messages)
{
    return "[{\"uuid\": \"c\", \"chat_messages\": [" + messages.join(", ") + "]}]";
}

QByteArray claudeText(const char *sender, const QByteArray &text)
{
    // The text goes between the quotes unescaped, so callers pass text already escaped for JSON.
    return QByteArray("{\"sender\": \"") + sender + "\", \"text\": \"" + text + "\"}";
}

// A long message whose 4000th character is an emoji sequence: family of four, joined by ZWJ.
QString textWithClusterAtLimit()
{
    // 3999 ASCII letters followed by one ZWJ emoji sequence of eleven UTF-16 units (four surrogate
    // pairs and three joiners), so a cut at 4000 UTF-16 units would land inside the sequence.
    return QString(3999, QLatin1Char('a')) + QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466") + QStringLiteral("tail");
}

QString expectedCut()
{
    // What both parsers must keep: the whole sequence counts as the 4000th character and survives
    // intact, while "tail" is dropped.
    return QString(3999, QLatin1Char('a')) + QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
}

} // namespace

class ChatImportExportsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void chatGPTFixtureShapedLikeARealExport()
    {
        const ImportResult result = ConversationImportParser::parseChatGPTExport(fixture(QStringLiteral("chatgpt_conversations.json")));
        // The expected list alternates user and assistant text across all conversations in the
        // fixture, and accented characters and the emoji must come through decoded.
        QCOMPARE(texts(result.turns), QStringList({
            QStringLiteral("How long do I boil an egg?"), QStringLiteral("Simmer it for nine minutes."),
            QStringLiteral("Plan a weekend in Lisbon."), QStringLiteral("Day one: Alfama and the castle."),
            QStringLiteral("Plan a weekend in Porto instead."), QStringLiteral("Walk the Ribeira, then cross the Dom Lu\u00eds bridge."),
            QStringLiteral("Remember that I drink my coffee black, and suggest a caf\u00e9 nearby."),
            QStringLiteral("Noted \u2014 try Caf\u00e9 Central, two minutes away \U0001F60A"),
            QStringLiteral("Untimed question"), QStringLiteral("Untimed answer"),
            QStringLiteral("Timed question"), QStringLiteral("Timed answer"),
            QStringLiteral("Translate \"cat\" into French."), QStringLiteral("\u00abChat\u00bb."),
        }));
        QCOMPARE(result.source, QStringLiteral("chatgpt_import"));
        QVERIFY(result.error.isEmpty());
        QVERIFY(result.jsonError.isEmpty());

        // Each turn must carry a random (version 4) UUID, and comparing the set size with the turn
        // count catches any repeated id.
        QSet<QUuid> ids;
        for (const ImportedTurn &turn : result.turns) {
            QVERIFY(turn.included);
            QCOMPARE(turn.id.version(), QUuid::Random);
            ids.insert(turn.id);
        }
        QCOMPARE(ids.size(), result.turns.size());
    }

    void chatGPTNodes_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QStringList>("expected");

        // Sorted by create_time the order is u(1), a1(2), a2(3): a1 answers the pending prompt,
        // and a2, arriving with nothing pending, is dropped even though it comes first in the
        // document.
        QTest::newRow("regenerated reply keeps the first")
            << chatGPT({node("u", "user", "[\"q\"]", ", \"create_time\": 1"),
                        node("a2", "assistant", "[\"second\"]", ", \"create_time\": 3"),
                        node("a1", "assistant", "[\"first\"]", ", \"create_time\": 2")})
            << QStringList{QStringLiteral("q"), QStringLiteral("first")};
        // Document order is reversed, but sorting by time gives u1, a1, u2, a2, so both branches
        // of an edit become separate turns.
        QTest::newRow("edited prompt gives two turns")
            << chatGPT({node("a2", "assistant", "[\"r2\"]", ", \"create_time\": 4"),
                        node("u2", "user", "[\"q2\"]", ", \"create_time\": 3"),
                        node("a1", "assistant", "[\"r1\"]", ", \"create_time\": 2"),
                        node("u1", "user", "[\"q1\"]", ", \"create_time\": 1")})
            << QStringList{QStringLiteral("q1"), QStringLiteral("r1"), QStringLiteral("q2"), QStringLiteral("r2")};
        // A second prompt before any reply replaces the pending one, so "early" is lost.
        QTest::newRow("two prompts in a row keep the second")
            << chatGPT({node("u1", "user", "[\"early\"]", ", \"create_time\": 1"),
                        node("u2", "user", "[\"late\"]", ", \"create_time\": 2"),
                        node("a", "assistant", "[\"r\"]", ", \"create_time\": 3")})
            << QStringList{QStringLiteral("late"), QStringLiteral("r")};
        // 1.2 sorts before 1.25 (written as 1.25e0), so times are compared as full doubles, not
        // truncated to integers.
        QTest::newRow("fractional times order the nodes")
            << chatGPT({node("a", "assistant", "[\"r\"]", ", \"create_time\": 1.25e0"),
                        node("u", "user", "[\"q\"]", ", \"create_time\": 1.2")})
            << QStringList{QStringLiteral("q"), QStringLiteral("r")};
        // Absent, null and string times all become 0, below a's 0.5; the expected pairing of u1
        // with b and u2 with a works only if nodes tied at 0 keep their document order.
        QTest::newRow("missing, null and string times count as zero")
            << chatGPT({node("a", "assistant", "[\"timed\"]", ", \"create_time\": 0.5"),
                        node("u1", "user", "[\"no time\"]"),
                        node("b", "assistant", "[\"null time\"]", ", \"create_time\": null"),
                        node("u2", "user", "[\"string time\"]", ", \"create_time\": \"9\"")})
            << QStringList{QStringLiteral("no time"), QStringLiteral("null time"), QStringLiteral("string time"), QStringLiteral("timed")};
        // Only string parts are kept, joined with one space, so "look" and "here" give "look
        // here"; the object, number, null, array and boolean vanish.
        QTest::newRow("parts that are not strings are left out")
            << chatGPT({node("u", "user", "[\"look\", {\"asset_pointer\": \"file-1\"}, 7, null, [\"x\"], true, \"here\"]"),
                        node("a", "assistant", "[\"ok\"]", ", \"create_time\": 1")})
            << QStringList{QStringLiteral("look here"), QStringLiteral("ok")};
        // a1 has no parts and a2 holds only whitespace, including U+2029 and U+0085, so both count
        // as empty and u stays pending until a3.
        QTest::newRow("empty and blank parts skip the node")
            << chatGPT({node("u", "user", "[\"q\"]"),
                        node("a1", "assistant", "[]", ", \"create_time\": 1"),
                        node("a2", "assistant", "[\" \", \"\\n\\u2029\\u0085\"]", ", \"create_time\": 2"),
                        node("a3", "assistant", "[\"real\"]", ", \"create_time\": 3")})
            << QStringList{QStringLiteral("q"), QStringLiteral("real")};
        // Roles match exactly and case-sensitively: system, tool and "Assistant" are ignored and
        // leave the prompt pending.
        QTest::newRow("other roles and letter case skip the node")
            << chatGPT({node("u", "user", "[\"q\"]"),
                        node("s", "system", "[\"sys\"]", ", \"create_time\": 1"),
                        node("t", "tool", "[\"tool\"]", ", \"create_time\": 2"),
                        node("c", "Assistant", "[\"case\"]", ", \"create_time\": 3"),
                        node("a", "assistant", "[\"r\"]", ", \"create_time\": 4")})
            << QStringList{QStringLiteral("q"), QStringLiteral("r")};
        // An assistant message with a recipient other than "all" is skipped, so only "visible"
        // pairs with q.
        QTest::newRow("assistant messages to a tool are skipped")
            << chatGPT({node("u", "user", "[\"q\"]"),
                        node("m", "assistant", "[\"to memory\"]", ", \"create_time\": 1, \"recipient\": \"bio\""),
                        node("p", "assistant", "[\"print(1)\"]", ", \"create_time\": 2, \"recipient\": \"python\""),
                        node("a", "assistant", "[\"visible\"]", ", \"create_time\": 3, \"recipient\": \"all\"")})
            << QStringList{QStringLiteral("q"), QStringLiteral("visible")};
        // A null or absent recipient on an assistant message counts like "all", and "all" on a
        // user message is accepted too.
        QTest::newRow("recipient null or absent addresses the person")
            << chatGPT({node("u1", "user", "[\"q1\"]", ", \"create_time\": 1"),
                        node("a1", "assistant", "[\"r1\"]", ", \"create_time\": 2, \"recipient\": null"),
                        node("u2", "user", "[\"q2\"]", ", \"create_time\": 3, \"recipient\": \"all\""),
                        node("a2", "assistant", "[\"r2\"]", ", \"create_time\": 4")})
            << QStringList{QStringLiteral("q1"), QStringLiteral("r1"), QStringLiteral("q2"), QStringLiteral("r2")};
        // Each malformed node (null, an array, a string message, a string author, a numeric role,
        // array content, string parts) is passed over without voiding the conversation or setting
        // jsonError.
        QTest::newRow("wrong node, message, author, role, content or parts skip only that node")
            << chatGPT({QByteArray("\"n1\": null, \"n2\": [1], \"n3\": {\"message\": \"text\"}"),
                        QByteArray("\"n4\": {\"message\": {\"author\": \"user\", \"content\": {\"parts\": [\"x\"]}}}"),
                        QByteArray("\"n5\": {\"message\": {\"author\": {\"role\": 1}, \"content\": {\"parts\": [\"x\"]}}}"),
                        QByteArray("\"n6\": {\"message\": {\"author\": {\"role\": \"user\"}, \"content\": [\"x\"]}}"),
                        QByteArray("\"n7\": {\"message\": {\"author\": {\"role\": \"user\"}, \"content\": {\"parts\": \"x\", \"text\": \"x\"}}}"),
                        node("u", "user", "[\"q\"]", ", \"create_time\": 1"),
                        node("a", "assistant", "[\"r\"]", ", \"create_time\": 2")})
            << QStringList{QStringLiteral("q"), QStringLiteral("r")};
        // Duplicate keys resolve to their last occurrence at every level: the second mapping
        // replaces the empty one, u's last author and content make it a user asking q, a's later
        // body answers r, and b's final null message removes its reply.
        QTest::newRow("a repeated key takes its last value")
            << QByteArray("[{\"mapping\": {\"x\": {}}, \"mapping\": {"
                          "\"u\": {\"message\": {\"author\": {\"role\": \"assistant\"}, \"author\": {\"role\": \"user\"},"
                          " \"content\": {\"parts\": [\"old\"]}, \"content\": {\"parts\": [\"q\"]}, \"create_time\": 1}},"
                          "\"a\": {\"message\": {\"author\": {\"role\": \"assistant\"}, \"content\": {\"parts\": [\"gone\"]}, \"create_time\": 2}},"
                          "\"a\": {\"message\": {\"author\": {\"role\": \"assistant\"}, \"content\": {\"parts\": [\"r\"]}, \"create_time\": 3}},"
                          "\"b\": {\"message\": {\"author\": {\"role\": \"assistant\"}, \"content\": {\"parts\": [\"taken back\"]}, \"create_time\": 4}},"
                          "\"b\": {\"message\": null}}}]")
            << QStringList{QStringLiteral("q"), QStringLiteral("r")};
        QTest::newRow("escapes and surrogate pairs are decoded")
            << chatGPT({node("u", "user", "[\"tab\\there \\\"quoted\\\" \\\\ \\/ \\u00e9 \\ud83d\\ude00\"]"),
                        node("a", "assistant", "[\"line\\r\\nbreak\\b\\f end\"]", ", \"create_time\": 1")})
            << QStringList{QStringLiteral("tab\there \"quoted\" \\ / \u00e9 \U0001F600"), QStringLiteral("line\r\nbreak\b\f end")};
        // A prompt left pending at the end of one conversation must not pair with the reply that
        // opens the next, so this document yields no turn.
        QTest::newRow("nothing carries over between conversations")
            << QByteArray("[" + chatGPT({node("u", "user", "[\"open\"]")}).sliced(1).chopped(1) + ", "
                          + chatGPT({node("a", "assistant", "[\"stray\"]")}).sliced(1).chopped(1) + "]")
            << QStringList();
        // A conversation without a mapping, or with an array as its mapping, is skipped, and the
        // conversation after it still parses.
        QTest::newRow("a conversation without a usable mapping is skipped")
            << QByteArray("[{\"title\": \"no mapping\"}, {\"mapping\": [1]}, " + chatGPT({node("u", "user", "[\"q\"]"), node("a", "assistant", "[\"r\"]", ", \"create_time\": 1")}).sliced(1))
            << QStringList{QStringLiteral("q"), QStringLiteral("r")};
    }
    void chatGPTNodes()
    {
        QFETCH(QByteArray, document);
        QFETCH(QStringList, expected);
        const ImportResult result = ConversationImportParser::parseChatGPTExport(document);
        // Every row is valid JSON, so jsonError must stay empty; error is expected exactly when
        // the row yields no turn.
        QVERIFY2(result.jsonError.isEmpty(), qPrintable(result.jsonError));
        QCOMPARE(texts(result.turns), expected);
        QCOMPARE(result.error.isEmpty(), !expected.isEmpty());
    }

    void claudeFixtureShapedLikeARealExport()
    {
        const ImportResult result = ConversationImportParser::parseClaudeExport(fixture(QStringLiteral("claude_conversations.json")));
        QCOMPARE(texts(result.turns), QStringList({
            QStringLiteral("Name a blue fruit."), QStringLiteral("Blueberries."),
            QStringLiteral("What's the weather in Oslo?"), QStringLiteral("Let me check. It is 4 \u00b0C and raining."),
            QStringLiteral("Old question"), QStringLiteral("Old answer"),
            QStringLiteral("Describe this picture."), QStringLiteral("A lighthouse at dusk."),
            QStringLiteral("Second try"), QStringLiteral("Answer to the second."),
        }));
        QCOMPARE(result.source, QStringLiteral("claude_import"));
        QVERIFY(result.error.isEmpty());
        // Claude turns must also be included and carry a non-null id; unlike the ChatGPT test, the
        // UUID version is not checked.
        for (const ImportedTurn &turn : result.turns)
            QVERIFY(turn.included && !turn.id.isNull());
    }

    void claudeMessages_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QStringList>("expected");

        // When content is an array of objects, its text blocks are used and the message's own text
        // key is ignored.
        QTest::newRow("content blocks win over text")
            << claude({claudeText("human", "q"),
                       "{\"sender\": \"assistant\", \"text\": \"text key\", \"content\": [{\"type\": \"text\", \"text\": \"block\"}]}"})
            << QStringList{QStringLiteral("q"), QStringLiteral("block")};
        // A usable content array with no text block yields an empty message, which is skipped, so
        // neither hidden text shows and q waits for "shown".
        QTest::newRow("content without a text block is empty, whatever text says")
            << claude({claudeText("human", "q"),
                       "{\"sender\": \"assistant\", \"text\": \"hidden\", \"content\": [{\"type\": \"tool_use\", \"input\": {}}]}",
                       "{\"sender\": \"assistant\", \"text\": \"hidden too\", \"content\": []}",
                       claudeText("assistant", "shown")})
            << QStringList{QStringLiteral("q"), QStringLiteral("shown")};
        // An array containing a non-object (the 1) or content that is not an array makes the
        // parser fall back to the text key.
        QTest::newRow("content that is not an array of objects falls back to text")
            << claude({"{\"sender\": \"human\", \"text\": \"from text\", \"content\": [{\"type\": \"text\", \"text\": \"no\"}, 1]}",
                       "{\"sender\": \"assistant\", \"text\": \"also text\", \"content\": \"plain\"}"})
            << QStringList{QStringLiteral("from text"), QStringLiteral("also text")};
        // Text blocks are joined with one space and the result is trimmed, dropping the leading
        // newline and space and the trailing ideographic space U+3000; the image block adds
        // nothing.
        QTest::newRow("text blocks join with one space and are trimmed")
            << claude({claudeText("human", "q"),
                       "{\"sender\": \"assistant\", \"content\": [{\"type\": \"text\", \"text\": \"\\n one\"}, {\"type\": \"image\"},"
                       " {\"type\": \"text\", \"text\": \"two\\u3000\"}]}"})
            << QStringList{QStringLiteral("q"), QStringLiteral("one two")};
        // Only exactly "human" and "assistant" count; other spellings, a numeric sender or a
        // missing sender leave q pending.
        QTest::newRow("unrecognised senders leave the pending message")
            << claude({claudeText("human", "q"), claudeText("Human", "x"), claudeText("user", "x"), claudeText("HUMAN", "x"),
                       claudeText("system", "x"), "{\"sender\": 1, \"text\": \"x\"}", "{\"text\": \"x\"}",
                       claudeText("assistant", "r")})
            << QStringList{QStringLiteral("q"), QStringLiteral("r")};
        // Whitespace-only or null text is skipped without replacing the pending prompt.
        QTest::newRow("empty messages leave the pending message")
            << claude({claudeText("human", "q"), claudeText("human", " \\t"), "{\"sender\": \"human\", \"text\": null}",
                       claudeText("assistant", "r")})
            << QStringList{QStringLiteral("q"), QStringLiteral("r")};
        // A null in chat_messages discards every message of that conversation, including the
        // complete pair before it, while the next conversation still parses.
        QTest::newRow("a message list holding a non-object voids its conversation only")
            << QByteArray("[{\"chat_messages\": [" + claudeText("human", "lost") + ", " + claudeText("assistant", "lost") + ", null]}, "
                          + claude({claudeText("human", "q"), claudeText("assistant", "r")}).sliced(1))
            << QStringList{QStringLiteral("q"), QStringLiteral("r")};
        // A missing, object-valued or null chat_messages skips its conversation; with nothing left
        // there are no turns and the error is set.
        QTest::newRow("missing or wrong chat_messages skip the conversation")
            << QByteArray("[{\"name\": \"a\"}, {\"chat_messages\": {\"sender\": \"human\"}}, {\"chat_messages\": null}]")
            << QStringList();
    }
    void claudeMessages()
    {
        QFETCH(QByteArray, document);
        QFETCH(QStringList, expected);
        const ImportResult result = ConversationImportParser::parseClaudeExport(document);
        // Same contract as chatGPTNodes: every row is valid JSON, and error is set only when no
        // turn comes out.
        QVERIFY2(result.jsonError.isEmpty(), qPrintable(result.jsonError));
        QCOMPARE(texts(result.turns), expected);
        QCOMPARE(result.error.isEmpty(), !expected.isEmpty());
    }

    void longMessagesAreCutByCharacter_data()
    {
        QTest::addColumn<bool>("claudeFormat");
        QTest::newRow("chatgpt") << false;
        QTest::newRow("claude") << true;
    }
    void longMessagesAreCutByCharacter()
    {
        QFETCH(bool, claudeFormat);
        // Encoded as UTF-8 and pasted raw into the JSON, which stays valid because the text needs
        // no escaping.
        const QByteArray longText = textWithClusterAtLimit().toUtf8();
        // Exactly 4000 one-byte characters sit right at the limit and must come through uncut,
        // which shows the limit is inclusive.
        const QByteArray exact = QByteArray(4000, 'b');
        const ImportResult result = claudeFormat
            ? ConversationImportParser::parseClaudeExport(claude({claudeText("human", longText), claudeText("assistant", longText),
                                                                  claudeText("human", exact), claudeText("assistant", exact)}))
            : ConversationImportParser::parseChatGPTExport(chatGPT({node("u", "user", "[\"" + longText + "\"]"),
                                                                    node("a", "assistant", "[\"" + longText + "\"]", ", \"create_time\": 1"),
                                                                    node("u2", "user", "[\"" + exact + "\"]", ", \"create_time\": 2"),
                                                                    node("a2", "assistant", "[\"" + exact + "\"]", ", \"create_time\": 3")}));
        // Prompt and reply are cut the same way in both formats; in the ChatGPT case u has no
        // time, so it sorts first at 0.
        QCOMPARE(texts(result.turns), QStringList({expectedCut(), expectedCut(), QString::fromLatin1(exact), QString::fromLatin1(exact)}));
    }

    void unusableDocumentsGiveNoTurns_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("jsonError");

        const QByteArray valid = chatGPT({node("u", "user", "[\"q\"]"), node("a", "assistant", "[\"r\"]", ", \"create_time\": 1")});
        // Stripping the outer brackets leaves a bare conversation object, which is valid JSON of
        // the wrong shape, so jsonError stays empty.
        QTest::newRow("single conversation object at the top")
            << QByteArray(valid.sliced(1).chopped(1)) << QString();
        // A non-object after a valid conversation makes the whole top level unusable, so even the
        // good pair is not imported.
        QTest::newRow("top-level array holding a non-object") << QByteArray(valid.chopped(1) + ", 3]") << QString();
        // A string that merely looks like an array, and an empty array, are valid JSON with
        // nothing to import.
        QTest::newRow("top-level string") << QByteArray("\"[]\"") << QString();
        QTest::newRow("empty array") << QByteArray("[]") << QString();
        // valid ends in "}}]", so dropping two bytes ends the data inside the mapping; the column
        // valid.size() - 1 is one past the last byte kept, because columns count bytes from 1.
        QTest::newRow("cut short")
            << valid.chopped(2) << QStringLiteral("JSON error at line 1, column %1: unexpected end of data").arg(valid.size() - 1);
        // Column 17 is the '}' after the comma, where a member name was required.
        QTest::newRow("trailing comma")
            << QByteArray("[{\"mapping\": {},}]") << QStringLiteral("JSON error at line 1, column 17: expected a member name in double quotes");
        QTest::newRow("second document after the first")
            << QByteArray(valid + "\n[]") << QStringLiteral("JSON error at line 2, column 1: unexpected data after the end of the document");
        // \xE9 on its own is not valid UTF-8; it is rejected at byte 16 even though the title it
        // sits in is never used.
        QTest::newRow("invalid UTF-8 in a skipped value")
            << QByteArray("[{\"title\": \"caf\xE9\", \"mapping\": {}}]") << QStringLiteral("JSON error at line 1, column 16: invalid UTF-8");
        QTest::newRow("not JSON at all") << QByteArray("User: hi\nAssistant: hello") << QStringLiteral("JSON error at line 1, column 1: expected a value");
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("JSON error at line 1, column 1: unexpected end of data");
    }
    void unusableDocumentsGiveNoTurns()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, jsonError);
        // All three entry points must agree on each unusable document: no turns, the no-pairs
        // error and the same jsonError.
        for (const ImportResult &result : {ConversationImportParser::parseChatGPTExport(document),
                                           ConversationImportParser::parseClaudeExport(document),
                                           ConversationImportParser::parseExportFile(document)}) {
            QVERIFY(result.turns.isEmpty());
            QCOMPARE(result.error, noPairs);
            QCOMPARE(result.jsonError, jsonError);
        }
    }

    // Every cut of a real-shaped file ends inside some token or container: the readers must see
    // that (and never read past the end) wherever the cut falls.
    void everyTruncationIsReportedAsBrokenJson_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::newRow("chatgpt") << QStringLiteral("chatgpt_conversations.json");
        QTest::newRow("claude") << QStringLiteral("claude_conversations.json");
    }
    void everyTruncationIsReportedAsBrokenJson()
    {
        QFETCH(QString, fixtureName);
        const QByteArray file = fixture(fixtureName);
        // Prefix sizes run from 0 up to, but not including, the byte that holds the last ']', so
        // any trailing bytes such as a final newline stay out of the loop.
        const qsizetype documentEnd = file.lastIndexOf(']') + 1;
        for (qsizetype size = 0; size < documentEnd; ++size) {
            // A copy of exactly the prefix, so that reading one byte too far is caught by the sanitizer.
            const std::vector<char> prefix(file.cbegin(), file.cbegin() + size);
            const ImportResult result = ConversationImportParser::parseExportFile(QByteArrayView(prefix.data(), size));
            // A cut must both set jsonError and yield no turn, so conversations parsed before the
            // cut must not leak into the result.
            if (result.jsonError.isEmpty() || !result.turns.isEmpty())
                QFAIL(qPrintable(QStringLiteral("a cut after %1 bytes was taken as a whole file").arg(size)));
        }
        // The prefix that ends at the closing ']' is whole again and must give turns, which shows
        // the loop stopped exactly there.
        QVERIFY(ConversationImportParser::parseExportFile(file.left(documentEnd)).hasTurns());
    }

    void exportFileTriesChatGPTThenClaude()
    {
        const QByteArray chatGPTFile = fixture(QStringLiteral("chatgpt_conversations.json"));
        const QByteArray claudeFile = fixture(QStringLiteral("claude_conversations.json"));

        // parseExportFile must label the result with the format that produced turns and return the
        // same turns as that format's own parser.
        const ImportResult fromChatGPT = ConversationImportParser::parseExportFile(chatGPTFile);
        QCOMPARE(fromChatGPT.source, QStringLiteral("chatgpt_import"));
        QCOMPARE(texts(fromChatGPT.turns), texts(ConversationImportParser::parseChatGPTExport(chatGPTFile).turns));

        const ImportResult fromClaude = ConversationImportParser::parseExportFile(claudeFile);
        QCOMPARE(fromClaude.source, QStringLiteral("claude_import"));
        QCOMPARE(texts(fromClaude.turns), texts(ConversationImportParser::parseClaudeExport(claudeFile).turns));
    }

    void readersRunOnSeveralThreadsAtOnce()
    {
        const QByteArray chatGPTFile = fixture(QStringLiteral("chatgpt_conversations.json"));
        const QByteArray claudeFile = fixture(QStringLiteral("claude_conversations.json"));
        // Reference results come from single-threaded runs made before any thread starts.
        const QStringList chatGPTTurns = texts(ConversationImportParser::parseChatGPTExport(chatGPTFile).turns);
        const QStringList claudeTurns = texts(ConversationImportParser::parseClaudeExport(claudeFile).turns);
        // One slot per thread, and each thread writes only its own slot, so the threads share no
        // written data.
        QList<QStringList> seen(8);
        {
            // The jthreads join when the vector is destroyed at the end of this block, so every
            // slot is final before the comparisons below.
            std::vector<std::jthread> threads;
            for (int i = 0; i < 8; ++i) {
                // Even threads parse the ChatGPT file and odd threads the Claude file, 20 rounds
                // each, so both readers run at the same time.
                threads.emplace_back([&, i] {
                    for (int round = 0; round < 20; ++round)
                        seen[i] = texts(ConversationImportParser::parseExportFile(i % 2 ? claudeFile : chatGPTFile).turns);
                });
            }
        }
        // Any state in the parsers that leaked between threads would make a slot differ from its
        // single-threaded reference.
        for (int i = 0; i < 8; ++i)
            QCOMPARE(seen[i], i % 2 ? claudeTurns : chatGPTTurns);
    }
};

// Creates only a core application, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(ChatImportExportsTest)
#include "tst_chatimportexports.moc"
