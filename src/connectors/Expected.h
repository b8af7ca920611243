#pragma once

#include <utility>
#include <variant>

namespace olvane::connectors {

// A result or the error that stopped it.
template<typename T, typename E>
class Expected
{
public:
    Expected() = default; // a default value, for awaiting helpers that need one
    Expected(T value) : m_value(std::in_place_index<0>, std::move(value)) {}
    Expected(E error) : m_value(std::in_place_index<1>, std::move(error)) {}

    bool hasValue() const { return m_value.index() == 0; }
    explicit operator bool() const { return hasValue(); }
    const T &value() const { return std::get<0>(m_value); }
    const E &error() const { return std::get<1>(m_value); }

private:
    std::variant<T, E> m_value;
};

} // namespace olvane::connectors
