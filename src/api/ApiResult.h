#pragma once

#include "api/ApiError.h"
#include "model/Result.h"

#include <variant>

namespace olvane::api {

namespace detail {
template <typename T>
struct ResultOf {
    using type = model::Result<T, ApiError>;
};
template <>
struct ResultOf<void> {
    using type = model::Result<std::monostate, ApiError>;
};
} // namespace detail

// What every engine call completes with: the value, or the ApiError that ended it. Calls
// never throw across co_await; ApiResult<void> carries no value on success.
template <typename T>
using ApiResult = typename detail::ResultOf<T>::type;

inline ApiResult<void> success()
{
    return std::monostate{};
}

} // namespace olvane::api
