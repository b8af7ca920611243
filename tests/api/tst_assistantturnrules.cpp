// The texts a send derives without the engine: requests to remember, the memory note, the
// memory block for the LLM and the memory-only reply.

#include "api/assistant/AssistantTurnPipeline.h"
#include "api/assistant/RememberRequest.h"

#include <QTest>

using namespace olvane::api;
using olvane::model::MemoryUnit;

namespace {

// Builds a memory whose id is its own content, so test memories differ by text alone; type and
// space default to fact and user, which shows as (fact, user) in the grounding block.
MemoryUnit memory(const QString &content, const QString &type = QStringLiteral("fact"),
                  const QString &space = QStringLiteral("user"))
{
    MemoryUnit unit;
    unit.id = content;
    unit.content = content;
    unit.memoryType = type;
    unit.space = space;
    return unit;
}

} // namespace

class TestAssistantTurnRules : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a message, whether it counts as an explicit request to remember, and the text
    // left once the leading phrase is stripped; where nothing is stripped the message comes back
    // unchanged.
    void rememberRequests_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QString>("stripped");

        QTest::newRow("suggestion chip") << QStringLiteral("Remember that I prefer dark mode") << true
                                         << QStringLiteral("I prefer dark mode");
        QTest::newRow("capitals keep their case")
            << QStringLiteral("REMEMBER THAT I PREFER TEA") << true << QStringLiteral("I PREFER TEA");
        QTest::newRow("trimmed around") << QStringLiteral("  \n remember this: the code is 4  \n") << true
                                        << QStringLiteral("the code is 4");
        // Detection and stripping can disagree: this message counts as a request, yet
        // strippedRememberPrefix keeps all of it, as it does in the row with the phrase after a
        // space.
        QTest::newRow("phrase without trailing space matches a longer word")
            << QStringLiteral("remember thistle soup") << true << QStringLiteral("remember thistle soup");
        // Here the match must end at a word end, so remembered does not count and the text is kept
        // whole.
        QTest::newRow("phrase with trailing space needs the word end")
            << QStringLiteral("I remembered that") << false << QStringLiteral("I remembered that");
        QTest::newRow("after a space, no leading prefix")
            << QStringLiteral("Could you please remember my birthday") << true
            << QStringLiteral("Could you please remember my birthday");
        QTest::newRow("longer prefix first") << QStringLiteral("please remember that I moved") << true
                                             << QStringLiteral("I moved");
        QTest::newRow("note that") << QStringLiteral("Note that the meeting moved") << true
                                   << QStringLiteral("the meeting moved");
        QTest::newRow("don't forget that") << QStringLiteral("Don't forget that I'm vegan") << true
                                           << QStringLiteral("I'm vegan");
        QTest::newRow("do not forget") << QStringLiteral("do not forget the keys") << true
                                       << QStringLiteral("the keys");
        QTest::newRow("keep in mind that") << QStringLiteral("Keep in mind that Ana is away") << true
                                           << QStringLiteral("Ana is away");
        QTest::newRow("make a note that") << QStringLiteral("make a note that rent is due") << true
                                          << QStringLiteral("rent is due");
        QTest::newRow("recuérdame que") << QStringLiteral("Recuérdame que compre leche") << true
                                        << QStringLiteral("compre leche");
        // An e followed by a combining acute accent must match just like the precomposed é in the
        // row before.
        QTest::newRow("decomposed accent") << QStringLiteral("Recue\u0301rdame que compre leche") << true
                                           << QStringLiteral("compre leche");
        // The phrase also matches with no accent and with no que after it, leaving llamar.
        QTest::newRow("recuerdame without accent") << QStringLiteral("recuerdame llamar") << true
                                                   << QStringLiteral("llamar");
        QTest::newRow("no olvides que") << QStringLiteral("No olvides que tengo cita") << true
                                        << QStringLiteral("tengo cita");
        QTest::newRow("ten en cuenta que") << QStringLiteral("ten en cuenta que llueve") << true
                                           << QStringLiteral("llueve");
        QTest::newRow("anota que") << QStringLiteral("Anota que pagué") << true << QStringLiteral("pagué");
        // Only the ASCII apostrophe is accepted; with the typographic one the message is an
        // ordinary one.
        QTest::newRow("curly apostrophe is not a phrase")
            << QStringLiteral("don’t forget milk") << false << QStringLiteral("don’t forget milk");
        // note occurs only inside the sentence, not as a leading phrase, so the question is
        // neither a request nor stripped.
        QTest::newRow("ordinary question") << QStringLiteral("What did I note yesterday?") << false
                                           << QStringLiteral("What did I note yesterday?");
        // A message that is nothing but the phrase is not a request and is returned as given, so
        // stripping does not yield empty text here.
        QTest::newRow("nothing after the prefix keeps it")
            << QStringLiteral("note that") << false << QStringLiteral("note that");
    }

    // Both functions are checked on the same message, so a row where one changes and the other
    // does not fails.
    void rememberRequests()
    {
        QFETCH(QString, message);
        QFETCH(bool, remember);
        QFETCH(QString, stripped);
        QCOMPARE(isExplicitRemember(message), remember);
        QCOMPARE(strippedRememberPrefix(message), stripped);
    }

    // Rows pair a message and whether the save is queued with the note shown for it; the note
    // quotes the stripped text in curly quotes after a middle dot.
    void memoryNotes_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<QString>("note");

        QTest::newRow("saved") << QStringLiteral("Remember that I prefer dark mode") << false
                               << QStringLiteral("Saved to memory permanently · “I prefer dark mode”");
        QTest::newRow("queued") << QStringLiteral("Remember that I prefer dark mode") << true
                                << QStringLiteral("Will be saved to memory when the server is reachable · “I prefer dark mode”");
        // 70 z follow the prefix: the quoted text is cut to the first 60, with nothing added to
        // mark the cut.
        QTest::newRow("cut at 60 characters, no ellipsis")
            << QStringLiteral("please remember ") + QString(70, u'z') << false
            << QStringLiteral("Saved to memory permanently · “") + QString(60, u'z') + QStringLiteral("”");
        // Each thumbs-up with a skin-tone modifier is four UTF-16 code units but one perceived
        // character; 61 are cut to 60, where counting 60 code units would have kept only 15.
        QTest::newRow("cut by user-perceived characters")
            << QStringLiteral("remember that ") + QStringLiteral("\U0001F44D\U0001F3FD").repeated(61) << false
            << QStringLiteral("Saved to memory permanently · “") + QStringLiteral("\U0001F44D\U0001F3FD").repeated(60)
                   + QStringLiteral("”");
    }

    void memoryNotes()
    {
        QFETCH(QString, message);
        QFETCH(bool, queued);
        QFETCH(QString, note);
        QCOMPARE(AssistantTurnPipeline::memoryNote(message, queued), note);
    }

    // Three memories cover the default labels, a content with a line break, and a content holding
    // % and %1.
    void groundingBlock()
    {
        const QList<MemoryUnit> sources{
            memory(QStringLiteral("likes tea")),
            memory(QStringLiteral("line one\nline two"), QStringLiteral("semantic"), QStringLiteral("user")),
            memory(QStringLiteral("100% sure %1"), QStringLiteral("episodic"), QStringLiteral("session")),
        };
        // Expected form: a header line, then one entry per memory numbered from 1 with its type
        // and space in parentheses; the line break inside the second content is kept as is, and %1
        // passes through untouched rather than being filled in.
        QCOMPARE(AssistantTurnPipeline::formatGroundingBlock(sources),
                 QStringLiteral("# Memory context (cascade-retrieved)\n"
                                "[1] (fact, user) likes tea\n"
                                "[2] (semantic, user) line one\nline two\n"
                                "[3] (episodic, session) 100% sure %1"));
        // No memories give an empty string, not a header on its own.
        QCOMPARE(AssistantTurnPipeline::formatGroundingBlock({}), QString());
    }

    void memoryOnlyReply()
    {
        // With no memories the reply says both that no LLM is available and that nothing matched,
        // and points to where a key or the proxy can be set.
        QCOMPARE(AssistantTurnPipeline::synthesiseFallback({}),
                 QStringLiteral("I don't have an LLM to reason with right now, and no memories matched your "
                                "question. Add an API key in Settings → Assistant, or enable the server proxy."));
        QList<MemoryUnit> six;
        for (int i = 1; i <= 6; ++i)
            six.append(memory(QStringLiteral("m%1").arg(i)));
        // Six memories in, five bullets out: the list stops after the fifth, so m6 is left off.
        QCOMPARE(AssistantTurnPipeline::synthesiseFallback(six),
                 QStringLiteral("Here's what I have in memory about that:\n• m1\n• m2\n• m3\n• m4\n• m5"));
    }
};

// Runs the tests on a core application with no GUI, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TestAssistantTurnRules)
#include "tst_assistantturnrules.moc"
