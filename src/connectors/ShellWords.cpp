/*
 * Quotes one word for a POSIX shell and splits a command line into words, honouring single quotes,
 * double quotes and backslashes but performing no expansions. splitShellWords walks the characters
 * as a small state machine: quote holds the current quoting mode, and started records that a word
 * has begun even when it is still empty.
 */
#include "connectors/ShellWords.h"

namespace olvane::connectors {

QString shellQuote(const QString &text)
{
    const auto isPlain = [](QChar c) {
        // Non-ASCII letters are not plain, so any accented or other non-ASCII text is quoted.
        return c.unicode() < 0x80
            && (c.isLetterOrNumber() || QStringView(u"/._-~:").contains(c));
    };
    // A leading tilde would be expanded to a home folder.
    if (!text.isEmpty() && !text.startsWith(QLatin1Char('~')) && std::all_of(text.begin(), text.end(), isPlain))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    // For example it's becomes 'it'\''s', and an empty text becomes ''.
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QStringList splitShellWords(const QString &commandLine)
{
    enum class Quote { None, Single, Double };
    QStringList words;
    QString word;
    // This separates an empty quoted word such as '' (kept) from blanks between words (dropped).
    bool started = false;
    Quote quote = Quote::None;
    for (qsizetype i = 0; i < commandLine.size(); ++i) {
        const QChar c = commandLine.at(i);
        const bool hasNext = i + 1 < commandLine.size();
        switch (quote) {
        case Quote::Single:
            // Inside single quotes everything is literal, backslashes included, until the next
            // quote.
            if (c == QLatin1Char('\''))
                quote = Quote::None;
            else
                word += c;
            continue;
        case Quote::Double:
            if (c == QLatin1Char('"')) {
                quote = Quote::None;
            } else if (c == QLatin1Char('\\') && hasNext && QStringView(u"$`\"\\\n").contains(commandLine.at(i + 1))) {
                if (commandLine.at(++i) != QLatin1Char('\n'))
                    word += commandLine.at(i);
            } else {
                word += c;
            }
            continue;
        case Quote::None:
            break;
        }
        if (c == QLatin1Char('\'')) {
            quote = Quote::Single;
            started = true;
        } else if (c == QLatin1Char('"')) {
            quote = Quote::Double;
            started = true;
        } else if (c == QLatin1Char('\\') && hasNext) {
            if (commandLine.at(++i) != QLatin1Char('\n')) { // a backslash before a line break joins lines
                word += commandLine.at(i);
                started = true;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) { // the shell's IFS
            if (started)
                words.append(word);
            word.clear();
            started = false;
        } else {
            word += c;
            started = true;
        }
    }
    // An unclosed quote still yields its word even when empty: a " gives the words a and an empty
    // one.
    if (started || quote != Quote::None)
        words.append(word);
    return words;
}

} // namespace olvane::connectors
