// The single-instance request a second launch sends: any line decodes to a request or to
// nothing, and every request survives its own encoding: decode(encode(request)) == request.

#include "FuzzSupport.h"

#include "platform/SingleInstance.h"

using olvane::platform::InstanceRequest;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray line(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto request = InstanceRequest::decode(line)) {
        const auto again = InstanceRequest::decode(request->encode());
        OLVANE_FUZZ_EXPECT(again.has_value() && *again == *request);
    }
    const InstanceRequest capture{InstanceRequest::Action::CaptureText, olvane::fuzz::text(data, size)};
    const auto decoded = InstanceRequest::decode(capture.encode());
    OLVANE_FUZZ_EXPECT(decoded.has_value());
    OLVANE_FUZZ_EXPECT_EQ(decoded->text, capture.text);
    return 0;
}
