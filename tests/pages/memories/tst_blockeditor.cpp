/*
 * Tests the memory block editor's state and view, with a test HTTP peer answering for the engine.
 * Each test gets a fresh page rig and a fresh drafts store in init(), and cleanup() empties the
 * shared modal stack before dropping both. The state tests drive MemoryBlockEditorState directly:
 * dirty rule, character count, metadata rows and the save request. The view tests type into the
 * editor and click its buttons, then read labels, symbols and the save button's state. The shared
 * drafts store is what carries an unsaved edit and an in-flight save from a closed editor to a
 * reopened one.
 */
#include "pages/PageFakes.h"
#include "pages/memories/BlockDrafts.h"
#include "pages/memories/BlockFixtures.h"
#include "pages/memories/BlockHistorySheet.h"
#include "pages/memories/MemoryBlockEditorView.h"
#include "support/TestSupport.h"
#include "ui/AsyncButton.h"
#include "ui/Headers.h"
#include "ui/Modal.h"
#include "ui/SmallViews.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"

#include <QAbstractButton>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QtTest>

using namespace olvane;
using namespace olvane::blocktest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::MemoryBlockEditorState;
using pages::MemoryBlockEditorView;
using test::HttpResponse;

namespace {

QWidget *topPanel()
{
    // The last item in the shared modal stack is the panel on top; null when no panel is open.
    const auto &items = ui::ZELModalCenter::shared().items();
    return items.isEmpty() ? nullptr : items.last().content.data();
}

QAbstractButton *buttonNamed(QWidget *root, const QString &text)
{
    // Visibility is judged relative to root, so a hidden button is skipped even when the view
    // itself isn't on screen; the first visible match wins.
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(root) && button->text() == text)
            return button;
    }
    return nullptr;
}

// A text of the panel's header ("title" or "subtitle").
QString headerText(QWidget *view, const QString &part)
{
    // Labels are found by object name inside the header; a missing header or label gives an empty
    // string, so a comparison fails rather than crashing.
    const auto *header = view->findChild<ui::ZELModalHeader *>();
    const auto *label = header ? header->findChild<QLabel *>(part) : nullptr;
    return label ? label->text() : QString();
}

QStringList shownSymbols(QWidget *view)
{
    QStringList names;
    // Collects the name of each visible symbol image in child order, so tests can check which
    // icons a view shows.
    for (const auto *symbol : view->findChildren<ui::SymbolImage *>()) {
        if (symbol->isVisibleTo(view))
            names.append(symbol->symbol());
    }
    return names;
}

// Both spell the same word, one with a precomposed e acute and one with e followed by a combining
// acute accent: different code units, canonically equivalent text.
const QString composed = u"caf\u00E9"_s;
const QString decomposed = u"cafe\u0301"_s;

} // namespace

class BlockEditorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ui::initResources();
        // Pins the clock that relative times read, so stamps render the same on every run.
        ui::RelativeTimeText::setClock([] { return QDateTime(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC); });
    }
    void init()
    {
        m_rig = std::make_unique<pagetest::PageRig>();
        m_drafts = std::make_unique<pages::BlockDrafts>();
    }
    void cleanup()
    {
        // Panels on the modal stack may still point at the drafts store, so the stack is emptied
        // and settled before m_drafts and the rig go away.
        ui::ZELModalCenter::shared().setItems({});
        pagetest::settle();
        m_drafts.reset();
        m_rig.reset();
    }

    void dirtyRule_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("drafts");
        QTest::addColumn<QList<bool>>("toggles");
        QTest::addColumn<bool>("dirty");
        // Each row applies its drafts in order, then its enabled toggles in order. Dirty means the
        // final draft or flag differs from the block, not that anything was touched, as "typed
        // then deleted" and "toggled twice" show.
        QTest::newRow("untouched") << u"abc"_s << QStringList{} << QList<bool>{} << false;
        QTest::newRow("typed") << u"abc"_s << QStringList{u"abcd"_s} << QList<bool>{} << true;
        QTest::newRow("typed then deleted") << u"abc"_s << QStringList{u"abcd"_s, u"abc"_s} << QList<bool>{} << false;
        QTest::newRow("toggled once") << u"abc"_s << QStringList{} << QList<bool>{false} << true;
        QTest::newRow("toggled twice") << u"abc"_s << QStringList{} << QList<bool>{false, true} << false;
        // Canonically equivalent texts count as unchanged in either direction, so the comparison
        // is not by raw code units.
        QTest::newRow("precomposed against combining") << composed << QStringList{decomposed} << QList<bool>{} << false;
        QTest::newRow("combining against precomposed") << decomposed << QStringList{composed} << QList<bool>{} << false;
        // Erasing everything is a change: the empty draft differs from "abc".
        QTest::newRow("all erased") << u"abc"_s << QStringList{QString()} << QList<bool>{} << true;
    }
    void dirtyRule()
    {
        QFETCH(QString, content);
        QFETCH(QStringList, drafts);
        QFETCH(QList<bool>, toggles);
        QFETCH(bool, dirty);
        pages::BlockDrafts kept;
        // Nothing here reaches the network, so an empty environment and no save callback will do.
        MemoryBlockEditorState state(block(u"b"_s, 0, content), pages::PageEnvironment{}, {}, &kept);
        QVERIFY(!state.dirty());
        for (const QString &draft : drafts)
            state.setDraft(draft);
        for (bool on : toggles)
            state.setEnabled(on);
        QCOMPARE(state.dirty(), dirty);
        // Save is offered exactly when the editor is dirty.
        QCOMPARE(state.canSave(), dirty);
    }

    void characterCount_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QString() << u"0 chars"_s;
        // Counts are in user-perceived characters: e plus a combining accent is two code units but
        // one char. The label keeps "chars" even for one.
        QTest::newRow("letter with combining accent") << u"e\u0301"_s << u"1 chars"_s;
        // The thumb and its skin-tone modifier are two code points and four UTF-16 units, yet
        // count as one.
        QTest::newRow("emoji with skin tone") << u"\U0001F44D\U0001F3FD"_s << u"1 chars"_s;
        // Two regional indicator symbols form one flag and count as one.
        QTest::newRow("flag") << u"\U0001F1F5\U0001F1F9"_s << u"1 chars"_s;
        QTest::newRow("ascii") << u"hello"_s << u"5 chars"_s;
    }
    void characterCount()
    {
        QFETCH(QString, draft);
        QFETCH(QString, shown);
        MemoryBlockEditorState state(block(u"b"_s, 0, u"x"_s), pages::PageEnvironment{}, {}, nullptr);
        state.setDraft(draft);
        QCOMPARE(state.characterCountText(), shown);
    }

    void metadata_data()
    {
        QTest::addColumn<std::optional<QString>>("source");
        QTest::addColumn<bool>("evergreen");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("evergreenText");
        // A Source row appears only for a non-empty path, and it sits between Position and
        // Updated.
        const QStringList withoutSource{u"Name"_s, u"Kind"_s, u"Evergreen"_s, u"Position"_s, u"Updated"_s};
        QTest::newRow("no source") << std::optional<QString>() << true << withoutSource << u"Yes (fixed score 1.0, never expires)"_s;
        // An empty source path is treated like no source at all.
        QTest::newRow("empty source") << std::optional<QString>(u""_s) << false << withoutSource << u"No"_s;
        QTest::newRow("source") << std::optional<QString>(u"~/notes/soul.md"_s) << true
                                << QStringList{u"Name"_s, u"Kind"_s, u"Evergreen"_s, u"Position"_s, u"Source"_s, u"Updated"_s}
                                << u"Yes (fixed score 1.0, never expires)"_s;
    }
    void metadata()
    {
        QFETCH(std::optional<QString>, source);
        QFETCH(bool, evergreen);
        QFETCH(QStringList, labels);
        QFETCH(QString, evergreenText);
        // Position -1 lies outside the seeded 0-based positions and must pass through unchanged as
        // "-1".
        auto b = block(u"soul"_s, -1, u"x"_s, u"soul"_s);
        b.sourcePath = source;
        b.evergreen = evergreen;
        MemoryBlockEditorState state(b, pages::PageEnvironment{}, {}, nullptr);
        QStringList shownLabels;
        QHash<QString, QString> values;
        for (const auto &[label, value] : state.metadataRows()) {
            shownLabels.append(label);
            values.insert(label, value);
        }
        QCOMPARE(shownLabels, labels);
        QCOMPARE(values.value(u"Evergreen"_s), evergreenText);
        QCOMPARE(values.value(u"Position"_s), u"-1"_s);
        QCOMPARE(values.value(u"Updated"_s), u"2026-12-12T09:30:00Z"_s);
        // The header line reads the same whatever the flag.
        MemoryBlockEditorView view(b, pages::PageEnvironment{}, {}, nullptr);
        QCOMPARE(headerText(&view, u"subtitle"_s), u"Memory Block \u00B7 soul"_s);
        QStringList texts;
        // Gathers every label's text so the evergreen note and the kind title can be checked,
        // including in the row where evergreen is false.
        for (QLabel *label : view.findChildren<QLabel *>())
            texts.append(label->text());
        QVERIFY(texts.contains(u"Evergreen"_s));
        QVERIFY(texts.contains(u"· always injected ahead of the cascade"_s));
        QVERIFY(texts.contains(u"Soul"_s));
    }

    // The name travels only in the path, as one segment; the body is exactly content, kind, enabled.
    void saveRequest_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("path");
        // Characters a single path segment allows as they are, such as ':' and the sub-delimiters,
        // stay literal. The rest are percent-encoded, so é becomes its two UTF-8 bytes %C3%A9, and
        // '/' becomes %2F.
        QTest::newRow("colon") << u"project:acme"_s << QByteArray("/v1/blocks/project:acme");
        QTest::newRow("space") << u"my notes"_s << QByteArray("/v1/blocks/my%20notes");
        QTest::newRow("question mark") << u"a?b"_s << QByteArray("/v1/blocks/a%3Fb");
        QTest::newRow("semicolon") << u"a;b"_s << QByteArray("/v1/blocks/a%3Bb");
        QTest::newRow("hash") << u"a#b"_s << QByteArray("/v1/blocks/a%23b");
        QTest::newRow("e acute") << u"\u00E9"_s << QByteArray("/v1/blocks/%C3%A9");
        QTest::newRow("slash") << u"a/b"_s << QByteArray("/v1/blocks/a%2Fb");
        QTest::newRow("sub-delimiters") << u"a!$&'()*+,=@b"_s << QByteArray("/v1/blocks/a!$&'()*+,=@b");
    }
    void saveRequest()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, path);
        auto b = block(name, 0, u"old"_s, u"facts"_s);
        auto stored = b;
        stored.content = u"  new text  "_s;
        stored.enabled = false;
        // Every request, whatever its path, gets the stored block back, so the path check below
        // sees exactly what the state sent.
        m_rig->peer->setFallback([&](const test::HttpRequest &) { return HttpResponse::json(json(stored)); });
        QList<model::MemoryBlock> reported;
        MemoryBlockEditorState state(
            b, m_rig->env(), [&](const model::MemoryBlock &s) { reported.append(s); }, nullptr);
        // The surrounding spaces show that the draft is sent untrimmed.
        state.setDraft(u"  new text  "_s);
        state.setEnabled(false);
        QCoro::waitFor(state.save());
        QCOMPARE(m_rig->peer->requestCount(), 1);
        const auto request = m_rig->peer->lastRequest();
        QCOMPARE(request.method, QByteArray("PUT"));
        QCOMPARE(request.target, path);
        // The body is compared as a whole object, so any extra field such as name or evergreen
        // would fail.
        QCOMPARE(QJsonDocument::fromJson(request.body).object(),
                 (QJsonObject{{u"content"_s, u"  new text  "_s}, {u"kind"_s, u"facts"_s}, {u"enabled"_s, false}}));
        // The callback receives the block from the engine's reply, once.
        QCOMPARE(reported, QList<model::MemoryBlock>{stored});
        // After a successful save the returned block becomes the new baseline, so the editor is
        // clean and shows the saved state.
        QVERIFY(!state.dirty());
        QVERIFY(state.showsSaved());
    }

    // After a save the header shows the block the engine returned: title, subtitle and symbol.
    void headerShowsSavedBlock()
    {
        const auto b = block(u"inner voice"_s, 0, u"old"_s);
        auto stored = b;
        stored.kind = u"persona"_s;
        stored.content = u"old!"_s;
        // This route matches only if the space in the name is sent as %20.
        m_rig->peer->route("PUT", "/v1/blocks/inner%20voice", HttpResponse::json(json(stored)));
        MemoryBlockEditorView view(b, m_rig->env(), {}, nullptr);
        view.resize(660, 700);
        view.show();
        // Before saving, the custom kind gives a title made from the name with each word
        // capitalised, and the doc.text symbol.
        QCOMPARE(headerText(&view, u"title"_s), u"Inner Voice"_s);
        QVERIFY(shownSymbols(&view).contains(u"doc.text"_s));

        // One typed character makes the editor dirty, so Save is enabled.
        QTest::keyClicks(view.editor(), u"!"_s);
        QTest::mouseClick(view.saveButton(), Qt::LeftButton);
        QTRY_VERIFY(view.savedMark());
        pagetest::settle();
        // The reply changed the kind to persona, so title, subtitle and symbol follow the returned
        // block, not the one the view opened with.
        QCOMPARE(headerText(&view, u"title"_s), u"Persona"_s);
        QVERIFY2(headerText(&view, u"subtitle"_s).endsWith(u" persona"_s), qPrintable(headerText(&view, u"subtitle"_s)));
        const QStringList symbols = shownSymbols(&view);
        QVERIFY(symbols.contains(u"theatermasks"_s));
        QVERIFY(!symbols.contains(u"doc.text"_s));
    }

    // Names that cannot be one path segment are refused before anything is sent; the draft stays.
    void unusableNameRefused()
    {
        // A lone "." or ".." would be read as a current or parent directory segment, so the state
        // refuses them locally.
        for (const QString &name : {u"."_s, u".."_s}) {
            MemoryBlockEditorState state(block(name, 0, u"x"_s), m_rig->env(), {}, nullptr);
            state.setDraft(u"y"_s);
            state.save();
            QTRY_VERIFY(state.saveError().has_value());
            QVERIFY(state.saveError().has_value());
            QCOMPARE(state.draft(), u"y"_s);
        }
        // Neither refused save reached the peer.
        QCOMPARE(m_rig->peer->requestCount(), 0);
    }

    // A 500 shows the red line and the "Error" alert and keeps the draft, Save still available.
    void failedSaveKeepsDraft()
    {
        m_rig->peer->route("PUT", "/v1/blocks/soul", HttpResponse::text("disk full", 500));
        int saves = 0;
        pages::BlockDrafts &drafts = *m_drafts;
        MemoryBlockEditorView view(
            block(u"soul"_s, 0, u"old"_s, u"soul"_s), m_rig->env(), [&](const model::MemoryBlock &) { ++saves; }, &drafts);
        view.resize(660, 700);
        view.show();
        QTest::keyClicks(view.editor(), u" and more"_s);
        QVERIFY(view.saveButton()->isEnabled());
        QTest::mouseClick(view.saveButton(), Qt::LeftButton);
        QTRY_VERIFY(view.saveButton()->isShowingError());
        // The message joins the status code and the reply body.
        QCOMPARE(view.saveButton()->errorMessage(), u"HTTP 500: disk full"_s);
        auto *line = view.findChild<QLabel *>(u"saveError"_s);
        QVERIFY(line->isVisibleTo(&view));
        QCOMPARE(line->text(), u"HTTP 500: disk full"_s);
        // The draft survives the failure: the original text plus what was typed.
        QCOMPARE(view.editor()->toPlainText(), u"old and more"_s);
        QVERIFY(view.saveButton()->isEnabled());
        // The save callback runs only on success.
        QCOMPARE(saves, 0);
        QCOMPARE(view.savedMark(), nullptr);
    }

    // A save that fails after its editor closed shows in the editor opened again meanwhile as it
    // would have in the first: the error under the text, with what was typed since, and Save again;
    // the tray keeps quiet.
    void reopenedEditorShowsFailure()
    {
        // The 200 ms delay keeps the save in flight after the first editor is deleted.
        m_rig->peer->route("PUT", "/v1/blocks/soul", HttpResponse::text("disk full", 500).after(200ms));
        const model::MemoryBlock soul = block(u"soul"_s, 0, u"old"_s, u"soul"_s);
        // Both editors share m_drafts, which carries the draft and the pending save from the first
        // to the second.
        auto *first = new MemoryBlockEditorView(soul, m_rig->env(), {}, m_drafts.get());
        first->state()->setDraft(u"changed"_s);
        first->state()->save();
        // Deleting the view while its save is pending must not drop the save; the second editor
        // picks it up.
        delete first;

        MemoryBlockEditorView again(soul, m_rig->env(), {}, m_drafts.get());
        again.resize(660, 700);
        again.show();
        // The reopened editor starts out already saving, with the first editor's draft.
        QVERIFY(again.state()->saving());
        QCOMPARE(again.editor()->toPlainText(), u"changed"_s);
        // Text typed during the save must not be overwritten when the failure lands.
        again.editor()->setPlainText(u"changed again"_s);
        QTRY_VERIFY(!again.state()->saving());
        auto *line = again.findChild<QLabel *>(u"saveError"_s);
        QVERIFY(line->isVisibleTo(&again));
        QCOMPARE(line->text(), u"HTTP 500: disk full"_s);
        // An open editor showed the error, so no notification is raised as well.
        QVERIFY2(m_rig->actions->notifications.isEmpty(), "the editor showed it");
        QCOMPARE(again.editor()->toPlainText(), u"changed again"_s);
        QVERIFY(again.saveButton()->isEnabled());
    }

    // "Saved" is a new mark per save; it hides while the editor differs and shows again when undone.
    void savedMark()
    {
        auto b = block(u"soul"_s, 0, u"old"_s, u"soul"_s);
        // Echoes the sent content back as the stored block, so each save's result matches what was
        // typed.
        m_rig->peer->route("PUT", "/v1/blocks/soul", [&](const test::HttpRequest &request) {
            auto stored = b;
            stored.content = QJsonDocument::fromJson(request.body).object().value(u"content"_s).toString();
            return HttpResponse::json(json(stored));
        });
        MemoryBlockEditorView view(b, m_rig->env(), {}, nullptr);
        view.resize(660, 700);
        view.show();
        QCOMPARE(view.savedMark(), nullptr);
        // A clean editor offers no Save and no saved mark.
        QVERIFY(!view.saveButton()->isEnabled());

        QTest::keyClicks(view.editor(), u"!"_s);
        QTest::mouseClick(view.saveButton(), Qt::LeftButton);
        QTRY_VERIFY(view.savedMark());
        QWidget *first = view.savedMark();
        // Once loading ends, Save is disabled again, because the returned block now matches the
        // editor.
        QTRY_VERIFY(!view.saveButton()->isLoading());
        QVERIFY(!view.saveButton()->isEnabled());
        QCOMPARE(view.state()->block().content, u"old!"_s);

        QTest::keyClicks(view.editor(), u"?"_s);
        // Any difference from the saved text hides the mark.
        QCOMPARE(view.savedMark(), nullptr);
        QTest::keyClick(view.editor(), Qt::Key_Backspace);
        // Undoing back to the saved text brings back the same mark widget, not a new one.
        QCOMPARE(view.savedMark(), first);

        QTest::keyClicks(view.editor(), u"?"_s);
        QTest::mouseClick(view.saveButton(), Qt::LeftButton);
        // saves() counts completed saves; the second save replaces the mark with a new widget.
        QTRY_COMPARE(view.state()->saves(), 2);
        QVERIFY(view.savedMark());
        QVERIFY(view.savedMark() != first);
    }

    // Restoring closes the history; the editor is clean or dirty by the restored text alone.
    void restoreFromHistory()
    {
        // The engine lists c2, whose update ends at "current", then c1, which created "v1"; both
        // offer Restore.
        const QByteArray history = R"([
            {"hash":"c2","parent_hashes":["c1"],"author":{"type":"user","id":"dana"},"timestamp":"2026-12-12T11:00:00Z",
             "message":"","changes":[{"op":"update","memory_id":"b","old_content":"v1","new_content":"current"}],"space":"user"},
            {"hash":"c1","parent_hashes":[],"author":{"type":"user"},"timestamp":"2026-12-11T11:00:00Z",
             "message":"first","changes":[{"op":"create","memory_id":"b","content":"v1"}],"space":"user"}])";
        m_rig->peer->route("GET", "/v1/blocks/soul/history", HttpResponse::json(history));
        MemoryBlockEditorView view(block(u"soul"_s, 0, u"current"_s, u"soul"_s), m_rig->env(), {}, nullptr);
        view.resize(660, 700);
        view.show();
        QTest::mouseClick(buttonNamed(&view, u"History"_s), Qt::LeftButton);
        auto *sheet = qobject_cast<pages::BlockHistorySheet *>(topPanel());
        QVERIFY(sheet);
        QTRY_VERIFY(!sheet->state()->loading());
        auto restores = sheet->findChildren<QAbstractButton *>();
        restores.removeIf([](QAbstractButton *b) { return b->text() != u"Restore"_s; });
        QCOMPARE(restores.size(), 2);

        // The second Restore belongs to c1, so the editor takes "v1". That differs from the block
        // and makes it dirty.
        QTest::mouseClick(restores.at(1), Qt::LeftButton);
        pagetest::settle();
        QVERIFY(!view.historyShown());
        QVERIFY(!qobject_cast<pages::BlockHistorySheet *>(topPanel()));
        QCOMPARE(view.editor()->toPlainText(), u"v1"_s);
        QVERIFY(view.state()->dirty());

        view.openHistory();
        sheet = qobject_cast<pages::BlockHistorySheet *>(topPanel());
        QTRY_VERIFY(!sheet->state()->loading());
        restores = sheet->findChildren<QAbstractButton *>();
        restores.removeIf([](QAbstractButton *b) { return b->text() != u"Restore"_s; });
        // The first Restore brings back "current", equal to the block's own content, so the editor
        // is clean again.
        QTest::mouseClick(restores.at(0), Qt::LeftButton);
        pagetest::settle();
        QVERIFY(!view.historyShown());
        QCOMPARE(view.editor()->toPlainText(), u"current"_s);
        QVERIFY(!view.state()->dirty());
        // Restoring only fills the editor; nothing is saved to the engine.
        QCOMPARE(m_rig->peer->requests("PUT", "/v1/blocks/soul").size(), 0);
    }

    // A failed delete keeps the editor with the engine's words; a second delete waits for the first.
    void deleteOutcome()
    {
        pages::BlockDrafts &drafts = *m_drafts;
        MemoryBlockEditorView view(block(u"soul"_s, 0, u"old"_s, u"soul"_s), m_rig->env(), {}, &drafts);
        view.resize(660, 700);
        view.show();
        QTest::keyClicks(view.editor(), u" edit"_s);
        // The route is set after typing, so only the delete request hits it.
        m_rig->peer->route("DELETE", "/v1/blocks/soul", HttpResponse::text("locked", 500));
        QCoro::waitFor(view.state()->deleteBlock());
        // The delete error joins the engine's status and reply body.
        QCOMPARE(view.state()->deleteError(), u"HTTP 500: locked"_s);
        QVERIFY(view.findChild<QLabel *>(u"deleteError"_s)->isVisibleTo(&view));
        QVERIFY2(m_rig->actions->notifications.isEmpty(), "the editor showed it");

        // The second attempt succeeds after 100 ms, which leaves time to start an overlapping
        // delete.
        m_rig->peer->route("DELETE", "/v1/blocks/soul", HttpResponse::json("{}").after(100ms));
        auto running = view.state()->deleteBlock();
        QVERIFY(view.state()->deleting());
        QVERIFY(!buttonNamed(&view, u"Delete block"_s)->isEnabled());
        // This call comes while the first is still running. It waits for that one instead of
        // sending its own request, as the count of two requests below shows.
        QCoro::waitFor(view.state()->deleteBlock());
        QCoro::waitFor(std::move(running));
        QCOMPARE(m_rig->peer->requests("DELETE", "/v1/blocks/soul").size(), 2);
        // A successful delete clears the earlier error.
        QCOMPARE(view.state()->deleteError(), std::nullopt);
    }

    // A deleted block leaves no kept edit behind.
    void deletedBlockKeepsNoDraft()
    {
        pages::BlockDrafts &drafts = *m_drafts;
        m_rig->peer->route("DELETE", "/v1/blocks/soul", HttpResponse::json("{}"));
        {
            // The inner scope destroys the state before the store is checked, so a draft written
            // during teardown would also be caught.
            MemoryBlockEditorState state(block(u"soul"_s, 0, u"old"_s), m_rig->env(), {}, &drafts);
            state.setDraft(u"unsaved"_s);
            QCoro::waitFor(state.deleteBlock());
        }
        QVERIFY(drafts.isEmpty());
    }

    // $OLVANE_BUILD_DIR/screenshots/pages/block-editor-{clean,dirty,saved}-<appearance>.png
    void screenshots()
    {
        const QString folder = olvane::test::screenshotFolder();
        auto b = block(u"soul"_s, 0, u"Curious, direct, kind.\nAnswers first, explains after.\nNever pads a reply."_s, u"soul"_s);
        b.sourcePath = u"~/.olvane/blocks/soul.md"_s;
        m_rig->peer->route("PUT", "/v1/blocks/soul", [&](const test::HttpRequest &request) {
            auto stored = b;
            stored.content = QJsonDocument::fromJson(request.body).object().value(u"content"_s).toString();
            return HttpResponse::json(json(stored));
        });
        // Each appearance gets its own view, so the clean grab never carries edits from the
        // previous pass.
        for (const bool dark : {false, true}) {
            const QString suffix = dark ? u"-dark.png"_s : u"-light.png"_s;
            ui::Appearance::instance().setOverride(dark);
            MemoryBlockEditorView view(b, m_rig->env(), {}, nullptr);
            view.resize(680, 760);
            view.show();
            pagetest::settle();
            QVERIFY(view.grab().save(folder + u"/block-editor-clean"_s + suffix));
            QTest::keyClicks(view.editor(), u" Likes maps."_s);
            pagetest::settle();
            QVERIFY(view.grab().save(folder + u"/block-editor-dirty"_s + suffix));
            QTest::mouseClick(view.saveButton(), Qt::LeftButton);
            QTRY_VERIFY(view.savedMark());
            QTest::qWait(400);
            pagetest::settle();
            QVERIFY(view.grab().save(folder + u"/block-editor-saved"_s + suffix));
        }
        // Clearing the override keeps the forced appearance from leaking into later tests.
        ui::Appearance::instance().setOverride(std::nullopt);
    }

private:
    // Recreated in init() for every test, and reset in cleanup() only after the modal stack is
    // emptied.
    std::unique_ptr<pagetest::PageRig> m_rig;
    // Outlives the panels, which the modal stack keeps until cleanup.
    std::unique_ptr<pages::BlockDrafts> m_drafts;
};

QTEST_MAIN(BlockEditorTest)
#include "tst_blockeditor.moc"
