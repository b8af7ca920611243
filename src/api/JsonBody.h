#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace olvane::api {

// Adds key = value only when the value is present: optional request fields are left out,
// never sent as null.
template <typename T>
void insertPresent(QJsonObject &object, const QString &key, const std::optional<T> &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

} // namespace olvane::api
