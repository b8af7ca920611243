/*
 * Reads and writes files while avoiding blocking opens, unbounded reads and partial replacements.
 * openRegularFile opens without blocking and checks the type on the open descriptor, so the check
 * and the read concern the same file. readFileBytes builds on it and enforces the size cap both
 * before and during reading. Writes go through QSaveFile: saveAtomically sets the mode before any
 * byte is written, and commitSaveFile flushes before committing, so a failed flush leaves the
 * target as it was.
 */
#include "engine/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace olvane::engine {

namespace {

// KeepExisting applies the mode to new files only; Always applies it on every save.
enum class ModeRule { KeepExisting, Always };

bool saveAtomically(const QString &path, const QByteArray &data, std::optional<QFileDevice::Permissions> mode, ModeRule rule,
                    QString *errorString = nullptr)
{
    // Taken before open() so the rule sees the target as it was.
    const bool existed = QFileInfo::exists(path);
    QSaveFile file(path);
    const auto fail = [&] {
        if (errorString)
            *errorString = file.errorString();
        // Discards the temporary file; the target stays as it was.
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail();
    // The temporary file takes its final mode before it holds any content.
    if (mode && (rule == ModeRule::Always || !existed) && !file.setPermissions(*mode))
        return fail();
    // A short write counts as a failure.
    if (file.write(data) != data.size())
        return fail();
    // Not routed through fail(), so the commit's own reason is kept in *errorString.
    if (!commitSaveFile(file)) {
        if (errorString)
            *errorString = file.errorString();
        return false;
    }
    return true;
}

} // namespace

int openRegularFile(const QString &path, QString *errorString)
{
    const auto fail = [&](const QString &reason) {
        if (errorString)
            *errorString = reason;
        return -1;
    };
    const auto systemError = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(systemError());
    // Closes the descriptor on every failure below; dismiss() hands it to the caller on success.
    auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return fail(systemError());
    // A folder gets its own reason before the general regular-file check.
    if (S_ISDIR(info.st_mode))
        return fail(QStringLiteral("it is a folder"));
    if (!S_ISREG(info.st_mode))
        return fail(QStringLiteral("it is not a regular file"));
    closeFd.dismiss();
    return fd;
}

std::optional<QByteArray> readFileBytes(const QString &path, QString *errorString, qint64 maxBytes)
{
    const auto fail = [&](const QString &reason) -> std::optional<QByteArray> {
        if (errorString)
            *errorString = reason;
        return std::nullopt;
    };
    const auto systemError = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    // openRegularFile has already filled *errorString on failure.
    const int fd = openRegularFile(path, errorString);
    if (fd < 0)
        return std::nullopt;
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    // The size comes from the descriptor actually opened, not from the path.
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return fail(systemError());
    const auto tooLarge = [&] {
        const qint64 mb = 1024 * 1024;
        // Example: 512 MiB reads "larger than 512 MB" and 1000 reads "larger than 1000 bytes"; the
        // division rounds down, so 1.5 MiB reads "1 MB".
        return fail(maxBytes >= mb ? QStringLiteral("it is larger than %1 MB").arg(maxBytes / mb)
                                   : QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
    };
    // Early rejection from the stated size; the second loop still enforces the cap for files that
    // grow or report 0.
    if (info.st_size > maxBytes)
        return tooLarge();

    // Read what the size promises in place, then whatever is left: files under /proc say 0, and
    // a file may grow while it is read.
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype filled = 0;
    // EINTR retries the read; an early end of file truncates to what arrived, so a file that
    // shrank reads short, not padded.
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(systemError());
        if (got == 0) {
            bytes.truncate(filled);
            return bytes;
        }
        filled += got;
    }
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(systemError());
        if (got == 0)
            return bytes;
        // Checked before appending, so bytes never exceeds maxBytes.
        if (bytes.size() + got > maxBytes)
            return tooLarge();
        bytes.append(buffer, got);
    }
}

std::optional<QString> decodeUtf8Strict(const QByteArray &bytes, ByteOrderMark bom)
{
    // Stateless: a sequence cut off at the end is an error, not state kept for more input.
    const auto flags = QStringDecoder::Flag::Stateless
        | (bom == ByteOrderMark::Keep ? QStringDecoder::Flag::ConvertInitialBom : QStringDecoder::Flag::Default);
    // With ConvertInitialBom a leading mark becomes U+FEFF in the text; with Default the decoder
    // drops it.
    QStringDecoder decoder(QStringDecoder::Utf8, flags);
    QString text = decoder.decode(bytes);
    // Because the decoder is stateless, this covers a trailing incomplete sequence as well as
    // invalid bytes.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> readUtf8File(const QString &path)
{
    const auto bytes = readFileBytes(path);
    // Read errors are not passed on: a missing file and invalid UTF-8 both give nullopt.
    return bytes ? decodeUtf8Strict(*bytes, ByteOrderMark::Keep) : std::nullopt;
}

bool commitSaveFile(QSaveFile &file)
{
    // Not cancelled on failure: cancelWriting() would replace the reason with its own.
    return file.flush() && file.commit();
}

bool writeFileAtomically(const QString &path, const QByteArray &data, std::optional<QFileDevice::Permissions> newFileMode,
                         QString *errorString)
{
    // KeepExisting: newFileMode applies only when the target did not exist.
    return saveAtomically(path, data, newFileMode, ModeRule::KeepExisting, errorString);
}

bool writeSecretFile(const QString &path, const QByteArray &data)
{
    // Always: the mode is forced on an existing file too, so a secret saved earlier with a wider
    // mode narrows to 0600.
    return saveAtomically(path, data, ownerOnlyFile, ModeRule::Always);
}

bool makePrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    // An existing folder returns true with its mode left unchanged.
    if (info.isDir())
        return true;
    QDir().mkpath(info.absolutePath());
    // mkpath's result is ignored, since a missing parent shows up as mkdir failing; the isDir
    // check still counts a folder that another process created in between.
    return QDir().mkdir(info.absoluteFilePath(), ownerOnlyFolder) || QFileInfo(path).isDir();
}

} // namespace olvane::engine
