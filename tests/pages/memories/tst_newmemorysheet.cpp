/*
 * Tests the new-memory sheet, which talks to a fake HTTP peer and shares a NewMemoryDrafts store
 * between sheets. Tag text is split on commas: entries are trimmed, blank ones dropped, and order,
 * case and duplicates kept. Saving POSTs the trimmed content with type, space, tags and evergreen.
 * A refused save keeps every input in the sheet and in the drafts, so the next sheet built with
 * the same drafts shows them. Cancelling discards the draft. A save started before its sheet is
 * deleted still finishes, a sheet opened meanwhile waits on it, and an unseen failure is reported
 * once as a notification.
 */
#include "pages/PageFakes.h"

#include "pages/PanelKeyboard.h"
#include "pages/memories/NewMemorySheet.h"
#include "ui/AsyncButton.h"
#include "ui/Modal.h"
#include "ui/UiResources.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <QtTest>

using namespace olvane;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::NewMemorySheet;
using test::HttpResponse;

namespace {

// The search returns the first button visible relative to root whose text matches exactly, or null
// if none does. Some callers dereference the result without checking it.
QAbstractButton *buttonNamed(QWidget *root, const QString &text)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        // isVisibleTo(root) skips hidden buttons, so a hidden button with the same label is never
        // picked.
        if (button->isVisibleTo(root) && button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

class NewMemorySheetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ui::initResources(); }
    void init()
    {
        m_rig = std::make_unique<pagetest::PageRig>();
        // The drafts are recreated per test. Every sheet within a test receives the same pointer,
        // which is what lets a later sheet see an earlier sheet's inputs.
        m_drafts = std::make_unique<pages::NewMemoryDrafts>();
    }
    void cleanup()
    {
        ui::ZELModalCenter::shared().setItems({});
        pagetest::settle();
        m_rig.reset();
        m_drafts.reset();
    }

    void tags_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("tags");
        // Blank entries and doubled commas are dropped, while the duplicate "a" and the original
        // order are kept.
        QTest::newRow("blanks, doubled commas, duplicates") << u"a, ,b,,a"_s << QStringList{u"a"_s, u"b"_s, u"a"_s};
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("blanks only") << u" , \t ,"_s << QStringList();
        // Outer whitespace, including tabs, is trimmed; inner spaces stay part of the tag.
        QTest::newRow("inner blank kept") << u"  project x ,\tdeep work"_s << QStringList{u"project x"_s, u"deep work"_s};
        QTest::newRow("case kept") << u"Work,work"_s << QStringList{u"Work"_s, u"work"_s};
    }
    void tags()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, tags);
        QCOMPARE(pages::parseTagList(input), tags);
    }

    // Tab goes from field to field: never onto the sheet's scroll area, which a screen reader
    // could only call a filler.
    void noContainerTakesTheKeyboard()
    {
        pagetest::PanelWindow shown(new NewMemorySheet(m_rig->env(), m_drafts.get()), 520);
        // containerTabStops lists any container widgets in the tab chain, and the failure message
        // names them.
        const QStringList stops = shown.containerTabStops();
        QVERIFY2(stops.isEmpty(), qPrintable(stops.join(u"; "_s)));
    }

    void saveSendsTheRecord()
    {
        m_rig->peer->route("POST", "/v1/memories", HttpResponse::json("{}"));
        bool dismissed = false;
        auto *sheet = new NewMemorySheet(m_rig->env(), m_drafts.get());
        // The modal takes the sheet, and the callback records the dismissal.
        const QUuid id = ui::pushModalPanel(sheet, 520, std::nullopt, [&dismissed] { dismissed = true; });
        Q_UNUSED(id);
        sheet->show();
        QAbstractButton *save = buttonNamed(sheet, u"Save Memory"_s);
        QVERIFY(save);
        // With an empty editor the save button starts disabled.
        QVERIFY(!save->isEnabled());
        sheet->contentEditor()->setPlainText(u"  \n \t"_s);
        QVERIFY2(!save->isEnabled(), "blanks and line breaks cannot be saved");

        // The leading spaces and trailing line break are trimmed from the sent content, while the
        // inner line break is kept.
        sheet->contentEditor()->setPlainText(u"  first line\nsecond line\n"_s);
        QVERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        // A successful save dismisses the modal panel.
        QTRY_VERIFY(dismissed);
        QCOMPARE(m_rig->peer->requests("POST", "/v1/memories").size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(m_rig->peer->requests("POST", "/v1/memories").first().body).object();
        // These are the defaults when nothing is chosen: semantic type, user space, no tags,
        // evergreen false.
        QCOMPARE(body, (QJsonObject{{u"content"_s, u"first line\nsecond line"_s},
                                    {u"memory_type"_s, u"semantic"_s},
                                    {u"space"_s, u"user"_s},
                                    {u"tags"_s, QJsonArray()},
                                    {u"evergreen"_s, false}}));
    }

    void choicesAreSent()
    {
        m_rig->peer->route("POST", "/v1/memories", HttpResponse::json("{}"));
        NewMemorySheet sheet(m_rig->env(), m_drafts.get());
        sheet.show();
        sheet.contentEditor()->setPlainText(u"Deploys need two approvals."_s);
        // The tags are typed raw and parsed as in the first tags_data row, so the duplicate "a" is
        // sent.
        QTest::keyClicks(sheet.tagsField(), u"a, ,b,,a"_s);
        sheet.setMemoryType(u"procedural"_s);
        sheet.setSpace(u"org"_s);
        sheet.setEvergreen(true);
        QTest::mouseClick(buttonNamed(&sheet, u"Save Memory"_s), Qt::LeftButton);
        QTRY_COMPARE(m_rig->peer->requests("POST", "/v1/memories").size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(m_rig->peer->requests("POST", "/v1/memories").first().body).object();
        QCOMPARE(body.value(u"memory_type"_s).toString(), u"procedural"_s);
        QCOMPARE(body.value(u"space"_s).toString(), u"org"_s);
        QCOMPARE(body.value(u"evergreen"_s).toBool(), true);
        QCOMPARE(body.value(u"tags"_s).toArray(), (QJsonArray{u"a"_s, u"b"_s, u"a"_s}));
    }

    // A refused save keeps every input in the sheet, and for the next sheet once this one closed.
    void rejectedKeepsEveryInput()
    {
        // Every POST in this test is refused with 422.
        m_rig->peer->route("POST", "/v1/memories", HttpResponse::text("content too long", 422));
        {
            NewMemorySheet sheet(m_rig->env(), m_drafts.get());
            sheet.show();
            sheet.contentEditor()->setPlainText(u"Something to keep"_s);
            QTest::keyClicks(sheet.tagsField(), u"keep, me"_s);
            auto *save = qobject_cast<ui::AsyncButton *>(buttonNamed(&sheet, u"Save Memory"_s));
            QTest::mouseClick(save, Qt::LeftButton);
            // The error appears on the save button itself, not in the tray.
            QTRY_VERIFY(save->isShowingError());
            QCOMPARE(save->errorMessage(), std::optional<QString>(u"HTTP 422: content too long"_s));
            QVERIFY2(m_rig->actions->notifications.isEmpty(), "the sheet showed it");
            QCOMPARE(sheet.contentEditor()->toPlainText(), u"Something to keep"_s);
            QCOMPARE(sheet.tagsField()->text(), u"keep, me"_s);
            // The button is enabled again so the user can retry.
            QVERIFY(save->isEnabled());
        }
        NewMemorySheet next(m_rig->env(), m_drafts.get());
        // The new sheet restores both the content and the raw tag text from the drafts.
        QCOMPARE(next.contentEditor()->toPlainText(), u"Something to keep"_s);
        QCOMPARE(next.tagsField()->text(), u"keep, me"_s);
    }

    // Text never sent goes with its sheet.
    void cancelSendsNothing()
    {
        bool dismissed = false;
        auto *sheet = new NewMemorySheet(m_rig->env(), m_drafts.get());
        // The modal takes the sheet, so the test never deletes it.
        ui::pushModalPanel(sheet, 520, std::nullopt, [&dismissed] { dismissed = true; });
        sheet->contentEditor()->setPlainText(u"draft"_s);
        QTest::mouseClick(buttonNamed(sheet, u"Cancel"_s), Qt::LeftButton);
        // Cancel dismisses at once, so no polling is needed.
        QVERIFY(dismissed);
        QCOMPARE(m_rig->peer->requestCount(), 0);
        // Emptying the modal center and settling lets the sheet go, after which the drafts are
        // empty.
        ui::ZELModalCenter::shared().setItems({});
        pagetest::settle();
        QVERIFY(m_drafts->isEmpty());
        NewMemorySheet next(m_rig->env(), m_drafts.get());
        QVERIFY(next.contentEditor()->toPlainText().isEmpty());
    }

    // A save finishes when its sheet is closed, and a sheet opened meanwhile shows the inputs being
    // saved and waits. A failure nobody saw goes to the tray, once, and the inputs stay until a save
    // of them succeeds; a success leaves the waiting sheet empty, so the memory cannot be sent twice.
    void closedSheetStillSaves_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("notifications");
        QTest::newRow("failed")
            << 503
            << QStringList{u"Could not save the new memory: HTTP 503: engine busy. Your text is kept: open New Memory again to retry."_s};
        QTest::newRow("saved") << 200 << QStringList();
    }
    void closedSheetStillSaves()
    {
        QFETCH(int, status);
        QFETCH(QStringList, notifications);
        // Any status other than 200 counts as a failed save.
        const bool failed = status != 200;
        m_rig->peer->route("POST", "/v1/memories",
                           (failed ? HttpResponse::text("engine busy", status) : HttpResponse::json("{}")).after(150ms));
        auto *sheet = new NewMemorySheet(m_rig->env(), m_drafts.get());
        sheet->contentEditor()->setPlainText(u"Remember the milk"_s);
        QTest::keyClicks(sheet->tagsField(), u"home"_s);
        sheet->setSpace(u"task"_s);
        sheet->setEvergreen(true);
        QTest::mouseClick(buttonNamed(sheet, u"Save Memory"_s), Qt::LeftButton);
        // The sheet is deleted right after the click; the save it started goes on without it.
        delete sheet;

        NewMemorySheet other(m_rig->env(), m_drafts.get());
        QCOMPARE(other.contentEditor()->toPlainText(), u"Remember the milk"_s);
        QCOMPARE(other.tagsField()->text(), u"home"_s);
        // The new sheet shows the inputs being saved, but its save stays disabled while that save
        // is pending.
        QVERIFY(!buttonNamed(&other, u"Save Memory"_s)->isEnabled());
        // Idle actions mean the pending save has finished.
        QTRY_VERIFY(m_rig->actions->isIdle());
        // A failure yields exactly one notification; a success yields none.
        QCOMPARE(m_rig->actions->notifications, notifications);
        QCOMPARE(m_rig->peer->requests("POST", "/v1/memories").size(), 1);
        if (!failed) {
            // After a success the waiting sheet and the drafts are emptied, so the memory cannot
            // be sent again.
            QVERIFY(other.contentEditor()->toPlainText().isEmpty());
            QVERIFY(other.tagsField()->text().isEmpty());
            QVERIFY(!buttonNamed(&other, u"Save Memory"_s)->isEnabled());
            QVERIFY(m_drafts->isEmpty());
            return;
        }
        QCOMPARE(other.contentEditor()->toPlainText(), u"Remember the milk"_s);
        // After a failure the inputs remain and save is enabled for a retry.
        QVERIFY(buttonNamed(&other, u"Save Memory"_s)->isEnabled());

        // Sent again with every input it had, and then nothing is kept.
        m_rig->peer->route("POST", "/v1/memories", HttpResponse::json("{}"));
        QTest::mouseClick(buttonNamed(&other, u"Save Memory"_s), Qt::LeftButton);
        QTRY_COMPARE(m_rig->peer->requests("POST", "/v1/memories").size(), 2);
        QTRY_VERIFY(m_rig->actions->isIdle());
        const QJsonObject body = QJsonDocument::fromJson(m_rig->peer->requests("POST", "/v1/memories").last().body).object();
        // The retry carries the space, tags and evergreen flag set on the deleted sheet, while
        // memory_type keeps its semantic default.
        QCOMPARE(body,
                 (QJsonObject{{u"content"_s, u"Remember the milk"_s},
                              {u"memory_type"_s, u"semantic"_s},
                              {u"space"_s, u"task"_s},
                              {u"tags"_s, QJsonArray{u"home"_s}},
                              {u"evergreen"_s, true}}));
        QVERIFY(m_drafts->isEmpty());
        // The notification list is unchanged: the failure was not reported twice and the success
        // added nothing.
        QCOMPARE(m_rig->actions->notifications, notifications);
    }

private:
    std::unique_ptr<pagetest::PageRig> m_rig;
    std::unique_ptr<pages::NewMemoryDrafts> m_drafts;
};

QTEST_MAIN(NewMemorySheetTest)
#include "tst_newmemorysheet.moc"
