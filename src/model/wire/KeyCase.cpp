/*
 * Converts between camelCase field names and snake_case wire keys. toSnakeCase inserts underscores
 * where words start. fromSnakeCase rebuilds camelCase from underscore-separated pieces and keeps
 * any outer underscores. fromSnakeCaseUtf8 does the same over UTF-8 bytes: it converts ASCII keys
 * byte by byte and hands any key with a non-ASCII byte to fromSnakeCase.
 */
#include "model/wire/KeyCase.h"

#include <QList>
#include <QVarLengthArray>

namespace olvane::model::wire {

QString toSnakeCase(QStringView name)
{
    QString out;
    out.reserve(name.size() + 4);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (i > 0 && c.isUpper()) {
            const QChar before = name.at(i - 1);
            const bool afterLower = before.isLower();
            // A capital that ends a run of capitals before a lower-case letter starts the next
            // word: in "parseHTTPResponse" the H follows 'e' and the R precedes 'e', giving
            // "parse_http_response". A capital after a digit starts no word, so "version2X"
            // becomes "version2x".
            const bool endsCapitalRun =
                before.isUpper() && i + 1 < name.size() && name.at(i + 1).isLower();
            if (afterLower || endsCapitalRun)
                out += QLatin1Char('_');
        }
        out += c.toLower();
    }
    return out;
}

namespace {

// The pieces between the kept leading and trailing underscores.
struct SnakeParts {
    qsizetype leading = 0;
    qsizetype trailing = 0;
};

template <typename View>
SnakeParts underscoreEnds(View key)
{
    SnakeParts parts;
    while (parts.leading < key.size() && key[parts.leading] == u'_')
        ++parts.leading;
    // An empty or all-underscore key keeps trailing at 0. The loop below needs a non-underscore
    // character to stop.
    if (parts.leading == key.size())
        return parts;
    while (key[key.size() - 1 - parts.trailing] == u'_')
        ++parts.trailing;
    return parts;
}

} // namespace

QString fromSnakeCase(QStringView key)
{
    const SnakeParts ends = underscoreEnds(key);
    if (ends.leading == key.size())
        return key.toString();
    const QStringView middle = key.sliced(ends.leading, key.size() - ends.leading - ends.trailing);
    const auto pieces = middle.split(u'_', Qt::SkipEmptyParts);
    // A single piece is kept exactly as sent, case included, so "Memory" and "_id_" come back
    // unchanged.
    if (pieces.size() <= 1)
        return key.toString();
    QString out = key.first(ends.leading).toString();
    out += pieces.first().toString().toLower();
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString piece = pieces.at(i).toString();
        // SkipEmptyParts leaves no empty piece, so at(0) is safe. A leading surrogate pair is
        // capitalised as one character.
        const qsizetype head = piece.at(0).isHighSurrogate() && piece.size() > 1 ? 2 : 1;
        out += piece.first(head).toUpper();
        out += piece.sliced(head).toLower();
    }
    out += key.last(ends.trailing);
    return out;
}

namespace {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

} // namespace

void fromSnakeCaseUtf8(QByteArrayView key, QVarLengthArray<char, 64> &out)
{
    out.clear();
    for (const char c : key) {
        // One non-ASCII byte sends the whole key through the QString path, whose case mapping
        // covers more than ASCII.
        if (static_cast<unsigned char>(c) >= 0x80) {
            const QByteArray converted = fromSnakeCase(QString::fromUtf8(key)).toUtf8();
            out.append(converted.constData(), converted.size());
            return;
        }
    }
    const SnakeParts ends = underscoreEnds(key);
    if (ends.leading == key.size()) {
        out.append(key.data(), key.size());
        return;
    }
    out.append(key.data(), ends.leading);
    int pieces = 0;
    bool pieceStart = true;
    for (qsizetype i = ends.leading; i < key.size() - ends.trailing; ++i) {
        const char c = key[i];
        if (c == '_') {
            pieceStart = true;
            continue;
        }
        if (pieceStart) {
            ++pieces;
            pieceStart = false;
            out.append(pieces == 1 ? asciiLower(c) : asciiUpper(c));
        } else {
            out.append(asciiLower(c));
        }
    }
    // With one piece the converted bytes are discarded and the key is copied as is, as in
    // fromSnakeCase. So "__id" stays "__id", while "_memory__type" becomes "_memoryType".
    if (pieces <= 1) {
        out.clear();
        out.append(key.data(), key.size());
        return;
    }
    out.append(key.data() + key.size() - ends.trailing, ends.trailing);
}

} // namespace olvane::model::wire
