/*
 * Drives the entities page against a fake engine and checks what it shows. init gives every test a
 * fresh page rig whose peer serves forty entities and an expertise board, and cleanup drops the
 * rig, so a route changed in one test never reaches the next. Each test opens an EntitiesView on
 * the rig, waits for the asynchronous load, then reads the view's state, table model, board model,
 * content area and count text. Typing in the filter field narrows the state's filtered list, the
 * sort key orders it, and the count reports matches against the full list. The rest covers row
 * colours and short ids, age repainting, selection, load failure and reload, the expertise board,
 * and screenshots in both appearances.
 */
#include "pages/PageFakes.h"

#include "pages/memories/EntitiesView.h"
#include "pages/memories/EntityListModel.h"
#include "pages/memories/EntityRowDelegate.h"
#include "ui/LoadState.h"
#include "ui/RecordListView.h"
#include "ui/SmallViews.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>

#include <QtTest>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using pages::EntitiesState;
using pages::EntitiesView;
using SortKey = pages::EntitiesState::SortKey;
using test::HttpResponse;

namespace {

// One entity as the fake engine returns it; created has a default so rows whose age does not
// matter can leave it out.
struct E {
    QString id;
    QString name;
    QString type;
    QString created = u"2026-12-01T10:00:00Z"_s;
};

// Serialises the rows into the compact JSON array the list route serves, renaming type to
// entity_type and created to created_at.
QByteArray entitiesJson(const QList<E> &entities)
{
    QJsonArray array;
    for (const E &e : entities)
        array.append(QJsonObject{{u"id"_s, e.id}, {u"name"_s, e.name}, {u"entity_type"_s, e.type}, {u"created_at"_s, e.created}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Forty entities, among them an "Improv Club", a "project" and two persons spelt differently.
QList<E> forty()
{
    // The five named rows: two share the newest created time so the created sort has a tie, and
    // "Person"/"person" differ only in case.
    QList<E> out{
        {u"e01"_s, u"Dana"_s, u"Person"_s, u"2026-12-03T10:00:00Z"_s},
        {u"e02"_s, u"Improv Club"_s, u"organization"_s, u"2026-12-05T10:00:00Z"_s},
        {u"e03"_s, u"Olvane"_s, u"project"_s, u"2026-12-05T10:00:00Z"_s},
        {u"e04"_s, u"lee"_s, u"person"_s, u"2026-12-01T10:00:00Z"_s},
        {u"e05"_s, u"Recursion"_s, u"concept"_s, u"2026-12-02T10:00:00Z"_s},
    };
    // Pads from index 5 up to 39 with older place rows; i = 5 gives id "x05" (zero-padded to two
    // digits) and name "Lisbon 5", so all of them sort after the named five by created.
    for (int i = out.size(); i < 40; ++i)
        out.append({u"x%1"_s.arg(i, 2, 10, QChar(u'0')), u"Lisbon %1"_s.arg(i), u"place"_s, u"2026-11-01T10:00:00Z"_s});
    return out;
}

// Keeps the order of the list, so a comparison checks both which entities are there and how they
// are sorted.
QStringList namesOf(const QList<model::Entity> &entities)
{
    QStringList names;
    for (const auto &e : entities)
        names.append(e.name);
    return names;
}

// Three board entries: Olvane has six contributors, one with a null author, so the chip cap and
// the unattributed chip can be seen; Dana's only contributor has no author key at all; Lisbon has
// none.
const QByteArray expertise = R"({"entities":[
  {"entity":"Olvane","entity_type":"project","facts":2,"contributors":[
     {"author_user_id":"u-42","facts":5},{"author_user_id":null,"facts":2},{"author_user_id":"u-7","facts":1},
     {"author_user_id":"u-8","facts":1},{"author_user_id":"u-9","facts":1},{"author_user_id":"u-10","facts":1}]},
  {"entity":"Dana","entity_type":"person","facts":1,"contributors":[{"facts":1}]},
  {"entity":"Lisbon","entity_type":"place","facts":0,"contributors":[]}]})";

} // namespace

class EntitiesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ui::initResources();
        // Pins the relative-time clock so every age the table prints is the same on each run.
        ui::RelativeTimeText::setClock([] { return QDateTime(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC); });
    }
    void init()
    {
        m_rig = std::make_unique<pagetest::PageRig>();
        // Both routes are set again for every test, so a test that swaps one for a failure leaves
        // the next untouched.
        m_rig->peer->route("GET", "/v1/entities", HttpResponse::json(entitiesJson(forty())));
        m_rig->peer->route("GET", "/v1/entities/expertise", HttpResponse::json(expertise));
    }
    void cleanup() { m_rig.reset(); }

    void filterAndSort_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<SortKey>("sort");
        QTest::addColumn<QStringList>("firstNames");
        QTest::addColumn<QString>("count");
        // A query of blanks and a tab counts as no filter. The name sort ignores case: "lee" lands
        // between "Improv Club" and "Lisbon 5", where a case-sensitive sort would put it after
        // every capitalised name.
        QTest::newRow("spaces only") << u"   \t"_s << SortKey::name << QStringList{u"Dana"_s, u"Improv Club"_s, u"lee"_s} << u"40 of 40"_s;
        QTest::newRow("no match") << u"zzz"_s << SortKey::name << QStringList{} << u"0 of 40"_s;
        // The query is trimmed and matched without regard to case against name and type: "Improv
        // Club" matches by name, Olvane by its type "project", so the count is 2 of 40.
        QTest::newRow("pro: type and name, never id") << u" PRO "_s << SortKey::name << QStringList{u"Improv Club"_s, u"Olvane"_s} << u"2 of 40"_s;
        QTest::newRow("id is not searched") << u"e03"_s << SortKey::name << QStringList{} << u"0 of 40"_s;
        // "son" matches both person types. Under the type sort they compare equal despite their
        // case, so the engine order (Dana, e01, before lee, e04) is kept.
        QTest::newRow("type: equal types keep engine order") << u"son"_s << SortKey::type << QStringList{u"Dana"_s, u"lee"_s} << u"2 of 40"_s;
        // "e" leaves out only Improv Club, since neither its name nor "organization" has an e. By
        // type, concept comes before person, which gives Recursion, Dana, lee.
        QTest::newRow("type: concept before person") << u"e"_s << SortKey::type
                                                     << QStringList{u"Recursion"_s, u"Dana"_s, u"lee"_s} << u"39 of 40"_s;
        // Improv Club and Olvane tie for newest and keep engine order; Dana and Recursion follow;
        // the place rows are older and come last.
        QTest::newRow("created: newest first, ties in engine order")
            << QString() << SortKey::created << QStringList{u"Improv Club"_s, u"Olvane"_s, u"Dana"_s, u"Recursion"_s} << u"40 of 40"_s;
    }
    void filterAndSort()
    {
        QFETCH(QString, query);
        QFETCH(SortKey, sort);
        QFETCH(QStringList, firstNames);
        QFETCH(QString, count);
        EntitiesView view(m_rig->env());
        view.show();
        // Waits for the load so the filter acts on the whole list rather than on a partial one.
        QTRY_COMPARE(view.state()->entities().size(), 40);
        view.state()->setSort(sort);
        // Types one key at a time; the filtered list is read straight after, with no wait in
        // between.
        QTest::keyClicks(view.filterField(), query);
        const QStringList names = namesOf(view.state()->filtered());
        // Only the leading names are pinned; the place rows that follow are not checked.
        QCOMPARE(names.mid(0, firstNames.size()), firstNames);
        if (firstNames.isEmpty()) {
            QVERIFY(names.isEmpty());
            // Only the column headers are left: the table, not the empty state.
            QCOMPARE(view.contentArea()->objectName(), view.table()->parentWidget()->objectName());
            QCOMPARE(view.tableModel()->rowCount(), 0);
        }
        // The count reads "<shown> of <total>", total being the whole list whatever the filter.
        QCOMPARE(view.countText(), count);
    }

    void rowLook()
    {
        // The type lookup ignores case ("PERSON", "Place"); organization gets the neutral ink
        // colour.
        QCOMPARE(pages::EntityRowDelegate::typeColor(u"PERSON"_s), ui::ZEL::runBlue);
        QCOMPARE(pages::EntityRowDelegate::typeColor(u"project"_s), ui::ZEL::okGreen);
        QCOMPARE(pages::EntityRowDelegate::typeColor(u"Place"_s), ui::ZEL::warnAmber);
        // The concept colour is checked through its resolved value rather than through a named
        // palette constant.
        QCOMPARE(pages::EntityRowDelegate::typeColor(u"concept"_s).resolve(false), QColor(0x9B, 0x84, 0xBC));
        QCOMPARE(pages::EntityRowDelegate::typeColor(u"organization"_s), ui::ZEL::inkMid);
        // An id that is already short comes back whole; a UUID comes back as its leading 123e4567
        // group.
        QCOMPARE(pages::EntityRowDelegate::shortId(u"abcde"_s), u"abcde"_s);
        QCOMPARE(pages::EntityRowDelegate::shortId(u"123e4567-e89b-12d3-a456-426614174000"_s), u"123e4567"_s);
    }

    // The "created" ages keep counting while the table is on screen.
    void createdAgesMoveOn()
    {
        QDateTime now(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC);
        // The clock captures now by reference, so moving now ages every row without installing a
        // new clock.
        ui::RelativeTimeText::setClock([&now] { return now; });
        // A short refresh interval lets the timed repaint show up well inside the two-second wait
        // below.
        ui::RelativeTimeText::setRefreshInterval(30);
        {
            EntitiesView view(m_rig->env());
            view.resize(900, 600);
            view.show();
            QTRY_COMPARE(view.tableModel()->rowCount(), 40);
            // The table's delegate is taken as a RowDelegate so its layout counter can be read.
            auto *delegate = static_cast<ui::RowDelegate *>(view.table()->itemDelegate());
            // Painted, and no longer laid out afresh (a first layout can paint twice).
            auto steady = [&, last = -1]() mutable {
                const int built = delegate->layoutsBuilt();
                // std::exchange stores this poll's count and returns the last one, so the check
                // passes only once a nonzero count holds across two polls.
                return built > 0 && std::exchange(last, built) == built;
            };
            QTRY_VERIFY(steady());
            // Baseline taken after painting has settled, so any later rise comes from the refresh
            // rather than from the first layout.
            const int painted = delegate->layoutsBuilt();
            now = now.addDays(2); // every age is two days older
            // A rise in built layouts shows that the timed refresh laid out the rows again after
            // the clock jumped two days.
            QTRY_VERIFY_WITH_TIMEOUT(delegate->layoutsBuilt() > painted, 2000);
        }
        // The interval and clock are static, so both go back to their defaults and to the
        // initTestCase time before the next test runs.
        ui::RelativeTimeText::setRefreshInterval(ui::RelativeTimeText::refreshMs);
        ui::RelativeTimeText::setClock([] { return QDateTime(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC); });
    }

    // A click highlights a row, a second click clears it; a hidden selection leaves every row unfilled.
    void selection()
    {
        EntitiesView view(m_rig->env());
        // The tester checks the table model's invariants through every change the test makes.
        QAbstractItemModelTester tester(view.tableModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        view.resize(1000, 700);
        view.show();
        QTRY_COMPARE(view.tableModel()->rowCount(), 40);
        auto *model = view.tableModel();
        // Before any click, no row reports that anything is selected.
        QVERIFY(!model->data(model->index(0), pages::EntityListModel::AnySelectedRole).toBool());
        // Row 0's rectangle is kept so the second click, made after the filter is cleared, lands
        // on the same row.
        const QRect first = view.table()->visualRect(model->index(0));
        QTest::mouseClick(view.table()->viewport(), Qt::LeftButton, {}, first.center());
        // A click on a row stores that entity's id as the state's selection.
        QCOMPARE(view.state()->selected(), model->entityAt(0).id);
        QVERIFY(model->data(model->index(0), pages::EntityListModel::SelectedRole).toBool());

        // "lisbon" hides e01, the selected row: every visible row is unfilled, yet each still
        // reports that a selection exists.
        QTest::keyClicks(view.filterField(), u"lisbon"_s);
        for (int row = 0; row < model->rowCount(); ++row) {
            QVERIFY(!model->data(model->index(row), pages::EntityListModel::SelectedRole).toBool());
            QVERIFY(model->data(model->index(row), pages::EntityListModel::AnySelectedRole).toBool());
        }
        view.filterField()->clear();
        // With the filter cleared row 0 is back, and clicking it again toggles the selection off.
        QTest::mouseClick(view.table()->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(view.state()->selected(), std::nullopt);
        // Clicking and filtering work on the loaded list; the list was requested only once.
        QCOMPARE(m_rig->peer->requests("GET", "/v1/entities").size(), 1);
    }

    // An unreachable engine: its words, "0 of 0", the board's empty state behind the switch; a
    // refresh keeps the words until the engine answers, then the table is back.
    void failureAndRefresh()
    {
        // The list request gets no answer at all, which the state turns into an error.
        m_rig->peer->route("GET", "/v1/entities", HttpResponse::drop());
        EntitiesView view(m_rig->env());
        view.resize(1000, 700);
        view.show();
        QTRY_VERIFY(view.state()->error().has_value());
        // The error is shown by an EmptyStateView inside the content area, titled with the state's
        // error text.
        auto *error = qobject_cast<ui::EmptyStateView *>(view.contentArea()->findChild<ui::EmptyStateView *>());
        QVERIFY(error);
        QCOMPARE(error->findChild<QLabel *>(u"title"_s)->text(), *view.state()->error());
        QCOMPARE(view.countText(), u"0 of 0"_s);
        // The expertise board is not requested when the list fails.
        QCOMPARE(m_rig->peer->requests("GET", "/v1/entities/expertise").size(), 0);
        // The board behind the switch shows its own empty state, not the list error.
        view.state()->setShowExpertise(true);
        QCOMPARE(view.contentArea()->findChild<QLabel *>(u"title"_s)->text(), u"Nothing attributed yet"_s);
        view.state()->setShowExpertise(false);

        m_rig->peer->route("GET", "/v1/entities", HttpResponse::text("still down", 500));
        QCoro::waitFor(view.state()->reload());
        // A failing status is reported as "HTTP <status>: <body>".
        QCOMPARE(view.state()->error(), u"HTTP 500: still down"_s);

        // A good answer delayed by 150 ms: at 50 ms the old error text is still shown, and it
        // clears only once the answer lands.
        m_rig->peer->route("GET", "/v1/entities", HttpResponse::json(entitiesJson(forty())).after(std::chrono::milliseconds(150)));
        view.state()->reload();
        QTest::qWait(50);
        QCOMPARE(view.state()->error(), u"HTTP 500: still down"_s);
        QTRY_COMPARE(view.state()->error(), std::nullopt);
        QCOMPARE(view.contentArea(), view.table()->parentWidget());
        // The expertise request is the last one sent, so it follows the list's answer, with
        // min_facts=1 and limit=100.
        QCOMPARE(m_rig->peer->lastRequest().target, QByteArray("/v1/entities/expertise?min_facts=1&limit=100"));
        // The list is always requested with limit=500.
        QCOMPARE(m_rig->peer->requests("GET", "/v1/entities").last().target, QByteArray("/v1/entities?limit=500"));
    }

    // The board: summaries, four chips of six in order, the unattributed chip; the filter does not act on it.
    void board()
    {
        EntitiesView view(m_rig->env());
        view.resize(1000, 700);
        view.show();
        // Waits until the board holds all three engine entries.
        QTRY_COMPARE(view.boardModel()->rowCount(), 3);
        // The filter leaves 1 of 40 in the table, while the board below still shows all three
        // entries.
        QTest::keyClicks(view.filterField(), u"dana"_s);
        view.state()->setShowExpertise(true);
        auto *board = view.boardModel();
        QCOMPARE(view.contentArea()->objectName(), u"expertiseBoard"_s);
        QCOMPARE(board->rowCount(), 3);
        QCOMPARE(view.countText(), u"1 of 40"_s);
        // The summary is "<facts> fact(s) · <type>", with "fact" only for exactly 1; 0 takes the
        // plural.
        QCOMPARE(board->data(board->index(0), pages::ExpertiseListModel::SummaryRole).toString(), u"2 facts · project"_s);
        QCOMPARE(board->data(board->index(1), pages::ExpertiseListModel::SummaryRole).toString(), u"1 fact · person"_s);
        QCOMPARE(board->data(board->index(2), pages::ExpertiseListModel::SummaryRole).toString(), u"0 facts · place"_s);
        // Chips keep the engine's order and stop at four of the six. A null author reads
        // "unattributed", and AttributedRole gives a matching list with false at that spot.
        QCOMPARE(board->data(board->index(0), pages::ExpertiseListModel::ChipsRole).toStringList(),
                 (QStringList{u"u-42 · 5"_s, u"unattributed · 2"_s, u"u-7 · 1"_s, u"u-8 · 1"_s}));
        QCOMPARE(board->data(board->index(0), pages::ExpertiseListModel::AttributedRole).toList(),
                 (QVariantList{true, false, true, true}));
        // A contributor with no author key is unattributed as well.
        QCOMPARE(board->data(board->index(1), pages::ExpertiseListModel::ChipsRole).toStringList(), QStringList{u"unattributed · 1"_s});

        // The engine lists entities but fails the board: "Nothing attributed yet".
        m_rig->peer->route("GET", "/v1/entities/expertise", HttpResponse::text("nope", 500));
        QCoro::waitFor(view.state()->reload());
        QCOMPARE(board->rowCount(), 0);
        QCOMPARE(view.contentArea()->findChild<QLabel *>(u"title"_s)->text(), u"Nothing attributed yet"_s);
        QCOMPARE(view.state()->error(), std::nullopt);
    }

    // $OLVANE_BUILD_DIR/screenshots/pages/entities-{table,board,error}-<appearance>.png
    void screenshots()
    {
        const QString folder = olvane::test::screenshotFolder();
        // One pass for the light appearance and one for the dark, each saving three images.
        for (const bool dark : {false, true}) {
            const QString suffix = dark ? u"-dark.png"_s : u"-light.png"_s;
            ui::Appearance::instance().setOverride(dark);
            // Both routes are set again because the end of each pass swaps the list route for a
            // 503.
            m_rig->peer->route("GET", "/v1/entities", HttpResponse::json(entitiesJson(forty())));
            m_rig->peer->route("GET", "/v1/entities/expertise", HttpResponse::json(expertise));
            {
                EntitiesView view(m_rig->env());
                view.resize(1000, 620);
                view.show();
                QTRY_COMPARE(view.boardModel()->rowCount(), 3);
                // Selects Olvane so the table image shows a highlighted row.
                view.state()->toggleSelection(u"e03"_s);
                pagetest::settle();
                QVERIFY(view.grab().save(folder + u"/entities-table"_s + suffix));
                view.state()->setShowExpertise(true);
                QTest::qWait(300); // the switch's slide
                pagetest::settle();
                QVERIFY(view.grab().save(folder + u"/entities-board"_s + suffix));
            }
            // A 503 with body text gives the error image its message.
            m_rig->peer->route("GET", "/v1/entities", HttpResponse::text("engine restarting", 503));
            {
                EntitiesView view(m_rig->env());
                view.resize(1000, 520);
                view.show();
                QTRY_VERIFY(view.state()->error().has_value());
                pagetest::settle();
                QVERIFY(view.grab().save(folder + u"/entities-error"_s + suffix));
            }
        }
        // Clearing the override hands the appearance back to the system for any later test.
        ui::Appearance::instance().setOverride(std::nullopt);
    }

private:
    // Built fresh in init and destroyed in cleanup, so no test sees another's routes or recorded
    // requests.
    std::unique_ptr<pagetest::PageRig> m_rig;
};

QTEST_MAIN(EntitiesTest)
#include "tst_entities.moc"
