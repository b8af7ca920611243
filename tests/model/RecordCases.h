#pragma once

// Table-driven decoding cases shared by the record tests. A case names a record, gives a
// JSON text and what must come of it: "=" when the record must decode and encode back to
// the same JSON, another JSON text it must encode back to, or "error: <description>".

#include "model/wire/Wire.h"

#include <QJsonDocument>
#include <QMap>
#include <QTest>

#include <functional>

namespace olvane::model::testing {

using Decoder = std::function<QString(const QByteArray &)>;

template <typename T>
Decoder decoderFor(KeyStyle style = KeyStyle::Snake)
{
    return [style](const QByteArray &json) {
        const auto decoded = decodeJson<T>(json, style);
        if (!decoded)
            return QLatin1String("error: ") + decoded.error().description();
        return QString::fromUtf8(encodeJson(*decoded, style));
    };
}

inline void addCaseColumns()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");
}

inline void checkCase(const QMap<QString, Decoder> &decoders)
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QVERIFY2(decoders.contains(record), qPrintable(record));
    const QString outcome = decoders.value(record)(json);
    if (expected.startsWith(QLatin1String("error: "))) {
        QCOMPARE(outcome, expected);
        return;
    }
    QVERIFY2(!outcome.startsWith(QLatin1String("error: ")), qPrintable(outcome));
    const QByteArray wanted = expected == QLatin1String("=") ? json : expected.toUtf8();
    const QJsonDocument got = QJsonDocument::fromJson(outcome.toUtf8());
    const QJsonDocument want = QJsonDocument::fromJson(wanted);
    QVERIFY2(!want.isNull(), "the expected JSON of the case does not parse");
    QCOMPARE(got, want);
}

} // namespace olvane::model::testing
