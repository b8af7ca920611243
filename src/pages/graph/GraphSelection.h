#pragma once

#include "model/EntityRecords.h"
#include "model/MemoryRecords.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace olvane::pages {

// The node a user clicked, as the graph view reports it to its page.
struct GraphSelection {
    // Also the kind of every graph node.
    enum class Kind { Memory, Entity, Tag, Hub };

    Kind kind = Kind::Hub;
    QString label;
    std::optional<model::MemoryUnit> memory;
    std::optional<model::Entity> entity;
    int degree = 0;

    // Same node: kind, label and the ids of memory and entity; the degree takes no part.
    bool operator==(const GraphSelection &other) const;
};

// How many nodes and links the graph holds, hub and structural links included.
struct GraphStats {
    int nodes = 0;
    int links = 0;

    bool operator==(const GraphStats &) const = default;
};

} // namespace olvane::pages

Q_DECLARE_METATYPE(olvane::pages::GraphSelection)
