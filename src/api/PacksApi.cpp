// Memory pack export and import.
#include "api/PacksApi.h"

#include "api/AnswerSink.h"
#include "api/JsonBody.h"
#include "engine/OffMainThread.h"
#include "engine/SafeFile.h"
#include "model/wire/JsonOutline.h"
#include "model/wire/JsonReader.h"

#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace olvane::api {

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray modeWord(PackImportMode mode)
{
    switch (mode) {
    case PackImportMode::Merge:
        return QByteArrayLiteral("merge");
    }
    Q_UNREACHABLE();
    return QByteArray();
}

// The import body is written by hand around the pack, so the pack reaches the engine byte for byte.
QByteArray importBodyHead(PackImportMode mode, bool confirm)
{
    return "{\"mode\":\"" + modeWord(mode) + "\",\"confirm\":" + (confirm ? "true" : "false") + ",\"pack\":";
}
constexpr char importBodyTail = '}';

// The pack is spliced into the body unparsed, so it must be one JSON object and nothing
// else, or the body would carry whatever the file held.
bool isOneJsonObject(const QByteArray &bytes)
{
    model::wire::JsonReader reader(bytes);
    return reader.peek() == model::wire::JsonReader::Type::Object && reader.skipValue() && reader.finish();
}

ApiError notOnePack()
{
    return ApiError(ApiError::Kind::Encoding, QStringLiteral("The file is not a memory pack: it does not hold one JSON object."));
}

QCoro::Task<ApiResult<PackImportReport>> failed(ApiError error)
{
    co_return error;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// An open file, closed with the last copy of the pointer that holds it.
struct Descriptor {
    explicit Descriptor(int fd)
        : fd(fd)
    { }
    ~Descriptor() { ::close(fd); }
    Q_DISABLE_COPY_MOVE(Descriptor)
    const int fd;
};

// When a file last changed, as its size and modification time.
struct FileStamp {
    qint64 size = -1;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    bool operator==(const FileStamp &) const = default;
};

std::optional<FileStamp> stampOf(int fd)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    return FileStamp{info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

// A pack file read through once and found to be one JSON object, still open, so what is sent is
// the file that was checked.
struct CheckedPackFile {
    std::shared_ptr<Descriptor> file;
    FileStamp stamp;
    qint64 skipped = 0; // the byte order mark
    std::optional<ApiError> error;
};

CheckedPackFile checkPackFile(const QString &path)
{
    CheckedPackFile checked;
    const auto unreadable = [&checked](const QString &reason) {
        checked.error = ApiError(ApiError::Kind::Other, QStringLiteral("The file could not be read: %1").arg(reason));
        return checked;
    };
    QString reason;
    const int fd = engine::openRegularFile(path, &reason);
    if (fd < 0)
        return unreadable(reason);
    checked.file = std::make_shared<Descriptor>(fd);
    const std::optional<FileStamp> stamp = stampOf(fd);
    if (!stamp)
        return unreadable(systemError());
    checked.stamp = *stamp;

    model::wire::JsonOutline outline;
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (qint64 offset = 0; !outline.broken();) {
        const ssize_t got = ::pread(fd, buffer.data(), size_t(buffer.size()), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return unreadable(systemError());
        if (got == 0)
            break;
        outline.feed(QByteArrayView(buffer.constData(), got));
        offset += got;
    }
    if (!outline.finish() || outline.bytesSeen() != checked.stamp.size) {
        checked.error = notOnePack();
        return checked;
    }
    checked.skipped = outline.byteOrderMarkLength();
    return checked;
}

// The import body with the pack read from the file as the connection takes it: the head, the
// file's bytes from `from` to its end, the tail.
class SplicedFileBody : public QIODevice
{
public:
    SplicedFileBody(QByteArray head, std::shared_ptr<Descriptor> file, qint64 from, qint64 to, QByteArray tail, PacksApi::Progress progress)
        : m_head(std::move(head))
        , m_file(std::move(file))
        , m_from(from)
        , m_to(to)
        , m_tail(std::move(tail))
        , m_progress(std::move(progress))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_head.size() + (m_to - m_from) + m_tail.size(); }
    bool seek(qint64 position) override
    {
        if (position < 0 || position > size() || !QIODevice::seek(position))
            return false;
        m_offset = position;
        return true;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        qint64 copied = 0;
        while (copied < maxSize && m_offset < size()) {
            const qint64 want = maxSize - copied;
            const qint64 fileStart = m_head.size();
            const qint64 tailStart = fileStart + (m_to - m_from);
            qint64 got = 0;
            if (m_offset < fileStart) {
                got = std::min(want, fileStart - m_offset);
                std::memcpy(data + copied, m_head.constData() + m_offset, size_t(got));
            } else if (m_offset < tailStart) {
                const qint64 length = std::min(want, tailStart - m_offset);
                got = ::pread(m_file->fd, data + copied, size_t(length), m_from + (m_offset - fileStart));
                if (got < 0 && errno == EINTR)
                    continue;
                // A file that shrank since it was checked ends the body short, so the engine never
                // takes it for whole.
                if (got <= 0) {
                    setErrorString(got < 0 ? systemError() : QStringLiteral("the file became shorter"));
                    return copied > 0 ? copied : -1;
                }
            } else {
                got = std::min(want, size() - m_offset);
                std::memcpy(data + copied, m_tail.constData() + (m_offset - tailStart), size_t(got));
            }
            copied += got;
            m_offset += got;
        }
        if (m_progress)
            m_progress(m_offset, size());
        return copied;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_head;
    std::shared_ptr<Descriptor> m_file;
    qint64 m_from;
    qint64 m_to;
    QByteArray m_tail;
    PacksApi::Progress m_progress;
    qint64 m_offset = 0;
};

} // namespace

QCoro::Task<ApiResult<void>> PacksApi::exportPack(QString name, bool includeEmbeddings, std::shared_ptr<AnswerSink> sink) const
{
    return context().requestIntoSink(u"/v1/packs/export"_s, QByteArrayLiteral("POST"),
                                     QJsonObject{{u"name"_s, name},
                                                 {u"mode"_s, u"live"_s},
                                                 {u"include_archived"_s, true},
                                                 {u"include_blocks"_s, true},
                                                 {u"include_graph"_s, true},
                                                 {u"include_embeddings"_s, includeEmbeddings}},
                                     std::move(sink));
}

QCoro::Task<ApiResult<QByteArray>> PacksApi::exportFrozenPackData(QString name, QStringList memoryIds) const
{
    return send(u"/v1/packs/export"_s, QByteArrayLiteral("POST"),
                QJsonObject{{u"name"_s, name},
                            {u"mode"_s, u"frozen"_s},
                            {u"memory_ids"_s, QJsonArray::fromStringList(memoryIds)},
                            {u"include_blocks"_s, false},
                            {u"include_graph"_s, true},
                            {u"include_embeddings"_s, false}},
                engine::kExportAnswerLimit);
}

QCoro::Task<ApiResult<PackImportReport>> PacksApi::importPack(QByteArray pack, PackImportMode mode, bool confirm) const
{
    // A file saved with a byte order mark: the mark is not JSON, and inside the body it would be.
    if (pack.startsWith("\xEF\xBB\xBF"))
        pack.remove(0, 3);
    if (!isOneJsonObject(pack))
        return failed(notOnePack());
    QByteArray body = importBodyHead(mode, confirm);
    body.reserve(body.size() + pack.size() + 1);
    body += pack;
    body += importBodyTail;
    return decodedReply<PackImportReport>(context().requestJsonText(u"/v1/import"_s, QByteArrayLiteral("POST"), std::move(body)));
}

QCoro::Task<ApiResult<PackImportReport>> PacksApi::importPackFile(QString path, PackImportMode mode, bool confirm, Progress progress) const
{
    const RequestContext requests = context();
    const std::function<CheckedPackFile()> check = [path] { return checkPackFile(path); };
    const CheckedPackFile checked = co_await engine::offMainThread(check);
    if (checked.error)
        co_return *checked.error;
    if (stampOf(checked.file->fd) != checked.stamp)
        co_return ApiError(ApiError::Kind::Other, QStringLiteral("The file changed while it was read, so it was not sent."));
    auto body = std::make_shared<SplicedFileBody>(importBodyHead(mode, confirm), checked.file, checked.skipped, checked.stamp.size,
                                                  QByteArray(1, importBodyTail), std::move(progress));
    co_return co_await decodedReply<PackImportReport>(
        requests.requestFromDevice(u"/v1/import"_s, QByteArrayLiteral("POST"), std::move(body)));
}

} // namespace olvane::api
