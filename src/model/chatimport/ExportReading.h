#pragma once

#include "model/chatimport/ConversationImportParser.h"
#include "model/wire/JsonReader.h"

namespace olvane::model::chatimport {

using wire::JsonReader;
using wire::JsonString;

// Reads the value at the cursor as an array whose every element is an object, calling readObject
// for each element (at the cursor, to be consumed) while every element so far was an object.
// Returns false, having skipped what is left, when the value is not an array or holds anything
// but objects.
template<typename ReadObject>
bool readArrayOfObjects(JsonReader &json, ReadObject &&readObject)
{
    if (json.peek() != JsonReader::Type::Array) {
        json.skipValue();
        return false;
    }
    json.enterArray();
    bool allObjects = true;
    while (json.nextElement()) {
        if (allObjects && json.peek() == JsonReader::Type::Object) {
            readObject();
        } else {
            allObjects = false;
            json.skipValue();
        }
    }
    return allObjects && !json.failed();
}

// The text of a message made of string pieces: joined with single spaces, trimmed of whitespace
// and line breaks, cut to its first 4000 characters. Decoded straight into the result.
QString exportedMessageText(const JsonString *pieces, qsizetype count);

// The result of an export reader once the document has been walked: no turn unless the whole
// document was valid JSON with an array of objects at the top.
ImportResult exportResult(JsonReader &json, bool arrayOfObjects, QList<ImportedTurn> turns, QString source);

} // namespace olvane::model::chatimport
