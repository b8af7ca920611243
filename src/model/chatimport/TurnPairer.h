#pragma once

#include "model/chatimport/ImportedTurn.h"

#include <QList>

namespace olvane::model::chatimport {

// Pairs a stream of non-empty user and assistant messages into turns: a user message waits for the
// next assistant message; a second user message replaces a waiting one, an assistant message with
// nothing waiting is dropped, and whatever waits at the end of a conversation is dropped.
class TurnPairer
{
public:
    void addUserMessage(QString text)
    {
        m_pending = std::move(text);
        m_hasPending = true;
    }

    void addAssistantMessage(QString text)
    {
        if (!m_hasPending)
            return;
        m_turns.append(ImportedTurn::create(std::move(m_pending), std::move(text)));
        m_pending = QString();
        m_hasPending = false;
    }

    void addMessage(bool fromUser, QString text)
    {
        if (fromUser)
            addUserMessage(std::move(text));
        else
            addAssistantMessage(std::move(text));
    }

    void endConversation()
    {
        m_pending = QString();
        m_hasPending = false;
    }

    QList<ImportedTurn> takeTurns() { return std::exchange(m_turns, {}); }

private:
    QString m_pending;
    bool m_hasPending = false;
    QList<ImportedTurn> m_turns;
};

} // namespace olvane::model::chatimport
