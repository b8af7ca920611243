#pragma once

#include "model/wire/Wire.h"

#include <QList>
#include <QString>

#include <optional>

namespace olvane::model {

// One named thing the engine extracted from memories. Identity: id.
struct Entity {
    QString id;
    QString name;
    QString entityType;
    QString createdAt;

    bool operator==(const Entity &) const = default;
};

OLVANE_WIRE_RECORD(Entity, OLVANE_FIELD(id), OLVANE_FIELD(name), OLVANE_FIELD(entityType),
                   OLVANE_FIELD(createdAt))

// One typed, weighted link between two entities. Identity: id.
struct Relation {
    QString id;
    QString fromEntity;
    QString toEntity;
    QString relationType;
    double weight = 0;
    QString createdAt;
    std::optional<QString> sourceMemory;

    bool operator==(const Relation &) const = default;
};

OLVANE_WIRE_RECORD(Relation, OLVANE_FIELD(id), OLVANE_FIELD(fromEntity), OLVANE_FIELD(toEntity),
                   OLVANE_FIELD(relationType), OLVANE_FIELD(weight), OLVANE_FIELD(createdAt),
                   OLVANE_FIELD(sourceMemory))

// The neighbourhood of one entity.
struct EntityGraph {
    QList<Entity> entities;
    QList<Relation> relations;
};

OLVANE_WIRE_RECORD(EntityGraph, OLVANE_FIELD(entities), OLVANE_FIELD(relations))

// One author's share of an entity's facts. Identity: the author, or "__none__".
struct EntityContributor {
    std::optional<QString> authorUserId;
    qint64 facts = 0;

    QString id() const { return authorUserId.value_or(QStringLiteral("__none__")); }

    bool operator==(const EntityContributor &) const = default;
};

OLVANE_WIRE_RECORD(EntityContributor, OLVANE_FIELD(authorUserId), OLVANE_FIELD(facts))

// One row of the expertise board. Identity: the entity's name.
struct EntityExpertise {
    QString entity;
    QString entityType;
    qint64 facts = 0;
    QList<EntityContributor> contributors;

    QString id() const { return entity; }

    bool operator==(const EntityExpertise &) const = default;
};

OLVANE_WIRE_RECORD(EntityExpertise, OLVANE_FIELD(entity), OLVANE_FIELD(entityType),
                   OLVANE_FIELD(facts), OLVANE_FIELD(contributors))

struct EntityExpertiseResponse {
    QList<EntityExpertise> entities;
};

OLVANE_WIRE_RECORD(EntityExpertiseResponse, OLVANE_FIELD(entities))

} // namespace olvane::model
