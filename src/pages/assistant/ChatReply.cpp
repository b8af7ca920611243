/*
 * Splits a reply at the first "<think>"…"</think>" pair, trimming blanks and line breaks from both
 * parts. "x<think> a </think> b" gives thinking "a" and answer "b", with "x" dropped, while
 * "<think>a" leaves thinking "a" and an empty answer.
 */
#include "pages/assistant/ChatReply.h"

#include "engine/Trim.h"

namespace olvane::pages {

ParsedReply parseThinking(const QString &content)
{
    static const QString open = QStringLiteral("<think>");
    static const QString close = QStringLiteral("</think>");
    const qsizetype start = content.indexOf(open);
    if (start < 0)
        return {std::nullopt, content};
    const QStringView rest = QStringView(content).sliced(start + open.size());
    const qsizetype end = rest.indexOf(close);
    const auto trimmed = [](QStringView text) { return engine::trimmed(text, engine::Trim::BlanksAndLineBreaks).toString(); };
    ParsedReply parsed;
    if (end < 0) {
        parsed.thinking = trimmed(rest);
    } else {
        parsed.thinking = trimmed(rest.first(end));
        parsed.answer = trimmed(rest.sliced(end + close.size()));
    }
    // A blank block counts as none: "<think> </think>Hi" gives no thinking and the answer "Hi".
    if (parsed.thinking->isEmpty())
        parsed.thinking.reset();
    return parsed;
}

} // namespace olvane::pages
