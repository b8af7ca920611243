/*
 * Checks ConversationImportParser::parsePastedTranscript on pasted chat text. Lines that start
 * with a role prefix and colon open a new message. Other lines continue the message above.
 * Messages then pair into user/assistant turns. When the text has no role lines, it falls back to
 * paragraphs separated by blank lines, alternating prompt and reply. Every result must have source
 * "pasted_transcript", and every turn must be included with a non-null id. The fixed error text
 * appears exactly when no turn comes out.
 */
#include "model/chatimport/ConversationImportParser.h"

#include <QTest>

using namespace olvane::model;

class ChatImportTranscriptTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void transcripts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");

        // Lines before the first role line join the first message; a line without a prefix
        // continues the previous message. "you" counts as a user prefix and "Bot" as an assistant
        // prefix.
        QTest::newRow("role lines, with notes before the first")
            << QStringLiteral("Notes from Tuesday\nUser: What is 2+2?\nAssistant: 4.\nIt is basic arithmetic.\nyou: And 3+3?\nBot: 6.")
            << QStringList{QStringLiteral("Notes from Tuesday\nWhat is 2+2?"), QStringLiteral("4.\nIt is basic arithmetic."),
                           QStringLiteral("And 3+3?"), QStringLiteral("6.")};
        // The prefix match ignores letter case. These ten prefixes alternate user and assistant,
        // so they pair into five turns.
        QTest::newRow("every prefix in any letter case")
            << QStringLiteral("USER: a\nASSISTANT: b\nYou: c\nChatGPT: d\nme: e\nClaude: f\nHuman: g\nAI: h\nhUmAn: i\nbot: j")
            << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"),
                           QStringLiteral("f"), QStringLiteral("g"), QStringLiteral("h"), QStringLiteral("i"), QStringLiteral("j")};
        // Spaces and tabs before a prefix are trimmed. Around the message, the no-break space and
        // the ideographic space are trimmed too.
        QTest::newRow("indented prefixes and text after them are trimmed of spaces and tabs")
            << QStringLiteral(" \tUser:\t q \u00a0\n\u3000Assistant:   a")
            << QStringList{QStringLiteral("q"), QStringLiteral("a")};
        QTest::newRow("prefix alone takes the following lines, blank ones included")
            << QStringLiteral("User:\nWhat is up?\n\nStill me.\nAssistant:\n  Not much.  \n")
            << QStringList{QStringLiteral("What is up?\n\nStill me."), QStringLiteral("Not much.")};
        // A prefix counts only at the start of a line and directly before its colon.
        QTest::newRow("a space before the colon or a prefix mid-line is a continuation")
            << QStringLiteral("User: q\nAssistant : not a role\nI told the User: hi\nAI: a")
            << QStringList{QStringLiteral("q\nAssistant : not a role\nI told the User: hi"), QStringLiteral("a")};
        // The prefix must be the whole word before the colon; "Aim" or "botany" do not match AI or
        // bot.
        QTest::newRow("words that only start like a prefix are continuations")
            << QStringLiteral("Meeting: at 3\nUser: q\nAim: high\nbotany: plants\nAI: a")
            << QStringList{QStringLiteral("Meeting: at 3\nq\nAim: high\nbotany: plants"), QStringLiteral("a")};
        // Traced: the opening reply has no prompt and drops. "second" replaces "first". r2 is a
        // second reply and drops. The blank "User:" gives no prompt, so r3 drops. "open" never
        // gets a reply.
        QTest::newRow("pairing: second prompt wins, extra replies and open prompts drop")
            << QStringLiteral("Assistant: hello\nUser: first\nUser: second\nAssistant: r1\nAssistant: r2\nUser:   \nAssistant: r3\nUser: open")
            << QStringList{QStringLiteral("second"), QStringLiteral("r1")};
        // Once any role line is seen, failing to pair gives an empty result and the error; the
        // paragraph fallback is not tried.
        QTest::newRow("role lines that never pair give nothing, with no paragraph fallback")
            << QStringLiteral("Assistant: hello\n\nUser: bye\n\nsee you")
            << QStringList();
        // Only line feeds split lines, so a carriage return inside a continued message stays,
        // while the trailing one is trimmed.
        QTest::newRow("CRLF role lines keep inner carriage returns")
            << QStringLiteral("User: hi\r\nthere\r\nAssistant: yo\r\n")
            << QStringList{QStringLiteral("hi\r\nthere"), QStringLiteral("yo")};
        // Paragraphs split on two adjacent line feeds only, so CRLF CRLF does not split, and a
        // single paragraph cannot pair.
        QTest::newRow("CRLF without role lines is one paragraph")
            << QStringLiteral("Where is Lima?\r\n\r\nIn Peru.\r\n")
            << QStringList();
        QTest::newRow("paragraphs alternate, an odd last one drops")
            << QStringLiteral("Where is Lima?\n\nIn Peru.\n\nThanks")
            << QStringList{QStringLiteral("Where is Lima?"), QStringLiteral("In Peru.")};
        // Extra line feeds and whitespace-only lines never make empty paragraphs; three line feeds
        // before a2 still split once.
        QTest::newRow("paragraphs split at each pair of line feeds")
            << QStringLiteral("\n\n  q  \n\n\n\n\na\nstill a\n\n \t \n\nq2\n\n\na2")
            << QStringList{QStringLiteral("q"), QStringLiteral("a\nstill a"), QStringLiteral("q2"), QStringLiteral("a2")};
        QTest::newRow("one paragraph") << QStringLiteral("Just a note.\nOn two lines.") << QStringList();
        QTest::newRow("blank") << QStringLiteral(" \n\t\n\n") << QStringList();
        // Pasting keeps messages longer than the 4000-cluster export limit whole.
        QTest::newRow("pasted messages are never cut")
            << QStringLiteral("User: ") + QString(5000, QLatin1Char('q')) + QStringLiteral("\nAssistant: ") + QString(6000, QLatin1Char('a'))
            << QStringList{QString(5000, QLatin1Char('q')), QString(6000, QLatin1Char('a'))};
    }
    void transcripts()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        const ImportResult result = ConversationImportParser::parsePastedTranscript(text);
        QStringList actual;
        for (const ImportedTurn &turn : result.turns) {
            actual << turn.userMessage << turn.assistantResponse;
            QVERIFY(turn.included && !turn.id.isNull());
        }
        QCOMPARE(actual, expected);
        QCOMPARE(result.source, QStringLiteral("pasted_transcript"));
        // The error is empty whenever at least one turn comes out.
        QCOMPARE(result.error, expected.isEmpty()
                     ? QStringLiteral("Couldn't detect any turns \u2014 try prefixing lines with \"User:\" / \"Assistant:\".")
                     : QString());
    }
};

QTEST_GUILESS_MAIN(ChatImportTranscriptTest)
#include "tst_chatimporttranscript.moc"
