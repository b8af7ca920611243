// The YAML entry reader of a Hermes config.yaml: any text is classified or edited without harm, an
// install it accepts is made once for good (installing again changes nothing), removal takes the
// entry out again, and every scalar the writer quotes reads back: decode(quote(s)) == s.

#include "FuzzSupport.h"

#include "connectors/HermesYamlEntry.h"
#include "connectors/McpClientCatalogue.h"

using namespace olvane::connectors;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = olvane::fuzz::text(data, size);
    HermesYamlEntry::classify(text);
    HermesYamlEntry::scalarValue(text);
    bool found = false;
    HermesYamlEntry::removed(text, &found);

    const QString quoted = HermesYamlEntry::yamlDoubleQuoted(text);
    OLVANE_FUZZ_EXPECT(!quoted.contains(QLatin1Char('\n')) && !quoted.contains(QLatin1Char('\r')));
    OLVANE_FUZZ_EXPECT_EQ(HermesYamlEntry::scalarValue(quoted + QStringLiteral("  # note")), text);

    const QString path = QStringLiteral("/home/u/.hermes/config.yaml");
    const QString binary = QStringLiteral("/opt/olvane/bin/olvane-mcp");
    const QString config = QStringLiteral("/home/u/.olvane/config.toml");
    QString error;
    const QString installed = HermesYamlEntry::installed(text, path, binary, config, &error);
    if (!error.isEmpty())
        return 0;
    QString again;
    OLVANE_FUZZ_EXPECT_EQ(HermesYamlEntry::installed(installed, path, binary, config, &again), installed);
    OLVANE_FUZZ_EXPECT(again.isEmpty());
    OLVANE_FUZZ_EXPECT(HermesYamlEntry::classify(installed) != McpStatus::InstalledNotConfigured);
    const QString removed = HermesYamlEntry::removed(installed, &found);
    OLVANE_FUZZ_EXPECT(found);
    OLVANE_FUZZ_EXPECT(HermesYamlEntry::classify(removed) == McpStatus::InstalledNotConfigured);
    return 0;
}
