// The single-instance request a second launch sends: any line decodes to a request or to
// nothing, every request survives its own encoding: decode(encode(request)) == request, and a
// captured text arrives byte for byte, whatever it holds (a leading U+FEFF included).

#include "FuzzSupport.h"
#include "platform/SingleInstance.h"

#include <QStringDecoder>

using olvane::platform::InstanceRequest;

namespace {

// The input as text with a leading U+FEFF kept as a character: a selection may start with one.
QString textKeepingByteOrderMark(const uint8_t *data, size_t size)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(olvane::fuzz::bytes(data, size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray line(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto request = InstanceRequest::decode(line)) {
        const auto again = InstanceRequest::decode(request->encode());
        OLVANE_FUZZ_EXPECT(again.has_value() && *again == *request);
    }
    const InstanceRequest capture{InstanceRequest::Action::CaptureText, textKeepingByteOrderMark(data, size)};
    const auto decoded = InstanceRequest::decode(capture.encode());
    OLVANE_FUZZ_EXPECT(decoded.has_value());
    OLVANE_FUZZ_EXPECT_EQ(decoded->text, capture.text);
    return 0;
}
