#pragma once

#include "model/ChatRecords.h"
#include "model/Result.h"

#include <QList>
#include <QString>

namespace olvane::model {

// The chat history file: one JSON array of conversations with plain keys. A file that
// cannot be read or decoded is moved aside under a new name before anything is written
// over it, so one bad turn never costs the whole history.
class ConversationFile
{
public:
    static constexpr qsizetype MaxConversations = 50;

    struct Error {
        QString message;
        // Where the unusable file now lies; empty when it could not be moved.
        QString setAsidePath;
    };

    explicit ConversationFile(QString path);

    // conversations.json in the application's data folder.
    static QString defaultPath();

    QString path() const { return m_path; }

    // The stored conversations, none when there is no file yet. A file that cannot be
    // read or decoded is set aside and the error says where it went.
    Result<QList<Conversation>, Error> read();

    // Writes at most the first MaxConversations atomically. Refuses while an unusable file
    // is in the way that could not be set aside.
    Result<bool, Error> write(const QList<Conversation> &conversations);

private:
    Error setAside(const QString &reason);

    QString m_path;
    // True once the file on disk is known to be ours to replace: read back, written by us,
    // absent or set aside.
    bool m_replaceable = false;
};

} // namespace olvane::model
