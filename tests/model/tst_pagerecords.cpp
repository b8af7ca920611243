// Page, provenance and proposal records: decoding cases, badges, icons, sources, spans and
// body changes.

#include "RecordCases.h"

#include "model/PageProposalRecords.h"
#include "model/PageRecords.h"

#include <QTest>

using namespace olvane::model;
using namespace olvane::model::testing;

namespace {

// Baseline page with all three optional keys present. Its position -1 is the only "-1" in the
// text, so replacing it reaches that field alone.
const QByteArray page =
    R"({"id":"p1","path":"people/dana","title":"Dana","kind":"derived","derived_kind":"person",)"
    R"("source_key":"entity:dana","content_memory_id":"m9","space":"user","position":-1,"enabled":true,)"
    R"("pinned":false,"created_at":"t1","updated_at":"t2"})";

// The section's token_count is required, as a later error row checks.
const QByteArray section =
    R"({"id":"s1","page_id":"p1","anchor":"intro","heading":"Intro","body":"b","position":0,"token_count":12})";

// The confidence 0.9 occurs nowhere else in the detail text, so the confidence row can swap it
// safely.
const QByteArray provenanceEntry =
    R"({"id":"v1","section_id":"s1","ordinal":0,"span_text":"Dana likes tea.","memory_id":"m1",)"
    R"("commit_hash":"c1","confidence":0.9,"source_content":"tea"})";

// The "c1" fragment appears only in base_commit, which the optionals row turns to null.
const QByteArray proposal =
    R"({"id":"q1","page_id":"p1","base_commit":"c1","title":"t","rationale":"r","status":"pending",)"
    R"("created_at":"t1","page_path":"people/dana","page_title":"Dana",)"
    R"("changes":[{"op":"replace","memory_id":"m1","content":"A","old_content":"x","new_content":"y"}]})";

// Replaces every occurrence of the fragment; a fragment that is absent leaves the text unchanged.
QByteArray replaced(const QByteArray &json, const char *from, const char *to)
{
    QByteArray out = json;
    out.replace(from, to);
    return out;
}

// Sets only kind and derivedKind, which are all that badge() and icon() are checked against.
Page pageOf(const char *kind, std::optional<QString> derivedKind)
{
    Page p;
    p.kind = QString::fromUtf8(kind);
    p.derivedKind = std::move(derivedKind);
    return p;
}

// Reuses the text as both id and spanText, so source order can be read from ids and span choice
// from texts.
PageProvenance entry(const char *section, qint64 ordinal, double confidence, const char *text)
{
    PageProvenance p;
    p.id = QString::fromLatin1(text);
    p.sectionId = QString::fromLatin1(section);
    p.ordinal = ordinal;
    p.confidence = confidence;
    p.spanText = QString::fromLatin1(text);
    return p;
}

// The op is always "edit"; only the three text fields vary between rows.
PageProposalChange change(std::optional<QString> content, std::optional<QString> oldContent,
                          std::optional<QString> newContent)
{
    PageProposalChange c;
    c.op = QStringLiteral("edit");
    c.content = std::move(content);
    c.oldContent = std::move(oldContent);
    c.newContent = std::move(newContent);
    return c;
}

} // namespace

class TestPageRecords : public QObject
{
    Q_OBJECT

private slots:
    void decoding_data()
    {
        addCaseColumns();
        // The page with its three optional keys removed. It is the expected form when those keys
        // are sent as null.
        const QByteArray bare = replaced(replaced(replaced(page, R"("derived_kind":"person",)", ""),
                                                  R"("source_key":"entity:dana",)", ""),
                                         R"("content_memory_id":"m9",)", "");
        QTest::newRow("page") << "PageListResponse" << "{\"count\":1,\"pages\":[" + page + "]}" << "=";
        // Null optionals decode as absent, so the expected text simply omits those keys.
        QTest::newRow("page optionals null")
            << "PageListResponse"
            << "{\"count\":1,\"pages\":[" + replaced(replaced(replaced(page, "\"person\"", "null"), "\"entity:dana\"", "null"), "\"m9\"", "null") + "]}"
            << QString::fromUtf8("{\"count\":1,\"pages\":[" + bare + "]}");
        // count is not checked against the list, so 5 with no pages passes.
        QTest::newRow("empty pages with count 5") << "PageListResponse" << QByteArray(R"({"count":5,"pages":[]})") << "=";
        // The error path indexes the second page: pages[1].
        QTest::newRow("page position 3.5")
            << "PageListResponse" << "{\"count\":2,\"pages\":[" + page + "," + replaced(page, "-1", "3.5") + "]}"
            << "error: pages[1].position: expected an integer, found a fraction";
        QTest::newRow("page enabled 1")
            << "PageListResponse" << "{\"count\":1,\"pages\":[" + replaced(page, "\"enabled\":true", "\"enabled\":1") + "]}"
            << "error: pages[0].enabled: expected a boolean";
        QTest::newRow("sync") << "PageSyncResponse" << QByteArray(R"({"synced":4})") << "=";
        QTest::newRow("sync without count") << "PageSyncResponse" << QByteArray("{}") << "error: synced: missing key";

        const QByteArray detail = "{\"page\":" + page + ",\"sections\":[" + section + "],\"content\":\"c\",\"provenance\":[" + provenanceEntry + "]}";
        QTest::newRow("detail") << "PageDetail" << detail << "=";
        // Provenance may be missing or an empty list; both come back unchanged.
        QTest::newRow("detail without provenance")
            << "PageDetail" << replaced(detail, ",\"provenance\":[" + provenanceEntry + "]", "") << "=";
        QTest::newRow("detail empty provenance")
            << "PageDetail" << replaced(detail, "[" + provenanceEntry + "]", "[]") << "=";
        QTest::newRow("detail section without token_count")
            << "PageDetail" << replaced(detail, ",\"token_count\":12", "") << "error: sections[0].token_count: missing key";
        QTest::newRow("detail provenance confidence as text")
            << "PageDetail" << replaced(detail, "0.9", "\"high\"") << "error: provenance[0].confidence: expected a number";

        QTest::newRow("proposals") << "PageProposalListResponse" << "{\"count\":1,\"proposals\":[" + proposal + "]}" << "=";
        // A null base_commit and absent page_path and page_title all come back with those keys
        // left out.
        QTest::newRow("proposal optionals absent")
            << "PageProposalListResponse"
            << "{\"count\":1,\"proposals\":[" + replaced(replaced(proposal, "\"c1\"", "null"), R"("page_path":"people/dana","page_title":"Dana",)", "") + "]}"
            << QString::fromUtf8("{\"count\":1,\"proposals\":[" + replaced(replaced(proposal, "\"base_commit\":\"c1\",", ""), R"("page_path":"people/dana","page_title":"Dana",)", "") + "]}");
        QTest::newRow("proposal without changes")
            << "PageProposalListResponse" << "{\"count\":1,\"proposals\":[" + replaced(proposal, R"(,"changes":[{"op":"replace","memory_id":"m1","content":"A","old_content":"x","new_content":"y"}])", "") + "]}"
            << "error: proposals[0].changes: missing key";
        QTest::newRow("change without op")
            << "PageProposalListResponse" << "{\"count\":1,\"proposals\":[" + replaced(proposal, "\"op\":\"replace\",", "") + "]}"
            << "error: proposals[0].changes[0].op: missing key";
        // Every field of the action response is optional, but the top level must be an object. The
        // "[]" row shows its error has no path prefix.
        QTest::newRow("action empty") << "PageProposalActionResponse" << QByteArray("{}") << "=";
        QTest::newRow("action approved") << "PageProposalActionResponse" << QByteArray(R"({"approved":true,"commit":"abc"})") << "=";
        QTest::newRow("action not an object") << "PageProposalActionResponse" << QByteArray("[]") << "error: expected an object";
    }
    void decoding()
    {
        checkCase({
            {QStringLiteral("PageListResponse"), decoderFor<PageListResponse>()},
            {QStringLiteral("PageSyncResponse"), decoderFor<PageSyncResponse>()},
            {QStringLiteral("PageDetail"), decoderFor<PageDetail>()},
            {QStringLiteral("PageProposalListResponse"), decoderFor<PageProposalListResponse>()},
            {QStringLiteral("PageProposalActionResponse"), decoderFor<PageProposalActionResponse>()},
        });
    }

    // For kind "derived", the badge is derivedKind fully upper-cased, or "DERIVED" when there is
    // none. An empty derivedKind gives an empty badge. The icon needs an exact derivedKind match:
    // both log spellings map to checklist, but "Entity" does not. Besides "imported", any other
    // kind, including empty or "Derived", is treated as authored.
    void badgeAndIcon_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<std::optional<QString>>("derivedKind");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("icon");
        const auto some = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
        QTest::newRow("derived, none") << "derived" << std::optional<QString>() << "DERIVED" << "sparkles";
        QTest::newRow("entity") << "derived" << some("entity") << "ENTITY" << "circle.hexagongrid";
        QTest::newRow("person") << "derived" << some("person") << "PERSON" << "person";
        QTest::newRow("project") << "derived" << some("project") << "PROJECT" << "folder";
        QTest::newRow("decisionLog") << "derived" << some("decisionLog") << "DECISIONLOG" << "checklist";
        QTest::newRow("decision_log") << "derived" << some("decision_log") << "DECISION_LOG" << "checklist";
        QTest::newRow("capitalised entity") << "derived" << some("Entity") << "ENTITY" << "sparkles";
        QTest::newRow("empty derived kind") << "derived" << some("") << "" << "sparkles";
        // Full Unicode mapping turns "straße" into "STRASSE", one character longer than the input.
        QTest::newRow("full upper-case mapping") << "derived" << some("straße") << "STRASSE" << "sparkles";
        QTest::newRow("imported") << "imported" << some("person") << "IMPORTED" << "arrow.down.doc";
        QTest::newRow("authored") << "authored" << std::optional<QString>() << "AUTHORED" << "doc.text";
        QTest::newRow("empty kind") << "" << some("person") << "AUTHORED" << "doc.text";
        QTest::newRow("capitalised kind") << "Derived" << some("person") << "AUTHORED" << "doc.text";
    }
    void badgeAndIcon()
    {
        QFETCH(QString, kind);
        QFETCH(std::optional<QString>, derivedKind);
        QFETCH(QString, badge);
        QFETCH(QString, icon);
        // pageOf takes a const char*, so the kind round-trips through UTF-8.
        const Page p = pageOf(kind.toUtf8().constData(), derivedKind);
        QCOMPARE(p.badge(), badge);
        QCOMPARE(p.icon(), icon);
    }

    void sourcesAndSpans()
    {
        PageDetail detail;
        // A detail with no provenance yields no sources and no spans.
        QVERIFY(detail.sources(QStringLiteral("s1"), 0).isEmpty());
        QVERIFY(detail.spans(QStringLiteral("s1")).isEmpty());

        detail.provenance = QList<PageProvenance>{
            entry("s1", 1, 0.5, "first"), entry("s1", 1, 0.9, "best"), entry("s2", 1, 1.0, "other section"),
            entry("s1", 1, 0.5, "second"), entry("s1", 2, 0.1, "x"), entry("s1", 0, 0.1, "y"),
            entry("s1", 2, 0.3, "z"),
        };
        QStringList order;
        for (const PageProvenance &p : detail.sources(QStringLiteral("s1"), 1))
            order << p.id;
        // Sources for s1 at ordinal 1 are first (0.5), best (0.9) and second (0.5), sorted by
        // confidence descending. The tie at 0.5 keeps first before second as in the list.
        QCOMPARE(order, (QStringList{QStringLiteral("best"), QStringLiteral("first"), QStringLiteral("second")}));
        QVERIFY(detail.sources(QStringLiteral("s3"), 1).isEmpty());

        const QList<SentenceSpan> spans = detail.spans(QStringLiteral("s1"));
        // One span per ordinal, in ascending order. Ordinal 1 yields "second", the last s1 entry
        // at that ordinal, even though "best" has the higher confidence. Ordinal 2 likewise yields
        // "z".
        QCOMPARE(spans, (QList<SentenceSpan>{{0, QStringLiteral("y")}, {1, QStringLiteral("second")}, {2, QStringLiteral("z")}}));
        QCOMPARE(detail.spans(QStringLiteral("s2")), (QList<SentenceSpan>{{1, QStringLiteral("other section")}}));
    }

    // Changes are walked in order. The first change with newContent gives (oldContent or "",
    // newContent), and one with only content gives ("", content). Changes with only oldContent are
    // skipped. If nothing qualifies, the result is nullopt.
    void bodyChange_data()
    {
        QTest::addColumn<QList<PageProposalChange>>("changes");
        QTest::addColumn<std::optional<BodyChange>>("expected");
        const std::optional<QString> none;
        const auto text = [](const char *t) { return std::optional<QString>(QString::fromUtf8(t)); };
        const auto body = [](const char *o, const char *n) {
            return std::optional<BodyChange>(BodyChange{QString::fromUtf8(o), QString::fromUtf8(n)});
        };
        QTest::newRow("first change decides")
            << QList<PageProposalChange>{change(text("A"), none, none), change(none, text("x"), text("y"))} << body("", "A");
        // Within one change, newContent wins over content.
        QTest::newRow("new text before content")
            << QList<PageProposalChange>{change(text("A"), text("x"), text("y"))} << body("x", "y");
        QTest::newRow("new text without old")
            << QList<PageProposalChange>{change(text("A"), none, text("y"))} << body("", "y");
        QTest::newRow("old text only is skipped")
            << QList<PageProposalChange>{change(none, text("x"), none), change(text("B"), none, none)} << body("", "B");
        // An engaged empty newContent still counts and ends the walk.
        QTest::newRow("empty new text stops the walk")
            << QList<PageProposalChange>{change(none, none, text("")), change(text("B"), none, none)} << body("", "");
        QTest::newRow("nothing usable") << QList<PageProposalChange>{change(none, text("x"), none)} << std::optional<BodyChange>();
        QTest::newRow("no changes") << QList<PageProposalChange>{} << std::optional<BodyChange>();
    }
    void bodyChange()
    {
        QFETCH(QList<PageProposalChange>, changes);
        QFETCH(std::optional<BodyChange>, expected);
        PageProposal p;
        p.changes = changes;
        QCOMPARE(p.bodyChange(), expected);
    }

    void equality()
    {
        PageProposal a = *decodeJson<PageProposal>(proposal);
        // Appending gives two changes, so the swap below can check that order matters.
        a.changes.append(change(std::nullopt, std::nullopt, QStringLiteral("z")));
        PageProposal b = a;
        QCOMPARE(a, b);
        // Equal proposals must hash equally under the same seed.
        QCOMPARE(qHash(a, 3), qHash(b, 3));
        std::swap(b.changes[0], b.changes[1]);
        QVERIFY(a != b);

        const Page p = *decodeJson<Page>(page);
        Page q = p;
        // Present versus absent derivedKind makes pages unequal.
        q.derivedKind.reset();
        QVERIFY(p != q);
    }
};

// Runs each private slot as a test without a GUI application.
QTEST_GUILESS_MAIN(TestPageRecords)
#include "tst_pagerecords.moc"
