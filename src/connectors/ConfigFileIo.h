#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace olvane::connectors {

// One read of a client's configuration file.
struct ConfigFileContent {
    enum class State { Missing, Unreadable, Read };
    State state = State::Missing;
    QByteArray bytes;
    QString error; // why it could not be read

    bool exists() const { return state != State::Missing; }
};

ConfigFileContent readConfigFile(const QString &path);

// Strict UTF-8: nothing when the bytes are not valid UTF-8.
std::optional<QString> decodeUtf8Strict(const QByteArray &bytes);

// Copies the file to "<file>.bak.<seconds since 1970>" beside it. Never replaces an existing
// file; a failed copy is not an error for the caller's edit.
void makeTimestampedBackup(const QString &path);

// Writes the bytes atomically, keeping an existing file's mode. Returns the failure's
// description, or an empty string on success.
QString writeFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace olvane::connectors
