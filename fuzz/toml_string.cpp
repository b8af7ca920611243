// The TOML string decoder: any text decodes or is refused without harm, and every text written by
// the one basic-string escaper reads back as it was: decode(escape(s)) == s, alone, as a key's
// value on a line, and as an item of a string array.

#include "FuzzSupport.h"

#include "engine/TomlText.h"
#include "engine/config/TomlLineScanner.h"
#include "engine/config/TomlValue.h"

using namespace olvane::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = olvane::fuzz::text(data, size);
    qsizetype end = 0;
    if (decodeBasicString(text, 0, &end))
        OLVANE_FUZZ_EXPECT(end > 0 && end <= text.size());
    decodeEscapes(text);
    tomlStringValue(text);
    parseStringArray(text);

    const QString escaped = tomlBasicString(text);
    OLVANE_FUZZ_EXPECT(!escaped.contains(QLatin1Char('\n')) && !escaped.contains(QLatin1Char('\r')));
    OLVANE_FUZZ_EXPECT_EQ(decodeBasicString(escaped, 0, &end).value_or(QStringLiteral("<refused>")), text);
    OLVANE_FUZZ_EXPECT(end == escaped.size());
    OLVANE_FUZZ_EXPECT_EQ(tomlStringValue(escaped).value_or(QStringLiteral("<refused>")), text);

    const QList<TomlLine> scanned = scanTomlLines(splitTextLines(QStringLiteral("k = ") + escaped + QStringLiteral(" # note")));
    OLVANE_FUZZ_EXPECT(scanned.size() == 1 && scanned.first().kind == TomlLine::Kind::KeyValue);
    OLVANE_FUZZ_EXPECT_EQ(tomlValueText(scanned.first().value), text);

    const QStringList items = text.isEmpty() ? QStringList() : QStringList{text, text};
    OLVANE_FUZZ_EXPECT_EQ(parseStringArray(TomlValue(QStringList{text, text}).toToml()), items);
    return 0;
}
