/*
 * Tests the new-block flow against a fake HTTP peer supplied by PageRig. The block kind is derived
 * from the typed name. Create sends a PUT to a path built from the trimmed name. A failure shows
 * the engine's text and allows a retry. Names already listed are refused without sending anything.
 * Error screenshots are captured in light and dark appearance. init builds a fresh rig for each
 * test, and cleanup clears shared modals and lets events settle before the rig is destroyed.
 */
#include "pages/PageFakes.h"
#include "pages/memories/BlockFixtures.h"

#include "pages/memories/NewBlockSheet.h"
#include "ui/AsyncButton.h"
#include "ui/Modal.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <QtTest>

using namespace olvane;
using namespace olvane::blocktest;
using namespace Qt::Literals::StringLiterals;
using model::MemoryBlockKind;
using pages::NewBlockSheet;
using pages::NewBlockState;
using test::HttpResponse;

class NewBlockSheetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ui::initResources(); }
    // A fresh rig per test keeps routes and recorded requests from leaking between tests.
    void init() { m_rig = std::make_unique<pagetest::PageRig>(); }
    void cleanup()
    {
        // Order matters here: the shared modal center is emptied, pending events run, and only
        // then is the rig dropped.
        ui::ZELModalCenter::shared().setItems({});
        pagetest::settle();
        m_rig.reset();
    }

    void kindFollowsName_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<MemoryBlockKind>("kind");
        // The kind is chosen on an exact name match, ignoring case, so "PERSONA" maps to persona
        // and "Soul" maps to soul.
        QTest::newRow("capitals") << QStringList{u"PERSONA"_s} << MemoryBlockKind::persona;
        QTest::newRow("mixed case") << QStringList{u"Soul"_s} << MemoryBlockKind::soul;
        // Extra text or a leading space means the name is not an exact match, which gives custom.
        QTest::newRow("contains a kind") << QStringList{u"project:acme"_s} << MemoryBlockKind::custom;
        QTest::newRow("space before") << QStringList{u" soul"_s} << MemoryBlockKind::custom;
        // Once "facts" has set the kind, typing on to a longer name keeps facts instead of falling
        // back to custom.
        QTest::newRow("typing on keeps it") << QStringList{u"facts"_s, u"facts about me"_s} << MemoryBlockKind::facts;
    }
    void kindFollowsName()
    {
        QFETCH(QStringList, typed);
        QFETCH(MemoryBlockKind, kind);
        // A default environment is enough here, since only naming is exercised and nothing is
        // sent.
        NewBlockState state(pages::PageEnvironment{}, {}, {}, {});
        for (const QString &name : typed)
            state.setName(name);
        QCOMPARE(state.kind(), kind);
    }

    // Blank names keep "Create Block" off; the name is sent trimmed, the content as typed.
    void createsTrimmedName()
    {
        // The fallback answers every request with a block, so the create succeeds whatever path it
        // uses.
        m_rig->peer->setFallback([](const test::HttpRequest &) { return HttpResponse::json(json(block(u"x"_s, 0))); });
        QStringList reported;
        // "soul" is listed as an existing name, and each name reported on success is recorded.
        NewBlockSheet sheet(m_rig->env(), {u"soul"_s}, [&](const QString &name) { reported.append(name); });
        sheet.show();
        QVERIFY(!sheet.createButton()->isEnabled());
        // A name of only spaces still leaves the button disabled.
        QTest::keyClicks(sheet.nameField(), u"   "_s);
        QVERIFY(!sheet.createButton()->isEnabled());
        sheet.nameField()->setText(u"  my notes \t"_s);
        QVERIFY(sheet.createButton()->isEnabled());
        QTest::keyClicks(sheet.contentEditor(), u"  keep my spaces  "_s);
        QTest::mouseClick(sheet.createButton(), Qt::LeftButton);
        QTRY_COMPARE(reported, QStringList{u"my notes"_s});
        const auto request = m_rig->peer->lastRequest();
        // The trimmed name goes into the path, with its inner space percent-encoded.
        QCOMPARE(request.target, QByteArray("/v1/blocks/my%20notes"));
        // The kind is custom because "my notes" matches no kind name, and the content keeps its
        // outer spaces.
        QCOMPARE(QJsonDocument::fromJson(request.body).object(),
                 (QJsonObject{{u"content"_s, u"  keep my spaces  "_s}, {u"kind"_s, u"custom"_s}, {u"enabled"_s, true}}));
    }

    // A failure keeps the sheet and shows the engine's words; the next success reports once.
    void failureThenSuccess()
    {
        m_rig->peer->route("PUT", "/v1/blocks/notes", HttpResponse::text("quota", 507));
        QStringList reported;
        NewBlockState state(m_rig->env(), {}, [&](const QString &name) { reported.append(name); }, {});
        state.setName(u"notes"_s);
        // (waitFor cannot carry the error this throws on for the button; the state records it.)
        state.create();
        QTRY_VERIFY(state.error().has_value());
        QCOMPARE(state.error(), u"HTTP 507: quota"_s);
        QVERIFY(reported.isEmpty());

        // Routing the same path again makes the next PUT succeed.
        m_rig->peer->route("PUT", "/v1/blocks/notes", HttpResponse::json(json(block(u"notes"_s, 0))));
        QCoro::waitFor(state.create());
        QCOMPARE(reported, QStringList{u"notes"_s});
        QCOMPARE(state.content(), QString());
        // Both the failed attempt and the retry reached the peer.
        QCOMPARE(m_rig->peer->requests("PUT", "/v1/blocks/notes").size(), 2);
        // No content was ever set, so the body carries an empty string.
        QCOMPARE(QJsonDocument::fromJson(m_rig->peer->lastRequest().body).object().value(u"content"_s), QJsonValue(u""_s));
    }

    // The engine's create replaces a block of that name: a listed name is refused and nothing is sent.
    void existingNameRefused()
    {
        QStringList reported;
        NewBlockState state(m_rig->env(), {u"soul"_s, u"project:acme"_s}, [&](const QString &name) { reported.append(name); }, {});
        // The name is trimmed before it is compared with the listed names, so the surrounding
        // spaces do not avoid the refusal.
        state.setName(u" project:acme "_s);
        QCoro::waitFor(state.create());
        QCOMPARE(state.error(), u"A block named “project:acme” already exists — open it from the list to edit it."_s);
        // The comparison with listed names is case-sensitive, even though the kind lookup is not.
        state.setName(u"Soul"_s); // another case is another name
        m_rig->peer->route("PUT", "/v1/blocks/Soul", HttpResponse::json(json(block(u"Soul"_s, 0))));
        QCoro::waitFor(state.create());
        QCOMPARE(reported, QStringList{u"Soul"_s});
        // Only the "Soul" PUT reached the peer; the refused create sent nothing.
        QCOMPARE(m_rig->peer->requestCount(), 1);
    }

    // $OLVANE_BUILD_DIR/screenshots/pages/new-block-error-<appearance>.png
    void screenshots()
    {
        const QString folder = olvane::test::screenshotFolder();
        m_rig->peer->route("PUT", "/v1/blocks/project:acme", HttpResponse::text("tenant is read-only", 403));
        // The same error state is rendered once with the light override and once with the dark
        // one.
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            NewBlockSheet sheet(m_rig->env(), {}, {});
            sheet.show();
            QTest::keyClicks(sheet.nameField(), u"project:acme"_s);
            QTest::keyClicks(sheet.contentEditor(), u"ACME rollout: the migration runs on Fridays."_s);
            QTest::mouseClick(sheet.createButton(), Qt::LeftButton);
            QTRY_VERIFY(sheet.state()->error().has_value());
            // Shared modals are cleared and events settled before the sheet is grabbed.
            ui::ZELModalCenter::shared().setItems({});
            pagetest::settle();
            QVERIFY(sheet.grab().save(folder + u"/new-block-error"_s + (dark ? u"-dark.png"_s : u"-light.png"_s)));
        }
        // The override is removed so later tests use the default appearance.
        ui::Appearance::instance().setOverride(std::nullopt);
    }

private:
    std::unique_ptr<pagetest::PageRig> m_rig;
};

QTEST_MAIN(NewBlockSheetTest)
#include "tst_newblocksheet.moc"
