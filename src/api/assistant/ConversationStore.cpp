/*
 * Keeps the conversations in memory, front first by last update, and mirrors them to one file
 * through ConversationFile. The file is read by the constructor and by reload(); each change then
 * goes through persist(), which caps the list, signals and rewrites the whole file. The active id
 * is separate state: it is only chosen from ids in the list or null, and setting it emits
 * activeIdChanged only on a real change. Turns lose their streaming flag when read, stored and
 * handed out.
 */
#include "api/assistant/ConversationStore.h"

#include "engine/Trim.h"
#include "model/GraphemeText.h"

#include <algorithm>

namespace olvane::api {

using model::ChatTurn;
using model::Conversation;

namespace {

// Takes the list by value and clears isStreaming on each turn, so no turn ever comes out of the
// store or goes into its file still marked streaming.
QList<ChatTurn> withoutStreaming(QList<ChatTurn> turns)
{
    for (ChatTurn &turn : turns)
        turn.isStreaming = false;
    return turns;
}

} // namespace

ConversationStore::ConversationStore(QObject *parent)
    : ConversationStore(model::ConversationFile::defaultPath(), parent)
{
}

ConversationStore::ConversationStore(const QString &filePath, QObject *parent)
    : QObject(parent), m_file(filePath)
{
    load();
}

// On failure it records why in m_loadError and returns nullopt, so callers keep what they hold.
// The sort is newest first and stable: updatedAt values 10, 30, 30 come out as the two 30s in file
// order, then 10.
std::optional<QList<Conversation>> ConversationStore::readSorted()
{
    auto read = m_file.read();
    if (!read) {
        // ConversationFile has already moved the unusable file aside (or will refuse to
        // write over it).
        m_loadError = read.error().message;
        return std::nullopt;
    }
    QList<Conversation> conversations = std::move(read).value();
    for (Conversation &conversation : conversations)
        conversation.turns = withoutStreaming(std::move(conversation.turns));
    std::stable_sort(conversations.begin(), conversations.end(), [](const Conversation &a, const Conversation &b) {
        return a.updatedAt.secondsSinceReference > b.updatedAt.secondsSinceReference;
    });
    return conversations;
}

// Emits nothing; it runs only from the constructor. The front conversation starts active.
void ConversationStore::load()
{
    // An unusable file leaves the store empty.
    auto conversations = readSorted();
    if (!conversations)
        return;
    m_conversations = std::move(*conversations);
    if (!m_conversations.isEmpty())
        m_activeId = m_conversations.first().id;
}

void ConversationStore::reload()
{
    auto conversations = readSorted();
    if (!conversations)
        return;
    m_conversations = std::move(*conversations);
    Q_EMIT conversationsChanged();
    // Emitted after the list is replaced; the active id survives only if the reread file still
    // holds it, else it falls to the front one or null.
    if (indexOf(m_activeId) < 0)
        setActiveId(m_conversations.isEmpty() ? QUuid() : m_conversations.first().id);
}

void ConversationStore::persist()
{
    // The front is the newest, so the cut drops the conversations updated longest ago.
    if (m_conversations.size() > maxConversations)
        m_conversations.resize(maxConversations);
    Q_EMIT conversationsChanged();

    const auto written = m_file.write(m_conversations);
    const QString error = written ? QString() : written.error().message;
    // Only a changed message is signalled: the same failure twice in a row emits once, and a
    // success after a failure emits once.
    if (error != m_lastError) {
        m_lastError = error;
        Q_EMIT lastErrorChanged();
    }
}

qsizetype ConversationStore::indexOf(const QUuid &id) const
{
    // A null id never matches, so the null active id means "no conversation".
    if (id.isNull())
        return -1;
    const auto found = std::find_if(m_conversations.cbegin(), m_conversations.cend(),
                                    [&](const Conversation &conversation) { return conversation.id == id; });
    return found == m_conversations.cend() ? -1 : found - m_conversations.cbegin();
}

void ConversationStore::setActiveId(const QUuid &id)
{
    if (id == m_activeId)
        return;
    m_activeId = id;
    Q_EMIT activeIdChanged();
}

std::optional<Conversation> ConversationStore::conversation(const QUuid &id) const
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return std::nullopt;
    return m_conversations.at(index);
}

QList<ChatTurn> ConversationStore::activeTurns() const
{
    const qsizetype index = indexOf(m_activeId);
    return index < 0 ? QList<ChatTurn>() : withoutStreaming(m_conversations.at(index).turns);
}

void ConversationStore::ensureActive()
{
    if (indexOf(m_activeId) >= 0)
        return;
    if (!m_conversations.isEmpty())
        setActiveId(m_conversations.first().id);
    else
        newConversation();
}

QUuid ConversationStore::newConversation()
{
    const Conversation conversation = Conversation::make(newChatTitle);
    m_conversations.prepend(conversation);
    setActiveId(conversation.id);
    persist();
    return conversation.id;
}

QString ConversationStore::titleFor(const QList<ChatTurn> &turns)
{
    const auto firstUser = std::find_if(turns.cbegin(), turns.cend(),
                                        [](const ChatTurn &turn) { return turn.role == QLatin1String("user"); });
    if (firstUser == turns.cend())
        return QString();
    return model::leadingGraphemes(engine::trimmed(firstUser->content, engine::Trim::BlanksAndLineBreaks), titleLength);
}

void ConversationStore::update(const QList<ChatTurn> &turns)
{
    update(m_activeId, turns);
}

bool ConversationStore::update(const QUuid &conversationId, const QList<ChatTurn> &turns)
{
    const qsizetype index = indexOf(conversationId);
    if (index < 0)
        return false;
    // Taking it out and prepending it keeps the front-first order without a re-sort.
    Conversation conversation = m_conversations.takeAt(index);
    conversation.turns = withoutStreaming(turns);
    conversation.updatedAt = model::ReferenceDate::now();
    // A conversation is titled only while it still has the default title; turns with no user
    // message or only a blank one leave it "New chat".
    if (conversation.title == newChatTitle) {
        const QString title = titleFor(turns);
        if (!title.isEmpty())
            conversation.title = title;
    }
    m_conversations.prepend(std::move(conversation));
    persist();
    return true;
}

void ConversationStore::deleteConversation(const QUuid &id)
{
    m_conversations.removeIf([&](const Conversation &conversation) { return conversation.id == id; });
    // A null or unknown id removes nothing but still writes below.
    if (!id.isNull() && m_activeId == id)
        setActiveId(m_conversations.isEmpty() ? QUuid() : m_conversations.first().id);
    // newConversation() writes itself, so each path writes exactly once.
    if (m_conversations.isEmpty())
        newConversation();
    else
        persist();
}

} // namespace olvane::api
