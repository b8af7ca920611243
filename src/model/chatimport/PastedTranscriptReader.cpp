#include "engine/Trim.h"
#include "model/chatimport/ConversationImportParser.h"
#include "model/chatimport/TurnPairer.h"

namespace olvane::model {

namespace {

using chatimport::TurnPairer;

enum class Role { None, User, Assistant };

const QLatin1StringView userPrefixes[] = {
    QLatin1StringView("user:"), QLatin1StringView("you:"), QLatin1StringView("me:"), QLatin1StringView("human:")};
const QLatin1StringView assistantPrefixes[] = {
    QLatin1StringView("assistant:"), QLatin1StringView("chatgpt:"), QLatin1StringView("claude:"),
    QLatin1StringView("ai:"), QLatin1StringView("bot:")};

// Length of the role prefix that a lowercased line begins with, 0 for none.
template<qsizetype N>
qsizetype prefixLength(QStringView lowered, const QLatin1StringView (&prefixes)[N])
{
    for (const QLatin1StringView prefix : prefixes) {
        if (lowered.startsWith(prefix))
            return prefix.size();
    }
    return 0;
}

// "User:" / "Assistant:" lines start messages; the lines after them, blank ones included, continue
// them. Lines before the first role line open the first message.
QList<ImportedTurn> turnsFromRoleLines(QStringView text, bool &sawRoleLine)
{
    TurnPairer pairer;
    Role role = Role::None;
    QList<QStringView> buffer;
    sawRoleLine = false;
    const auto flush = [&] {
        if (role == Role::None)
            return;
        QString message;
        for (qsizetype i = 0; i < buffer.size(); ++i) {
            if (i > 0)
                message += QLatin1Char('\n');
            message += buffer[i];
        }
        buffer.clear();
        message = engine::trimmed(std::move(message), engine::Trim::BlanksAndLineBreaks);
        if (message.isEmpty())
            return;
        pairer.addMessage(role == Role::User, std::move(message));
    };

    for (const QStringView line : text.tokenize(QLatin1Char('\n'))) {
        const QStringView content = engine::trimmed(line, engine::Trim::Blanks);
        // The longest prefix has ten characters; lowercasing a few more is enough.
        const QString lowered = content.left(16).toString().toLower();
        qsizetype prefix = prefixLength(lowered, userPrefixes);
        Role lineRole = Role::User;
        if (prefix == 0) {
            prefix = prefixLength(lowered, assistantPrefixes);
            lineRole = Role::Assistant;
        }
        if (prefix == 0) {
            buffer.append(line);
            continue;
        }
        flush();
        role = lineRole;
        buffer.append(engine::trimmed(content.sliced(prefix), engine::Trim::Blanks));
        sawRoleLine = true;
    }
    flush();
    pairer.endConversation();
    return pairer.takeTurns();
}

// Without role lines: paragraphs separated by a blank line alternate between the person and the
// assistant.
QList<ImportedTurn> turnsFromParagraphs(QStringView text)
{
    TurnPairer pairer;
    bool fromUser = true;
    for (const QStringView piece : text.tokenize(QStringView(u"\n\n"))) {
        const QStringView paragraph = engine::trimmed(piece, engine::Trim::BlanksAndLineBreaks);
        if (paragraph.isEmpty())
            continue;
        pairer.addMessage(fromUser, paragraph.toString());
        fromUser = !fromUser;
    }
    pairer.endConversation();
    return pairer.takeTurns();
}

} // namespace

ImportResult ConversationImportParser::parsePastedTranscript(QStringView text)
{
    ImportResult result;
    result.source = QStringLiteral("pasted_transcript");
    bool sawRoleLine = false;
    result.turns = turnsFromRoleLines(text, sawRoleLine);
    if (!sawRoleLine)
        result.turns = turnsFromParagraphs(text);
    if (result.turns.isEmpty())
        result.error = QStringLiteral("Couldn't detect any turns — try prefixing lines with \"User:\" / \"Assistant:\".");
    return result;
}

} // namespace olvane::model
