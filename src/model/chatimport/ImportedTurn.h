#pragma once

#include <QHashFunctions>
#include <QString>
#include <QUuid>

namespace olvane::model {

// One user message with the assistant reply that answered it, as the chat-history readers produce
// it. Only the two texts are ever sent to the engine; the id and the included flag stay local.
struct ImportedTurn {
    QUuid id;
    QString userMessage;
    QString assistantResponse;
    bool included = true;

    // A turn with a fresh random id, included.
    static ImportedTurn create(QString userMessage, QString assistantResponse);

    bool operator==(const ImportedTurn &) const = default;
};

inline size_t qHash(const ImportedTurn &turn, size_t seed = 0)
{
    return qHashMulti(seed, turn.id, turn.userMessage, turn.assistantResponse, turn.included);
}

} // namespace olvane::model
