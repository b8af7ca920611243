/*
 * Qt Test suite for the memories page. Each test builds a fresh page rig whose fake peer answers
 * HTTP routes, constructs a MemoriesView against it, and drives it with simulated clicks, keys and
 * signals. It then checks the list area, toolbar, selection bar, confirmation panels and the
 * requests the peer received. init and cleanup recreate the rig for every test and empty the
 * shared modal stack, so a panel left open by one test cannot reach the next. Small helpers find
 * visible buttons by text, test whether a widget type is showing, read the last modal panel and
 * click list rows. A final test saves light and dark screenshots of the page.
 */
#include "pages/PageFakes.h"
#include "pages/memories/MemoriesBulkBar.h"
#include "pages/memories/MemoriesView.h"
#include "pages/memories/MemoryDetailView.h"
#include "pages/memories/MemoryFixtures.h"
#include "pages/memories/MemoryListModel.h"
#include "pages/memories/MemoryListView.h"
#include "pages/memories/NewMemorySheet.h"
#include "support/TestSupport.h"
#include "ui/Dialogs.h"
#include "ui/Fields.h"
#include "ui/LoadState.h"
#include "ui/MessageBanner.h"
#include "ui/Modal.h"
#include "ui/SmallViews.h"
#include "ui/ToolbarRow.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QtTest>

using namespace olvane;
using namespace olvane::memorytest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::MemoriesView;
using test::HttpResponse;

namespace {

// Returns the first descendant button, in findChildren order, whose text matches exactly and that
// would be visible if root were shown. It returns null when none matches, so tests can assert that
// a button is absent with a plain negation.
QAbstractButton *buttonNamed(QWidget *root, const QString &text)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(root) && button->text() == text)
            return button;
    }
    return nullptr;
}

// True when the area is itself a T, or when any descendant T would be visible if the area were
// shown. A T child that exists but is hidden does not count.
template<typename T>
bool shows(QWidget *area)
{
    if (qobject_cast<T *>(area))
        return true;
    const auto children = area->findChildren<T *>();
    return std::any_of(children.begin(), children.end(), [area](T *child) { return child->isVisibleTo(area); });
}

// Takes the content of the last item in the shared modal stack, or null when the stack is empty.
// Tests use it to find the panel a step just opened.
QWidget *topPanel()
{
    const auto &items = ui::ZELModalCenter::shared().items();
    return items.isEmpty() ? nullptr : items.last().content.data();
}

// Clicks the centre of the row's visual rectangle on the viewport, because item views receive
// mouse events through their viewport rather than the view itself. Modifiers default to none.
void clickRow(pages::MemoryListView *list, int row, Qt::KeyboardModifiers modifiers = {})
{
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
}

// Six memories with mixed statuses, tags, types and evergreen flags. Rows with tags make the
// toolbar show its Tag picker, and the screenshots get varied content.
QList<Memory> realisticRows()
{
    QList<Memory> rows{
        {u"mem-7f3a"_s, u"activated"_s, {u"work"_s, u"quick_capture"_s}},
        {u"mem-19bc"_s, u"generated"_s, {u"chatgpt_import"_s}},
        {u"mem-22d0"_s, u"merged"_s, {u"source:notes"_s}},
        {u"mem-31e8"_s, u"archived"_s},
        {u"mem-4a07"_s, u"activated"_s, {u"work"_s}},
        {u"mem-5b66"_s, u"generated"_s},
    };
    rows[0].content = u"Quarterly review moved to Thursday at 10:00; bring the retention numbers."_s;
    rows[1].content = u"Prefers answers in short paragraphs with code first, explanation after. Dislikes bullet lists for "
                      u"anything under five items and wants links to the official documentation whenever possible."_s;
    // Only some rows set a type or the evergreen flag; the rest keep the defaults Memory gives
    // them.
    rows[1].type = u"procedural"_s;
    rows[2].content = u"The staging database lives in eu-west-1."_s;
    rows[2].type = u"fact"_s;
    rows[2].evergreen = true;
    rows[3].content = u"Call with Dana about the onboarding flow: she wants the import step before the client setup."_s;
    rows[3].type = u"episodic"_s;
    rows[4].content = u"Deploys happen from the release branch only, never from main, and need two approvals."_s;
    rows[4].evergreen = true;
    rows[5].content = u"Favourite editor theme: a dark one with low contrast comments."_s;
    return rows;
}

} // namespace

class MemoriesViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Resources load once for the whole run. The relative-time clock is pinned to one fixed
    // instant, so times rendered in rows and screenshots stay the same between runs.
    void initTestCase()
    {
        ui::initResources();
        ui::RelativeTimeText::setClock([] { return QDateTime(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC); });
    }
    void init()
    {
        // Each test gets a new rig. Author lookups are served from the fixtures unless a test
        // routes its own answer.
        m_rig = std::make_unique<pagetest::PageRig>();
        serveAuthors(*m_rig->peer);
    }
    void cleanup()
    {
        // Emptying the modal stack and settling before the rig is destroyed stops panels from one
        // test staying open into the next.
        ui::ZELModalCenter::shared().setItems({});
        pagetest::settle();
        m_rig.reset();
    }

    // Progress only while nothing is listed; the error state with Retry; "No Memories"; the rows.
    void listAreaStates()
    {
        // The 300 ms delay keeps the load in progress long enough to see the spinner before the
        // empty answer arrives.
        m_rig->peer->route("GET", "/v1/memories", HttpResponse::json("[]").after(300ms));
        MemoriesView view(m_rig->env());
        view.resize(1100, 700);
        view.show();
        QTRY_VERIFY(view.state()->loadInProgress());
        QVERIFY(shows<ui::ZelSpinner>(view.listArea()));
        QTRY_VERIFY(!view.state()->loadInProgress());
        // An empty array ends in the "No Memories" state, not an empty list.
        QVERIFY(shows<ui::EmptyStateView>(view.listArea()));

        // A 500 answer gives the error state with its Retry button and a message label.
        m_rig->peer->route("GET", "/v1/memories", HttpResponse::text("engine down", 500));
        QCoro::waitFor(view.state()->reload());
        QVERIFY(shows<ui::ErrorStateView>(view.listArea()));
        QVERIFY(buttonNamed(view.listArea(), u"Retry"_s));
        auto *message = view.listArea()->findChild<QLabel *>();
        QVERIFY(message);

        // The route changes before Retry is clicked, so the retried load returns three rows and
        // the list replaces the error state.
        serveList(*m_rig->peer, numbered(3));
        QTest::mouseClick(buttonNamed(view.listArea(), u"Retry"_s), Qt::LeftButton);
        QTRY_VERIFY(shows<pages::MemoryListView>(view.listArea()));
        QCOMPARE(view.listModel()->memoryCount(), 3);

        // A load over listed rows keeps them on screen, and a failed one says nothing.
        m_rig->peer->route("GET", "/v1/memories", HttpResponse::text("engine down", 500).after(200ms));
        view.state()->reload();
        QTRY_VERIFY(view.state()->loadInProgress());
        QVERIFY(shows<pages::MemoryListView>(view.listArea()));
        QTRY_VERIFY(!view.state()->loadInProgress());
        QVERIFY(shows<pages::MemoryListView>(view.listArea()));
        QVERIFY(!view.listBanner()->isVisibleTo(&view));
    }

    void toolbar()
    {
        serveList(*m_rig->peer, numbered(2));
        MemoriesView view(m_rig->env());
        view.resize(1300, 700);
        view.show();
        QTRY_VERIFY(!view.state()->loadInProgress());
        // Two untagged rows at 1300 px wide give a single-line toolbar with no Tag picker and no
        // clear button.
        QVERIFY2(!view.showsTagPicker(), "no tags, no Tag picker");
        QVERIFY(!view.toolbar()->isTwoLines());
        QVERIFY(!view.searchField()->clearButton()->isVisibleTo(&view));

        serveList(*m_rig->peer, realisticRows());
        QCoro::waitFor(view.state()->reload());
        QVERIFY(view.showsTagPicker());
        // At 640 px the toolbar wraps onto two lines. Its height must equal heightForWidth so the
        // layout reserves room for the wrapped row.
        view.resize(640, 700);
        QTRY_VERIFY(view.toolbar()->isTwoLines());
        QCOMPARE(view.toolbar()->height(), view.toolbar()->heightForWidth(view.toolbar()->width()));

        // Typing shows the clear button; the clear button lists at once.
        QTest::keyClicks(view.searchField()->field(), u"deploy"_s);
        QCOMPARE(view.state()->query(), u"deploy"_s);
        QVERIFY(view.searchField()->clearButton()->isVisibleTo(&view));
        // Requests are cleared first, so the single GET counted afterwards can only come from the
        // clear button.
        m_rig->peer->clearRequests();
        QTest::mouseClick(view.searchField()->clearButton(), Qt::LeftButton);
        QCOMPARE(view.state()->query(), QString());
        QTRY_COMPARE(m_rig->peer->requests("GET", "/v1/memories").size(), 1);
    }

    // A tap opens the detail panel; in selection mode it checks instead.
    void tapsAndSelection()
    {
        serveList(*m_rig->peer, numbered(3));
        // The audit route answers for m1, the row this test opens.
        m_rig->peer->route("GET", "/v1/audit/m1", HttpResponse::json("[]"));
        MemoriesView view(m_rig->env());
        view.resize(1100, 700);
        view.show();
        QTRY_COMPARE(view.listModel()->memoryCount(), 3);

        // Row 1 carries id m1. A tap outside selection mode selects it, opens a MemoryDetailView
        // and marks the row as open.
        clickRow(view.list(), 1);
        QCOMPARE(view.state()->selected()->id, u"m1"_s);
        QVERIFY(qobject_cast<pages::MemoryDetailView *>(topPanel()));
        QVERIFY(view.listModel()->isOpen(1));
        // zelDismiss returns a callable; calling it closes the panel, and the selection goes with
        // it.
        ui::zelDismiss(topPanel())();
        QCOMPARE(view.state()->selected(), std::nullopt);

        QTest::mouseClick(buttonNamed(&view, u"Select"_s), Qt::LeftButton);
        QVERIFY(buttonNamed(&view, u"Done"_s));
        QVERIFY(view.bulkBar()->isVisible());
        // In selection mode, taps toggle checks instead: rows 0 and 2 become checked, nothing is
        // selected and no panel opens.
        clickRow(view.list(), 0);
        clickRow(view.list(), 2);
        QCOMPARE(view.state()->selectedIds(), (QSet<QString>{u"m0"_s, u"m2"_s}));
        QCOMPARE(view.state()->selected(), std::nullopt);
        QCOMPARE(topPanel(), nullptr);
        QCOMPARE(view.bulkBar()->findChild<QLabel *>(u"bulkCount"_s)->text(), u"2 selected"_s);
        QVERIFY2(!buttonNamed(view.bulkBar(), u"Edit"_s), "Edit only with exactly one checked");
        QVERIFY(buttonNamed(view.bulkBar(), u"Select all"_s));
        // Tapping row 2 again unchecks it and leaves one checked row, which brings up Edit.
        clickRow(view.list(), 2);
        QVERIFY(buttonNamed(view.bulkBar(), u"Edit"_s));
        // Select all checks every row, and the button then reads Deselect all.
        QTest::mouseClick(buttonNamed(view.bulkBar(), u"Select all"_s), Qt::LeftButton);
        QVERIFY(buttonNamed(view.bulkBar(), u"Deselect all"_s));

        QTest::mouseClick(buttonNamed(&view, u"Done"_s), Qt::LeftButton);
        QVERIFY(view.state()->selectedIds().isEmpty());
        QVERIFY(!view.bulkBar()->isVisible());
    }

    // Ctrl+A and Delete/Backspace act only in selection mode; a text field keeps its own Ctrl+A.
    void keyboardCommands()
    {
        serveList(*m_rig->peer, numbered(3));
        // Requests with no route, such as the DELETEs below, get an empty JSON object.
        m_rig->peer->setFallback([](const test::HttpRequest &) { return HttpResponse::json("{}"); });
        serveList(*m_rig->peer, numbered(3));
        serveAuthors(*m_rig->peer);
        MemoriesView view(m_rig->env());
        view.resize(1100, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTRY_COMPARE(view.listModel()->memoryCount(), 3);
        view.list()->setFocus();

        // Outside selection mode, neither key checks rows or sends a DELETE.
        QTest::keyClick(view.list(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view.list(), Qt::Key_Delete);
        QVERIFY(view.state()->selectedIds().isEmpty());
        QVERIFY(m_rig->peer->requests("DELETE", "/v1/memories/m0").isEmpty());

        view.state()->setSelectionMode(true);
        // Even in selection mode, Ctrl+A inside the search field selects the field's text rather
        // than the rows.
        QTest::keyClicks(view.searchField()->field(), u"abc"_s);
        view.searchField()->field()->setFocus();
        QTest::keyClick(view.searchField()->field(), Qt::Key_A, Qt::ControlModifier);
        QVERIFY(view.state()->selectedIds().isEmpty());
        QCOMPARE(view.searchField()->field()->selectedText(), u"abc"_s);
        // Clearing the search starts a new load; the test waits for it so the reload cannot
        // overlap the steps below.
        view.state()->clearSearch();
        QTRY_VERIFY(!view.state()->loadInProgress());

        view.list()->setFocus();
        QTest::keyClick(view.list(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(view.state()->selectedIds().size(), 3);
        // Backspace deletes all three checked rows. The test waits for the last DELETE and for the
        // bulk action to finish before checking that no panel opened.
        QTest::keyClick(view.list(), Qt::Key_Backspace);
        QTRY_COMPARE(m_rig->peer->requests("DELETE", "/v1/memories/m2").size(), 1);
        QTRY_VERIFY(!view.state()->bulkBusy());
        QCOMPARE(topPanel(), nullptr); // no confirmation for a bulk delete
    }

    void deleteConfirmationAndBanner()
    {
        serveList(*m_rig->peer, numbered(2));
        // Only m0's DELETE fails, with 423, so the banner text can be checked word for word.
        m_rig->peer->route("DELETE", "/v1/memories/m0", HttpResponse::text("memory is locked", 423));
        MemoriesView view(m_rig->env());
        view.resize(1100, 700);
        view.show();
        QTRY_COMPARE(view.listModel()->memoryCount(), 2);

        // Emitting the list's deleteRequested signal asks to delete row 0 without going through
        // the row menu; a confirmation panel must open, and Cancel must send nothing.
        Q_EMIT view.list()->deleteRequested(view.state()->displayItems().at(0));
        auto *confirm = qobject_cast<ui::DialogPanel *>(topPanel());
        QVERIFY(confirm);
        QTest::mouseClick(buttonNamed(confirm, u"Cancel"_s), Qt::LeftButton);
        pagetest::settle();
        QVERIFY(m_rig->peer->requests("DELETE", "/v1/memories/m0").isEmpty());

        Q_EMIT view.list()->deleteRequested(view.state()->displayItems().at(0));
        confirm = qobject_cast<ui::DialogPanel *>(topPanel());
        QVERIFY(confirm);
        QVERIFY(confirm->findChildren<QLabel *>().size() >= 2);
        // Confirming sends the DELETE. The 423 answer appears as "HTTP 423: memory is locked" in
        // the list banner, and the row count stays 2.
        QTest::mouseClick(buttonNamed(confirm, u"Delete"_s), Qt::LeftButton);
        QTRY_VERIFY(view.listBanner()->isVisibleTo(&view));
        QCOMPARE(view.listBanner()->message(), std::optional<QString>(u"HTTP 423: memory is locked"_s));
        QCOMPARE(view.listModel()->memoryCount(), 2);
        // The next load takes the sentence away.
        QCoro::waitFor(view.state()->reload());
        QVERIFY(!view.listBanner()->isVisibleTo(&view));
    }

    // The row menu keeps the memory that was right-clicked: a reload before "Delete" is chosen
    // neither moves the delete to another memory nor reads past the end of the rows.
    void rowMenuKeepsItsMemory_data()
    {
        // In the first case, a new memory inserted at the top moves m2 from row 2 to row 3. In the
        // second, one row remains, so index 2 lies past the end.
        QTest::addColumn<QStringList>("reloaded");
        QTest::newRow("another memory in its row") << QStringList{u"new"_s, u"m0"_s, u"m1"_s, u"m2"_s};
        QTest::newRow("fewer rows") << QStringList{u"m0"_s};
    }
    void rowMenuKeepsItsMemory()
    {
        QFETCH(QStringList, reloaded);
        serveList(*m_rig->peer, numbered(3));
        m_rig->peer->setFallback([](const test::HttpRequest &) { return HttpResponse::json("{}"); });
        MemoriesView view(m_rig->env());
        view.resize(1100, 700);
        view.show();
        QTRY_COMPARE(view.listModel()->memoryCount(), 3);

        // The menu is opened on row 2, which holds m2, and is then found as a child of the list.
        const QRect row = view.list()->visualRect(view.listModel()->index(2, 0));
        Q_EMIT view.list()->customContextMenuRequested(row.center());
        auto *menu = view.list()->findChild<QMenu *>();
        QVERIFY(menu);

        QList<Memory> rows;
        for (const QString &id : reloaded)
            rows.append(Memory{id});
        serveList(*m_rig->peer, rows);
        QCoro::waitFor(view.state()->reload());
        QCOMPARE(view.listModel()->memoryCount(), reloaded.size());

        m_rig->peer->clearRequests();
        // The menu's first action asks for the delete. The pending delete must still name m2 after
        // the reload changed the rows.
        menu->actions().constFirst()->trigger();
        QCOMPARE(view.state()->pendingDelete()->id, u"m2"_s);
        QCoro::waitFor(view.state()->confirmDelete());
        QCOMPARE(m_rig->peer->requests("DELETE", "/v1/memories/m2").size(), 1);
        // Every DELETE sent must target m2, which proves the reload did not move the delete to
        // another memory.
        for (const auto &request : m_rig->peer->requests())
            QVERIFY2(request.method != "DELETE" || request.target == "/v1/memories/m2", request.target.constData());
    }

    // The row paints its author chip and its evergreen glyph.
    void rowsPaintWhatTheyCarry()
    {
        auto rows = numbered(1);
        serveList(*m_rig->peer, rows);
        // An empty authors map gives a row without an author chip, as the baseline image.
        m_rig->peer->route("POST", "/v1/memories/authors/lookup", HttpResponse::json(R"({"authors":{}})"));
        MemoriesView view(m_rig->env());
        view.resize(900, 400);
        view.show();
        QTRY_COMPARE(view.listModel()->memoryCount(), 1);
        pagetest::settle();
        const QImage plain = view.list()->viewport()->grab().toImage();

        serveAuthors(*m_rig->peer);
        QCoro::waitFor(view.state()->reload());
        const QImage withAuthor = view.list()->viewport()->grab().toImage();
        // Comparing grabbed pixels proves the author chip is actually painted, beyond being stored
        // in the model.
        QVERIFY(plain != withAuthor);

        rows[0].evergreen = true;
        serveList(*m_rig->peer, rows);
        QCoro::waitFor(view.state()->reload());
        // Marking the same row evergreen must change the painting again.
        QVERIFY(view.list()->viewport()->grab().toImage() != withAuthor);
    }

    // Pictures for people to look at: $OLVANE_BUILD_DIR/screenshots/pages/memories-*.png.
    void screenshots()
    {
        const QString folder = olvane::test::screenshotFolder();
        // One pass each for light and dark, forced through the appearance override.
        for (const bool dark : {false, true}) {
            const QString suffix = dark ? u"-dark.png"_s : u"-light.png"_s;
            ui::Appearance::instance().setOverride(dark);
            serveList(*m_rig->peer, realisticRows());
            // The authors map is keyed by memory id, giving three of the six rows an author.
            m_rig->peer->route("POST", "/v1/memories/authors/lookup",
                               HttpResponse::json(R"({"authors":{"mem-7f3a":"user:dana","mem-22d0":"agent:codex","mem-4a07":"user:lee"}})"));
            {
                MemoriesView view(m_rig->env());
                view.resize(1100, 720);
                view.show();
                QTRY_VERIFY(!view.state()->loadInProgress());
                // Row 2 is selected for the list shot. Emptying the modal stack right after keeps
                // any panel that selecting opened out of the picture.
                view.state()->setSelected(view.state()->displayItems().at(2));
                ui::ZELModalCenter::shared().setItems({});
                pagetest::settle();
                QVERIFY(view.grab().save(folder + u"/memories-list"_s + suffix));

                // Clearing the selection and checking rows 0 and 3 in selection mode gives the
                // bulk-bar shot.
                view.state()->setSelected(std::nullopt);
                view.state()->setSelectionMode(true);
                view.state()->toggleCheck(view.state()->displayItems().at(0));
                view.state()->toggleCheck(view.state()->displayItems().at(3));
                pagetest::settle();
                QVERIFY(view.grab().save(folder + u"/memories-selection"_s + suffix));

                // The narrow shot keeps the same checked state at 640 px wide.
                view.resize(640, 720);
                pagetest::settle();
                QVERIFY(view.grab().save(folder + u"/memories-narrow"_s + suffix));
            }
            {
                m_rig->peer->route("GET", "/v1/memories", HttpResponse::json("[]"));
                MemoriesView view(m_rig->env());
                view.resize(1100, 520);
                view.show();
                QTRY_VERIFY(!view.state()->loadInProgress());
                pagetest::settle();
                QVERIFY(view.grab().save(folder + u"/memories-empty"_s + suffix));
                // A dropped response makes the next load fail, which gives the error shot.
                m_rig->peer->route("GET", "/v1/memories", HttpResponse::drop());
                QCoro::waitFor(view.state()->reload());
                pagetest::settle();
                QVERIFY(view.grab().save(folder + u"/memories-error"_s + suffix));
            }
            {
                // The sheet is shown on its own, with content and comma-separated tags typed in.
                pages::NewMemorySheet sheet(m_rig->env());
                sheet.show();
                QTest::keyClicks(sheet.contentEditor(), u"The staging database lives in eu-west-1."_s);
                QTest::keyClicks(sheet.tagsField(), u"infra, staging"_s);
                pagetest::settle();
                QVERIFY(sheet.grab().save(folder + u"/memories-new"_s + suffix));
            }
        }
        // Resetting the override returns later tests to the default appearance.
        ui::Appearance::instance().setOverride(std::nullopt);
    }

private:
    // Created in init and reset in cleanup; the views each test builds take their environment from
    // it.
    std::unique_ptr<pagetest::PageRig> m_rig;
};

// QTEST_MAIN supplies main. The moc include is needed because this Q_OBJECT class is declared in a
// .cpp file.
QTEST_MAIN(MemoriesViewTest)
#include "tst_memoriesview.moc"
