/*
 * Qt Test cases for the graph page's filter helpers: capping and ordering memories, filtering them
 * by space, type and search text, listing and filtering relation types, code-point string order,
 * name-ordered entity pickers and shortest paths between entities. Each slot builds its input with
 * the fixture helpers, runs one filter function and compares the result, usually as an ordered
 * list of ids or names. Each data-driven slot has a matching _data function whose rows QFETCH
 * reads back by column name. The slots share no state, so they can run in any order.
 */
#include "GraphPageFixtures.h"
#include "model/TextOrder.h"
#include "pages/graph/GraphFilters.h"

#include <QtTest>

using namespace olvane;
using namespace olvane::graphtest;
using namespace Qt::Literals::StringLiterals;
using pages::GraphParams;
namespace filter = pages::graphfilter;

namespace {

// Keeps list order, so comparisons check order as well as membership.
QStringList idsOf(const QList<model::MemoryUnit> &memories)
{
    QStringList ids;
    for (const auto &m : memories)
        ids.append(m.id);
    return ids;
}

// Collects each entity's id, not its name, in list order; the picker test compares these ids.
QStringList namesOf(const QList<model::Entity> &entities)
{
    QStringList names;
    for (const auto &e : entities)
        names.append(e.id);
    return names;
}

} // namespace

class TestGraphFilters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Over the cap: newest createdAt first, equal times by higher importance, then as loaded.
    void capKeepsTheNewest()
    {
        QList<model::MemoryUnit> loaded;
        const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
        // Pairs share a minute: m0 and m1 at 00:00, m398 and m399 at 03:19; odd indices get
        // importance 0.9.
        for (int i = 0; i < 400; ++i) {
            // Times repeat in pairs; the later of each pair is the more important one.
            const QString created = start.addSecs(i / 2 * 60).toString(Qt::ISODate);
            loaded.append(memory(u"m%1"_s.arg(i), {}, (i % 2) ? 0.9 : 0.1, false, created));
        }
        // Both ties are newer than every m entry and equal in time and importance, so only loaded
        // order can separate them.
        loaded.append(memory(u"tie-a"_s, {}, 0.5, false, u"2026-02-01T00:00:00Z"_s));
        loaded.append(memory(u"tie-b"_s, {}, 0.5, false, u"2026-02-01T00:00:00Z"_s));
        const QList<model::MemoryUnit> shown = filter::memories(loaded, GraphParams{});
        // 402 loaded, 350 kept under default params, so the 52 oldest are dropped.
        QCOMPARE(shown.size(), 350);
        QCOMPARE(shown.at(0).id, u"tie-a"_s); // equal in both: loaded order
        QCOMPARE(shown.at(1).id, u"tie-b"_s);
        QCOMPARE(shown.at(2).id, u"m399"_s); // same time as m398, more important
        QCOMPARE(shown.at(3).id, u"m398"_s);
        // Checks every adjacent pair against the ordering rule, not just the first few.
        for (qsizetype i = 1; i < shown.size(); ++i) {
            const auto &a = shown.at(i - 1);
            const auto &b = shown.at(i);
            QVERIFY2(a.createdAt > b.createdAt || (a.createdAt == b.createdAt && a.importance >= b.importance),
                     qPrintable(a.id + u" before "_s + b.id));
        }
        // Nothing left out is newer than the oldest kept.
        const QStringList keptIds = idsOf(shown);
        const QSet<QString> kept(keptIds.cbegin(), keptIds.cend());
        // Any dropped memory is at most as new as the last kept one, so the cap cuts from the
        // oldest end.
        for (const auto &m : loaded) {
            if (!kept.contains(m.id))
                QVERIFY(m.createdAt <= shown.last().createdAt);
        }
    }

    void underTheCapKeepsEngineOrder()
    {
        QList<model::MemoryUnit> loaded;
        // Seconds wrap at 60, so times are not sorted; an unchanged result proves that no sorting
        // happens under the cap.
        for (int i = 0; i < 200; ++i)
            loaded.append(memory(u"m%1"_s.arg(i), {}, 0.5, false, u"2026-01-01T00:00:%1Z"_s.arg(i % 60, 2, 10, QLatin1Char('0'))));
        QCOMPARE(idsOf(filter::memories(loaded, GraphParams{})), idsOf(loaded));
        GraphParams tight;
        tight.maxNodes = 50;
        // A smaller maxNodes caps the result too.
        QCOMPARE(filter::memories(loaded, tight).size(), 50);
    }

    void filtersAndSearch_data()
    {
        QTest::addColumn<QString>("space");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        // Empty filters keep all four memories in loaded order.
        QTest::newRow("none") << ""
                              << ""
                              << "" << QStringList{u"garden"_s, u"plans"_s, u"upper"_s, u"fact"_s};
        // "Garden" matches the lower-case content of garden and the tag GardenPlans of plans, so
        // matching ignores case.
        QTest::newRow("search on content or tag") << ""
                                                  << ""
                                                  << "Garden" << QStringList{u"garden"_s, u"plans"_s};
        // The content starts with "weeding", so a leading space finds nothing.
        QTest::newRow("search is not trimmed") << ""
                                               << ""
                                               << " weeding" << QStringList{};
        // "user" excludes the memory whose space is "User".
        QTest::newRow("space is case-sensitive") << "user"
                                                 << ""
                                                 << "" << QStringList{u"garden"_s, u"plans"_s, u"fact"_s};
        QTest::newRow("capital space") << "User"
                                       << ""
                                       << "" << QStringList{u"upper"_s};
        QTest::newRow("type") << ""
                              << "fact"
                              << "" << QStringList{u"fact"_s};
        // "tomato" matches inside "tomatoes", so search is a substring match.
        QTest::newRow("all three") << "user"
                                   << "semantic"
                                   << "tomato" << QStringList{u"plans"_s};
        // Matches "Ärger" only if lower-casing handles non-ASCII letters.
        QTest::newRow("unicode lower-casing") << ""
                                              << ""
                                              << "ÄRGER" << QStringList{u"upper"_s};
    }
    void filtersAndSearch()
    {
        QFETCH(QString, space);
        QFETCH(QString, type);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        // Only fact has an explicit type; the "all three" row expects plans to match "semantic".
        const QList<model::MemoryUnit> loaded{
            withSpace(memory(u"garden"_s, {u"home"_s}, 0.5, false, {}, u"weeding the garden on sunday"_s), u"user"_s),
            withSpace(memory(u"plans"_s, {u"GardenPlans"_s}, 0.5, false, {}, u"tomatoes by the fence"_s), u"user"_s),
            withSpace(memory(u"upper"_s, {}, 0.5, false, {}, u"Ärger mit dem Vermieter"_s), u"User"_s),
            withSpace(memory(u"fact"_s, {}, 0.5, false, {}, u"the sky is blue"_s), u"user"_s, u"fact"_s),
        };
        GraphParams params;
        params.spaceFilter = space;
        params.typeFilter = type;
        params.search = search;
        QCOMPARE(idsOf(filter::memories(loaded, params)), expected);
    }

    void relationsAndTypes()
    {
        const QList<model::Relation> loaded{
            typed(relation(u"1"_s, u"a"_s, u"b"_s), u"works_on"_s), typed(relation(u"2"_s, u"a"_s, u"c"_s), u"Knows"_s),
            typed(relation(u"3"_s, u"b"_s, u"c"_s), u"knows"_s), typed(relation(u"4"_s, u"c"_s, u"d"_s), u"works_on"_s)};
        // Duplicates collapse and the order is by code point, so "Knows" comes before "knows".
        QCOMPARE(filter::relationTypes(loaded), (QStringList{u"Knows"_s, u"knows"_s, u"works_on"_s}));
        QCOMPARE(filter::relationTypes({}), QStringList{});
        // An empty type keeps every relation unchanged.
        QCOMPARE(filter::relations(loaded, {}), loaded);
        const auto works = filter::relations(loaded, u"works_on"_s);
        QCOMPARE(works.size(), 2);
        QCOMPARE(works.at(0).id, u"1"_s);
        // Matches keep their relation order.
        QCOMPARE(works.at(1).id, u"4"_s);
    }

    // Code-point order, not UTF-16 order: U+1F600 sorts after U+FF21.
    void codePointOrder()
    {
        // 'Z' is U+005A and 'a' is U+0061, so capitals sort first.
        QVERIFY(model::codePointLess(u"Z"_s, u"a"_s));
        // U+1F600 is stored as a surrogate pair whose first unit is below 0xFF21, so UTF-16 order
        // would reverse this.
        QVERIFY(model::codePointLess(u"\uFF21"_s, u"\U0001F600"_s));
        QVERIFY(!model::codePointLess(u"\U0001F600"_s, u"\uFF21"_s));
        // A proper prefix sorts before the longer string.
        QVERIFY(model::codePointLess(u"ab"_s, u"abc"_s));
        QCOMPARE(model::compareCodePoints(u"x"_s, u"x"_s), 0);
    }

    // Pickers: by NFC name, case-sensitive, stable for equal names.
    void entitiesByName()
    {
        // Expected order: Zoe (2, 5), amy, bob, then the two émile spellings (3, 4), since é is
        // above every ASCII letter.
        const QList<model::Entity> loaded{entity(u"1"_s, u"bob"_s),        entity(u"2"_s, u"Zoe"_s), entity(u"3"_s, u"e\u0301mile"_s),
                                          entity(u"4"_s, u"\u00E9mile"_s), entity(u"5"_s, u"Zoe"_s), entity(u"6"_s, u"amy"_s)};
        // The decomposed and the composed é are the same name: loaded order between them.
        QCOMPARE(namesOf(filter::byName(loaded)), (QStringList{u"2"_s, u"5"_s, u"6"_s, u"1"_s, u"3"_s, u"4"_s}));
    }

    void shortestPath_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("expected");
        // The path lists display names from start to end.
        QTest::newRow("one relation") << "a"
                                      << "b" << QStringList{u"Ann"_s, u"Bob"_s};
        QTest::newRow("direction ignored") << "b"
                                           << "a" << QStringList{u"Bob"_s, u"Ann"_s};
        // b is the start's first neighbour, although d-c comes before b-d in the relations.
        QTest::newRow("first intermediate wins") << "a"
                                                 << "d" << QStringList{u"Ann"_s, u"Bob"_s, u"Dee"_s};
        // ghost-1234567 has no entity, so it appears as its first 8 characters; the path runs
        // a-b-ghost-f.
        QTest::newRow("unknown id by 8 characters") << "a"
                                                    << "f" << QStringList{u"Ann"_s, u"Bob"_s, u"ghost-12"_s, u"Fay"_s};
        // lonely appears in no relation, so there is no path.
        QTest::newRow("no relations") << "lonely"
                                      << "a" << QStringList{};
        // island's only relation points to itself, so it links to nothing else.
        QTest::newRow("unreachable") << "a"
                                     << "island" << QStringList{};
        // Start equals end: a one-name path.
        QTest::newRow("same entity") << "b"
                                     << "b" << QStringList{u"Bob"_s};
        // Two entities share id r; the first one's name is used.
        QTest::newRow("repeated id named by the first") << "a"
                                                        << "r" << QStringList{u"Ann"_s, u"First"_s};
    }
    void shortestPath()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, expected);
        const QList<model::Entity> entities{entity(u"a"_s, u"Ann"_s),     entity(u"b"_s, u"Bob"_s),   entity(u"c"_s, u"Cid"_s),
                                            entity(u"d"_s, u"Dee"_s),     entity(u"f"_s, u"Fay"_s),   entity(u"lonely"_s, u"Lo"_s),
                                            entity(u"island"_s, u"Is"_s), entity(u"r"_s, u"First"_s), entity(u"r"_s, u"Second"_s)};
        // Neighbours are listed in relation order, so a's first neighbour is b and its second is
        // c.
        const QList<model::Relation> relations{
            relation(u"1"_s, u"a"_s, u"b"_s),
            relation(u"2"_s, u"c"_s, u"a"_s),
            relation(u"3"_s, u"d"_s, u"c"_s),
            relation(u"4"_s, u"b"_s, u"d"_s),
            relation(u"5"_s, u"b"_s, u"ghost-1234567"_s),
            relation(u"6"_s, u"ghost-1234567"_s, u"f"_s),
            relation(u"7"_s, u"island"_s, u"island"_s), // a self-relation
            relation(u"8"_s, u"a"_s, u"r"_s),
        };
        QCOMPARE(filter::shortestPath(from, to, entities, relations), expected);
        // An id of 8 characters or fewer is returned unchanged.
        QCOMPARE(filter::shortId(u"12345"_s), u"12345"_s);
    }
};

// Runs the suite under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestGraphFilters)
#include "tst_graphfilters.moc"
