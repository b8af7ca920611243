// The JSON reader into records: whatever the bytes, decoding ends with a record or an error, and
// a decoded record survives its own encoding: decode(encode(record)) == record.

#include "FuzzSupport.h"

#include "model/AuditRecords.h"
#include "model/ChatRecords.h"
#include "model/MemoryRecords.h"

#include <concepts>

using namespace olvane;

namespace {

template<typename T>
void roundTrip(QByteArrayView json, model::KeyStyle style)
{
    const auto decoded = model::decodeJson<T>(json, style);
    if (!decoded)
        return;
    const QByteArray encoded = model::encodeJson(*decoded, style);
    const auto again = model::decodeJson<T>(encoded, style);
    OLVANE_FUZZ_EXPECT(again.hasValue());
    if constexpr (std::equality_comparable<T>)
        OLVANE_FUZZ_EXPECT(*again == *decoded);
    OLVANE_FUZZ_EXPECT_EQ(model::encodeJson(*again, style), encoded);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView json = fuzz::bytes(data, size);
    // The local chat history (plain keys) and engine answers (snake_case keys).
    roundTrip<QList<model::Conversation>>(json, model::KeyStyle::Plain);
    roundTrip<QList<model::MemoryUnit>>(json, model::KeyStyle::Snake);
    roundTrip<QList<model::AuditCommit>>(json, model::KeyStyle::Snake);
    roundTrip<model::HealthResponse>(json, model::KeyStyle::Snake);
    return 0;
}
