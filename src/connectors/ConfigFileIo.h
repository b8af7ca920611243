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

// Copies the file to "<file>.bak.<seconds since 1970>" beside it. Never replaces an existing
// file; a failed copy is not an error for the caller's edit. The backup's path, empty when none
// was made.
QString makeTimestampedBackup(const QString &path);

// Writes the bytes atomically, keeping an existing file's mode. Returns the failure's
// description, or an empty string on success.
QString writeFileAtomically(const QString &path, const QByteArray &bytes);

// One write of a client's file by an install, kept so that the install, failing at a later step,
// can take it back.
struct ConfigFileEdit {
    QString path;
    ConfigFileContent before; // Missing: the write created the file
    QByteArray written;
    QString backup; // the backup made beside the file for this write; empty: none

    // Puts back the bytes the file held before, in the mode it has, or removes the file the write
    // created, and the write's backup with it. A file that no longer holds what was written was
    // changed by someone else since and is left as it is. The reason when the file stays changed.
    std::optional<QString> takeBack() const;
};

} // namespace olvane::connectors
