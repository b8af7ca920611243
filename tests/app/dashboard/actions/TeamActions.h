/*
 * Builds the action test cases for the team pages: tenants with their members and keys, profiles
 * with their traits, and webhooks. TeamEngine keeps the records and answers every request the
 * pages send. Reads come straight from the current records. Writes are applied to a copy, and the
 * copy replaces the records only when the delayed answer is delivered. The helpers in teamrows
 * find the page views and detail panes and wait for them to load. teamActions puts together one
 * ActionCase per action, and all of them share one engine that serve resets each time a case
 * installs its routes.
 */
#pragma once

#include "app/dashboard/actions/ActionCase.h"
#include "pages/team/NewWebhookSheet.h"
#include "pages/team/NewWebhookState.h"
#include "pages/team/ProfileDetailView.h"
#include "pages/team/ProfilesView.h"
#include "pages/team/TeamFixtures.h"
#include "pages/team/TenantDetailView.h"
#include "pages/team/TenantsView.h"
#include "pages/team/WebhooksView.h"
#include "ui/ActionBanner.h"
#include "ui/ActionRowDelegate.h"
#include "ui/Modal.h"

#include <QAbstractItemView>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

// The team pages' actions: tenants with their members and keys, profiles with their traits, and
// webhooks.
namespace olvane::actiontest {

namespace teamrows {

using namespace Qt::Literals::StringLiterals;
using test::HttpRequest;
using test::HttpResponse;

// The engine's team records, changed by the writes it receives; writes answer after 150 ms, reads
// at once.
struct TeamEngine {
    // The records as JSON arrays in the shape the pages read them; reset seeds them and respond
    // changes them in place.
    QJsonArray tenants;
    QJsonArray members;
    QJsonArray keys;
    QJsonArray profiles;
    QJsonArray traits;
    QJsonArray webhooks;

    // Restores the seed data: two tenants (t-1 first), two members (ana, then ben), one key k-1,
    // two profiles, one trait keyed tone, and two webhooks (w-1 first). The cases below rely on
    // this order, for instance when they check row 0 or the first key.
    void reset()
    {
        using namespace teamtest;
        tenants = {tenant(u"t-1"_s, u"Acme"_s, u"acme"_s), tenant(u"t-2"_s, u"Globex"_s, u"globex"_s)};
        members = {member(u"ana"_s, u"admin"_s, 1), member(u"ben"_s, u"member"_s, 0)};
        keys = {key(u"k-1"_s, u"ci deploy"_s)};
        profiles = {profile(u"user-ana"_s, QJsonObject{{u"tone"_s, u"direct"_s}}), profile(u"user-ben"_s)};
        traits = {trait(u"tr-1"_s, u"tone"_s, u"direct"_s, 0.8)};
        webhooks = {
            QJsonObject{{u"id"_s, u"w-1"_s}, {u"url"_s, u"https://hooks.example.com/a"_s}, {u"events"_s, QJsonArray{u"memory.created"_s}}},
            QJsonObject{
                {u"id"_s, u"w-2"_s}, {u"url"_s, u"https://hooks.example.com/b"_s}, {u"events"_s, QJsonArray{u"profile.updated"_s}}}};
    }

    // A linear scan that compares the field's string form and returns the first matching position,
    // or -1 when no record matches.
    static qsizetype indexOf(const QJsonArray &records, const QString &field, const QString &value)
    {
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (records.at(i).toObject().value(field).toString() == value)
                return i;
        }
        return -1;
    }

    // A write changes the records as it is answered: a page opened meanwhile still lists them as they were.
    HttpResponse answer(const HttpRequest &request)
    {
        // Reads are answered from the live records with no delay.
        if (request.method == "GET")
            return respond(request);
        // The whole engine is copied so that respond changes only the copy. The response, with its
        // latency, is built now. The callback later copies the changed state over this engine.
        // That commit replaces every array, so anything written to this engine in the meantime is
        // overwritten.
        auto after = std::make_shared<TeamEngine>(*this);
        const HttpResponse response = after->respond(request);
        whenAnswered([this, after] { *this = *after; });
        return response;
    }

    HttpResponse respond(const HttpRequest &request)
    {
        using namespace teamtest;
        // The path is split with empty pieces skipped. For example, /admin/tenants/t-1/members/ben
        // gives five parts: parts[2] is the tenant id, parts[3] is "members" and parts[4] is the
        // user id. The write branches below route on these positions.
        const QString path = QString::fromUtf8(request.path());
        const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
        const QJsonObject body = bodyOf(request);
        const QByteArray method = request.method;
        // Every write answer goes through this helper, so it arrives only after actionLatency()
        // and never at once like a read.
        const auto later = [](QByteArray json) { return HttpResponse::json(std::move(json)).after(actionLatency()); };
        // Exact paths are tested before suffixes. A path such as /v1/profile/user-ana/traits
        // matches the /traits suffix first, so it never reaches the /v1/profile/ prefix test.
        if (method == "GET") {
            if (path == u"/admin/tenants"_s)
                return HttpResponse::json(json(tenants));
            if (path.endsWith(u"/usage"_s))
                return HttpResponse::json(json(usage(1, 2, 3, 4096)));
            if (path.endsWith(u"/members"_s))
                return HttpResponse::json(json(QJsonObject{{u"members"_s, members}}));
            if (path.endsWith(u"/logs"_s))
                return HttpResponse::json("[]");
            if (path.endsWith(u"/keys"_s))
                return HttpResponse::json(json(keys));
            if (path == u"/v1/profiles"_s)
                return HttpResponse::json(json(profiles));
            if (path.endsWith(u"/traits"_s))
                return HttpResponse::json(json(traits));
            if (path.startsWith(u"/v1/profile/"_s))
                return HttpResponse::json(json(profile(parts.value(2))));
            if (path == u"/v1/webhooks"_s)
                return HttpResponse::json(json(webhooks));
            // Any read not matched above gets a plain-text 404.
            return HttpResponse::text("no such read", 404);
        }
        // Creating a tenant always uses the id t-3 and takes name and slug from the body, plus a
        // fourth fixed argument that updates do not pass.
        if (path == u"/admin/tenants"_s) {
            tenants.append(tenant(u"t-3"_s, body.value(u"name"_s).toString(), body.value(u"slug"_s).toString(), u"free"_s));
            return later(json(tenants.last().toObject()));
        }
        // Matches /admin/tenants/<id>. DELETE removes the record; any other method replaces it,
        // with the name and slug from the body.
        if (parts.size() == 3 && parts.at(1) == u"tenants"_s) {
            const qsizetype at = indexOf(tenants, u"id"_s, parts.at(2));
            if (method == "DELETE") {
                tenants.removeAt(at);
                return later("{}");
            }
            tenants[at] = tenant(parts.at(2), body.value(u"name"_s).toString(), body.value(u"slug"_s).toString());
            return later(json(tenants[at].toObject()));
        }
        // Adding a member ends in /members. The user id and role come from the body, and the third
        // argument is 0, where a role change below passes 1.
        if (path.endsWith(u"/members"_s)) {
            members.append(member(body.value(u"user_id"_s).toString(), body.value(u"role"_s).toString(), 0));
            return later(json(members.last().toObject()));
        }
        // Matches /admin/tenants/<tenant>/members/<user>. DELETE answers with removed true, the
        // user id and an active_keys_still_valid count of 0; any other method changes the role.
        if (parts.size() == 5 && parts.at(3) == u"members"_s) {
            const qsizetype at = indexOf(members, u"user_id"_s, parts.at(4));
            if (method == "DELETE") {
                members.removeAt(at);
                return later(json(QJsonObject{{u"removed"_s, true}, {u"user_id"_s, parts.at(4)}, {u"active_keys_still_valid"_s, 0}}));
            }
            members[at] = member(parts.at(4), body.value(u"role"_s).toString(), 1);
            return later(json(members[at].toObject()));
        }
        // This branch catches both /admin/tenants/<id>/keys and
        // /admin/tenants/<id>/members/<user>/keys, since both end in /keys. The stored key gets
        // the id k-new and the body's name, or "minted" when the body has none. The answer is a
        // createdKey built from a fixed string.
        if (path.endsWith(u"/keys"_s)) {
            keys.append(key(u"k-new"_s, body.value(u"name"_s).toString(u"minted"_s)));
            return later(json(createdKey(u"olv_shown_once"_s)));
        }
        // Matches /admin/tenants/<tenant>/keys/<id>. The key is rewritten under its own id with
        // false as the third argument, which the revoke case expects to read back as no longer
        // active.
        if (parts.size() == 5 && parts.at(3) == u"keys"_s) {
            keys[indexOf(keys, u"id"_s, parts.at(4))] = key(parts.at(4), u"ci deploy"_s, false);
            return later("{}");
        }
        // Matches /v1/profile/<user>/traits, with the user id in parts[2]. Saving a trait also
        // adds a profile for a user who has none, so creating a profile is done with this same
        // request.
        if (path.endsWith(u"/traits"_s)) {
            traits.append(trait(u"tr-new"_s, body.value(u"key"_s).toString(), body.value(u"value"_s).toString(), 0.8));
            if (indexOf(profiles, u"user_id"_s, parts.at(2)) < 0)
                profiles.append(profile(parts.at(2)));
            return later("{}");
        }
        // Matches /v1/profile/<user>/traits/<key>. The trait is found by its key, not its id, and
        // removed.
        if (parts.size() == 5 && parts.at(3) == u"traits"_s) {
            traits.removeAt(indexOf(traits, u"key"_s, parts.at(4)));
            return later("{}");
        }
        // A test trigger stamps last_triggered_at on the first webhook, whatever the body names.
        // In the seed data that is w-1.
        if (path == u"/v1/webhooks/trigger"_s) {
            QJsonObject first = webhooks.at(0).toObject();
            first.insert(u"last_triggered_at"_s, u"2026-12-12T11:59:00Z"_s);
            webhooks[0] = first;
            return later("{}");
        }
        // The new webhook always gets the id w-new. Its url and events are copied from the body as
        // JSON values, and no other body field is kept.
        if (path == u"/v1/webhooks"_s) {
            webhooks.append(QJsonObject{{u"id"_s, u"w-new"_s}, {u"url"_s, body.value(u"url"_s)}, {u"events"_s, body.value(u"events"_s)}});
            return later(json(webhooks.last().toObject()));
        }
        // Only DELETE on /v1/webhooks/<id> removes a webhook. The trigger path has three parts as
        // well, but it is matched above.
        if (method == "DELETE" && parts.size() == 3 && parts.at(1) == u"webhooks"_s) {
            webhooks.removeAt(indexOf(webhooks, u"id"_s, parts.at(2)));
            return later("{}");
        }
        // Any write not matched above gets a plain-text 404.
        return HttpResponse::text("no such write", 404);
    }
};

// Returns the route installer each case uses. It resets the shared engine first, so every case
// starts from the seed records, and then hands requests to the engine's answer as the peer's
// fallback.
inline std::function<void(test::HttpPeer &)> serve(const std::shared_ptr<TeamEngine> &engine)
{
    return [engine](test::HttpPeer &peer) {
        engine->reset();
        peer.setFallback([engine](const HttpRequest &request) { return engine->answer(request); });
    };
}

// qobject_cast gives null when the page is not a TenantsView, and the callers dereference the
// result.
inline pages::TenantsView *tenantsPage(QWidget *page)
{
    return qobject_cast<pages::TenantsView *>(page);
}

// The pane of a tenant, picked and loaded.
inline pages::TenantDetailView *tenantPane(QWidget *page, const QString &id)
{
    // Waits up to 5 s for the tenant list, then selects each row whose id matches. The pane is
    // accepted only when it shows that tenant and, within 5 s, has started a reload, finished
    // loading and lists members; otherwise the result is null.
    pages::TenantsView *view = tenantsPage(page);
    if (!QTest::qWaitFor([&] { return view->model()->rowCount() > 0; }, 5000))
        return nullptr;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        if (view->model()->recordAt(row).id == id)
            view->state()->select(view->model()->recordAt(row));
    }
    pages::TenantDetailView *pane = view->detail();
    if (!pane || pane->state()->tenant().id != id)
        return nullptr;
    const bool loaded = QTest::qWaitFor(
        [pane] { return pane->state()->reloadsStarted() > 0 && !pane->state()->isLoading() && !pane->state()->members().isEmpty(); }, 5000);
    return loaded ? pane : nullptr;
}

// Row 1 is t-2 in the seed data, so this moves the selection off t-1.
inline void pickAnotherTenant(QWidget *page)
{
    tenantsPage(page)->state()->select(tenantsPage(page)->model()->recordAt(1));
}

// Returns a default member when no user matches. The cases test an empty userId to mean "not
// listed".
inline model::TenantMember memberNamed(const pages::TenantDetailState &state, const QString &userId)
{
    for (const model::TenantMember &member : state.members()) {
        if (member.userId == userId)
            return member;
    }
    return {};
}

// Shown by a pane of t-1 made again: the test of what it lists.
inline std::function<bool(QWidget *, pagetest::PageRig &)> tenantShows(std::function<bool(const pages::TenantDetailState &)> test)
{
    // Selects t-1 again through tenantPane, so the test reads a freshly loaded pane, then polls
    // the test for up to 3 s.
    return [test](QWidget *page, pagetest::PageRig &) {
        pages::TenantDetailView *pane = tenantPane(page, u"t-1"_s);
        return pane && QTest::qWaitFor([&] { return test(*pane->state()); }, 3000);
    };
}

// A new key is shown once, in the pane that asked for it; once that pane is gone it cannot be, and
// the tenants list (or the tray) says so.
inline auto keyShownOrTold(const QString &sentence)
{
    // Passes when the tenants banner or the tray shows the sentence, or when the current pane
    // still offers the new key.
    return [sentence](QWidget *page, pagetest::PageRig &rig) {
        pages::TenantsView *view = tenantsPage(page);
        const bool told = view->actionBanner()->message() == sentence || toldInTray(rig, sentence);
        return told || (view->detail() && view->detail()->state()->showNewKey());
    };
}

// The pane of t-1 as it is up, or picked again.
inline pages::TenantDetailView *acmePane(QWidget *page)
{
    // Reuses the open pane when it already shows t-1, with no waiting, so the running checks can
    // read state while a request is still out. Otherwise it selects t-1 through tenantPane.
    pages::TenantDetailView *pane = tenantsPage(page)->detail();
    return pane && pane->state()->tenant().id == u"t-1"_s ? pane : tenantPane(page, u"t-1"_s);
}

inline std::function<bool(QWidget *, pagetest::PageRig &)> acmeShows(std::function<bool(const pages::TenantDetailState &)> test)
{
    // False when no t-1 pane could be found; the test is not run then.
    return [test](QWidget *page, pagetest::PageRig &) {
        const pages::TenantDetailView *pane = acmePane(page);
        return pane && test(*pane->state());
    };
}

// Whether the control of that id is enabled in the row of a pane's list (its object name) at that
// position; nullopt when there is no such row or control.
inline std::optional<bool> rowControlEnabled(QWidget *pane, const QString &list, int row, const QString &control)
{
    // The list is found by object name, and its delegate must be an ActionRowDelegate. The actions
    // asked for are those of column 0 of that row. A row of -1 from rowOf gives nullopt, and
    // nullopt == false is false, so a missing row never counts as a disabled control.
    const auto *view = pane ? pane->findChild<QAbstractItemView *>(list) : nullptr;
    const auto *delegate = view ? qobject_cast<ui::ActionRowDelegate *>(view->itemDelegate()) : nullptr;
    if (!delegate || row < 0 || row >= view->model()->rowCount())
        return std::nullopt;
    for (const ui::RowAction &action : delegate->actions(view->model()->index(row, 0))) {
        if (action.id == control)
            return action.enabled;
    }
    return std::nullopt;
}

// The position of the record whose field holds that value, as its list shows them; -1 when none does.
template <typename Record>
int rowOf(const QList<Record> &records, QString Record::*field, const QString &value)
{
    // The field is a pointer to a QString member. For example, rowOf(members,
    // &TenantMember::userId, "ben") gives 1 when ben is the second member listed.
    const auto found = std::find_if(records.cbegin(), records.cend(), [&](const Record &record) { return record.*field == value; });
    return found == records.cend() ? -1 : int(found - records.cbegin());
}

inline pages::ProfilesView *profilesPage(QWidget *page)
{
    return qobject_cast<pages::ProfilesView *>(page);
}

// Selects by user id without waiting for the list. It waits up to 5 s for a reload to start and
// finish, and unlike tenantPane it does not require any rows, since a profile may have no traits.
inline pages::ProfileDetailView *profilePane(QWidget *page, const QString &userId)
{
    pages::ProfilesView *view = profilesPage(page);
    view->state()->select(userId);
    pages::ProfileDetailView *pane = view->detail();
    const bool loaded =
        pane && QTest::qWaitFor([pane] { return pane->state()->reloadsStarted() > 0 && !pane->state()->isLoading(); }, 5000);
    return loaded ? pane : nullptr;
}

inline pages::ProfileDetailView *anaPane(QWidget *page)
{
    // Reuses the open pane when it shows user-ana; otherwise it selects user-ana and waits through
    // profilePane.
    pages::ProfileDetailView *pane = profilesPage(page)->detail();
    return pane && pane->state()->userId() == u"user-ana"_s ? pane : profilePane(page, u"user-ana"_s);
}

inline bool listsTrait(const pages::ProfileDetailState &state, const QString &key)
{
    // Matches on the trait key only, whatever the value.
    return std::any_of(state.traits().cbegin(), state.traits().cend(), [&key](const model::UserTrait &t) { return t.key == key; });
}

inline pages::WebhooksView *webhooksPage(QWidget *page)
{
    return qobject_cast<pages::WebhooksView *>(page);
}

// The new-webhook sheet up, or opened from the page.
inline pages::NewWebhookSheet *webhookSheet(QWidget *page)
{
    // Returns the new-webhook sheet if it is already open. Otherwise it sets showNew on the page
    // state and looks for the top panel again.
    if (auto *sheet = topPanel<pages::NewWebhookSheet>())
        return sheet;
    webhooksPage(page)->state()->showNew().set(true);
    return topPanel<pages::NewWebhookSheet>();
}

inline std::optional<model::WebhookEndpoint> listedWebhook(QWidget *page, const QString &id)
{
    pages::WebhooksView *view = webhooksPage(page);
    // A non-null endpoints value means the list has loaded. The record is then looked up by id
    // among the rows the model shows, and a copy is returned.
    if (!QTest::qWaitFor([view] { return view->state()->endpoints().value() != nullptr; }, 5000))
        return std::nullopt;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        if (view->model()->recordAt(row).id == id)
            return view->model()->recordAt(row);
    }
    return std::nullopt;
}

} // namespace teamrows

inline QList<ActionCase> teamActions()
{
    using namespace Qt::Literals::StringLiterals;
    using namespace teamrows;
    using app::NavItem;
    using Tenant = const pages::TenantDetailState &;

    // One engine is shared by every case. Each case resets it when its routes are installed.
    const auto engine = std::make_shared<TeamEngine>();
    // A refusal shown in the alert of the button pressed, with the page as it was.
    const auto buttonRefuses = [](std::function<bool(QWidget *)> unchanged) {
        return [unchanged](QWidget *page, pagetest::PageRig &) { return buttonTellsRefusal(page) && unchanged(page); };
    };
    // Produces a page check for an exact number of tenant rows.
    const auto tenantCount = [](int count) { return [count](QWidget *page) { return tenantsPage(page)->model()->rowCount() == count; }; };
    // The warnings expected when a key is minted or created but its pane closes before the key can
    // be shown.
    const QString mintedUnseen = u"A key was minted for ana in tenant acme, but the tenant was closed before it could be shown. "
                                 u"Revoke it and mint another."_s;
    const QString createdUnseen = u"Key laptop was created in tenant acme, but the tenant was closed before it could be shown. "
                                  u"Revoke it and create another."_s;
    QList<ActionCase> cases;

    // Tenants and their detail pane.
    cases.append({
        .name = u"Tenants: create"_s,
        .page = NavItem::tenants,
        .routes = serve(engine),
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                auto *state = tenantsPage(page)->state();
                state->toggleCreate();
                state->setNewName(u"Initech"_s);
                state->setNewSlug(u"initech"_s);
                asyncButton(page, u"Create"_s)->click();
            },
        .requests = {{"POST", "/admin/tenants"}},
        .shown = [](QWidget *page, pagetest::PageRig &) { return tenantsPage(page)->model()->rowCount() == 3; },
        .running = [](QWidget *page, pagetest::PageRig &) { return tenantsPage(page)->state()->isCreating(); },
        .failed = buttonRefuses(tenantCount(2)),
        .refusalNotice = u"Could not create tenant initech: "_s + engineRefusalWording(),
    });
    cases.append({
        .name = u"Tenant: rename"_s,
        .page = NavItem::tenants,
        .routes = serve(engine),
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                // The pane is loaded for t-1 before editing, and the Save button is found by its
                // label.
                auto *state = tenantPane(page, u"t-1"_s)->state();
                state->toggleEdit();
                state->setEditName(u"Acme Corp"_s);
                asyncButton(page, u"Save"_s)->click();
            },
        .requests = {{"PATCH", "/admin/tenants/t-1"}},
        .shown =
            [](QWidget *page, pagetest::PageRig &) {
                auto *view = tenantsPage(page);
                // t-1 is row 0 in the seed order, so the new name is checked there; a refusal
                // leaves "Acme".
                return view->model()->rowCount() == 2 && view->model()->recordAt(0).name == u"Acme Corp"_s;
            },
        .pickAnotherRow = pickAnotherTenant,
        .running = acmeShows([](Tenant s) { return s.isSavingEdit(); }),
        .failed = buttonRefuses([](QWidget *page) { return tenantsPage(page)->model()->recordAt(0).name == u"Acme"_s; }),
        .refusalNotice = u"Could not rename tenant acme: "_s + engineRefusalWording(),
    });
    cases.append({
        .name = u"Tenant: delete"_s,
        .page = NavItem::tenants,
        .routes = serve(engine),
        .start = [](QWidget *page, pagetest::PageRig &) { tenantPane(page, u"t-1"_s)->state()->deleteTenant(); },
        .requests = {{"DELETE", "/admin/tenants/t-1"}},
        .shown =
            [](QWidget *page, pagetest::PageRig &) {
                auto *view = tenantsPage(page);
                return view->model()->rowCount() == 1 && view->model()->recordAt(0).id == u"t-2"_s;
            },
        .pickAnotherRow = pickAnotherTenant,
        .running = acmeShows([](Tenant s) { return s.isDeleting(); }),
        .failed = acmeShows([](Tenant s) { return tellsRefusal(s.headerError()); }),
        .refusalNotice = u"Could not delete tenant acme: "_s + engineRefusalWording(),
    });
    cases.append({
        .name = u"Tenant: add member"_s,
        .page = NavItem::tenants,
        .routes = serve(engine),
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                // cy is not in the seed members, so its presence after a reload proves the add.
                tenantPane(page, u"t-1"_s)->state()->setNewMemberId(u"cy"_s);
                asyncButton(page, u"Add"_s)->click();
            },
        .requests = {{"POST", "/admin/tenants/t-1/members"}},
        .shown = tenantShows([](Tenant s) { return !memberNamed(s, u"cy"_s).userId.isEmpty(); }),
        .pickAnotherRow = pickAnotherTenant,
        .running = acmeShows([](Tenant s) { return s.isAddingMember(); }),
        .failed = buttonRefuses([](QWidget *page) { return memberNamed(*acmePane(page)->state(), u"cy"_s).userId.isEmpty(); }),
        .refusalNotice = u"Could not add member cy to tenant acme: "_s + engineRefusalWording(),
    });
    // The role choice waits while the change runs; the pane reloads when it ended.
    cases.append({
        .name = u"Tenant: change a member's role"_s,
        .page = NavItem::tenants,
        .routes = serve(engine),
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                auto *state = tenantPane(page, u"t-1"_s)->state();
                // ben's role in the seed data is member. A refusal must leave it so, and success
                // must show readonly.
                state->changeMemberRole(memberNamed(*state, u"ben"_s), u"readonly"_s);
            },
        .requests = {{"PATCH", "/admin/tenants/t-1/members/ben"}},
        .shown = tenantShows([](Tenant s) { return memberNamed(s, u"ben"_s).role == u"readonly"_s; }),
        .pickAnotherRow = pickAnotherTenant,
        .running =
            [](QWidget *page, pagetest::PageRig &) {
                // The role control on ben's row must be disabled while the change runs. A row or
                // control that cannot be found does not count as running.
                pages::TenantDetailView *pane = acmePane(page);
                return pane
                    && rowControlEnabled(pane, u"memberList"_s, rowOf(pane->state()->members(), &model::TenantMember::userId, u"ben"_s),
                                         u"role"_s)
                    == false;
            },
        .failed = acmeShows([](Tenant s) { return tellsRefusal(s.membersError()) && memberNamed(s, u"ben"_s).role == u"member"_s; }),
        .refusalNotice = u"Could not change the role of ben in tenant acme: "_s + engineRefusalWording(),
    });
    // A key nobody can see any more is told, in the tenants list or the tray, as a warning.
    cases.append({
        .name = u"Tenant: mint a member's key"_s,
        .page = NavItem::tenants,
        .routes = serve(engine),
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                auto *state = tenantPane(page, u"t-1"_s)->state();
                // ana is passed as the stored member record. The outcome expected is the
                // mintedUnseen warning, or the key still shown in its pane, and the case is
                // flagged endsInFailure.
                state->mintKey(memberNamed(*state, u"ana"_s));
            },
        .requests = {{"POST", "/admin/tenants/t-1/members/ana/keys"}},
        .shown = keyShownOrTold(mintedUnseen),
        .pickAnotherRow = pickAnotherTenant,
        .notice = mintedUnseen,
        .endsInFailure = true,
        .running = acmeShows([](Tenant s) { return s.isMinting(u"ana"_s); }),
        .failed = acmeShows([](Tenant s) { return tellsRefusal(s.membersError()) && !s.showNewKey(); }),
        .refusalNotice = u"Could not mint a key for ana in tenant acme: "_s + engineRefusalWording(),
    });
    cases.append({
        .name = u"Tenant: remove member"_s,
        .page = NavItem::tenants,
        .routes = serve(engine),
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                auto *state = tenantPane(page, u"t-1"_s)->state();
                // Removal is checked by ben being missing after t-1 is selected again. A refusal
                // must tell the members error and keep ben listed.
                state->removeMember(memberNamed(*state, u"ben"_s));
            },
        .requests = {{"DELETE", "/admin/tenants/t-1/members/ben"}},
        .shown = tenantShows([](Tenant s) { return memberNamed(s, u"ben"_s).userId.isEmpty(); }),
        .pickAnotherRow = pickAnotherTenant,
        .running = acmeShows([](Tenant s) { return s.isRemoving(u"ben"_s); }),
        .failed = acmeShows([](Tenant s) { return tellsRefusal(s.membersError()) && !memberNamed(s, u"ben"_s).userId.isEmpty(); }),
        .refusalNotice = u"Could not remove member ben from tenant acme: "_s + engineRefusalWording(),
    });
    cases.append({
        .name = u"Tenant: create key"_s,
        .page = NavItem::tenants,
        .routes = serve(engine),
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                // The engine stores the key name from the body, here laptop. The pane's keys are
                // checked against the single seed key when the create is refused.
                tenantPane(page, u"t-1"_s)->state()->setNewKeyName(u"laptop"_s);
                asyncButton(page, u"Create Key"_s)->click();
            },
        .requests = {{"POST", "/admin/tenants/t-1/keys"}},
        .shown = keyShownOrTold(createdUnseen),
        .pickAnotherRow = pickAnotherTenant,
        .notice = createdUnseen,
        .endsInFailure = true,
        .running = acmeShows([](Tenant s) { return s.isCreatingKey(); }),
        .failed = buttonRefuses([](QWidget *page) { return acmePane(page)->state()->keys().size() == 1; }),
        .refusalNotice = u"Could not create key laptop in tenant acme: "_s + engineRefusalWording(),
    });
    cases.append({
        .name = u"Tenant: revoke key"_s,
        .page = NavItem::tenants,
        .routes = serve(engine),
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                auto *state = tenantPane(page, u"t-1"_s)->state();
                // The first key is k-1 in the seed data, which matches the DELETE path and the
                // isRevoking id.
                state->revokeKey(state->keys().first());
            },
        .requests = {{"DELETE", "/admin/tenants/t-1/keys/k-1"}},
        .shown = tenantShows([](Tenant s) { return !s.keys().isEmpty() && !s.keys().first().isActive; }),
        .pickAnotherRow = pickAnotherTenant,
        .running = acmeShows([](Tenant s) { return s.isRevoking(u"k-1"_s); }),
        .failed = acmeShows([](Tenant s) { return tellsRefusal(s.keysError()) && s.keys().first().isActive; }),
        .refusalNotice = u"Could not revoke key ci deploy of tenant acme: "_s + engineRefusalWording(),
    });

    // Profiles and their detail pane.
    cases.append({
        .name = u"Profiles: create"_s,
        .page = NavItem::profiles,
        .routes = serve(engine),
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                // Creating a profile posts to the new user's traits path. The engine then adds the
                // missing profile, which brings the list to three rows.
                auto *state = profilesPage(page)->state();
                state->toggleNewProfile();
                state->setNewUserId(u"user-new"_s);
                profilesPage(page)->createButton()->click();
            },
        .requests = {{"POST", "/v1/profile/user-new/traits"}},
        .shown = [](QWidget *page, pagetest::PageRig &) { return profilesPage(page)->model()->rowCount() == 3; },
        .running = [](QWidget *page, pagetest::PageRig &) { return profilesPage(page)->state()->createBusy(); },
        .failed = buttonRefuses([](QWidget *page) { return profilesPage(page)->model()->rowCount() == 2; }),
        .refusalNotice = u"Could not create profile user-new: "_s + engineRefusalWording(),
    });
    cases.append({
        .name = u"Profile: save trait"_s,
        .page = NavItem::profiles,
        .routes = serve(engine),
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                // user-ana's pane is loaded before the add-trait form is opened and filled with
                // lang and en.
                pages::ProfileDetailView *pane = profilePane(page, u"user-ana"_s);
                pane->state()->toggleAddTrait();
                pane->state()->setEditKey(u"lang"_s);
                pane->state()->setEditValue(u"en"_s);
                pane->saveButton()->click();
            },
        .requests = {{"POST", "/v1/profile/user-ana/traits"}},
        .shown =
            [](QWidget *page, pagetest::PageRig &) {
                pages::ProfileDetailView *pane = anaPane(page);
                return pane && listsTrait(*pane->state(), u"lang"_s);
            },
        .pickAnotherRow = [](QWidget *page) { profilesPage(page)->state()->select(u"user-ben"_s); },
        .running = [](QWidget *page, pagetest::PageRig &) { return anaPane(page)->state()->isSavingTrait(); },
        .failed = buttonRefuses([](QWidget *page) { return !listsTrait(*anaPane(page)->state(), u"lang"_s); }),
        .refusalNotice = u"Could not save trait lang of user-ana: "_s + engineRefusalWording(),
    });
    // The trait's trash control waits while it is deleted; the pane reloads when it ended.
    cases.append({
        .name = u"Profile: delete trait"_s,
        .page = NavItem::profiles,
        .routes = serve(engine),
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                auto *state = profilePane(page, u"user-ana"_s)->state();
                // user-ana's first trait is tone in the seed data. The request path names it by
                // key, which is how the engine finds it.
                state->deleteTrait(state->traits().first());
            },
        .requests = {{"DELETE", "/v1/profile/user-ana/traits/tone"}},
        .shown =
            [](QWidget *page, pagetest::PageRig &) {
                pages::ProfileDetailView *pane = anaPane(page);
                return pane && !listsTrait(*pane->state(), u"tone"_s);
            },
        .pickAnotherRow = [](QWidget *page) { profilesPage(page)->state()->select(u"user-ben"_s); },
        .running =
            [](QWidget *page, pagetest::PageRig &) {
                // The delete control on the tone row must be disabled while the request runs.
                pages::ProfileDetailView *pane = anaPane(page);
                return pane
                    && rowControlEnabled(pane, u"traitList"_s, rowOf(pane->state()->traits(), &model::UserTrait::key, u"tone"_s),
                                         u"delete"_s)
                    == false;
            },
        .failed =
            [](QWidget *page, pagetest::PageRig &) {
                // A refusal must show in the traits error and leave tone listed.
                const pages::ProfileDetailState *state = anaPane(page)->state();
                return tellsRefusal(state->traitsError()) && listsTrait(*state, u"tone"_s);
            },
        .refusalNotice = u"Could not delete trait tone of user-ana: "_s + engineRefusalWording(),
    });

    // Webhooks.
    const auto webhookBanner = [](QWidget *page) { return webhooksPage(page)->state()->actionMessage(); };
    cases.append({
        .name = u"Webhooks: send a test event"_s,
        .page = NavItem::webhooks,
        .routes = serve(engine),
        .start = [](QWidget *page, pagetest::PageRig &) { webhooksPage(page)->state()->test(*listedWebhook(page, u"w-1"_s)); },
        .requests = {{"POST", "/v1/webhooks/trigger"}},
        .shown =
            [](QWidget *page, pagetest::PageRig &) {
                const auto listed = listedWebhook(page, u"w-1"_s);
                // The new timestamp appears only once the list has been read again after the write
                // was answered.
                return listed && listed->lastTriggeredAt.has_value();
            },
        .running = [](QWidget *page, pagetest::PageRig &) { return webhooksPage(page)->state()->isTesting(u"w-1"_s); },
        .failed =
            [webhookBanner](QWidget *page, pagetest::PageRig &) {
                // A refusal must be told in the banner without the success flag.
                return tellsRefusal(webhookBanner(page)) && !webhooksPage(page)->state()->actionSuccess();
            },
        .refusalNotice = u"Could not send a test event to https://hooks.example.com/a: "_s + engineRefusalWording(),
    });
    cases.append({
        .name = u"Webhooks: delete"_s,
        .page = NavItem::webhooks,
        .routes = serve(engine),
        .start = [](QWidget *page, pagetest::PageRig &) { webhooksPage(page)->state()->deleteEndpoint(*listedWebhook(page, u"w-2"_s)); },
        .requests = {{"DELETE", "/v1/webhooks/w-2"}},
        .shown = [](QWidget *page, pagetest::PageRig &) { return !listedWebhook(page, u"w-2"_s) && listedWebhook(page, u"w-1"_s); },
        .running = [](QWidget *page, pagetest::PageRig &) { return webhooksPage(page)->state()->isDeleting(u"w-2"_s); },
        .failed =
            [webhookBanner](QWidget *page, pagetest::PageRig &) {
                return tellsRefusal(webhookBanner(page)) && listedWebhook(page, u"w-2"_s).has_value();
            },
        .refusalNotice = u"Could not delete the webhook https://hooks.example.com/b: "_s + engineRefusalWording(),
    });
    // A sheet opened while the webhook is created shows Create waiting.
    cases.append({
        .name = u"Webhooks: create"_s,
        .page = NavItem::webhooks,
        .routes = serve(engine),
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                // The engine keeps the url and events but not the secret.
                pages::NewWebhookSheet *sheet = webhookSheet(page);
                sheet->state()->setUrl(u"https://hooks.example.com/new"_s);
                sheet->state()->setSecret(u"s3cret"_s);
                sheet->createButton()->click();
            },
        .requests = {{"POST", "/v1/webhooks"}},
        .shown = [](QWidget *page, pagetest::PageRig &) { return listedWebhook(page, u"w-new"_s).has_value(); },
        .running =
            [](QWidget *page, pagetest::PageRig &) {
                // The sheet is reopened if it has closed. Create must be disabled while the save
                // runs.
                pages::NewWebhookSheet *sheet = webhookSheet(page);
                return sheet->state()->isSaving() && !sheet->createButton()->isEnabled();
            },
        .failed =
            [](QWidget *page, pagetest::PageRig &) {
                // A refusal is read from the sheet's own error, and w-new must not be listed.
                pages::NewWebhookSheet *sheet = webhookSheet(page);
                return tellsRefusal(sheet->state()->error()) && !listedWebhook(page, u"w-new"_s);
            },
        .refusalNotice = u"Could not create the webhook https://hooks.example.com/new: "_s + engineRefusalWording(),
    });
    // The cases come back in the order they were appended.
    return cases;
}

} // namespace olvane::actiontest
