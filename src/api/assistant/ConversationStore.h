#pragma once

#include "model/ChatRecords.h"
#include "model/ConversationFile.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace olvane::api {

// The assistant's chat history: the local conversations, front first (the one created or
// updated last), and which one the page shows. Read once when made, the whole file
// rewritten after every change. Never talks to the engine; main thread only.
//
// A history file that cannot be read or decoded is moved aside by ConversationFile before
// anything is written over it; loadError() says where it went. A failed write keeps the
// change in memory and is reported through lastError().
class ConversationStore : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype maxConversations = model::ConversationFile::MaxConversations;
    static constexpr qsizetype titleLength = 48;
    static inline const QString newChatTitle = QStringLiteral("New chat");

    // conversations.json in the application's data folder.
    explicit ConversationStore(QObject *parent = nullptr);
    explicit ConversationStore(const QString &filePath, QObject *parent = nullptr);

    QString filePath() const { return m_file.path(); }
    const QList<model::Conversation> &conversations() const { return m_conversations; }

    // The conversation the page shows; a null id when none. Assigning is how the history
    // selects a conversation: it neither moves it nor writes the file.
    QUuid activeId() const { return m_activeId; }
    void setActiveId(const QUuid &id);

    std::optional<model::Conversation> conversation(const QUuid &id) const;
    std::optional<model::Conversation> active() const { return conversation(m_activeId); }
    // The active conversation's turns, none streaming; empty without one.
    QList<model::ChatTurn> activeTurns() const;

    // Keeps the active conversation if it exists, else selects the front one, else starts
    // a new one.
    void ensureActive();
    // Starts an empty "New chat" at the front, makes it active and writes; returns its id.
    QUuid newConversation();
    // Replaces the active conversation's turns (see update(id, turns)).
    void update(const QList<model::ChatTurn> &turns);
    // Replaces that conversation's turns, stamps it, titles a "New chat" from its first user
    // turn, moves it to the front and writes. False (nothing written) when no stored
    // conversation has that id.
    bool update(const QUuid &conversationId, const QList<model::ChatTurn> &turns);
    // Removes the conversation; the front one becomes active if it was; an emptied history
    // gets a new chat. Writes in every case.
    void deleteConversation(const QUuid &id);
    // Reads the file again, for a change written without this store (a send that finished after
    // its page was left). The active conversation stays while it exists; a file that cannot be
    // used leaves the store as it was.
    void reload();

    // Why the last write failed; empty after a write that succeeded.
    QString lastError() const { return m_lastError; }
    // Why the history file could not be used when the store was made, and where it was
    // kept; empty when it was read (or absent).
    QString loadError() const { return m_loadError; }

    // The title a "New chat" takes from these turns: the first user turn's trimmed text cut
    // to titleLength user-perceived characters; empty when that gives nothing.
    static QString titleFor(const QList<model::ChatTurn> &turns);

Q_SIGNALS:
    void conversationsChanged();
    void activeIdChanged();
    void lastErrorChanged();

private:
    void load();
    std::optional<QList<model::Conversation>> readSorted();
    void persist();
    qsizetype indexOf(const QUuid &id) const;

    model::ConversationFile m_file;
    QList<model::Conversation> m_conversations;
    QUuid m_activeId;
    QString m_lastError;
    QString m_loadError;
};

} // namespace olvane::api
