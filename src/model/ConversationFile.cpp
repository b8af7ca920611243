/*
 * Reads and writes the chat history file, guarded by m_replaceable, which says whether the file on
 * disk may be replaced. read sets the flag when the file is absent or decodes. A failed read goes
 * through setAside, which sets the flag only when the move worked. write reads first while the
 * flag is false, and refuses only when an unusable file still blocks the path.
 */
#include "model/ConversationFile.h"

#include "model/FileSetAside.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace olvane::model {

ConversationFile::ConversationFile(QString path) : m_path(std::move(path)) {}

QString ConversationFile::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QLatin1String("/conversations.json");
}

Result<QList<Conversation>, ConversationFile::Error> ConversationFile::read()
{
    QFile file(m_path);
    // With no file yet, the history is empty and the first write may create the file.
    if (!file.exists()) {
        m_replaceable = true;
        return QList<Conversation>();
    }
    if (!file.open(QIODevice::ReadOnly))
        return setAside(QStringLiteral("Cannot read %1: %2").arg(m_path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return setAside(QStringLiteral("Cannot read %1: %2").arg(m_path, file.errorString()));
    file.close();
    auto conversations = decodeJson<QList<Conversation>>(bytes, KeyStyle::Plain);
    if (!conversations) {
        return setAside(QStringLiteral("Cannot decode %1: %2")
                            .arg(m_path, conversations.error().description()));
    }
    m_replaceable = true;
    return std::move(conversations).value();
}

ConversationFile::Error ConversationFile::setAside(const QString &reason)
{
    const QString target = setFileAside(m_path);
    // An empty target means the rename failed. The bad file stays in place and writes keep
    // refusing.
    m_replaceable = !target.isEmpty();
    if (m_replaceable)
        return {reason + QStringLiteral("; kept as %1").arg(target), target};
    return {reason + QStringLiteral("; it could not be moved aside"), QString()};
}

Result<bool, ConversationFile::Error> ConversationFile::write(const QList<Conversation> &conversations)
{
    if (!m_replaceable) {
        // Never read yet (or it could not be moved): check what is there before replacing it.
        auto existing = read();
        // A successful read, or a failure whose file was moved away, leaves the path free. Only an
        // unmovable bad file stops the write.
        if (!existing && existing.error().setAsidePath.isEmpty())
            return existing.error();
    }
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        return Error{QStringLiteral("Cannot create the folder %1").arg(info.absolutePath()), QString()};

    // Only the first MaxConversations are kept: if 60 are given, 50 are written.
    const QByteArray json = encodeJson(conversations.first(qMin(conversations.size(), MaxConversations)),
                                       KeyStyle::Plain);
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file whole.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return Error{QStringLiteral("Cannot write %1: %2").arg(m_path, file.errorString()), QString()};
    file.write(json);
    if (!file.commit())
        return Error{QStringLiteral("Cannot write %1: %2").arg(m_path, file.errorString()), QString()};
    m_replaceable = true;
    return true;
}

} // namespace olvane::model
