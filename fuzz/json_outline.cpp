// The outline scanner of pack files and pack answers: the same verdict however the text is cut
// into pieces; every text the strict reader takes for one object it takes too; and a text it
// takes for one object, spliced into an import body, adds no member to that body.

#include "FuzzSupport.h"
#include "model/wire/JsonOutline.h"
#include "model/wire/JsonReader.h"

using namespace olvane;
using model::wire::JsonOutline;
using model::wire::JsonReader;
using model::wire::JsonString;

namespace {

struct Verdict {
    bool oneObject = false;
    std::optional<QByteArray> manifest;
};

Verdict outline(QByteArrayView text, qsizetype cut)
{
    JsonOutline outline({QByteArrayLiteral("manifest")});
    outline.feed(text.first(cut));
    outline.feed(text.sliced(cut));
    return {outline.finish(), outline.member("manifest")};
}

bool strictlyOneObject(QByteArrayView text)
{
    JsonReader reader(text);
    return reader.peek() == JsonReader::Type::Object && reader.skipValue() && reader.finish();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArrayView text = fuzz::bytes(data, size);
    const Verdict whole = outline(text, 0);
    const Verdict cut = outline(text, qsizetype(size / 2));
    OLVANE_FUZZ_EXPECT(cut.oneObject == whole.oneObject);
    OLVANE_FUZZ_EXPECT(cut.manifest == whole.manifest);

    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    // (Deeper nesting than the outline follows needs more bytes than the fuzzer gives.)
    if (strictlyOneObject(text) && text.size() < JsonOutline::maximumDepth)
        OLVANE_FUZZ_EXPECT(whole.oneObject);
    if (!whole.oneObject)
        return 0;
    const QByteArray body = "{\"mode\":\"merge\",\"pack\":" + text.toByteArray() + "}";
    JsonReader reader(body);
    int members = 0;
    reader.readObject([&members](const JsonString &) {
        ++members;
        return false;
    });
    if (reader.finish())
        OLVANE_FUZZ_EXPECT(members == 2);
    return 0;
}
