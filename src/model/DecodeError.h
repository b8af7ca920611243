#pragma once

#include "model/Result.h"

#include <QMetaType>
#include <QString>

namespace olvane::model {

// Why a JSON text did not decode as the record asked for, with the key path of the first
// failure ("memories[3].importance").
class DecodeError
{
public:
    enum class Kind {
        Syntax,       // not well-formed JSON
        MissingKey,   // a required key is absent
        TypeMismatch, // null or a value of another JSON type
        OutOfRange,   // a number that does not fit its field
        InvalidValue, // the right JSON type with a malformed value (a UUID, say)
        Unreadable,   // the bytes could not be read at all (a file)
    };

    DecodeError() = default;
    DecodeError(Kind kind, QString path, QString message)
        : m_kind(kind), m_path(std::move(path)), m_message(std::move(message))
    {
    }

    Kind kind() const { return m_kind; }
    QString path() const { return m_path; }
    QString message() const { return m_message; }

    // "path: message", or the message alone at the top level.
    QString description() const;

    bool operator==(const DecodeError &) const = default;

private:
    Kind m_kind = Kind::Syntax;
    QString m_path;
    QString m_message;
};

template <typename T>
using DecodeResult = Result<T, DecodeError>;

} // namespace olvane::model

Q_DECLARE_METATYPE(olvane::model::DecodeError)
