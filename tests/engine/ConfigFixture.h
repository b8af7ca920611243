#pragma once

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace olvane::test {

// A config.toml in a fresh temporary data folder that does not exist until written.
class ConfigFixture
{
public:
    QString path() const { return m_dir.filePath(QStringLiteral("home/.olvane/config.toml")); }

    void write(const QString &text) const { writeBytes(text.toUtf8()); }
    void writeBytes(const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    QByteArray bytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString text() const { return QString::fromUtf8(bytes()); }

private:
    QTemporaryDir m_dir;
};

// A record with its defaults, changed by `edit`.
template<typename Record, typename Edit>
Record with(const Edit &edit)
{
    Record record{};
    edit(record);
    return record;
}

// The text parsed by Python's tomllib; an empty object when it is not valid TOML.
inline QJsonObject parseToml(const QString &text)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.toml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(text.toUtf8());
    file.close();
    return QJsonDocument::fromJson(tomlFileAsJson(path)).object();
}

// A JSON object written compactly in the tests' tables.
inline QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The engine's default configuration as first written, with its data folder at /home/u/.olvane.
inline QString defaultTemplate()
{
    return QStringLiteral("[server]\nhost = \"127.0.0.1\"\nport = 8080\n\n"
                          "[storage]\npath = \"/home/u/.olvane/tavrisa.sqlite\"\nmemory_dir = \"/home/u/.olvane/memory\"\n\n"
                          "[auth]\nadmin_key = \"k\"\n\n"
                          "[embeddings]\nbackend = \"fastembed\"\nserver_side_query_embedding = false\n\n"
                          "[retrieval]\ntop_k = 10\nmmr_lambda = 0.6\n\n"
                          "[retrieval.weights]\nfrequency = 0.25\nrecency = 0.30\ncentrality = 0.15\ntask_impact = 0.20\n"
                          "confirmations = 0.10\n\n"
                          "[lifecycle]\nauto_archive_after_days = 90\nauto_expire_after_days = 365\n"
                          "min_importance_protect = 0.8\nprotect_evergreen = true\n\n"
                          "[multitenancy]\nenabled = false");
}

// Saves through `save` into a file holding `before` (no file when it is null) and checks the
// result: exactly `after`, valid TOML whose top-level `table` parses to `expectedTable` (its
// sub-tables aside), every other table as tomllib read it before, and a second save that changes no byte.
template<typename Save>
void checkSave(const QString &before, const Save &save, const QString &after, const QString &table,
               const QJsonObject &expectedTable)
{
    ConfigFixture file;
    if (!before.isNull())
        file.write(before);
    const auto first = save(file.path());
    QVERIFY2(!first, first ? qPrintable(first->description()) : "");
    QCOMPARE(file.text(), after);

    QJsonObject parsed = parseToml(after);
    QVERIFY2(!parsed.isEmpty(), "tomllib rejected the saved file");
    QJsonObject actualTable = parsed.take(table).toObject();
    QJsonObject old = before.isEmpty() ? QJsonObject() : parseToml(before);
    const QJsonObject oldTable = old.take(table).toObject();
    // Sub-tables of the edited table stay as they were.
    for (auto it = oldTable.begin(); it != oldTable.end(); ++it) {
        if (it.value().isObject() && !expectedTable.contains(it.key()))
            QCOMPARE(actualTable.take(it.key()), it.value());
    }
    QCOMPARE(actualTable, expectedTable);
    if (!old.isEmpty())
        QCOMPARE(parsed, old);

    const QByteArray saved = file.bytes();
    QVERIFY(!save(file.path()));
    QCOMPARE(file.bytes(), saved);
}

// Reads through `read` (a function of the path) a file holding `text` (no file when it is null).
template<typename Read, typename Value>
void checkRead(const QString &text, const Read &read, const Value &expected)
{
    ConfigFixture file;
    if (!text.isNull())
        file.write(text);
    QCOMPARE(read(file.path()), expected);
}

// checkSave, then the saved text reads back as `value` through `read`.
template<typename Save, typename Read, typename Value>
void checkSaveAndRead(const QString &before, const Save &save, const Read &read, const Value &value,
                      const QString &after, const QString &table, const QJsonObject &expectedTable)
{
    checkSave(before, save, after, table, expectedTable);
    if (!QTest::currentTestFailed())
        checkRead(after, read, value);
}

template<typename Patcher>
void checkReadCurrent(const QString &text, const typename Patcher::Settings &expected)
{
    checkRead(text, [](const QString &path) { return Patcher::readCurrent(path); }, expected);
}

template<typename Patcher>
void checkWriteMerged(const QString &before, const typename Patcher::Settings &settings, const QString &after,
                      const QString &table, const QJsonObject &expectedTable)
{
    checkSaveAndRead(
        before, [&](const QString &path) { return Patcher::writeMerged(settings, path); },
        [](const QString &path) { return Patcher::readCurrent(path); }, settings, after, table, expectedTable);
}

} // namespace olvane::test
