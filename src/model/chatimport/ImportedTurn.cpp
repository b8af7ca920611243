/*
 * Builds an included turn with a new random id, moving both texts in.
 */
#include "model/chatimport/ImportedTurn.h"

namespace olvane::model {

ImportedTurn ImportedTurn::create(QString userMessage, QString assistantResponse)
{
    return ImportedTurn{QUuid::createUuid(), std::move(userMessage), std::move(assistantResponse), true};
}

} // namespace olvane::model
