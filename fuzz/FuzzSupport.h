#pragma once

// What every harness shares: the libFuzzer entry point, the input as bytes or text, and checks of
// round-trip properties that abort (a finding) when they fail.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace olvane::fuzz {

inline QByteArrayView bytes(const uint8_t *data, size_t size)
{
    return QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The input as text: invalid UTF-8 becomes U+FFFD, as every reader of outside text does.
inline QString text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(bytes(data, size));
}

inline QByteArray describe(const QByteArray &value)
{
    return value.toPercentEncoding(" {}[]\":,=#'");
}
inline QByteArray describe(const QString &value)
{
    return describe(value.toUtf8());
}
inline QByteArray describe(const QStringList &value)
{
    QByteArray out = "[";
    for (const QString &item : value)
        out += describe(item) + "|";
    return out + "]";
}

[[noreturn]] inline void fail(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, what);
    std::abort();
}

template<typename T>
void expectEqual(const T &actual, const T &expected, const char *what, const char *file, int line)
{
    if (actual == expected)
        return;
    std::fprintf(stderr, "actual:   %s\nexpected: %s\n", describe(actual).constData(), describe(expected).constData());
    fail(what, file, line);
}

} // namespace olvane::fuzz

#define OLVANE_FUZZ_EXPECT(condition) \
    ((condition) ? void() : ::olvane::fuzz::fail(#condition, __FILE__, __LINE__))
#define OLVANE_FUZZ_EXPECT_EQ(actual, expected) \
    ::olvane::fuzz::expectEqual((actual), (expected), #actual " == " #expected, __FILE__, __LINE__)
