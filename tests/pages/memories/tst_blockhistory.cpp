/*
 * Tests the block history sheet, which loads a block's commits from the engine's history route and
 * shows one row per commit, an empty state, or an error with Retry. A test HTTP peer serves a
 * fixed history covering updates, creates and deletes, plus a capitalised op, a null new content
 * and a commit with no changes. describedRows() flattens each row's title, short hash, preview,
 * symbol and Restore button into one string, so the whole list can be compared at once. Clicking
 * Restore hands the commit's text to the sheet's callback.
 */
#include "pages/PageFakes.h"

#include "pages/memories/BlockHistorySheet.h"
#include "ui/LoadState.h"
#include "ui/Modal.h"
#include "ui/SmallViews.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>

#include <QtTest>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using pages::BlockHistorySheet;
using test::HttpResponse;

namespace {

// Rows as the user reads them: title, hash, preview (or "-" when none), symbol, "R" when it offers Restore.
QStringList describedRows(BlockHistorySheet &sheet)
{
    QStringList out;
    // Rows are found by object name, so the list follows the sheet's child order.
    for (QWidget *row : sheet.findChildren<QWidget *>(u"commitRow"_s)) {
        const auto *preview = row->findChild<QLabel *>(u"commitPreview"_s);
        QString symbol;
        for (QWidget *child : row->findChildren<QWidget *>()) {
            if (child->objectName().startsWith(u"opSymbol:"_s))
                symbol = child->objectName().mid(9);
        }
        bool restore = false;
        // A row offers Restore if any of its buttons reads "Restore".
        for (QAbstractButton *button : row->findChildren<QAbstractButton *>())
            restore |= button->text() == u"Restore"_s;
        out.append(row->findChild<QLabel *>(u"commitTitle"_s)->text() + u" | "_s + row->findChild<QLabel *>(u"commitHash"_s)->text()
                   + u" | "_s + (preview ? preview->text() : u"-"_s) + u" | "_s + symbol + (restore ? u" | R"_s : QString()));
    }
    return out;
}

// The commits are not in time order, which lets the rows test show that the sheet keeps the
// engine's order.
const QByteArray history = R"([
  {"hash":"9f8e7d6c5b4a3210","parent_hashes":["c1"],"author":{"type":"user","id":"dana"},"timestamp":"2026-12-10T11:00:00Z",
   "message":"","changes":[{"op":"update","memory_id":"b","old_content":"v1","new_content":"second version"},
                           {"op":"delete","memory_id":"b"}],"space":"user"},
  {"hash":"a1b2c3","parent_hashes":[],"author":{"type":"agent","id":""},"timestamp":"2026-12-12T11:00:00Z",
   "message":"Seeded","changes":[{"op":"create","memory_id":"b","content":""}],"space":"user"},
  {"hash":"0000000000ff","parent_hashes":[],"author":{"type":"user"},"timestamp":"2026-12-11T11:00:00Z",
   "message":"","changes":[{"op":"update","memory_id":"b","content":"c","old_content":"o","new_content":null}],"space":"user"},
  {"hash":"cap","parent_hashes":[],"author":{"type":"user"},"timestamp":"2026-12-11T10:00:00Z",
   "message":"","changes":[{"op":"Create","memory_id":"b","content":"x"}],"space":"user"},
  {"hash":"del","parent_hashes":[],"author":{"type":"user"},"timestamp":"2026-12-11T09:00:00Z",
   "message":"","changes":[{"op":"delete","memory_id":"b","content":"gone"}],"space":"user"},
  {"hash":"none","parent_hashes":[],"author":{"type":"user"},"timestamp":"2026-12-11T08:00:00Z",
   "message":"merge","changes":[],"space":"user"}
])";

} // namespace

class BlockHistoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ui::initResources();
        // Pins the relative-time clock so row times render alike on every run.
        ui::RelativeTimeText::setClock([] { return QDateTime(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC); });
    }
    void init() { m_rig = std::make_unique<pagetest::PageRig>(); }
    void cleanup()
    {
        // Closes any panel left on the shared modal stack before the rig goes.
        ui::ZELModalCenter::shared().setItems({});
        pagetest::settle();
        m_rig.reset();
    }

    void emptyHistory()
    {
        // The colon stays literal in the history path.
        m_rig->peer->route("GET", "/v1/blocks/project:acme/history", HttpResponse::json("[]"));
        BlockHistorySheet sheet(u"project:acme"_s, u"Project:acme"_s, m_rig->api.get(), {});
        // Right after construction, while the request is pending, the body holds a spinner.
        QVERIFY(qobject_cast<ui::ZelSpinner *>(sheet.body()->findChild<ui::ZelSpinner *>()));
        QTRY_VERIFY(!sheet.state()->loading());
        auto *empty = qobject_cast<ui::EmptyStateView *>(sheet.body());
        QVERIFY(empty);
        QCOMPARE(empty->findChild<QLabel *>(u"title"_s)->text(), u"No history yet — edits made from now on are versioned."_s);
        QCOMPARE(m_rig->peer->lastRequest().target, QByteArray("/v1/blocks/project:acme/history"));
    }

    // Engine order, first change only, titles, short hashes, previews, symbols and what can be restored.
    void rows()
    {
        m_rig->peer->route("GET", "/v1/blocks/soul/history", HttpResponse::json(history));
        QStringList restored;
        BlockHistorySheet sheet(u"soul"_s, u"Soul"_s, m_rig->api.get(), [&](const QString &text) { restored.append(text); });
        QTRY_VERIFY(!sheet.state()->loading());
        // Hashes longer than ten characters are cut to ten (9f8e7d6c5b4a3210 becomes 9f8e7d6c5b);
        // shorter ones stay whole. A non-empty message is the title, otherwise the first change's
        // op capitalised, so the update-then-delete commit reads as Update. A preview and Restore
        // come only from an update's new content or a create's content, with empty shown as
        // "(empty)". A null new content, the capitalised "Create" and a delete give neither, and
        // "Create" falls back to the plain circle symbol.
        QCOMPARE(describedRows(sheet), (QStringList{
                                           u"Update | 9f8e7d6c5b | second version | pencil.circle | R"_s,
                                           u"Seeded | a1b2c3 | (empty) | plus.circle | R"_s,
                                           u"Update | 0000000000 | - | pencil.circle"_s,
                                           u"Create | cap | - | circle"_s,
                                           u"Delete | del | - | trash.circle"_s,
                                           u"merge | none | - | circle"_s,
                                       }));
        auto buttons = sheet.findChildren<QAbstractButton *>();
        buttons.removeIf([](QAbstractButton *b) { return b->text() != u"Restore"_s; });
        // Buttons come in row order, so at(1) is the Seeded create, whose empty content restores
        // as an empty string, and at(0) is the update's "second version".
        QTest::mouseClick(buttons.at(1), Qt::LeftButton);
        QTest::mouseClick(buttons.at(0), Qt::LeftButton);
        QCOMPARE(restored, (QStringList{QString(), u"second version"_s}));
    }

    // A failure shows the engine's words and "Retry", which loads again.
    void failureAndRetry()
    {
        m_rig->peer->route("GET", "/v1/blocks/soul/history", HttpResponse::text("no audit", 503));
        BlockHistorySheet sheet(u"soul"_s, u"Soul"_s, m_rig->api.get(), {});
        // The body swaps to an error view once the 503 arrives, and the error text joins status
        // and body.
        QTRY_VERIFY(sheet.body()->findChild<ui::ErrorStateView *>());
        QCOMPARE(sheet.state()->error(), u"HTTP 503: no audit"_s);

        // Rerouting before Retry makes the second load succeed.
        m_rig->peer->route("GET", "/v1/blocks/soul/history", HttpResponse::json(history));
        QAbstractButton *retry = nullptr;
        for (QAbstractButton *button : sheet.body()->findChildren<QAbstractButton *>())
            retry = button->text() == u"Retry"_s ? button : retry;
        QVERIFY(retry);
        QTest::mouseClick(retry, Qt::LeftButton);
        // All six commits load, the error clears, and the body shows six rows again.
        QTRY_COMPARE(sheet.state()->commits().size(), 6);
        QCOMPARE(sheet.state()->error(), std::nullopt);
        QVERIFY(sheet.body()->findChildren<QWidget *>(u"commitRow"_s).size() == 6);
    }

    // $OLVANE_BUILD_DIR/screenshots/pages/block-history-<appearance>.png
    void screenshots()
    {
        const QString folder = olvane::test::screenshotFolder();
        m_rig->peer->route("GET", "/v1/blocks/soul/history", HttpResponse::json(history));
        // Light, then dark; each pass builds its own sheet under the forced appearance.
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            BlockHistorySheet sheet(u"soul"_s, u"Soul"_s, m_rig->api.get(), {});
            sheet.resize(620, 520);
            sheet.show();
            QTRY_VERIFY(!sheet.state()->loading());
            pagetest::settle();
            QVERIFY(sheet.grab().save(folder + u"/block-history"_s + (dark ? u"-dark.png"_s : u"-light.png"_s)));
        }
        // Clears the override so later tests see the default appearance.
        ui::Appearance::instance().setOverride(std::nullopt);
    }

private:
    // Recreated in init() for each test and reset in cleanup() after the modal stack is emptied.
    std::unique_ptr<pagetest::PageRig> m_rig;
};

QTEST_MAIN(BlockHistoryTest)
#include "tst_blockhistory.moc"
