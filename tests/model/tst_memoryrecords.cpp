// Memory, audit and memory block records: decoding cases and their derived texts.

#include "RecordCases.h"

#include "model/AuditRecords.h"
#include "model/MemoryBlockRecords.h"
#include "model/MemoryRecords.h"

#include <QTest>

using namespace olvane::model;
using namespace olvane::model::testing;

namespace {

// Baseline memory JSON. Most rows derive variants from it with replaced(), so each fragment they
// substitute must occur in it verbatim. The importance value 0.5 appears only once, so swapping it
// touches one field.
const QByteArray memory =
    R"({"id":"m1","content":"Paris","memory_type":"episodic","lifecycle":"activated","importance":0.5,)"
    R"("evergreen":true,"tags":[],"space":"user","created_at":"2026-01-02T03:04:05Z"})";

// The uptime of 12 is the only value followed by a comma, so the ":12," fragment used below
// reaches uptime_secs alone and leaves the nested storage counts untouched.
const QByteArray health =
    R"({"status":"ok","version":"0.9.1","uptime_secs":12,"storage":{"memories_count":3,"entities_count":2,"events_count":1}})";

// Holds two changes, an update at index 0 and a transition at index 1. Index 1 is what the
// "changes[1]" error path and the to/from checks later rely on.
const QByteArray commit =
    R"({"hash":"c2","parent_hashes":["c1"],"author":{"type":"agent","id":"7"},"timestamp":"2026-01-02T03:04:05Z",)"
    R"("message":"m","changes":[{"op":"update","memory_id":"m1","old_content":"a","new_content":"b"},)"
    R"({"op":"transition","memory_id":"m2","from":"generated","to":"activated"}],"space":"user"})";

// The position 2 is the only ":2," in the text, so the position rows change that field and nothing
// else.
const QByteArray block =
    R"({"id":"b1","name":"my facts","kind":"facts","content":"x","evergreen":false,"position":2,"enabled":true,)"
    R"("source_path":"/home/a/CLAUDE.md","created_at":"t1","updated_at":"t2"})";

// QByteArray::replace substitutes every occurrence, not just the first. If the fragment is absent
// the text comes back unchanged, so a misspelt fragment silently turns a row into a copy of the
// baseline.
QByteArray replaced(const QByteArray &json, const char *from, const char *to)
{
    QByteArray out = json;
    out.replace(from, to);
    return out;
}

// Builds a delta with memoryId fixed to "m" and returns its summary(). A defaulted optional stands
// for an absent key, which the "create" checks show is not the same as an engaged empty QString.
QString summaryOf(const char *op, std::optional<QString> content = {}, std::optional<QString> oldContent = {},
                  std::optional<QString> newContent = {}, std::optional<QString> from = {},
                  std::optional<QString> to = {})
{
    return MemoryDelta{.op = QString::fromLatin1(op), .memoryId = QStringLiteral("m"), .content = content,
                       .oldContent = oldContent, .newContent = newContent, .from = from, .to = to}
        .summary();
}

} // namespace

class TestMemoryRecords : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a type tag that selects a decoder in decoding(), the input bytes, and an
    // expectation. The expectation is "=", an "error: path: reason" text, or the JSON text the
    // decoded value should come back as.
    void decoding_data()
    {
        addCaseColumns();
        QTest::newRow("health") << "HealthResponse" << health << "=";
        // The unknown "build" object is accepted, and the expected text is the plain health JSON,
        // so the extra key leaves no trace.
        QTest::newRow("health with extra keys")
            << "HealthResponse" << replaced(health, "{\"status\"", "{\"build\":{\"x\":1},\"status\"") << QString::fromUtf8(health);
        // A whole-valued float is accepted for an integer field and comes back as 12.
        QTest::newRow("health uptime 12.0") << "HealthResponse" << replaced(health, ":12,", ":12.0,") << QString::fromUtf8(health);
        QTest::newRow("health uptime 12.5")
            << "HealthResponse" << replaced(health, ":12,", ":12.5,") << "error: uptime_secs: expected an integer, found a fraction";
        // Text is not coerced to a number, even when it spells one.
        QTest::newRow("health uptime as text")
            << "HealthResponse" << replaced(health, ":12,", ":\"12\",") << "error: uptime_secs: expected an integer";
        // Errors in nested objects carry a dotted path, here storage.events_count.
        QTest::newRow("health storage without events")
            << "HealthResponse" << replaced(health, ",\"events_count\":1", "") << "error: storage.events_count: missing key";

        QTest::newRow("memory") << "MemoryUnit" << memory << "=";
        // The lower-camel spelling is accepted and comes back under the snake_case key. The next
        // row shows that an upper-camel spelling is not.
        QTest::newRow("memory camel key")
            << "MemoryUnit" << replaced(memory, "memory_type", "memoryType") << QString::fromUtf8(memory);
        QTest::newRow("memory upper camel key")
            << "MemoryUnit" << replaced(memory, "memory_type", "MemoryType") << "error: memory_type: missing key";
        QTest::newRow("memory without tags")
            << "MemoryUnit" << replaced(memory, "\"tags\":[],", "") << "error: tags: missing key";
        QTest::newRow("memory tags null")
            << "MemoryUnit" << replaced(memory, "\"tags\":[]", "\"tags\":null") << "error: tags: expected an array, found null";
        // An integer in JSON decodes into the floating importance field and is expected back as
        // 1.0.
        QTest::newRow("memory importance 1")
            << "MemoryUnit" << replaced(memory, "0.5", "1") << QString::fromUtf8(replaced(memory, "0.5", "1.0"));
        QTest::newRow("memory evergreen 1")
            << "MemoryUnit" << replaced(memory, "\"evergreen\":true", "\"evergreen\":1") << "error: evergreen: expected a boolean";

        // Errors inside the wrapped memory are prefixed with "memory.", as the next row shows for
        // the required created_at.
        QTest::newRow("search hit")
            << "SearchResult" << "{\"memory\":" + memory + ",\"score\":0.9,\"stage\":\"vector\"}" << "=";
        QTest::newRow("search hit memory without created_at")
            << "SearchResult" << "{\"memory\":" + replaced(memory, ",\"created_at\":\"2026-01-02T03:04:05Z\"", "") + ",\"score\":0.9,\"stage\":\"v\"}"
            << "error: memory.created_at: missing key";

        QTest::newRow("commit") << "AuditCommit" << commit << "=";
        // parent_hashes must be present, but the following row shows an empty list is accepted, as
        // for a root commit.
        QTest::newRow("commit without parent_hashes")
            << "AuditCommit" << replaced(commit, "\"parent_hashes\":[\"c1\"],", "") << "error: parent_hashes: missing key";
        QTest::newRow("commit root") << "AuditCommit" << replaced(commit, "[\"c1\"]", "[]") << "=";
        // The decoder reads the JSON key "type" into the type_ field. A key literally named
        // "type_" does not count.
        QTest::newRow("author kind under type_")
            << "AuditCommit" << replaced(commit, "{\"type\":\"agent\"", "{\"type_\":\"agent\"") << "error: author.type: missing key";
        // A null author id is treated like an absent one, so the expected text has no id key at
        // all.
        QTest::newRow("author id null")
            << "AuditCommit" << replaced(commit, "\"id\":\"7\"", "\"id\":null") << QString::fromUtf8(replaced(commit, ",\"id\":\"7\"", ""));
        // Only the second delta carries memory_id "m2", so the error path names the array index:
        // changes[1].
        QTest::newRow("delta without memory_id")
            << "AuditCommit" << replaced(commit, "\"memory_id\":\"m2\",", "") << "error: changes[1].memory_id: missing key";

        // The diff carries a flat change list plus per-memory groups. Each group needs net_status,
        // which the next row removes to check the by_memory[0] path.
        const QByteArray diff =
            R"({"from_hash":"a","to_hash":"b","commit_count":2,"changes":[{"op":"delete","memory_id":"m"}],)"
            R"("by_memory":[{"memory_id":"m","net_status":"deleted","deltas":[{"op":"delete","memory_id":"m"}]}]})";
        QTest::newRow("diff") << "StructuralDiff" << diff << "=";
        QTest::newRow("diff group without net_status")
            << "StructuralDiff" << replaced(diff, "\"net_status\":\"deleted\",", "") << "error: by_memory[0].net_status: missing key";

        QTest::newRow("block") << "MemoryBlock" << block << "=";
        // A null source_path decodes as absent, so the expected text drops the key entirely.
        QTest::newRow("block source_path null")
            << "MemoryBlock" << replaced(block, "\"/home/a/CLAUDE.md\"", "null")
            << QString::fromUtf8(replaced(block, ",\"source_path\":\"/home/a/CLAUDE.md\"", ""));
        QTest::newRow("block without enabled")
            << "MemoryBlock" << replaced(block, "\"enabled\":true,", "") << "error: enabled: missing key";
        QTest::newRow("block position 2.0") << "MemoryBlock" << replaced(block, ":2,", ":2.0,") << QString::fromUtf8(block);
        QTest::newRow("block position 2.5")
            << "MemoryBlock" << replaced(block, ":2,", ":2.5,") << "error: position: expected an integer, found a fraction";
    }
    // Keys must match the type tags written in decoding_data exactly, since those tags are what
    // pick the decoder for each row.
    void decoding()
    {
        checkCase({
            {QStringLiteral("HealthResponse"), decoderFor<HealthResponse>()},
            {QStringLiteral("MemoryUnit"), decoderFor<MemoryUnit>()},
            {QStringLiteral("SearchResult"), decoderFor<SearchResult>()},
            {QStringLiteral("AuditCommit"), decoderFor<AuditCommit>()},
            {QStringLiteral("StructuralDiff"), decoderFor<StructuralDiff>()},
            {QStringLiteral("MemoryBlock"), decoderFor<MemoryBlock>()},
        });
    }

    // Reads fields straight off decoded values instead of comparing re-encoded text.
    void decodedFields()
    {
        const auto decoded = decodeJson<AuditCommit>(commit);
        QVERIFY2(decoded, qPrintable(decoded.error().description()));
        // commitHash() yields the value of the "hash" key, here "c2".
        QCOMPARE(decoded->commitHash(), QStringLiteral("c2"));
        QCOMPARE(decoded->author.type_, QStringLiteral("agent"));
        QCOMPARE(decoded->changes.at(1).to, std::optional<QString>(QStringLiteral("activated")));
        // A delta's id() joins memoryId and op: "m1" + "update" gives "m1update".
        QCOMPARE(decoded->changes.at(0).id(), QStringLiteral("m1update"));

        const auto hit = decodeJson<HealthResponse>(health);
        // The snake_case storage and uptime keys land in camelCase fields with their integer
        // values.
        QCOMPARE(hit->storage.entitiesCount, 2);
        QCOMPARE(hit->uptimeSecs, 12);
    }

    // The label is the author type alone when the id is absent or empty, otherwise "type:id", e.g.
    // "agent:7".
    void authorLabel_data()
    {
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<QString>("label");
        QTest::newRow("no id") << std::optional<QString>() << "agent";
        QTest::newRow("empty id") << std::optional<QString>(QString()) << "agent";
        QTest::newRow("id") << std::optional<QString>(QStringLiteral("7")) << "agent:7";
    }
    void authorLabel()
    {
        QFETCH(std::optional<QString>, id);
        QFETCH(QString, label);
        // The outer parentheses keep the commas inside the braced initializer from splitting the
        // QCOMPARE macro arguments.
        QCOMPARE((CommitAuthor{.type_ = QStringLiteral("agent"), .id = id}.label()), label);
    }

    void deltaSummary()
    {
        const QString arrow = QStringLiteral(" \u2192 ");
        // The arrow is a space, U+2192 and a space. That is 1 + 3 + 1 = 5 UTF-8 bytes, which
        // confirms the escape produced one three-byte character.
        QCOMPARE(arrow.toUtf8().size(), 5);
        // Engaged empty content gives "+ " followed by nothing. Absent content, on the next line,
        // gives the word "created" instead.
        QCOMPARE(summaryOf("create", QString()), QStringLiteral("+ "));
        QCOMPARE(summaryOf("create"), QStringLiteral("created"));
        const QString eightyOne = QString(80, QLatin1Char('a')) + QLatin1Char('b');
        // Content of 81 characters is cut to its first 80, so the trailing 'b' is lost.
        QCOMPARE(summaryOf("create", eightyOne), QLatin1String("+ ") + QString(80, QLatin1Char('a')));
        // Eighty emoji, each one character of two code units, and flags of two code points.
        QString emoji;
        for (int i = 0; i < 80; ++i)
            emoji += QStringLiteral("\U0001F600");
        // The 160 code units of 80 emoji pass whole, so the 80 limit is not counted in UTF-16
        // units.
        QCOMPARE(summaryOf("create", emoji), QLatin1String("+ ") + emoji);
        // Each flag is two code points of two code units each. So 41 flags make 82 code points and
        // 164 units.
        QString flags;
        for (int i = 0; i < 41; ++i)
            flags += QStringLiteral("\U0001F1EB\U0001F1F7");
        // Old text is cut to 80 code points: 164 - 4 = 160 units, or 40 flags, and the 41st flag
        // is dropped. The new text "e" plus its combining accent is kept whole on the right of the
        // arrow.
        QCOMPARE(summaryOf("update", {}, flags, QStringLiteral("e\u0301")),
                 flags.left(flags.size() - 4) + arrow + QStringLiteral("e\u0301"));
        // An update with neither text yields just the arrow with empty sides.
        QCOMPARE(summaryOf("update"), arrow);
        // A delete ignores any content and always reads "deleted".
        QCOMPARE(summaryOf("delete", QStringLiteral("x")), QStringLiteral("deleted"));
        // In a transition, a missing "to" is shown as '?'.
        QCOMPARE(summaryOf("transition", {}, {}, {}, QStringLiteral("activated")),
                 QStringLiteral("activated") + arrow + QLatin1Char('?'));
        // Ops are matched case-sensitively. An unrecognised op such as "Create" or "merge" comes
        // back as the summary itself.
        QCOMPARE(summaryOf("Create", QStringLiteral("x")), QStringLiteral("Create"));
        QCOMPARE(summaryOf("merge"), QStringLiteral("merge"));
    }

    // A recognised kind gives a fixed title whatever the name. Any other kind title-cases the
    // name: each word gets a capital first letter and lower-case rest, and whitespace is kept as
    // written. Unrecognised kinds get the "doc.text" icon.
    void blockTitleAndIcon_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("icon");
        // One four-pointed star ("sparkle"), not the symbol of several ("sparkles").
        QTest::newRow("soul") << "soul"
                              << "x"
                              << "Soul"
                              << "sparkle";
        // The same name "my facts" yields "Facts" here but "My Facts" under the custom kind,
        // because a known kind ignores the name.
        QTest::newRow("facts") << "facts" << "my facts" << "Facts" << "list.bullet.rectangle";
        QTest::newRow("persona") << "persona" << "x" << "Persona" << "theatermasks";
        QTest::newRow("project") << "project" << "x" << "Project" << "folder";
        QTest::newRow("custom") << "custom" << "my facts" << "My Facts" << "doc.text";
        // Kind matching is case-sensitive, so "Soul" falls back to the name-based title and
        // default icon.
        QTest::newRow("capitalised kind is no soul") << "Soul" << "inner voice" << "Inner Voice" << "doc.text";
        QTest::newRow("upper-case name") << "custom" << "PROJECT notes" << "Project Notes" << "doc.text";
        // Tabs and line breaks also separate words, and runs of spaces are not collapsed.
        QTest::newRow("tabs and line breaks") << "other" << "a\tb\nc  d" << "A\tB\nC  D" << "doc.text";
    }
    void blockTitleAndIcon()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, icon);
        // Only kind and name are set; every other field keeps its default.
        MemoryBlock block;
        block.kind = kind;
        block.name = name;
        QCOMPARE(block.title(), title);
        QCOMPARE(block.icon(), icon);
    }

    void blockKinds()
    {
        // Five kinds exist, with soul first.
        QCOMPARE(allMemoryBlockKinds().size(), 5);
        QCOMPARE(allMemoryBlockKinds().first(), MemoryBlockKind::soul);
        QCOMPARE(memoryBlockKindFromRawValue(QStringLiteral("persona")), std::optional(MemoryBlockKind::persona));
        // Raw values parse case-sensitively, and an empty string is no kind.
        QCOMPARE(memoryBlockKindFromRawValue(QStringLiteral("Persona")), std::nullopt);
        QCOMPARE(memoryBlockKindFromRawValue(QString()), std::nullopt);
        // Every kind's raw value must parse back to that same kind.
        for (const MemoryBlockKind kind : allMemoryBlockKinds())
            QCOMPARE(memoryBlockKindFromRawValue(rawValue(kind)), std::optional(kind));
    }

    void equality()
    {
        const AuditCommit a = *decodeJson<AuditCommit>(commit);
        // The copy must compare equal and hash equally under the same seed.
        AuditCommit b = a;
        QCOMPARE(a, b);
        QCOMPARE(qHash(a, 1), qHash(b, 1));
        // Clearing the optional "to" of a nested change makes the commits differ, so equality
        // compares changes field by field.
        b.changes[1].to.reset();
        QVERIFY(a != b);

        const MemoryBlock first = *decodeJson<MemoryBlock>(block);
        MemoryBlock second = first;
        // updatedAt takes part in block equality.
        second.updatedAt = QStringLiteral("t3");
        QVERIFY(first != second);
        // Same memory and op: one identity.
        MemoryDelta sameChange;
        // The content fields stay empty here, unlike the decoded change 0, yet id() still matches
        // because it depends on op and memoryId alone.
        sameChange.op = QStringLiteral("update");
        sameChange.memoryId = QStringLiteral("m1");
        QCOMPARE(sameChange.id(), a.changes.at(0).id());
    }
};

// Runs every private slot as a test under a non-GUI application. The moc include that follows is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestMemoryRecords)
#include "tst_memoryrecords.moc"
