/*
 * Qt Test suite for the memory blocks page, run against a fake engine peer from the page rig. Each
 * test serves block lists on the peer's routes, builds a MemoryBlocksView over a shared
 * BlockDrafts, and drives it through its list model, its load state, the new-block sheet and the
 * editor panel. The sheet and the editor are pushed onto the shared ZELModalCenter stack, so the
 * helpers read the topmost item there to find the open panel. init gives every test a fresh rig
 * and drafts, and cleanup empties the modal stack before either is destroyed. The screenshot test
 * writes PNGs of the list and the empty page in light and dark appearance.
 */
#include "pages/PageFakes.h"
#include "pages/memories/BlockFixtures.h"

#include "pages/memories/BlockDrafts.h"
#include "pages/memories/BlockListModel.h"
#include "pages/memories/BlockRowDelegate.h"
#include "pages/memories/MemoryBlockEditorView.h"
#include "pages/memories/MemoryBlocksView.h"
#include "pages/memories/NewBlockSheet.h"
#include "ui/LoadState.h"
#include "ui/MessageBanner.h"
#include "ui/Modal.h"
#include "ui/RecordListView.h"
#include "ui/SmallViews.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <QtTest>

using namespace olvane;
using namespace olvane::blocktest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::MemoryBlocksView;
using test::HttpResponse;

namespace {

// Only buttons visible relative to root are matched, so a hidden button with the same text from
// another state of the page is skipped; returns null when no visible button has exactly this text.
QAbstractButton *buttonNamed(QWidget *root, const QString &text)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(root) && button->text() == text)
            return button;
    }
    return nullptr;
}

// The content of the last item on the shared modal stack is the panel pushed most recently; null
// when the stack is empty, which the tests use to check that no sheet or editor is open.
QWidget *topPanel()
{
    const auto &items = ui::ZELModalCenter::shared().items();
    return items.isEmpty() ? nullptr : items.last().content.data();
}

// Names in model row order, which is the order the list shows them in.
QStringList listedNames(const pages::BlockListModel *model)
{
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->blockAt(row).name);
    return names;
}

// Whether the colour fills at least `area` pixels of the rectangle (more than antialiased edges do).
bool hasColour(const QImage &image, const QRect &rect, const QColor &colour, int area = 6, int tolerance = 12)
{
    // A pixel counts when each of its red, green and blue channels is within tolerance of the
    // colour; alpha is ignored. For example, a pixel of (120, 200, 80) matches (110, 205, 90) at
    // tolerance 12, because the differences are 10, 5 and 10.
    int found = 0;
    // Both bounds are inclusive: QRect's bottom() and right() are the last row and column inside
    // the rectangle.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor px = image.pixelColor(x, y);
            if (qAbs(px.red() - colour.red()) <= tolerance && qAbs(px.green() - colour.green()) <= tolerance
                && qAbs(px.blue() - colour.blue()) <= tolerance)
                ++found;
        }
    }
    return found >= area;
}

// The four canonical blocks plus a disabled block at position 4 and an enabled one at position 5,
// giving the six rows the screenshot test waits for.
QList<model::MemoryBlock> realisticBlocks()
{
    QList<model::MemoryBlock> blocks = canonicalBlocks();
    auto notes = block(u"my notes"_s, 4, u"Standing notes for every session: prefer small commits; run the tests before pushing."_s);
    notes.enabled = false;
    blocks.append(notes);
    blocks.append(block(u"project:acme"_s, 5, u"ACME rollout: the migration runs on Fridays, never during the quarter close."_s));
    return blocks;
}

} // namespace

class MemoryBlocksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The relative-time clock is pinned so that times rendered on the rows do not depend on
        // when the test runs.
        ui::initResources();
        ui::RelativeTimeText::setClock([] { return QDateTime(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC); });
    }
    void init()
    {
        // A fresh rig and drafts for each test, so routes, recorded requests and kept drafts never
        // carry over from one test to the next.
        m_rig = std::make_unique<pagetest::PageRig>();
        m_drafts = std::make_unique<pages::BlockDrafts>();
    }
    void cleanup()
    {
        // The modal stack is emptied and pending events processed first, because the panels on it
        // still use the drafts; only then are the drafts and the rig destroyed.
        ui::ZELModalCenter::shared().setItems({});
        pagetest::settle();
        m_drafts.reset();
        m_rig.reset();
    }

    // Position first, then the name by code point (upper case before lower case), the engine's
    // order kept between equal blocks; each row's preview and title.
    void rowsInDisplayOrder()
    {
        // Two blocks share a name and a position, so only the engine's order can decide between
        // them.
        auto firstTwin = block(u"twin"_s, 2, u"first"_s);
        auto secondTwin = block(u"twin"_s, 2, u"second"_s);
        // A distinct id keeps the twins as two different blocks rather than one block listed
        // twice.
        secondTwin.id = u"id-twin-2"_s;
        serveBlocks(*m_rig->peer, {block(u"alpha"_s, 1), firstTwin, block(u"Zeta"_s, 1), block(u"last"_s, 9),
                                   block(u"beta"_s, -1), secondTwin});
        pages::BlockDrafts &drafts = *m_drafts;
        MemoryBlocksView view(m_rig->env(), &drafts);
        // The tester watches the list model for the whole test and fails it through QtTest if a
        // row or signal breaks the item-model contract.
        QAbstractItemModelTester tester(view.listModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        view.resize(900, 600);
        view.show();
        // Loading is asynchronous, so the check retries until all six rows have arrived.
        QTRY_COMPARE(view.listModel()->rowCount(), 6);
        // beta's position -1 puts it first; Zeta and alpha share position 1, and 'Z' (U+005A)
        // sorts before 'a' (U+0061); the twins at 2 follow, and last at 9 comes at the end.
        QCOMPARE(listedNames(view.listModel()), (QStringList{u"beta"_s, u"Zeta"_s, u"alpha"_s, u"twin"_s, u"twin"_s, u"last"_s}));
        // Row 3 is the twin served first, so the engine's order survives between equal blocks.
        QCOMPARE(view.listModel()->blockAt(3).content, u"first"_s);
        // With rows loaded, the content area is the list itself rather than an empty or an error
        // view.
        QCOMPARE(view.contentArea(), view.list());

        // Empty content gets a placeholder, and a line break in a preview becomes a single space.
        QCOMPARE(pages::BlockRowDelegate::previewText(QString()), u"Empty — click to add content"_s);
        QCOMPARE(pages::BlockRowDelegate::previewText(u"two\nlines"_s), u"two lines"_s);
        QCOMPARE(view.listModel()->data(view.listModel()->index(1), Qt::DisplayRole).toString(), u"Zeta"_s);
        // The title capitalises each word of the name.
        QCOMPARE(block(u"my notes"_s, 0).title(), u"My Notes"_s);
        QCOMPARE(block(u"my notes"_s, 0).icon(), u"doc.text"_s);
    }

    // The green evergreen mark on every row, the "disabled" tag's pill only on a disabled block.
    void rowMarks()
    {
        auto off = block(u"off"_s, 1, u"kept but not injected"_s);
        off.enabled = false;
        serveBlocks(*m_rig->peer, {block(u"on"_s, 0, u"injected"_s), off, block(u"empty"_s, 2)});
        pages::BlockDrafts &drafts = *m_drafts;
        MemoryBlocksView view(m_rig->env(), &drafts);
        view.resize(700, 400);
        // Hover is turned off so that no row is painted with a hover highlight that would change
        // the sampled colours.
        view.list()->viewport()->setAttribute(Qt::WA_Hover, false);
        view.show();
        QTRY_COMPARE(view.listModel()->rowCount(), 3);
        pagetest::settle();
        // The whole page: the list itself is transparent over the page's fill.
        const QImage image = view.grab().toImage();
        // The grabbed image is in device pixels while visualRect is in logical ones, so each
        // rectangle is scaled by the ratio: at ratio 2, a 100×40 rect at (10, 20) becomes 200×80
        // at (20, 40).
        const qreal ratio = image.devicePixelRatio();
        const QColor green = ui::ZEL::okGreen.resolve(view.list());
        const QColor pill = ui::ZEL::bgPill.resolve(view.list());
        for (int row = 0; row < 3; ++row) {
            QRect r = view.list()->visualRect(view.listModel()->index(row));
            // visualRect is in the viewport's coordinates; the image is of the whole view, so the
            // rectangle is mapped there first.
            r.moveTopLeft(view.list()->viewport()->mapTo(&view, r.topLeft()));
            const QRect scaled(r.topLeft() * ratio, r.size() * ratio);
            // The mark is small and antialiased, so 3 pixels within 40 per channel are enough.
            QVERIFY2(hasColour(image, scaled, green, 3, 40), qPrintable(u"row %1 lacks the evergreen mark"_s.arg(row)));
            // The pill is a solid fill, so it needs 60 pixels at tolerance 1; sorted by position
            // the rows are on, off and empty, so only row 1 may show it.
            QVERIFY2(hasColour(image, scaled, pill, 60, 1) == (row == 1), qPrintable(u"row %1"_s.arg(row)));
        }
    }

    // Nothing is created until "Seed canonical blocks" is pressed; then the seeded rows are listed.
    void emptyEngineOffersSeed()
    {
        serveBlocks(*m_rig->peer, {});
        // The seed route is ready from the start, so an early seed request would be recorded and
        // caught below.
        m_rig->peer->route("POST", "/v1/blocks/seed", HttpResponse::json(R"({"created":4})"));
        pages::BlockDrafts &drafts = *m_drafts;
        MemoryBlocksView view(m_rig->env(), &drafts);
        view.resize(900, 600);
        view.show();
        // One reload started and none still loading means the first load has finished.
        QTRY_VERIFY(!view.state()->loading() && view.state()->reloadsStarted() == 1);
        auto *empty = view.contentArea()->findChild<ui::EmptyStateView *>();
        QVERIFY(empty);
        QVERIFY(view.contentArea()->findChild<QLabel *>());
        QStringList texts;
        for (QLabel *label : view.contentArea()->findChildren<QLabel *>())
            texts.append(label->text());
        QVERIFY(texts.contains(u"Creates the soul, facts, persona and project blocks."_s));
        QVERIFY(m_rig->peer->requests("POST", "/v1/blocks/seed").isEmpty());

        // The four canonical blocks are served before the click, so the reload after seeding finds
        // them.
        serveBlocks(*m_rig->peer, canonicalBlocks());
        QTest::mouseClick(buttonNamed(view.contentArea(), u"Seed canonical blocks"_s), Qt::LeftButton);
        QTRY_COMPARE(view.listModel()->rowCount(), 4);
        QCOMPARE(m_rig->peer->requests("POST", "/v1/blocks/seed").size(), 1);
        // The seed request carries no body.
        QVERIFY(m_rig->peer->requests("POST", "/v1/blocks/seed").first().body.isEmpty());
        QCOMPARE(listedNames(view.listModel()), (QStringList{u"soul"_s, u"facts"_s, u"persona"_s, u"project"_s}));
    }

    // A failed first load shows the engine's words and "Retry"; a failed reload over rows says nothing.
    void loadFailures()
    {
        // The failure text is built from the status and the response body, as the comparison below
        // shows.
        m_rig->peer->route("GET", "/v1/blocks", HttpResponse::text("engine down", 500));
        pages::BlockDrafts &drafts = *m_drafts;
        MemoryBlocksView view(m_rig->env(), &drafts);
        view.resize(900, 600);
        view.show();
        QTRY_VERIFY(view.contentArea()->findChild<ui::ErrorStateView *>());
        QCOMPARE(view.state()->failure(), u"HTTP 500: engine down"_s);

        // A good list is served before Retry, so the retried load succeeds and replaces the error
        // view with the list.
        serveBlocks(*m_rig->peer, canonicalBlocks());
        QTest::mouseClick(buttonNamed(view.contentArea(), u"Retry"_s), Qt::LeftButton);
        QTRY_COMPARE(view.contentArea(), view.list());
        QCOMPARE(view.listModel()->rowCount(), 4);

        m_rig->peer->route("GET", "/v1/blocks", HttpResponse::text("engine down", 500));
        // The reload is awaited directly, so every check below runs after it has failed.
        QCoro::waitFor(view.state()->loadKeeping(std::nullopt));
        QCOMPARE(view.contentArea(), view.list());
        QCOMPARE(view.listModel()->rowCount(), 4);
        QVERIFY(!view.banner()->isVisibleTo(&view));
    }

    // A created block is selected by the name the sheet reported, and its editor opens; a name the
    // reload lacks opens nothing. The sheet refuses a name the page lists.
    void creationOpensEditor()
    {
        serveBlocks(*m_rig->peer, canonicalBlocks());
        pages::BlockDrafts &drafts = *m_drafts;
        MemoryBlocksView view(m_rig->env(), &drafts);
        view.resize(900, 600);
        view.show();
        QTRY_COMPARE(view.listModel()->rowCount(), 4);

        view.openNewBlockSheet();
        auto *sheet = qobject_cast<pages::NewBlockSheet *>(topPanel());
        QVERIFY(sheet);
        // soul is one of the canonical blocks already listed, so create must refuse it before any
        // PUT is sent.
        QTest::keyClicks(sheet->nameField(), u"soul"_s);
        QCoro::waitFor(sheet->state()->create());
        QCOMPARE(sheet->state()->error(), u"A block named “soul” already exists — open it from the list to edit it."_s);
        QVERIFY(m_rig->peer->requests("PUT", "/v1/blocks/soul").isEmpty());

        // The reload lacks the block the sheet created: nothing is selected.
        m_rig->peer->setFallback([](const test::HttpRequest &) { return HttpResponse::json(json(block(u"x"_s, 9))); });
        sheet->nameField()->setText(u"missing"_s);
        QCoro::waitFor(sheet->state()->create());
        // The second GET is the reload that follows the creation.
        QTRY_COMPARE(m_rig->peer->requests("GET", "/v1/blocks").size(), 2);
        QTRY_VERIFY(!view.state()->loading());
        QCOMPARE(view.state()->selected(), std::nullopt);
        pagetest::settle();
        // The sheet has closed and no editor took its place.
        QCOMPARE(topPanel(), nullptr);

        // The block at position 4 sorts after the four canonical ones, so it becomes row 4.
        serveBlocks(*m_rig->peer, canonicalBlocks() << block(u"notes"_s, 4, u"new"_s));
        view.openNewBlockSheet();
        sheet = qobject_cast<pages::NewBlockSheet *>(topPanel());
        QTest::keyClicks(sheet->nameField(), u"notes"_s);
        QCoro::waitFor(sheet->state()->create());
        QTRY_VERIFY(view.state()->selected().has_value());
        QCOMPARE(view.state()->selected()->name, u"notes"_s);
        auto *editor = qobject_cast<pages::MemoryBlockEditorView *>(topPanel());
        QVERIFY(editor);
        QCOMPARE(editor->state()->block().name, u"notes"_s);
        // The list marks the created block's row as selected through the model's SelectedRole.
        QVERIFY(view.listModel()->data(view.listModel()->index(4), pages::BlockListModel::SelectedRole).toBool());
    }

    // Saving keeps the same editor open and its row selected; deleting closes it before the reload;
    // closing without saving does not reload.
    void editorCallbacks()
    {
        serveBlocks(*m_rig->peer, canonicalBlocks());
        pages::BlockDrafts &drafts = *m_drafts;
        MemoryBlocksView view(m_rig->env(), &drafts);
        view.resize(900, 600);
        view.show();
        QTRY_COMPARE(view.listModel()->rowCount(), 4);

        // Clicking the centre of row 1 opens the editor on facts, the second canonical block.
        QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, view.list()->visualRect(view.listModel()->index(1)).center());
        auto *editor = qobject_cast<pages::MemoryBlockEditorView *>(topPanel());
        QVERIFY(editor);
        QCOMPARE(editor->state()->block().name, u"facts"_s);

        auto saved = canonicalBlocks().at(1);
        saved.content = u"Lives in Porto."_s;
        saved.updatedAt = u"2026-12-12T11:00:00Z"_s;
        // The PUT answers with the saved block, and the next GET lists it in place of the old
        // facts block.
        m_rig->peer->route("PUT", "/v1/blocks/facts", HttpResponse::json(json(saved)));
        auto reloaded = canonicalBlocks();
        reloaded[1] = saved;
        serveBlocks(*m_rig->peer, reloaded);
        editor->state()->setDraft(u"Lives in Porto."_s);
        // The count taken before the save proves that exactly one reload follows it.
        const int loadsBefore = m_rig->peer->requests("GET", "/v1/blocks").size();
        QCoro::waitFor(editor->state()->save());
        QTRY_COMPARE(m_rig->peer->requests("GET", "/v1/blocks").size(), loadsBefore + 1);
        QTRY_VERIFY(!view.state()->loading());
        // The very same editor object is still on top, not a new panel.
        QCOMPARE(topPanel(), editor);
        QCOMPARE(view.state()->selected(), saved);
        QCOMPARE(view.listModel()->blockAt(1).content, u"Lives in Porto."_s);
        QVERIFY(view.listModel()->data(view.listModel()->index(1), pages::BlockListModel::SelectedRole).toBool());

        // Close without saving: nothing is reloaded.
        const int loadsAfterSave = m_rig->peer->requests("GET", "/v1/blocks").size();
        // zelDismiss returns a callable, and calling it dismisses the panel.
        ui::zelDismiss(editor)();
        pagetest::settle();
        QCOMPARE(view.state()->selected(), std::nullopt);
        // The 50 ms wait gives an unwanted reload time to show up in the recorded requests.
        QTest::qWait(50);
        QCOMPARE(m_rig->peer->requests("GET", "/v1/blocks").size(), loadsAfterSave);

        // Delete: the panel is gone before the list comes back.
        view.state()->setSelected(view.listModel()->blockAt(3));
        // Selecting a block opens its editor, as after the click on row 1.
        editor = qobject_cast<pages::MemoryBlockEditorView *>(topPanel());
        QVERIFY(editor);
        m_rig->peer->route("DELETE", "/v1/blocks/project", HttpResponse::json("{}"));
        serveBlocks(*m_rig->peer, reloaded.first(3));
        // The GET is delayed by 200 ms, so the checks below can see the panel already gone while
        // the old rows are still listed.
        m_rig->peer->route("GET", "/v1/blocks", HttpResponse::json(listJson(reloaded.first(3))).after(200ms));
        QCoro::waitFor(editor->state()->deleteBlock());
        QCOMPARE(view.state()->selected(), std::nullopt);
        pagetest::settle();
        QCOMPARE(topPanel(), nullptr);
        // Still four rows: the panel closed before the reload arrived.
        QCOMPARE(view.listModel()->rowCount(), 4);
        QTRY_COMPARE(view.listModel()->rowCount(), 3);
        QCOMPARE(view.state()->selected(), std::nullopt);
    }

    // A save from a page left meanwhile finishes; the page opened again loads the saved block when
    // it ended, and opens no editor of its own.
    void pageOpenedAgainFollowsSave()
    {
        serveBlocks(*m_rig->peer, canonicalBlocks());
        pages::BlockDrafts &drafts = *m_drafts;
        // The page is held by a pointer so it can be destroyed while its save is still running.
        auto view = std::make_unique<MemoryBlocksView>(m_rig->env(), &drafts);
        view->show();
        QTRY_COMPARE(view->listModel()->rowCount(), 4);
        view->state()->setSelected(view->listModel()->blockAt(1));
        auto *editor = qobject_cast<pages::MemoryBlockEditorView *>(topPanel());
        QVERIFY(editor);
        auto saved = canonicalBlocks().at(1);
        saved.content = u"Lives in Porto."_s;
        // The PUT is delayed by 200 ms so that the save is still running when the page goes away.
        m_rig->peer->route("PUT", "/v1/blocks/facts", HttpResponse::json(json(saved)).after(200ms));
        editor->state()->setDraft(saved.content);
        // The save is started and deliberately not awaited.
        editor->state()->save();
        ui::ZELModalCenter::shared().setItems({});
        view.reset();
        pagetest::settle();

        MemoryBlocksView again(m_rig->env(), &drafts);
        again.show();
        QTRY_COMPARE(again.listModel()->rowCount(), 4);
        // The new page's first load still gets the old content, because the updated list is only
        // served below.
        QCOMPARE(again.listModel()->blockAt(1).content, canonicalBlocks().at(1).content);
        auto reloaded = canonicalBlocks();
        reloaded[1] = saved;
        serveBlocks(*m_rig->peer, reloaded);
        // The new page reloads on its own once the pending save ends, picking up the saved
        // content.
        QTRY_COMPARE(again.listModel()->blockAt(1).content, saved.content);
        QCOMPARE(again.state()->selected(), std::nullopt);
        QCOMPARE(topPanel(), nullptr);
        QVERIFY2(drafts.isEmpty(), "the saved edit is no longer pending");
        QVERIFY(m_rig->actions->notifications.isEmpty());
    }

    // The engine coming back reloads and finds the selected block again by its name.
    void reconnectKeepsSelectionByName()
    {
        serveBlocks(*m_rig->peer, canonicalBlocks());
        pages::BlockDrafts &drafts = *m_drafts;
        MemoryBlocksView view(m_rig->env(), &drafts);
        view.resize(900, 600);
        view.show();
        QTRY_COMPARE(view.listModel()->rowCount(), 4);
        view.state()->setSelected(view.listModel()->blockAt(2));
        // The editor is taken off the stack directly, while the selection on persona is expected
        // to survive.
        ui::ZELModalCenter::shared().setItems({});

        auto changed = canonicalBlocks();
        // A new id with the same name makes the lookup depend on the name; the new content proves
        // the selection now holds the reloaded block.
        changed[2].id = u"persona-recreated"_s;
        changed[2].content = u"Speaks like a patient teacher."_s;
        serveBlocks(*m_rig->peer, changed);
        // Coming online triggers a reload: the initial load plus this one make two GETs.
        m_rig->monitor->comeOnline();
        QTRY_COMPARE(view.state()->selected(), changed.at(2));
        QCOMPARE(m_rig->peer->requests("GET", "/v1/blocks").size(), 2);
    }

    // An edit left unsaved survives closing its editor and comes back when the block is reopened.
    void unsavedEditSurvivesClosing()
    {
        serveBlocks(*m_rig->peer, canonicalBlocks());
        pages::BlockDrafts &drafts = *m_drafts;
        MemoryBlocksView view(m_rig->env(), &drafts);
        view.resize(900, 600);
        view.show();
        QTRY_COMPARE(view.listModel()->rowCount(), 4);
        view.state()->setSelected(view.listModel()->blockAt(0));
        auto *editor = qobject_cast<pages::MemoryBlockEditorView *>(topPanel());
        QVERIFY(editor);
        // Moving the cursor to the end makes the typed text append to the saved content.
        editor->editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor->editor(), u" Also: loves maps."_s);
        ui::zelDismiss(editor)();
        pagetest::settle();
        QVERIFY(!drafts.isEmpty());

        view.state()->setSelected(view.listModel()->blockAt(0));
        editor = qobject_cast<pages::MemoryBlockEditorView *>(topPanel());
        QVERIFY(editor);
        QCOMPARE(editor->editor()->toPlainText(), canonicalBlocks().at(0).content + u" Also: loves maps."_s);
        QVERIFY(editor->state()->dirty());
        // The editor shows a label telling that a kept draft was resumed.
        QVERIFY(editor->findChild<QLabel *>(u"resumedDraft"_s)->isVisibleTo(editor));

        // Undoing the edit by hand leaves nothing kept.
        editor->editor()->setPlainText(canonicalBlocks().at(0).content);
        ui::zelDismiss(editor)();
        pagetest::settle();
        QVERIFY(drafts.isEmpty());
    }

    // Pictures for people to look at: $OLVANE_BUILD_DIR/screenshots/pages/blocks-*.png.
    void screenshots()
    {
        const QString folder = olvane::test::screenshotFolder();
        for (const bool dark : {false, true}) {
            const QString suffix = dark ? u"-dark.png"_s : u"-light.png"_s;
            // Each appearance gets its own pages; the inner scopes destroy one view before the
            // next is built.
            ui::Appearance::instance().setOverride(dark);
            {
                serveBlocks(*m_rig->peer, realisticBlocks());
                pages::BlockDrafts &drafts = *m_drafts;
                MemoryBlocksView view(m_rig->env(), &drafts);
                view.resize(960, 560);
                view.show();
                QTRY_COMPARE(view.listModel()->rowCount(), 6);
                view.state()->setSelected(view.listModel()->blockAt(1));
                // Selecting row 1 and then clearing the stack captures the list with a selected
                // row but no editor over it.
                ui::ZELModalCenter::shared().setItems({});
                pagetest::settle();
                QVERIFY(view.grab().save(folder + u"/blocks-list"_s + suffix));
            }
            {
                serveBlocks(*m_rig->peer, {});
                pages::BlockDrafts &drafts = *m_drafts;
                MemoryBlocksView view(m_rig->env(), &drafts);
                view.resize(960, 560);
                view.show();
                QTRY_VERIFY(view.contentArea()->findChild<ui::EmptyStateView *>());
                pagetest::settle();
                QVERIFY(view.grab().save(folder + u"/blocks-empty"_s + suffix));
            }
        }
        // The override is cleared so the default appearance applies again afterwards.
        ui::Appearance::instance().setOverride(std::nullopt);
    }

private:
    std::unique_ptr<pagetest::PageRig> m_rig;
    // Outlives the panels, which the modal stack keeps until cleanup.
    std::unique_ptr<pages::BlockDrafts> m_drafts;
};

QTEST_MAIN(MemoryBlocksTest)
#include "tst_memoryblocks.moc"
