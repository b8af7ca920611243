/*
 * Plays the engine's HTTP side for graph page tests. serveGraph answers the memory and entity
 * lists with fixed JSON built once, and sends every other request to a handler that works out an
 * entity's neighbourhood from the relation list on each request. withSpace and typed return
 * changed copies of records. realisticGraph uses them to build a small notebook-like graph spread
 * over several spaces and memory types, with six entities joined by five typed relations.
 */
#pragma once

#include "GraphFixtures.h"
#include "model/wire/Wire.h"
#include "support/HttpPeer.h"

// The engine's answers for the graph page: memories, entities and per-entity neighbourhoods.
namespace olvane::graphtest {

// The memory is taken by value, so the caller's record stays unchanged and the copy is returned.
inline model::MemoryUnit withSpace(model::MemoryUnit memory, const QString &space, const QString &type = QStringLiteral("semantic"))
{
    memory.space = space;
    memory.memoryType = type;
    return memory;
}

inline model::Relation typed(model::Relation relation, const QString &type)
{
    relation.relationType = type;
    return relation;
}

// Answers "/v1/graph/<id>" with the relations that touch the entity, anything else with 404.
inline test::HttpPeer::Handler neighbourhoods(QList<model::Relation> relations,
                                              std::chrono::milliseconds delay = std::chrono::milliseconds(0))
{
    // The handler captures the relations and delay by value, so it stays usable after the caller's
    // list is gone.
    return [relations, delay](const test::HttpRequest &request) {
        const QByteArray prefix = QByteArrayLiteral("/v1/graph/");
        // Anything outside the neighbourhood prefix answers 404 rather than an empty graph, so a
        // request to an unexpected path shows up as an error.
        if (!request.path().startsWith(prefix))
            return test::HttpResponse::text("not found", 404);
        // The rest of the path is percent-decoded before comparing. An id the client encoded, e.g.
        // with a space as %20, still matches the raw relation ends.
        const QString id = QString::fromUtf8(QByteArray::fromPercentEncoding(request.path().mid(prefix.size())));
        model::EntityGraph graph;
        // A relation goes in when either end is the entity. A self relation matches both ends but
        // is still appended once.
        for (const model::Relation &relation : relations) {
            if (relation.fromEntity == id || relation.toEntity == id)
                graph.relations.append(relation);
        }
        // The delay holds an answer back, so a test can have a neighbourhood arrive after other
        // requests have completed.
        return test::HttpResponse::json(model::encodeJson(graph)).after(delay);
    };
}

// Serves the three kinds of request; the relations of an entity are those that touch it.
inline void serveGraph(test::HttpPeer &peer, const GraphData &data)
{
    // The full lists are encoded once when the route is set, and every request gets the same body.
    peer.route("GET", "/v1/memories", test::HttpResponse::json(model::encodeJson(data.memories)));
    peer.route("GET", "/v1/entities", test::HttpResponse::json(model::encodeJson(data.entities)));
    // Each "/v1/graph/<id>" path is not routed above, so it reaches this fallback and is answered
    // with no delay.
    peer.setFallback(neighbourhoods(data.relations));
}

// A small graph that reads like a person's notes.
inline GraphData realisticGraph()
{
    GraphData data;
    // Each call sets content, tags, importance, evergreen, creation time, memory type and space in
    // one step.
    const auto add = [&data](const QString &id, const QString &content, QList<QString> tags, double importance, bool evergreen,
                             const QString &created, const QString &type, const QString &space) {
        data.memories.append(withSpace(memory(id, std::move(tags), importance, evergreen, created, content), space, type));
    };
    add(QStringLiteral("mem-01"), QStringLiteral("Dana leads the onboarding redesign and wants the import step first."),
        {QStringLiteral("onboarding"), QStringLiteral("design")}, 0.8, true, QStringLiteral("2026-12-10T09:00:00Z"),
        QStringLiteral("episodic"), QStringLiteral("user"));
    add(QStringLiteral("mem-02"), QStringLiteral("The staging database lives in eu-west-1."),
        {QStringLiteral("infra"), QStringLiteral("staging")}, 0.6, false, QStringLiteral("2026-12-09T12:00:00Z"), QStringLiteral("fact"),
        QStringLiteral("org"));
    add(QStringLiteral("mem-03"), QStringLiteral("Deploys happen from the release branch only and need two approvals."),
        {QStringLiteral("infra"), QStringLiteral("process")}, 0.9, true, QStringLiteral("2026-12-08T15:30:00Z"),
        QStringLiteral("procedural"), QStringLiteral("org"));
    add(QStringLiteral("mem-04"), QStringLiteral("Lee prefers short paragraphs with code first."), {QStringLiteral("style")}, 0.4, false,
        QStringLiteral("2026-12-07T08:15:00Z"), QStringLiteral("semantic"), QStringLiteral("user"));
    add(QStringLiteral("mem-05"), QStringLiteral("Garden plans: tomatoes along the south fence this spring."),
        {QStringLiteral("GardenPlans"), QStringLiteral("home")}, 0.3, false, QStringLiteral("2026-12-06T18:00:00Z"),
        QStringLiteral("semantic"), QStringLiteral("user"));
    // Memories 6 to 39 have two-digit ids such as mem-06. Each gets tag infra unless i is a
    // multiple of 3, plus a week tag 0 to 3. Importance is i % 10 tenths, so mem-10 gets 0.0, and
    // multiples of 9 are evergreen. The day of month is i % 28 + 1, zero-padded.
    for (int i = 6; i < 40; ++i)
        add(QStringLiteral("mem-%1").arg(i, 2, 10, QLatin1Char('0')),
            QStringLiteral("Project note %1 about the release and the people on it").arg(i),
            {i % 3 ? QStringLiteral("infra") : QStringLiteral("design"), QStringLiteral("week-%1").arg(i % 4)}, (i % 10) / 10.0, i % 9 == 0,
            QStringLiteral("2026-11-%1T10:00:00Z").arg(i % 28 + 1, 2, 10, QLatin1Char('0')), QStringLiteral("episodic"),
            QStringLiteral("session"));
    // The order of this table fixes each entity's index in data.entities, and link below refers to
    // entities by those indices.
    const struct {
        const char *id, *name, *type;
    } people[] = {{"7c1e2f90-aaaa-4bbb-8ccc-000000000001", "Dana", "person"},
                  {"7c1e2f90-aaaa-4bbb-8ccc-000000000002", "Lee", "person"},
                  {"7c1e2f90-aaaa-4bbb-8ccc-000000000003", "Onboarding", "project"},
                  {"7c1e2f90-aaaa-4bbb-8ccc-000000000004", "Staging", "tool"},
                  {"7c1e2f90-aaaa-4bbb-8ccc-000000000005", "Berlin", "place"},
                  {"7c1e2f90-aaaa-4bbb-8ccc-000000000006", "Release process", "concept"}};
    for (const auto &p : people)
        data.entities.append(entity(QString::fromLatin1(p.id), QString::fromLatin1(p.name), QString::fromLatin1(p.type)));
    // Ends are looked up by position, so reordering people changes which entities each relation
    // joins. Weight 1.0 and the lack of a source memory come from relation().
    const auto link = [&data](const char *id, int from, int to, const char *type) {
        data.relations.append(
            typed(relation(QString::fromLatin1(id), data.entities.at(from).id, data.entities.at(to).id), QString::fromLatin1(type)));
    };
    link("r1", 0, 2, "works_on");
    link("r2", 1, 3, "uses");
    link("r3", 2, 5, "depends_on");
    link("r4", 3, 5, "part_of");
    link("r5", 0, 4, "lives_in");
    return data;
}

} // namespace olvane::graphtest
