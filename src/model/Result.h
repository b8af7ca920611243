#pragma once

#include <QtGlobal>

#include <type_traits>
#include <utility>
#include <variant>

namespace olvane::model {

// A value or the error that prevented it; the small stand-in for std::expected this
// compiler mode lacks. Never throws: reading the wrong side is a programming error
// caught by the assertion in debug builds.
template <typename T, typename E>
class Result
{
    static_assert(!std::is_same_v<T, E>, "a result needs distinct value and error types");

public:
    // Holds a default value; QCoro::waitFor needs a default-constructible result.
    Result() = default;
    Result(const T &value) : m_state(std::in_place_index<0>, value) {}
    Result(T &&value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(const E &error) : m_state(std::in_place_index<1>, error) {}
    Result(E &&error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool hasValue() const { return m_state.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    T &value() & { Q_ASSERT(hasValue()); return *std::get_if<0>(&m_state); }
    const T &value() const & { Q_ASSERT(hasValue()); return *std::get_if<0>(&m_state); }
    T &&value() && { Q_ASSERT(hasValue()); return std::move(*std::get_if<0>(&m_state)); }
    // A default error when there is a value, so messages can be built unconditionally.
    const E &error() const
    {
        static const E none{};
        const E *error = std::get_if<1>(&m_state);
        return error ? *error : none;
    }

    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }
    T *operator->() { return std::get_if<0>(&m_state); }
    const T *operator->() const { return std::get_if<0>(&m_state); }

    T valueOr(T fallback) const & { return hasValue() ? value() : std::move(fallback); }

private:
    std::variant<T, E> m_state;
};

} // namespace olvane::model
