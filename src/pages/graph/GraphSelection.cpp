/*
 * Compares selections by kind, label and record ids, not whole records; an absent record and a
 * present one never compare equal.
 */
#include "pages/graph/GraphSelection.h"

namespace olvane::pages {

namespace {

template<typename Record>
std::optional<QString> idOf(const std::optional<Record> &record)
{
    return record ? std::optional<QString>(record->id) : std::nullopt;
}

} // namespace

bool GraphSelection::operator==(const GraphSelection &other) const
{
    return kind == other.kind && label == other.label && idOf(memory) == idOf(other.memory)
        && idOf(entity) == idOf(other.entity);
}

} // namespace olvane::pages
