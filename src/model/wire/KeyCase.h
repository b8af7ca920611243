#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

namespace olvane::model::wire {

// Field name to wire key: a capital after a lower-case letter starts a new word, a run of
// capitals followed by a lower-case letter ends one word and starts the next, and the
// words are joined with underscores in lower case ("uptimeSecs" -> "uptime_secs").
QString toSnakeCase(QStringView name);

// Incoming wire key to field name: leading and trailing underscores stay, the rest is split
// at underscores with empty pieces dropped; one piece stays as it is, otherwise the first
// piece is lower-cased and every further piece capitalised ("memory_type" -> "memoryType").
QString fromSnakeCase(QStringView key);

// fromSnakeCase() over UTF-8 bytes into out, without allocating for short ASCII keys.
void fromSnakeCaseUtf8(QByteArrayView key, QVarLengthArray<char, 64> &out);

} // namespace olvane::model::wire
