// Shell words: any command line splits without harm, and a quoted word is one word again:
// split(quote(s)) == [s], also for two words side by side.

#include "FuzzSupport.h"

#include "connectors/ShellWords.h"

using namespace olvane::connectors;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = olvane::fuzz::text(data, size);
    splitShellWords(text);
    OLVANE_FUZZ_EXPECT_EQ(splitShellWords(shellQuote(text)), QStringList{text});
    const QString first = text.left(text.size() / 2);
    const QString second = text.mid(text.size() / 2);
    OLVANE_FUZZ_EXPECT_EQ(splitShellWords(shellQuote(first) + QLatin1Char(' ') + shellQuote(second)),
                          (QStringList{first, second}));
    return 0;
}
