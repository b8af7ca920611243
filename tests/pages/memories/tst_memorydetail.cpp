/*
 * Qt Test suite for the memory detail panel, covering MemoryDetailState on its own and
 * MemoryDetailView against a fake engine from the page rig. The panel shows a memory's metadata,
 * its full content, an audit trail loaded from the engine, a fine-tune mark, and edit, save and
 * delete actions. A save outlives its panel: MemoryDrafts is shared by every panel on the same
 * memory and carries the running save and any text it did not store. Many tests therefore save
 * from one panel, destroy it and open another on the same memory with the same drafts. Failures
 * the panel showed never reach the tray; failures no panel can show are notified once through the
 * rig's actions.
 */
#include "pages/PageFakes.h"
#include "pages/ReadingChecks.h"
#include "pages/memories/MemoryDetailView.h"
#include "pages/memories/MemoryFixtures.h"
#include "support/TestSupport.h"
#include "ui/AsyncButton.h"
#include "ui/Modal.h"
#include "ui/ReadingText.h"
#include "ui/SmallViews.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"

#include <QAbstractButton>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace olvane;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using model::MemoryUnit;
using pages::MemoryDetailState;
using pages::MemoryDetailView;
using test::HttpResponse;

namespace {

// Fixture with fixed content, type, lifecycle, space and creation time, and evergreen set so the
// Evergreen row reads Yes; only tags, importance and id vary between callers.
MemoryUnit memory(const QStringList &tags = {}, double importance = 0.5, const QString &id = u"mem-1"_s)
{
    MemoryUnit m;
    m.id = id;
    m.content = u"The staging database lives in eu-west-1."_s;
    m.memoryType = u"fact"_s;
    m.lifecycle = u"activated"_s;
    m.importance = importance;
    m.evergreen = true;
    m.tags = tags;
    m.space = u"user"_s;
    m.createdAt = u"2026-12-12T10:00:00.123Z"_s;
    return m;
}

// One audit commit as compact JSON, with one change on mem-1 for each op; an empty op list gives
// an empty changes array, so the summary falls back to the message.
QByteArray commitJson(const QString &hash, const QString &message, const QStringList &ops)
{
    QJsonArray changes;
    for (const QString &op : ops)
        changes.append(QJsonObject{{u"op"_s, op}, {u"memory_id"_s, u"mem-1"_s}});
    return QJsonDocument(QJsonObject{{u"hash"_s, hash},
                                     {u"parent_hashes"_s, QJsonArray{}},
                                     {u"author"_s, QJsonObject{{u"type"_s, u"user"_s}}},
                                     {u"timestamp"_s, u"2026-12-12T11:00:00Z"_s},
                                     {u"message"_s, message},
                                     {u"changes"_s, changes},
                                     {u"space"_s, u"user"_s}})
        .toJson(QJsonDocument::Compact);
}

// Only buttons visible relative to root are matched; returns null when no visible button has
// exactly this text.
QAbstractButton *buttonNamed(QWidget *root, const QString &text)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(root) && button->text() == text)
            return button;
    }
    return nullptr;
}

// An empty name matches every label, since findChildren with an empty name filters nothing; labels
// hidden relative to root are left out.
QStringList visibleLabelTexts(QWidget *root, const QString &name = {})
{
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>(name)) {
        if (label->isVisibleTo(root))
            texts.append(label->text());
    }
    return texts;
}

} // namespace

class MemoryDetailTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ui::initResources(); }
    void init()
    {
        // A fresh rig and drafts per test, so routes, requests and kept texts never carry over.
        m_rig = std::make_unique<pagetest::PageRig>();
        m_drafts = std::make_unique<pages::MemoryDrafts>();
    }
    void cleanup()
    {
        // The modal stack is emptied and events processed before the rig and drafts are destroyed.
        ui::ZELModalCenter::shared().setItems({});
        pagetest::settle();
        m_rig.reset();
        m_drafts.reset();
    }

    void metadata_data()
    {
        QTest::addColumn<double>("importance");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("shownImportance");
        QTest::addColumn<QString>("shownTags");
        // Importance is shown with three decimals, so 0.12345 reads 0.123 and 1.0 reads 1.000;
        // tags are joined with a comma and a space.
        QTest::newRow("half, no tags") << 0.5 << QStringList() << u"0.500"_s << QString();
        QTest::newRow("one, two tags") << 1.0 << QStringList{u"work"_s, u"infra"_s} << u"1.000"_s << u"work, infra"_s;
        QTest::newRow("rounded") << 0.12345 << QStringList{u"x"_s} << u"0.123"_s << u"x"_s;
    }
    void metadata()
    {
        QFETCH(double, importance);
        QFETCH(QStringList, tags);
        QFETCH(QString, shownImportance);
        QFETCH(QString, shownTags);
        // A state with an empty environment and no drafts is enough here, since only the metadata
        // rows are read.
        MemoryDetailState state(memory(tags, importance), pages::PageEnvironment{}, nullptr);
        QStringList labels;
        QMap<QString, QString> values;
        for (const auto &[label, value] : state.metadataRows()) {
            labels.append(label);
            values.insert(label, value);
        }
        QStringList expected{u"ID"_s, u"Type"_s, u"Space"_s, u"Lifecycle"_s, u"Importance"_s, u"Evergreen"_s};
        // The Tags row appears only when the memory has tags, between Evergreen and Created.
        if (!tags.isEmpty())
            expected.append(u"Tags"_s);
        expected.append(u"Created"_s);
        QCOMPARE(labels, expected);
        QCOMPARE(values.value(u"Importance"_s), shownImportance);
        QCOMPARE(values.value(u"Tags"_s), shownTags);
        QCOMPARE(values.value(u"Evergreen"_s), u"Yes"_s);
        // The creation time is shown as the engine sent it, milliseconds included.
        QCOMPARE(values.value(u"Created"_s), u"2026-12-12T10:00:00.123Z"_s);
    }

    // The content in read mode is the memory's whole text, never cut like a label's.
    void contentShownWhole()
    {
        // An empty audit list keeps the audit section out of the way.
        m_rig->peer->route("GET", "/v1/audit/mem-1", HttpResponse::json("[]"));
        MemoryUnit unit = memory();
        // The content is longer than a label's limit, so a cut would be detected.
        unit.content = pagetest::pastLabelLimit();
        MemoryDetailView view(unit, m_rig->env(), m_drafts.get());
        view.resize(640, 700);
        view.show();
        auto *content = view.findChild<ui::ReadingText *>(u"contentText"_s);
        QVERIFY(content && content->isVisibleTo(&view));
        // The text must finish its layout before its rendering is checked.
        QTRY_VERIFY(content->isSettled());
        // readingFault returns an empty string when the whole text is shown as given.
        const QString fault = pagetest::readingFault(content, unit.content);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(content->palette().color(QPalette::Text), ui::ZEL::ink.resolve(content));
    }

    void auditWording()
    {
        // The short hash keeps the first eight characters; a shorter hash is kept whole.
        QCOMPARE(pages::shortHash(u"0123456789abcdef"_s), u"01234567"_s);
        QCOMPARE(pages::shortHash(u"abc"_s), u"abc"_s);
        QCOMPARE(pages::capitalizedWords(u"delete"_s), u"Delete"_s);
        // Each word gets its first letter upper case and the rest lower case, so SOFT delete
        // becomes Soft Delete.
        QCOMPARE(pages::capitalizedWords(u"SOFT delete"_s), u"Soft Delete"_s);
        model::AuditCommit commit;
        commit.message = u"import batch"_s;
        // Without changes, the summary is the commit message.
        QCOMPARE(pages::auditSummary(commit), u"import batch"_s);
        commit.changes = {model::MemoryDelta{u"update"_s, u"mem-1"_s, {}, {}, {}, {}, {}},
                          model::MemoryDelta{u"delete"_s, u"mem-1"_s, {}, {}, {}, {}, {}}};
        // With changes, the summary is the first change's op, capitalised: update before delete
        // gives Update.
        QCOMPARE(pages::auditSummary(commit), u"Update"_s);
    }

    void auditTrail()
    {
        // The first and third commits carry an op; the middle one has none, so its row shows the
        // message instead.
        const QByteArray three = '[' + commitJson(u"0123456789abcdef"_s, u"created"_s, {u"create"_s}) + ','
            + commitJson(u"abc"_s, u"batch import"_s, {}) + ','
            + commitJson(u"fedcba9876543210"_s, u"removed"_s, {u"delete"_s}) + ']';
        // The id a/b is percent-encoded as a%2Fb in the request path.
        m_rig->peer->route("GET", "/v1/audit/a%2Fb", HttpResponse::json(three));
        MemoryDetailView view(memory({}, 0.5, u"a/b"_s), m_rig->env(), m_drafts.get());
        view.resize(640, 700);
        view.show();
        QTRY_VERIFY(view.auditSection()->isVisibleTo(&view));
        // Three rows with a divider between each pair make two dividers.
        QCOMPARE(view.findChildren<QWidget *>(u"auditRow"_s).size(), 3);
        QCOMPARE(view.findChildren<QWidget *>(u"auditDivider"_s).size(), 2);
        const QStringList texts = visibleLabelTexts(view.auditSection());
        // Long hashes are cut to eight characters, abc stays whole, and each summary is either the
        // op or the message.
        for (const QString &text : {u"01234567"_s, u"Create"_s, u"abc"_s, u"batch import"_s, u"fedcba98"_s, u"Delete"_s})
            QVERIFY2(texts.contains(text), qPrintable(text));
    }

    void auditFailuresStayHidden_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // An empty list, an engine error and a body that is not a list all leave the section
        // hidden.
        QTest::newRow("empty") << 200 << QByteArray("[]");
        QTest::newRow("engine error") << 500 << QByteArray("boom");
        QTest::newRow("undecodable") << 200 << QByteArray("{\"not\":\"a list\"}");
    }
    void auditFailuresStayHidden()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_rig->peer->route("GET", "/v1/audit/mem-1", HttpResponse::json(body, status));
        MemoryDetailView view(memory(), m_rig->env(), m_drafts.get());
        view.show();
        QTRY_COMPARE(m_rig->peer->requestCount(), 1);
        // After the only request, a further 100 ms gives a late display time to show up.
        QTest::qWait(100);
        QVERIFY(!view.auditSection()->isVisibleTo(&view));
        QVERIFY(view.state()->commits().isEmpty());
    }

    void markAsExample()
    {
        m_rig->peer->route("GET", "/v1/audit/mem-1", HttpResponse::json("[]"));
        // A memory already tagged finetune_candidate is marked, and the button is not offered at
        // all.
        MemoryDetailView already(memory({u"finetune_candidate"_s}), m_rig->env(), m_drafts.get());
        QVERIFY(already.state()->isMarked());
        QVERIFY(!buttonNamed(&already, u"Mark as fine-tune example"_s));
        // The tag must match exactly: a different letter case does not count as marked.
        MemoryDetailState otherCase(memory({u"Finetune_Candidate"_s}), pages::PageEnvironment{}, nullptr);
        QVERIFY(!otherCase.isMarked());

        // The tag request fails with 404, so the button shows the error itself.
        m_rig->peer->route("POST", "/v1/memories/mem-1/tags", HttpResponse::text("no such tag", 404));
        MemoryDetailView view(memory({u"work"_s}), m_rig->env(), m_drafts.get());
        view.show();
        auto *mark = qobject_cast<ui::AsyncButton *>(buttonNamed(&view, u"Mark as fine-tune example"_s));
        QVERIFY(mark);
        QTest::mouseClick(mark, Qt::LeftButton);
        QTRY_VERIFY(mark->isShowingError());
        QCOMPARE(mark->errorMessage(), std::optional<QString>(u"HTTP 404: no such tag"_s));
        QVERIFY(!view.state()->isMarked());
        // The failure was shown on the button, so nothing is sent to the tray.
        QVERIFY2(m_rig->actions->notifications.isEmpty(), "the panel showed it");

        ui::ZELModalCenter::shared().setItems({});
        // Even a reply with added false leaves the memory marked.
        m_rig->peer->route("POST", "/v1/memories/mem-1/tags", HttpResponse::json(R"({"added":false})"));
        QTest::mouseClick(mark, Qt::LeftButton);
        QTRY_VERIFY(view.state()->isMarked());
        // The request body holds just the tag to add.
        QCOMPARE(QJsonDocument::fromJson(m_rig->peer->requests("POST", "/v1/memories/mem-1/tags").last().body).object(),
                 (QJsonObject{{u"tag"_s, u"finetune_candidate"_s}}));
        QVERIFY(visibleLabelTexts(&view).contains(u"Marked as fine-tune example"_s));
        // The Tags row keeps the tags the panel opened with; marking does not refresh it.
        QVERIFY2(view.findChild<QLabel *>(u"meta:Tags"_s)->text() == u"work"_s, "the Tags row stays as opened");
    }

    void saveKeepsEveryEdit()
    {
        m_rig->peer->route("GET", "/v1/audit/mem-1", HttpResponse::json("[]"));
        // The first save fails with 413, so the error and the typed text can be checked.
        m_rig->peer->route("PUT", "/v1/memories/mem-1", HttpResponse::text("too long", 413));
        MemoryDetailView view(memory(), m_rig->env(), m_drafts.get());
        view.resize(640, 700);
        view.show();
        MemoryDetailState *state = view.state();

        QTest::mouseClick(buttonNamed(&view, u"Edit"_s), Qt::LeftButton);
        QCOMPARE(view.editor()->toPlainText(), memory().content);
        view.editor()->setPlainText(u"  \n\t "_s);
        // Content made only of whitespace cannot be saved.
        QVERIFY2(!buttonNamed(&view, u"Save"_s)->isEnabled(), "blanks cannot be saved");
        // Leading spaces and the trailing newline are kept, and the PUT below carries them exactly
        // as typed.
        view.editor()->setPlainText(u"  first edit\n"_s);
        QTest::mouseClick(buttonNamed(&view, u"Save"_s), Qt::LeftButton);
        QTRY_VERIFY(!state->saving());
        QCOMPARE(state->saveError(), std::optional<QString>(u"HTTP 413: too long"_s));
        // A failed save keeps the panel editing, with the typed text still in the editor.
        QVERIFY(state->editing());
        QCOMPARE(view.editor()->toPlainText(), u"  first edit\n"_s);
        QVERIFY(visibleLabelTexts(&view, u"saveError"_s).contains(u"HTTP 413: too long"_s));

        m_rig->peer->route("PUT", "/v1/memories/mem-1", HttpResponse::json("{}"));
        QTest::mouseClick(buttonNamed(&view, u"Save"_s), Qt::LeftButton);
        QTRY_VERIFY(!state->editing());
        QCOMPARE(QJsonDocument::fromJson(m_rig->peer->requests("PUT", "/v1/memories/mem-1").last().body).object(),
                 (QJsonObject{{u"content"_s, u"  first edit\n"_s}}));
        // A successful save clears the earlier error.
        QCOMPARE(state->saveError(), std::nullopt);
        // The panel shows what was saved, and the next edit starts from it.
        QCOMPARE(view.findChild<ui::ReadingText *>(u"contentText"_s)->text(), u"  first edit\n"_s);
        QTest::mouseClick(buttonNamed(&view, u"Edit"_s), Qt::LeftButton);
        QCOMPARE(view.editor()->toPlainText(), u"  first edit\n"_s);
    }

    // A save belongs to the application: it finishes when the panel is closed. A failure nobody
    // can see any more is told in the tray, once, and the text waits for the next panel on the
    // memory until a save of it succeeds.
    void closedPanelStillSaves_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("notifications");
        // A save that succeeds notifies nothing; one that fails sends exactly this tray message.
        QTest::newRow("saved") << 200 << QStringList();
        QTest::newRow("failed")
            << 500
            << QStringList{u"Could not save memory mem-1: HTTP 500: disk full. Your text is kept: open the memory again to retry."_s};
    }
    void closedPanelStillSaves()
    {
        QFETCH(int, status);
        QFETCH(QStringList, notifications);
        const bool failed = status != 200;
        m_rig->peer->route("GET", "/v1/audit/mem-1", HttpResponse::json("[]"));
        m_rig->peer->route("PUT", "/v1/memories/mem-1",
                           (failed ? HttpResponse::text("disk full", status) : HttpResponse::json("{}")).after(150ms));
        saveFromClosedPanel(u"changed"_s);
        // The actions go idle once the save has finished, whatever its outcome.
        QTRY_VERIFY(m_rig->actions->isIdle());
        QCOMPARE(m_rig->peer->requests("PUT", "/v1/memories/mem-1").size(), 1);
        QCOMPARE(m_rig->actions->notifications, notifications);

        MemoryDetailView again(memory(), m_rig->env(), m_drafts.get());
        again.resize(640, 700);
        again.show();
        // After a failure, a new panel opens straight in editing mode with the kept text.
        QCOMPARE(again.state()->editing(), failed);
        QCOMPARE(again.editor()->isVisibleTo(&again), failed);
        if (!failed) {
            QVERIFY(m_drafts->isEmpty());
            return;
        }
        QCOMPARE(again.editor()->toPlainText(), u"changed"_s);

        m_rig->peer->route("PUT", "/v1/memories/mem-1", HttpResponse::json("{}"));
        QTest::mouseClick(buttonNamed(&again, u"Save"_s), Qt::LeftButton);
        QTRY_VERIFY(!again.state()->editing());
        QVERIFY(m_drafts->isEmpty());
        // Once a save succeeds, no kept text remains and a new panel opens in read mode.
        MemoryDetailView third(memory(), m_rig->env(), m_drafts.get());
        QVERIFY(!third.state()->editing());
        // The tray message was sent only once, by the first failure.
        QCOMPARE(m_rig->actions->notifications, notifications);
    }

    // A save that fails while its panel is open keeps the text, and what was typed after, for when
    // the panel has been closed; Cancel gives it up.
    void failureOutlivesOpenPanel()
    {
        m_rig->peer->route("GET", "/v1/audit/mem-1", HttpResponse::json("[]"));
        m_rig->peer->route("PUT", "/v1/memories/mem-1", HttpResponse::text("disk full", 500));
        {
            MemoryDetailView view(memory(), m_rig->env(), m_drafts.get());
            view.resize(640, 700);
            view.show();
            QTest::mouseClick(buttonNamed(&view, u"Edit"_s), Qt::LeftButton);
            view.editor()->setPlainText(u"first try"_s);
            QTest::mouseClick(buttonNamed(&view, u"Save"_s), Qt::LeftButton);
            QTRY_VERIFY(view.state()->saveError().has_value());
            // Text typed after the failure replaces what the failed save tried to store.
            view.editor()->setPlainText(u"second try"_s);
        }
        // The open panel showed the failure, so the tray stays quiet even after the panel is gone.
        QVERIFY2(m_rig->actions->notifications.isEmpty(), "the panel showed it");

        MemoryDetailView again(memory(), m_rig->env(), m_drafts.get());
        again.resize(640, 700);
        again.show();
        QVERIFY(again.state()->editing());
        QCOMPARE(again.editor()->toPlainText(), u"second try"_s);
        // Cancel drops the kept text, and the next Edit starts from the memory's stored content.
        QTest::mouseClick(buttonNamed(&again, u"Cancel"_s), Qt::LeftButton);
        QVERIFY(m_drafts->isEmpty());
        QTest::mouseClick(buttonNamed(&again, u"Edit"_s), Qt::LeftButton);
        QCOMPARE(again.editor()->toPlainText(), memory().content);
    }

    // A panel opened again on the memory shows its save running with the text being saved, no
    // second save starts, and once the save ended well the panel reads the saved text.
    void reopenedPanelShowsSaving()
    {
        m_rig->peer->route("GET", "/v1/audit/mem-1", HttpResponse::json("[]"));
        // The PUT is delayed by 200 ms, so the new panel opens while the save is still running.
        m_rig->peer->route("PUT", "/v1/memories/mem-1", HttpResponse::json("{}").after(200ms));
        saveFromClosedPanel(u"changed"_s);

        MemoryDetailView again(memory(), m_rig->env(), m_drafts.get());
        again.resize(640, 700);
        again.show();
        QVERIFY(again.state()->saving());
        QVERIFY(again.state()->editing());
        QCOMPARE(again.editor()->toPlainText(), u"changed"_s);
        QVERIFY(buttonNamed(&again, u"Saving…"_s));
        // While the save runs the panel shows Saving… and cannot start another save.
        QVERIFY(!again.state()->canSave());
        // Calling save during the running save waits for it instead of sending a second PUT; one
        // PUT in all is checked below.
        QCoro::waitFor(again.state()->save());
        QTRY_VERIFY(!again.state()->saving());
        QVERIFY(!again.state()->editing());
        QCOMPARE(again.findChild<ui::ReadingText *>(u"contentText"_s)->text(), u"changed"_s);
        QVERIFY(m_drafts->isEmpty());
        QCOMPARE(m_rig->peer->requests("PUT", "/v1/memories/mem-1").size(), 1);
    }

    // A save that fails after its panel closed shows in the panel opened again meanwhile as it would
    // have in the first: the error under the editor, with the text typed since, and Save again. The
    // tray keeps quiet while that panel is on screen, and tells it when its window was closed.
    void reopenedPanelShowsFailure_data()
    {
        QTest::addColumn<bool>("windowClosed");
        QTest::addColumn<QStringList>("notifications");
        QTest::newRow("panel on screen") << false << QStringList();
        QTest::newRow("window closed")
            << true
            << QStringList{u"Could not save memory mem-1: HTTP 500: disk full. Your text is kept: open the memory again to retry."_s};
    }
    void reopenedPanelShowsFailure()
    {
        QFETCH(bool, windowClosed);
        QFETCH(QStringList, notifications);
        m_rig->peer->route("GET", "/v1/audit/mem-1", HttpResponse::json("[]"));
        // The failing PUT is delayed by 200 ms so that the new panel exists when it fails.
        m_rig->peer->route("PUT", "/v1/memories/mem-1", HttpResponse::text("disk full", 500).after(200ms));
        saveFromClosedPanel(u"changed"_s);

        MemoryDetailView again(memory(), m_rig->env(), m_drafts.get());
        again.resize(640, 700);
        again.show();
        QVERIFY(again.state()->saving());
        QCOMPARE(again.editor()->toPlainText(), u"changed"_s);
        // Text typed in the new panel during the save must survive the failure.
        again.editor()->setPlainText(u"changed again"_s);
        if (windowClosed)
            again.close();
        QTRY_VERIFY(!again.state()->saving());
        QCOMPARE(m_rig->actions->notifications, notifications);
        // The panel is shown again so its labels count as visible in the checks below.
        again.show();
        QCOMPARE(again.state()->saveError(), std::optional<QString>(u"HTTP 500: disk full"_s));
        QCOMPARE(visibleLabelTexts(&again, u"saveError"_s), QStringList{u"HTTP 500: disk full"_s});
        QVERIFY(again.state()->editing());
        QCOMPARE(again.editor()->toPlainText(), u"changed again"_s);
        QVERIFY(buttonNamed(&again, u"Save"_s)->isEnabled());
    }

    void deleteReportsFailure()
    {
        m_rig->peer->route("GET", "/v1/audit/mem-1", HttpResponse::json("[]"));
        m_rig->peer->route("DELETE", "/v1/memories/mem-1", HttpResponse::text("locked", 423));
        MemoryDetailView view(memory(), m_rig->env(), m_drafts.get());
        view.resize(640, 700);
        view.show();
        QTest::mouseClick(buttonNamed(&view, u"Delete Memory"_s), Qt::LeftButton);
        // Delete Memory first asks for confirmation on the modal stack; its content is the topmost
        // item.
        QWidget *confirm = ui::ZELModalCenter::shared().items().last().content;
        QVERIFY(visibleLabelTexts(confirm).contains(u"Delete this memory?"_s));
        QTest::mouseClick(buttonNamed(confirm, u"Delete"_s), Qt::LeftButton);
        QTRY_VERIFY(view.state()->deleteError().has_value());
        // The delete error is shown in the panel, so the tray stays quiet.
        QVERIFY(visibleLabelTexts(&view, u"deleteError"_s).contains(u"HTTP 423: locked"_s));
        QVERIFY2(m_rig->actions->notifications.isEmpty(), "the panel showed it");

        m_rig->peer->route("DELETE", "/v1/memories/mem-1", HttpResponse::json("{}"));
        // The second delete succeeds: two DELETE requests in all, and the earlier error is
        // cleared.
        QCoro::waitFor(view.state()->deleteMemory());
        QCOMPARE(m_rig->peer->requests("DELETE", "/v1/memories/mem-1").size(), 2);
        QCOMPARE(view.state()->deleteError(), std::nullopt);
    }

    // $OLVANE_BUILD_DIR/screenshots/pages/memory-detail-{read,edit}-<appearance>.png
    void screenshots()
    {
        const QString folder = olvane::test::screenshotFolder();
        // The clock is pinned so relative times in the picture do not depend on when the test
        // runs.
        ui::RelativeTimeText::setClock([] { return QDateTime(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC); });
        m_rig->peer->route("GET", "/v1/audit/mem-1",
                           HttpResponse::json('[' + commitJson(u"0123456789abcdef"_s, u"created"_s, {u"create"_s}) + ','
                                              + commitJson(u"9a8b7c6d5e4f"_s, u"tagged"_s, {}) + ']'));
        // The save fails with 422, so the edit picture shows the error under the editor.
        m_rig->peer->route("PUT", "/v1/memories/mem-1", HttpResponse::text("content must not exceed 4000 characters", 422));
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            const QString suffix = dark ? u"-dark.png"_s : u"-light.png"_s;
            // No drafts are passed; these panels are only photographed.
            MemoryDetailView view(memory({u"infra"_s, u"staging"_s}), m_rig->env(), nullptr);
            view.resize(640, 720);
            view.show();
            QTRY_VERIFY(view.auditSection()->isVisibleTo(&view));
            pagetest::settle();
            QVERIFY(view.grab().save(folder + u"/memory-detail-read"_s + suffix));
            view.state()->startEditing();
            view.state()->setDraft(u"The staging database lives in eu-west-1 and eu-central-1."_s);
            // The save is awaited so the edit picture includes its error.
            QCoro::waitFor(view.state()->save());
            pagetest::settle();
            QVERIFY(view.grab().save(folder + u"/memory-detail-edit"_s + suffix));
        }
        ui::Appearance::instance().setOverride(std::nullopt);
    }

    // $OLVANE_BUILD_DIR/screenshots/pages/memory-detail-long-{top,end}-<appearance>.png: a memory
    // far past a label's cut, read to its last line.
    void longContentScreenshots()
    {
        const QString folder = olvane::test::screenshotFolder();
        m_rig->peer->route("GET", "/v1/audit/mem-1", HttpResponse::json("[]"));
        MemoryUnit unit = memory({u"infra"_s});
        unit.content.clear();
        // Numbered lines are appended until the text reaches at least 6000 characters, followed by
        // a distinct last line that the end picture must show.
        for (int step = 1; unit.content.size() < 6000; ++step)
            unit.content += u"Step %1: the on-call engineer checks the staging database in eu-west-1, compares the replica lag "
                            u"with yesterday's and writes the figure in the runbook before the release branch is cut.\n"_s.arg(step);
        unit.content += u"Last line: the runbook lives in the infra repository."_s;
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            const QString suffix = dark ? u"-dark.png"_s : u"-light.png"_s;
            MemoryDetailView view(unit, m_rig->env(), nullptr);
            view.resize(640, 720);
            view.show();
            auto *content = view.findChild<ui::ReadingText *>(u"contentText"_s);
            QTRY_VERIFY(content->isSettled());
            // The text's height must match its height for the current width before the top picture
            // is taken.
            QTRY_COMPARE(content->height(), content->heightForWidth(content->width()));
            pagetest::settle();
            QVERIFY(view.grab().save(folder + u"/memory-detail-long-top"_s + suffix));
            auto *scroll = view.findChild<QScrollArea *>();
            // The page's own height follows the text's a pass or two later.
            const auto toEnd = [&] {
                // end is the content's bottom edge in the scrolled widget's coordinates minus the
                // viewport's height, so the last line sits at the bottom of the viewport.
                const int end = content->mapTo(scroll->widget(), QPoint(0, content->height())).y() - scroll->viewport()->height();
                scroll->verticalScrollBar()->setValue(end);
                // setValue clamps to the scroll bar's current maximum, so the check fails and is
                // retried until the range has grown far enough.
                return scroll->verticalScrollBar()->value() == end;
            };
            QTRY_VERIFY(toEnd());
            pagetest::settle();
            QVERIFY(view.grab().save(folder + u"/memory-detail-long-end"_s + suffix));
        }
        // The override is cleared so the default appearance applies again afterwards.
        ui::Appearance::instance().setOverride(std::nullopt);
    }

private:
    // Saves draft from a panel on the memory and closes the panel while the save runs.
    void saveFromClosedPanel(const QString &draft)
    {
        // The panel is created with new and deleted as soon as save is called, without awaiting
        // it, so the save keeps running with no panel left.
        auto *first = new MemoryDetailView(memory(), m_rig->env(), m_drafts.get());
        first->state()->startEditing();
        first->state()->setDraft(draft);
        first->state()->save();
        delete first;
    }

    std::unique_ptr<pagetest::PageRig> m_rig;
    std::unique_ptr<pages::MemoryDrafts> m_drafts;
};

QTEST_MAIN(MemoryDetailTest)
#include "tst_memorydetail.moc"
