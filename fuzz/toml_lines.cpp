// The TOML line scanner and the line editors built on it: splitting keeps every byte, and an edit
// the editors accept is made once for good: doing it again changes nothing, and the table then
// reads back what was written. The same holds for the engine entry of a Codex config.toml.

#include "FuzzSupport.h"

#include "connectors/CodexTomlEntry.h"
#include "engine/TomlText.h"
#include "engine/config/TomlLineScanner.h"
#include "engine/config/TomlTableEditor.h"

using namespace olvane;
using namespace olvane::engine;

namespace {

const QString Header = QStringLiteral("[t]");

bool readsBack(const QString &text)
{
    for (const toml::TableEntry &entry : toml::tableEntries(text, Header)) {
        if (entry.key == QLatin1String("k") && entry.value == QLatin1String("1"))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz::text(data, size);
    const QList<TextLine> lines = splitTextLines(text);
    OLVANE_FUZZ_EXPECT_EQ(joinTextLines(lines), text);
    const QList<TomlLine> scanned = scanTomlLines(lines);
    OLVANE_FUZZ_EXPECT(scanned.size() == lines.size());
    if (const auto open = unclosedValueLine(scanned))
        OLVANE_FUZZ_EXPECT(*open >= 0 && *open < scanned.size());

    const PatchedText keySet = toml::setTableKey(text, Header, QStringLiteral("k"), QStringLiteral("1"));
    if (keySet.ok()) {
        OLVANE_FUZZ_EXPECT_EQ(toml::setTableKey(keySet.text, Header, QStringLiteral("k"), QStringLiteral("1")).text, keySet.text);
        OLVANE_FUZZ_EXPECT(readsBack(keySet.text));
    }
    const PatchedText replaced = toml::replaceTable(text, Header, {QStringLiteral("k = 1")}, {QStringLiteral("k")});
    if (replaced.ok()) {
        OLVANE_FUZZ_EXPECT_EQ(toml::replaceTable(replaced.text, Header, {QStringLiteral("k = 1")}, {QStringLiteral("k")}).text,
                              replaced.text);
        OLVANE_FUZZ_EXPECT(readsBack(replaced.text));
    }

    connectors::CodexTomlEntry::classify(text);
    const QString binary = QStringLiteral("/opt/olvane/bin/olvane-mcp");
    const QString config = QStringLiteral("/home/u/.olvane/config.toml");
    QString error;
    const QString installed = connectors::CodexTomlEntry::installed(text, binary, config, &error);
    if (error.isEmpty()) {
        QString again;
        OLVANE_FUZZ_EXPECT_EQ(connectors::CodexTomlEntry::installed(installed, binary, config, &again), installed);
        OLVANE_FUZZ_EXPECT(again.isEmpty());
        OLVANE_FUZZ_EXPECT(connectors::CodexTomlEntry::stripping(splitTextLines(installed)).found);
    }
    return 0;
}
