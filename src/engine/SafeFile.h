#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <optional>

class QSaveFile;

namespace olvane::engine {

// The most any file is read into memory: far above a configuration file or a chat-history
// export, far below what the process can hold.
inline constexpr qint64 maximumReadFileBytes = qint64(512) * 1024 * 1024;

// A descriptor open for reading (close-on-exec) when path is a regular file, never waiting on a
// named pipe; -1 when it is missing, cannot be opened or is no regular file, with the reason in
// *errorString (when given). The caller closes it.
int openRegularFile(const QString &path, QString *errorString = nullptr);

// The whole file; nullopt when it is missing, cannot be read, is not a regular file (a device or
// a named pipe would never end or never start) or holds more than maxBytes, with the reason in
// *errorString (when given).
std::optional<QByteArray> readFileBytes(const QString &path, QString *errorString = nullptr,
                                        qint64 maxBytes = maximumReadFileBytes);

enum class ByteOrderMark { Keep, Drop };

// The bytes decoded as strict UTF-8, a sequence cut off at the end included; nullopt when they
// are not valid UTF-8. A leading byte-order mark is kept as U+FEFF (so a rewrite keeps it) or
// dropped.
std::optional<QString> decodeUtf8Strict(const QByteArray &bytes, ByteOrderMark bom);

// The whole file decoded as strict UTF-8 with its byte-order mark kept; nullopt when the file is
// missing, unreadable or not valid UTF-8.
std::optional<QString> readUtf8File(const QString &path);

// Replaces the file atomically. An existing file keeps its mode; a new one gets newFileMode
// when given (set before any byte is written), else the process default. On failure *errorString
// (when given) tells why.
bool writeFileAtomically(const QString &path, const QByteArray &data,
                         std::optional<QFileDevice::Permissions> newFileMode = std::nullopt, QString *errorString = nullptr);

// Puts a written QSaveFile in its target's place once all it buffered is on the disk: commit()
// does not report a flush that fails (a full disk, a file-size limit) and would put a short or
// empty file there. False when the flush or the commit failed: file.errorString() tells why, the
// target is as it was, and what was written goes with the QSaveFile.
bool commitSaveFile(QSaveFile &file);

// Replaces a file that holds a secret atomically; it is readable and writable by its owner only,
// whatever mode an earlier version had.
bool writeSecretFile(const QString &path, const QByteArray &data);

// Creates the folder (missing parents with the default mode) readable by its owner only.
// An existing folder is left as it is. True when the folder exists afterwards.
bool makePrivateFolder(const QString &path);

inline constexpr QFileDevice::Permissions ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions ownerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

} // namespace olvane::engine
