#pragma once

#include "api/ApiClient.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace olvane::api::testing {

// Runs a task to its end in a local event loop (the HTTP peer answers meanwhile). Unlike
// QCoro::waitFor it takes results that have no default value.
template <typename T>
T run(QCoro::Task<T> task)
{
    std::optional<T> result;
    QCoro::waitFor([&]() -> QCoro::Task<> { result.emplace(co_await std::move(task)); }());
    return std::move(*result);
}

// "error: <description>" for a failure, else what describe says of the value.
template <typename V, typename Describe>
QString describe(const model::Result<V, ApiError> &result, Describe describeValue)
{
    if (!result)
        return QStringLiteral("error: ") + result.error().description();
    return describeValue(result.value());
}

// The same once the task has run; the arguments are built outside any coroutine (GCC 12
// cannot keep an initializer list in a coroutine frame).
template <typename V, typename Describe>
QCoro::Task<QString> describeTask(QCoro::Task<model::Result<V, ApiError>> task, Describe describeValue)
{
    co_return describe(co_await std::move(task), describeValue);
}

} // namespace olvane::api::testing
