// The ordered JSON reader of AI-client configuration files: a parsed document written back and
// parsed again is the same document, member order and number texts included:
// parse(write(v)) == v.

#include "FuzzSupport.h"

#include "model/OrderedJson.h"

using namespace olvane::model;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto parsed = parseJson(input);
    if (!parsed)
        return 0;
    for (const JsonWriteOptions options : {JsonWriteOptions{}, JsonWriteOptions{true, true}}) {
        const QByteArray written = writeJson(*parsed, options);
        const auto again = parseJson(written);
        OLVANE_FUZZ_EXPECT(again.has_value());
        if (!options.sortKeys)
            OLVANE_FUZZ_EXPECT(*again == *parsed);
        OLVANE_FUZZ_EXPECT_EQ(writeJson(*again, options), written);
    }
    return 0;
}
