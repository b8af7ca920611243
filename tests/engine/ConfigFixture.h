#pragma once

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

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

} // namespace olvane::test
