/*
 * Drives TenantDetailView against a scripted HTTP peer and checks what it requests, what its state
 * holds and what it draws. init() builds a fresh PageRig for each test. Its peer answers the
 * tenant's usage, keys, members and profiles, and the logs of key k-1. The keys and members routes
 * read m_keys and m_members when each request arrives, so a test that edits those arrays changes
 * the answer to the next reload. Tests re-route a path to make it fail or reply late. They then
 * inspect the view through its state, its list models, and the visible labels and buttons found by
 * their exact text. cleanup() empties the shared modal stack before the rig goes, so topPanel() in
 * the next test starts with nothing open.
 */
#include "pages/team/NewKeySheet.h"
#include "pages/team/TeamActions.h"
#include "pages/team/TeamFixtures.h"
#include "pages/team/TenantDetailView.h"
#include "pages/team/TenantsView.h"
#include "support/ListFocus.h"
#include "support/TestSupport.h"
#include "ui/AsyncButton.h"
#include "ui/FullHeightListView.h"
#include "ui/Modal.h"
#include "ui/SecretClipboard.h"
#include "ui/SmallViews.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QtTest>

using namespace olvane;
using namespace olvane::teamtest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::TenantDetailState;
using pages::TenantDetailView;
using pages::NewKeySheet;
using test::HttpRequest;
using test::HttpResponse;

namespace {

// Returns the first descendant of type T whose text matches exactly and that is visible relative
// to root, or null. isVisibleTo skips buttons inside hidden forms, and it also works before the
// window is exposed. When two visible buttons share a text, findChildren order decides which one
// is returned.
template<typename T = QAbstractButton>
T *buttonNamed(QWidget *root, const QString &text)
{
    for (T *button : root->findChildren<T *>()) {
        if (button->isVisibleTo(root) && button->text() == text)
            return button;
    }
    return nullptr;
}

// True when a QLabel under root, visible relative to root, has exactly this text. A label inside a
// hidden parent does not count, which is how the tests tell a shown error line from a hidden one.
bool showsText(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisibleTo(root) && label->text() == text)
            return true;
    }
    return false;
}

// Returns the content of the most recently pushed item in the shared modal center, or null when
// none is open. Confirmations and the new-key sheet are found here rather than among the view's
// children.
QWidget *topPanel()
{
    const auto &items = ui::ZELModalCenter::shared().items();
    return items.isEmpty() ? nullptr : items.last().content.data();
}

// Clicks a painted control of a row ("mint", "remove", "logs", "revoke").
void clickAction(ui::FullHeightListView *list, ui::ActionRowDelegate *delegate, int row, const QString &id,
                 bool doubleClick = false)
{
    const QModelIndex index = list->model()->index(row, 0);
    const QRect rowRect = list->visualRect(index);
    const QStringList ids{u"role"_s, u"mint"_s, u"remove"_s};
    const QStringList keyIds{u"logs"_s, u"revoke"_s};
    const auto rects = delegate->actionRects(rowRect, index);
    // Member rows and key rows each paint their own list of controls, so the id's position in its
    // own list picks the rect. For example, "mint" is index 1 among the member controls and
    // "revoke" is index 1 among the key controls. An id found in neither list gives -1 and fails
    // the check below.
    const qsizetype at = ids.contains(id) ? ids.indexOf(id) : keyIds.indexOf(id);
    QVERIFY(at >= 0 && at < rects.size());
    const QPoint point = rects.at(at).center().toPoint();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
    // A double click's second press and release.
    if (doubleClick)
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
}

// Id t-1 matches every route init() registers. The slug "acme" and plan "pro" are what the rename
// test expects to see again in the PATCH body.
model::Tenant acme()
{
    return {u"t-1"_s, u"acme"_s, u"Acme"_s, u"pro"_s, true, u"2026-11-02T09:00:00Z"_s};
}

} // namespace

// Each slot runs between init() and cleanup(). Every test therefore starts with three members
// holding 1, 2 and 0 active keys, and three keys: the second created with a false flag, which
// shows as Revoked, and the third bound to ana.
class TenantDetailTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        ui::initResources();
        // Pins the clock used for relative times so row ages render the same on every run.
        // accessLogAgesMoveOn swaps this clock out and puts it back.
        ui::RelativeTimeText::setClock([] { return QDateTime(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC); });
    }

    void init()
    {
        // A new rig per test means the request logs start empty and no route from an earlier test
        // survives.
        m_rig = std::make_unique<pagetest::PageRig>();
        m_members = QJsonArray{member(u"ana"_s, u"admin"_s, 1), member(u"ben"_s, u"readonly"_s, 2),
                               member(u"cy"_s, u"owner"_s, 0)};
        m_keys = QJsonArray{key(u"k-1"_s, u"ci deploy"_s), key(u"k-2"_s, u"old laptop"_s, false),
                            key(u"k-3"_s, u"ana's key"_s, true, u"ana"_s)};
        auto &peer = *m_rig->peer;
        // The usage figures reach the labels: 1572864 bytes is 1572864 / 1048576 = 1.5, shown as
        // "1.5 MB".
        peer.route("GET", "/admin/tenants/t-1/usage", HttpResponse::json(json(usage(12345, 321, 9876, 1572864))));
        // The lambda captures this, so the body is built from m_keys when the request arrives. A
        // test that appends to m_keys sees the new key on the next reload.
        peer.route("GET", "/admin/tenants/t-1/keys", [this](const HttpRequest &) { return HttpResponse::json(json(m_keys)); });
        peer.route("GET", "/admin/tenants/t-1/members",
                   [this](const HttpRequest &) { return HttpResponse::json(json(QJsonObject{{u"members"_s, m_members}})); });
        // The two profiles become the profile options, after a leading empty choice.
        peer.route("GET", "/v1/profiles", HttpResponse::json(json(QJsonArray{profile(u"ana"_s), profile(u"ben"_s)})));
        // Logs are routed for k-1 only, with two entries; the log tests count these.
        peer.route("GET", "/admin/tenants/t-1/keys/k-1/logs",
                   HttpResponse::json(json(QJsonArray{logEntry(u"l-1"_s, u"GET"_s, u"/v1/memories"_s),
                                                      logEntry(u"l-2"_s, u"POST"_s, u"/v1/ingest/conversation"_s)})));
    }
    void cleanup()
    {
        // Closes any confirmation or key sheet a test left open, so the next test's topPanel()
        // starts from null.
        ui::ZELModalCenter::shared().setItems({});
        pagetest::settle();
        m_rig.reset();
    }

    void loadsUsageMembersAndKeys()
    {
        TenantDetailView view(m_rig->env(), acme());
        view.resize(760, 900);
        view.show();
        // Waiting for all three members, then counting one request per endpoint, shows that the
        // first load asks each endpoint exactly once.
        QTRY_COMPARE(view.state()->members().size(), 3);
        QCOMPARE(m_rig->peer->requests("GET", "/admin/tenants/t-1/usage").size(), 1);
        QCOMPARE(m_rig->peer->requests("GET", "/admin/tenants/t-1/keys").size(), 1);
        QCOMPARE(m_rig->peer->requests("GET", "/admin/tenants/t-1/members").size(), 1);
        QCOMPARE(m_rig->peer->requests("GET", "/v1/profiles").last().target, QByteArray("/v1/profiles?limit=50"));
        QVERIFY(showsText(&view, u"12345"_s));
        QVERIFY(showsText(&view, u"1.5 MB"_s));
        // The leading empty string is the "no profile" choice. With it selected, createKey sends
        // no user_id, as the keys test shows.
        QCOMPARE(view.state()->profileOptions(), (QStringList{QString(), u"ana"_s, u"ben"_s}));
        // The testers are children of the view. They check every later signal from the two list
        // models until the view is destroyed.
        new QAbstractItemModelTester(view.memberList()->model(), &view);
        new QAbstractItemModelTester(view.keyList()->model(), &view);
        // Roles are mapped for display: admin shows as Admin, readonly as Read-only, and owner as
        // Member. Key counts are pluralised, so 1 gives "key" and 2 gives "keys".
        QCOMPARE(view.memberList()->model()->index(0, 0).data().toString(), u"ana, Admin, 1 active key"_s);
        QCOMPARE(view.memberList()->model()->index(1, 0).data().toString(), u"ben, Read-only, 2 active keys"_s);
        QCOMPARE(view.memberList()->model()->index(2, 0).data().toString(), u"cy, Member, 0 active keys"_s);
        QVERIFY(view.keyList()->model()->index(1, 0).data().toString().endsWith(u"Revoked"_s));
    }

    void failedUsageShowsItsLineAndTheRest()
    {
        m_rig->peer->route("GET", "/admin/tenants/t-1/usage", HttpResponse::text("no usage", 500));
        TenantDetailView view(m_rig->env(), acme());
        view.show();
        QTRY_COMPARE(view.state()->members().size(), 3);
        // A failed usage load leaves usage() empty, drops the "Usage" heading and shows the status
        // and body as one line. The keys and members still load.
        QVERIFY(!view.state()->usage());
        QVERIFY(!showsText(&view, u"Usage"_s));
        QVERIFY(showsText(&view, u"HTTP 500: no usage"_s));
        QCOMPARE(view.state()->keys().size(), 3);
    }

    void renameAndDeleteConfirmation()
    {
        TenantDetailView view(m_rig->env(), acme());
        view.show();
        buttonNamed(&view, u"Edit"_s)->click();
        auto *name = view.findChild<QLineEdit *>(u"editName"_s);
        QCOMPARE(name->text(), u"Acme"_s);
        QTest::keyClicks(name, u" X"_s);
        buttonNamed(&view, u"Cancel"_s)->click();
        buttonNamed(&view, u"Edit"_s)->click();
        QCOMPARE(name->text(), u"Acme"_s); // the tenant's, not the typed text

        name->clear();
        // clear() does not emit textEdited, so the signal is emitted by hand for the state to take
        // the empty name.
        Q_EMIT name->textEdited(QString());
        m_rig->peer->route("PATCH", "/admin/tenants/t-1", HttpResponse::text("name required", 422));
        auto *save = buttonNamed<ui::AsyncButton>(&view, u"Save"_s);
        save->click();
        QTRY_VERIFY(save->isShowingError());
        // A 422 shows its message on the Save button itself and keeps edit mode. The body carries
        // the whole form: the empty name plus the unchanged slug and plan.
        QCOMPARE(*save->errorMessage(), u"HTTP 422: name required"_s);
        QVERIFY(view.state()->isEditing());
        QCOMPARE(bodyOf(m_rig->peer->requests("PATCH", "/admin/tenants/t-1").last()),
                 (QJsonObject{{u"name"_s, u""_s}, {u"slug"_s, u"acme"_s}, {u"plan"_s, u"pro"_s}}));

        // With a successful reply, saveEdit leaves edit mode even though the returned name is
        // empty.
        m_rig->peer->route("PATCH", "/admin/tenants/t-1", HttpResponse::json(json(tenant(u"t-1"_s, u""_s, u"acme"_s))));
        test::waitForTask(view.state()->saveEdit());
        QVERIFY(!view.state()->isEditing());

        // Cancelling the confirmation sends nothing.
        buttonNamed(&view, u"Delete"_s)->click();
        QTRY_VERIFY(topPanel());
        QVERIFY(showsText(topPanel(), u"Delete Tenant?"_s));
        buttonNamed(topPanel(), u"Cancel"_s)->click();
        pagetest::settle();
        QVERIFY(m_rig->peer->requests("DELETE", "/admin/tenants/t-1").isEmpty());
    }

    void members()
    {
        TenantDetailView view(m_rig->env(), acme());
        view.resize(760, 900);
        view.show();
        QTRY_COMPARE(view.state()->members().size(), 3);
        auto *field = view.findChild<QLineEdit *>(u"newMemberId"_s);
        auto *add = buttonNamed<ui::AsyncButton>(&view, u"Add"_s);
        QTest::keyClicks(field, u"  \t"_s);
        // Whitespace alone leaves Add disabled, because the id is judged trimmed.
        QVERIFY(!add->isEnabled());

        // Removing a member whose keys stay valid: the note with the count.
        m_rig->peer->route("DELETE", "/admin/tenants/t-1/members/ben",
                           HttpResponse::json(json(QJsonObject{{u"removed"_s, true}, {u"user_id"_s, u"ben"_s},
                                                               {u"active_keys_still_valid"_s, 2}})));
        // Row 1 is ben. The reply's active_keys_still_valid of 2 supplies the count in the note
        // below.
        clickAction(view.memberList(), view.memberDelegate(), 1, u"remove"_s);
        QTRY_VERIFY(view.state()->removalNote().has_value());
        QVERIFY(showsText(&view, u"ben was removed but still holds 2 active key(s). Revoke them below if that isn't intended."_s));

        // A successful add trims, resets the form and hides the note.
        view.state()->setNewMemberRole(u"admin"_s);
        // The field still holds the earlier "  \t", so it now reads "  \tdee  ". The POST body
        // carries "dee" after trimming.
        QTest::keyClicks(field, u"dee  "_s);
        // The route appends to m_members, so the reload after the add finds four rows.
        m_rig->peer->route("POST", "/admin/tenants/t-1/members", [this](const HttpRequest &) {
            m_members.append(member(u"dee"_s, u"admin"_s, 0));
            return HttpResponse::json(json(m_members.last().toObject()));
        });
        add->click();
        QTRY_COMPARE(view.state()->members().size(), 4);
        QCOMPARE(bodyOf(m_rig->peer->requests("POST", "/admin/tenants/t-1/members").last()),
                 (QJsonObject{{u"user_id"_s, u"dee"_s}, {u"role"_s, u"admin"_s}}));
        QVERIFY(field->text().isEmpty());
        // After a successful add, the role picker returns to member even though admin was chosen.
        QCOMPARE(view.state()->newMemberRole(), u"member"_s);
        QVERIFY(!view.state()->removalNote());

        // A refused role change and a failed reload: the rows stay, the red line says why.
        m_rig->peer->route("PATCH", "/admin/tenants/t-1/members/ana", HttpResponse::text("last admin", 409));
        m_rig->peer->route("GET", "/admin/tenants/t-1/members", HttpResponse::text("gone", 503));
        // The refusal's 409 text is the one kept in membersError. The four rows stay, and the
        // empty-state text does not replace them.
        test::waitForTask(view.state()->changeMemberRole(view.state()->members().first(), u"member"_s));
        QCOMPARE(view.state()->members().size(), 4);
        QCOMPARE(*view.state()->membersError(), u"HTTP 409: last admin"_s);
        QVERIFY(showsText(&view, u"HTTP 409: last admin"_s));
        QVERIFY(!showsText(&view, u"No members yet — this brain is single-user."_s));
        QCOMPARE(bodyOf(m_rig->peer->requests("PATCH", "/admin/tenants/t-1/members/ana").last()),
                 (QJsonObject{{u"role"_s, u"member"_s}}));
    }

    void mintShowsTheKeyOnceAndAMintedKeyIsNeverDoubled()
    {
        TenantDetailView view(m_rig->env(), acme());
        view.resize(760, 900);
        view.show();
        QTRY_COMPARE(view.state()->members().size(), 3);
        // The reply waits 150 ms, so the double click's second click lands while the first mint is
        // still out; the single POST counted below shows the second click sends nothing. The route
        // also adds k-9 and raises ana to two active keys, so the reloads that follow show both
        // changes.
        m_rig->peer->route("POST", "/admin/tenants/t-1/members/ana/keys", [this](const HttpRequest &) {
            m_keys.append(key(u"k-9"_s, u"ana minted"_s, true, u"ana"_s));
            m_members[0] = member(u"ana"_s, u"admin"_s, 2);
            return HttpResponse::json(json(createdKey(u"olv_secret_ana_123"_s))).after(150ms);
        });
        clickAction(view.memberList(), view.memberDelegate(), 0, u"mint"_s, true);
        QTRY_VERIFY(view.state()->showNewKey());
        QCOMPARE(m_rig->peer->requests("POST", "/admin/tenants/t-1/members/ana/keys").size(), 1);
        // Minting for a member sends an empty JSON object, byte for byte.
        QCOMPARE(m_rig->peer->requests("POST", "/admin/tenants/t-1/members/ana/keys").last().body, QByteArray("{}"));
        QCOMPARE(*view.state()->newCreatedKey(), u"olv_secret_ana_123"_s);
        QTRY_COMPARE(view.state()->keys().size(), 4);
        QTRY_COMPARE(view.state()->members().first().activeKeys, 2);
        QVERIFY(view.keySheet());
        // The sheet is pushed onto the shared modal center as its top item.
        QCOMPARE(topPanel(), view.keySheet());
        // Masked until revealed.
        QVERIFY(!view.keySheet()->shownText().contains(u"olv_"_s));
        view.keySheet()->setRevealed(true);
        QCOMPARE(view.keySheet()->shownText(), u"olv_secret_ana_123"_s);
    }

    void keySheetClipboardAndClosing()
    {
        TenantDetailView view(m_rig->env(), acme());
        view.show();
        QTRY_COMPARE(view.state()->keys().size(), 3);
        m_rig->peer->route("POST", "/admin/tenants/t-1/keys", HttpResponse::json(json(createdKey(u"olv_full_key_text"_s))));
        QClipboard *clipboard = QGuiApplication::clipboard();
        // On platforms with a selection clipboard, the selection is seeded so the test can show
        // that copying leaves it untouched.
        if (clipboard->supportsSelection())
            clipboard->setText(u"before"_s, QClipboard::Selection);

        QTest::keyClicks(view.findChild<QLineEdit *>(u"newKeyName"_s), u"ci"_s);
        test::waitForTask(view.state()->createKey());
        QTRY_VERIFY(view.keySheet());
        NewKeySheet *sheet = view.keySheet();

        // Closing before copying asks; "Cancel" keeps the sheet and the key.
        buttonNamed(sheet, u"Done"_s)->click();
        QVERIFY(sheet->isAskingToClose());
        // Asking to close raises a panel with a label over the sheet. Its Cancel keeps the sheet
        // and the key.
        QCOMPARE(topPanel()->findChild<QLabel *>() != nullptr, true);
        buttonNamed(topPanel(), u"Cancel"_s)->click();
        QVERIFY(view.state()->showNewKey());

        buttonNamed(sheet, u"Copy"_s)->click();
        const QMimeData *data = clipboard->mimeData(QClipboard::Clipboard);
        QCOMPARE(data->text(), u"olv_full_key_text"_s);
        // Copy puts the key on the main clipboard with an extra secret-hint format set to
        // "secret". It leaves the selection alone, and the key label cannot be selected with the
        // mouse.
        QCOMPARE(data->data(QString::fromLatin1(ui::secretHintType)), QByteArray("secret"));
        if (clipboard->supportsSelection())
            QCOMPARE(clipboard->text(QClipboard::Selection), u"before"_s);
        QVERIFY(!(sheet->findChild<QLabel *>(u"newKeyText"_s)->textInteractionFlags() & Qt::TextSelectableByMouse));

        // Once copied, "Done" closes at once and the key is gone from memory.
        buttonNamed(sheet, u"Done"_s)->click();
        QVERIFY(!view.state()->showNewKey());
        QVERIFY(!view.state()->newCreatedKey());
        QTRY_VERIFY(!view.keySheet());
    }

    void keys()
    {
        TenantDetailView view(m_rig->env(), acme());
        view.resize(760, 900);
        view.show();
        QTRY_COMPARE(view.state()->keys().size(), 3);

        // Without a profile no user_id is sent; with one it is; the form resets.
        m_rig->peer->route("POST", "/admin/tenants/t-1/keys", HttpResponse::json(json(createdKey(u"olv_a"_s))));
        // A name made only of spaces is sent as typed, with the default role read_write. Member
        // ids, by contrast, are trimmed.
        view.state()->setNewKeyName(u"  "_s);
        test::waitForTask(view.state()->createKey());
        QCOMPARE(bodyOf(m_rig->peer->requests("POST", "/admin/tenants/t-1/keys").last()),
                 (QJsonObject{{u"name"_s, u"  "_s}, {u"role"_s, u"read_write"_s}}));
        view.state()->closeNewKey();
        view.state()->setNewKeyName(u"bound"_s);
        view.state()->setNewKeyRole(u"admin"_s);
        view.state()->setNewKeyProfile(u"ben"_s);
        test::waitForTask(view.state()->createKey());
        QCOMPARE(bodyOf(m_rig->peer->requests("POST", "/admin/tenants/t-1/keys").last()),
                 (QJsonObject{{u"name"_s, u"bound"_s}, {u"role"_s, u"admin"_s}, {u"user_id"_s, u"ben"_s}}));
        // After a create, the form resets: the name is empty, the role is read_write again and no
        // profile is chosen.
        QVERIFY(view.state()->newKeyName().isEmpty());
        QCOMPARE(view.state()->newKeyRole(), u"read_write"_s);
        QVERIFY(view.state()->newKeyProfile().isEmpty());
        view.state()->closeNewKey();

        // A revoked key cannot be revoked again; its logs still open.
        auto *list = view.keyList();
        const QModelIndex revoked = list->model()->index(1, 0);
        const auto rects = view.keyDelegate()->actionRects(list->visualRect(revoked), revoked);
        // rects.at(1) is the key row's revoke control (logs at 0, revoke at 1, as clickAction maps
        // them). On the revoked row k-2 it reports itself disabled.
        QVERIFY(!view.keyDelegate()->actionAt(list->visualRect(revoked), revoked, rects.at(1).center())->enabled);
        // The row's menu (Menu key, right click) offers what is enabled and works the same.
        QMenu *menu = view.keyDelegate()->actionMenu(revoked, &view);
        // The disabled revoke is left out of the menu, so Logs is the only action. Triggering it
        // selects k-2, just as the painted control would.
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), u"Logs"_s);
        menu->actions().first()->trigger();
        QCOMPARE(view.state()->selectedKey()->id, u"k-2"_s);
        delete menu;

        // Logs of the picked key; a failed revoke and a failed reload keep the rows, with the red line.
        clickAction(list, view.keyDelegate(), 0, u"logs"_s);
        QTRY_COMPARE(view.state()->keyLogs().size(), 2);
        QVERIFY(showsText(&view, u"Access Logs"_s));
        m_rig->peer->route("DELETE", "/admin/tenants/t-1/keys/k-1", HttpResponse::text("locked", 423));
        m_rig->peer->route("GET", "/admin/tenants/t-1/keys", HttpResponse::text("down", 503));
        clickAction(list, view.keyDelegate(), 0, u"revoke"_s);
        QTRY_VERIFY(view.state()->keysError().has_value());
        // Waiting for the fourth keys GET makes sure the reload that follows the revoke has also
        // failed before the checks run.
        QTRY_COMPARE(m_rig->peer->requests("GET", "/admin/tenants/t-1/keys").size(), 4);
        // keysError keeps the revoke's 423, not the reload's 503. The three rows, the k-1
        // selection and its open logs all stay.
        QCOMPARE(*view.state()->keysError(), u"HTTP 423: locked"_s);
        QCOMPARE(view.state()->keys().size(), 3);
        QVERIFY(!showsText(&view, u"No API keys"_s));
        QCOMPARE(view.state()->selectedKey()->id, u"k-1"_s);
        QVERIFY(showsText(&view, u"Access Logs"_s));
    }

    void logsOfAKeyNoLongerPickedAreDropped()
    {
        // k-3's logs reply after 200 ms, so picking k-3 and then k-1 lets k-1's logs arrive first.
        // The 300 ms wait outlasts the late reply, which must not replace them.
        m_rig->peer->route("GET", "/admin/tenants/t-1/keys/k-3/logs",
                           HttpResponse::json(json(QJsonArray{logEntry(u"late"_s, u"GET"_s, u"/late"_s)})).after(200ms));
        TenantDetailView view(m_rig->env(), acme());
        view.show();
        QTRY_COMPARE(view.state()->keys().size(), 3);
        const auto keys = view.state()->keys();
        view.state()->selectKey(keys.at(2));
        test::waitForTask(view.state()->selectKey(keys.at(0)));
        QTest::qWait(300);
        QCOMPARE(view.state()->keyLogs().size(), 2);
        QCOMPARE(view.state()->keyLogs().first().id, u"l-1"_s);
    }

    // The access log's ages keep counting while it is on screen.
    void accessLogAgesMoveOn()
    {
        QDateTime now(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC);
        // now is captured by reference, so advancing it below moves the clock the rows read. The
        // 30 ms refresh lets the change show well within the timeout.
        ui::RelativeTimeText::setClock([&now] { return now; });
        ui::RelativeTimeText::setRefreshInterval(30);
        {
            TenantDetailView view(m_rig->env(), acme());
            view.resize(760, 900);
            view.show();
            QTRY_COMPARE(view.state()->keys().size(), 3);
            test::waitForTask(view.state()->selectKey(view.state()->keys().first()));
            auto *logs = view.findChild<ui::FullHeightListView *>(u"logList"_s);
            auto *delegate = static_cast<ui::RowDelegate *>(logs->itemDelegate());
            // Painted, and no longer laid out afresh (a first layout can paint twice).
            auto steady = [&, last = -1]() mutable {
                // The lambda keeps the previous poll's count and passes once a count is nonzero
                // and equal to it. For example, polls reading 1, 2, 2 pass on the third.
                const int built = delegate->layoutsBuilt();
                return built > 0 && std::exchange(last, built) == built;
            };
            QTRY_VERIFY(steady());
            const int painted = delegate->layoutsBuilt();
            now = now.addSecs(3600); // "hace 5m" becomes "hace 1h"
            // A higher layout count means a row was laid out again, with the new age text.
            QTRY_VERIFY_WITH_TIMEOUT(delegate->layoutsBuilt() > painted, 2000);
        }
        // Both settings are restored here because now is a local variable. A clock still holding a
        // reference to it would outlive the test.
        ui::RelativeTimeText::setRefreshInterval(ui::RelativeTimeText::refreshMs);
        ui::RelativeTimeText::setClock([] { return QDateTime(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC); });
    }

    // The tenant list and the member and key lists take the keyboard, named as their sections
    // and showing the row it is on; the access log, with nothing to act on, does not.
    void listsTakeTheKeyboardOnlyToActOnRows()
    {
        // Serves the list so the page's detail pane opens for t-1, whose routes init() set up.
        m_rig->peer->route(
            "GET", "/admin/tenants",
            HttpResponse::json(json(QJsonArray{tenant(u"t-1"_s, u"Acme"_s, u"acme"_s), tenant(u"t-2"_s, u"Initech"_s, u"initech"_s)})));
        pages::TenantsView page(m_rig->env());
        page.resize(1100, 1150);
        page.show();
        page.activateWindow();
        // The window must be active for the focus checks to mean anything.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QTRY_COMPARE(page.model()->rowCount(), 2);
        page.state()->select(page.model()->recordAt(0));
        QTRY_COMPARE(page.detail()->state()->members().size(), 3);
        test::waitForTask(page.detail()->state()->selectKey(page.detail()->state()->keys().first()));
        auto *logs = page.detail()->findChild<ui::FullHeightListView *>(u"logList"_s);
        QTRY_COMPARE(logs->model()->rowCount(), 2);
        pagetest::settle();
        QCOMPARE(page.detail()->memberList()->accessibleName(), u"Members"_s);
        QCOMPARE(page.detail()->keyList()->accessibleName(), u"API Keys"_s);
        // The log list takes no focus; the member and key lists carry accessible names matching
        // their section titles.
        QCOMPARE(logs->focusPolicy(), Qt::NoFocus);
        const QStringList stops = test::silentListStops(&page);
        // Any stops that silentListStops reports are joined into the failure message.
        QVERIFY2(stops.isEmpty(), qPrintable(stops.join(u"\n"_s)));
    }

    void identifiersTravelAsOneSegment()
    {
        m_members = QJsonArray{member(u"a/b c"_s, u"member"_s, 0)};
        TenantDetailView view(m_rig->env(), acme());
        view.show();
        QTRY_COMPARE(view.state()->members().size(), 1);
        test::waitForTask(view.state()->removeMember(view.state()->members().first()));
        // A member id containing a slash and a space is percent-encoded as %2F and %20, so it
        // stays one path segment.
        QCOMPARE(m_rig->peer->requests("DELETE", "/admin/tenants/t-1/members/a%2Fb%20c").size(), 1);
    }

    // Pictures for people to look at: $OLVANE_BUILD_DIR/screenshots/pages/tenants-*.png.
    void screenshots()
    {
        m_rig->peer->route("GET", "/admin/tenants",
                           HttpResponse::json(json(QJsonArray{tenant(u"t-1"_s, u"Acme"_s, u"acme"_s),
                                                              tenant(u"t-2"_s, u"Globex Corporation"_s, u"globex"_s),
                                                              tenant(u"t-3"_s, u"Initech"_s, u"initech"_s)})));
        const QString folder = olvane::test::screenshotFolder();
        // Each pass builds a fresh page under one appearance, so the light and dark images come
        // from separate views.
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            const QString suffix = dark ? u"-dark.png"_s : u"-light.png"_s;
            pages::TenantsView page(m_rig->env());
            page.resize(1100, 1150);
            page.show();
            QTRY_COMPARE(page.model()->rowCount(), 3);
            page.state()->select(page.model()->recordAt(0));
            QTRY_COMPARE(page.detail()->state()->members().size(), 3);
            test::waitForTask(page.detail()->state()->selectKey(page.detail()->state()->keys().first()));
            pagetest::settle();
            QTest::qWait(100);
            page.setFocus();
            QVERIFY(page.grab().save(folder + u"/tenants-detail"_s + suffix));
            // What a pane that has closed could not do, over the list.
            page.state()->note()->flash(u"Could not delete tenant globex: HTTP 409: tenant busy"_s, false);
            QVERIFY(page.grab().save(folder + u"/tenants-note"_s + suffix));

            m_rig->peer->route("POST", "/admin/tenants/t-1/keys",
                               HttpResponse::json(json(createdKey(u"olv_live_4f9a2c7e1b8d3a6f0e5c9b2d7a1f4e8c"_s))));
            page.detail()->state()->setNewKeyName(u"ci"_s);
            test::waitForTask(page.detail()->state()->createKey());
            QTRY_VERIFY(page.detail()->keySheet());
            NewKeySheet *sheet = page.detail()->keySheet();
            // The sheet is grabbed on its own. It is given a filled background in the page colour
            // for the current appearance and a fixed 460 width.
            sheet->setAttribute(Qt::WA_StyledBackground);
            sheet->resize(460, sheet->sizeHint().height());
            sheet->setAutoFillBackground(true);
            QPalette palette = sheet->palette();
            palette.setColor(QPalette::Window, ui::ZEL::bgPage.resolve(dark));
            sheet->setPalette(palette);
            QVERIFY(sheet->grab().save(folder + u"/tenants-key-sheet"_s + suffix));
            page.detail()->state()->closeNewKey();
        }
        // Clears the override so tests that run afterwards use the default appearance.
        ui::Appearance::instance().setOverride(std::nullopt);
    }

private:
    std::unique_ptr<pagetest::PageRig> m_rig;
    // Read by the members route whenever a request arrives. Tests edit it to change later replies.
    QJsonArray m_members;
    // Read by the keys route whenever a request arrives, just as m_members is read by the members
    // route.
    QJsonArray m_keys;
};

QTEST_MAIN(TenantDetailTest)
#include "tst_tenantdetail.moc"
