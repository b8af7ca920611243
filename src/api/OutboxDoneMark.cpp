/*
 * Keeps the mark at exactly idLength bytes: makeReady writes it atomically when missing or
 * malformed, mark overwrites those bytes in place, and read accepts only a file of full length.
 */
#include "api/OutboxDoneMark.h"

#include "engine/SafeFile.h"

#include <QFile>
#include <QFileInfo>

namespace olvane::api {

namespace {

// The length of a uuid written without braces, hyphens included.
constexpr qsizetype idLength = 36;

QByteArray idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper().toLatin1();
}

} // namespace

OutboxDoneMark::OutboxDoneMark(QString path)
    : m_path(std::move(path))
{ }

QUuid OutboxDoneMark::read() const
{
    const std::optional<QByteArray> bytes = engine::readFileBytes(m_path, nullptr, idLength);
    // A short or failed read yields a null id instead of a partial one.
    if (!bytes || bytes->size() != idLength)
        return {};
    return QUuid::fromString(QLatin1StringView(*bytes));
}

void OutboxDoneMark::makeReady() const
{
    const QFileInfo info(m_path);
    if (!(info.isFile() && info.size() == idLength))
        engine::writeFileAtomically(m_path, idText(QUuid()));
}

bool OutboxDoneMark::mark(const QUuid &id) const
{
    QFile file(m_path);
    // Neither creates nor truncates: the same bytes are overwritten.
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered) || file.size() != idLength)
        return false;
    // A short write reports false.
    return file.write(idText(id)) == idLength;
}

void OutboxDoneMark::remove() const
{
    QFile::remove(m_path);
}

} // namespace olvane::api
