/*
 * Builds the detail pane for one tenant and keeps it in step with a TenantDetailState. The
 * constructor creates the state and stacks four sections in a scrolling column: header, usage,
 * members and keys. It then connects the state's changed signal to refresh. Widgets hold no truth
 * of their own: typed text and select choices go to the state, and refresh reads every value back
 * and pushes it into labels, lists, buttons and error lines. Delegate row actions reach the state
 * through memberAction and keyAction. refresh ends in presentSheet, which opens or removes the
 * new-key modal to match the state's showNewKey flag.
 */
#include "pages/team/TenantDetailView.h"

#include "pages/team/NewKeySheet.h"
#include "pages/team/TeamFormat.h"
#include "pages/team/TeamLayout.h"
#include "ui/AdaptiveGrid.h"
#include "ui/AsyncButton.h"
#include "ui/Buttons.h"
#include "ui/Card.h"
#include "ui/Dialogs.h"
#include "ui/Fields.h"
#include "ui/FullHeightListView.h"
#include "ui/Modal.h"
#include "ui/Overlay.h"
#include "ui/PlainScroll.h"
#include "ui/RelativeTimeRefresh.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {

constexpr ui::TextStyle nameStyle{22, QFont::DemiBold};
constexpr ui::TextStyle slugStyle{10, QFont::Normal, true};
constexpr ui::TextStyle sectionStyle{15, QFont::DemiBold};
constexpr ui::TextStyle subsectionStyle{13, QFont::DemiBold};
// Widths handed to the selects; the profile select gets the wider of the two.
constexpr int selectWidth = 110;
constexpr int profileSelectWidth = 130;

// Titles share one colour and differ only in style: the tenant name, the section headings and the
// "Access Logs" subheading.
ui::ZelLabel *heading(const QString &text, const ui::TextStyle &style, QWidget *parent)
{
    return ui::label(style, text, ZEL::ink, parent);
}

// Puts an overline caption before a control, 5 apart. The holder is what callers lay out, and
// adding the control to the row's layout reparents it into the holder.
QWidget *caption(const QString &text, QWidget *control, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *row = ui::row(holder, 5);
    row->addWidget(ui::label(ui::TextRole::overline, text, ZEL::inkGhost, holder));
    row->addWidget(control);
    return holder;
}

// Each list sits in a surface-filled card with a hairline stroke and no inner spacing. refresh
// shows or hides the card, not the list inside it.
ui::Card *listCard(QWidget *list, QWidget *parent)
{
    auto *card = new ui::Card(parent);
    card->setFill(ZEL::bgSurface);
    card->setStroke(ZEL::hairline, 1.0, 0.5);
    ui::column(card, 0)->addWidget(list);
    return card;
}

// Model and delegate are created by the caller with the view as parent; the list only uses them.
ui::FullHeightListView *inlineList(QAbstractItemModel *model, QAbstractItemDelegate *delegate, QWidget *parent)
{
    auto *list = new ui::FullHeightListView(parent);
    list->setModel(model);
    list->setItemDelegate(delegate);
    return list;
}

} // namespace

// m_state casts pageState() back to the TenantDetailState handed to PageView on the line above, so
// both name the same object.
TenantDetailView::TenantDetailView(const PageEnvironment &environment, model::Tenant tenant, QPointer<TenantsState> owner, QWidget *parent)
    : PageView(new TenantDetailState(environment, std::move(tenant), std::move(owner)), parent)
    , m_state(static_cast<TenantDetailState *>(pageState()))
{
    setObjectName(u"tenantDetail"_s);
    // Must exist before the build steps run, because the role selects in buildMembers and
    // buildKeys bind to it.
    m_formNotifier = new ui::Notifier(this);

    // Section order here is the order on screen. The stretch at the end packs the sections at the
    // top when they are shorter than the pane.
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = ui::column(content, Spacing::xl, Spacing::all(Spacing::xl));
    column->addWidget(buildHeader(content));
    column->addWidget(buildUsage(content));
    column->addWidget(buildMembers(content));
    column->addWidget(buildKeys(content));
    column->addStretch(1);
    auto *scroll = ui::plainScroll(content);
    setContent(scroll, BannerPlacement::none);

    // The dialog is tied to m_confirmDelete, which the Delete button sets through askToDelete.
    // Only confirming calls deleteTenant on the state.
    ui::zelConfirm(this, u"Delete Tenant?"_s, m_confirmDelete.binding(),
                   u"This will permanently delete the tenant and all associated data."_s, u"Delete"_s,
                   [this] { m_state->deleteTenant(); }, true);

    connect(m_state, &TenantDetailState::changed, this, &TenantDetailView::refresh);
    // Fills every widget from the state once, so the pane is correct before the first change
    // arrives.
    refresh();
}

// The modal center is shared and outlives the pane. A sheet still pushed when the pane goes would
// otherwise stay on screen.
TenantDetailView::~TenantDetailView()
{
    if (m_sheetId)
        ui::ZELModalCenter::shared().remove(*m_sheetId);
}

// Edit only toggles the state; refresh then renames the button to "Cancel" and shows Save and the
// rename row while editing.
QWidget *TenantDetailView::buildHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *column = ui::column(header, Spacing::sm);
    auto *top = ui::row(nullptr, Spacing::s);
    auto *names = ui::column(nullptr, 2);
    m_name = heading(QString(), nameStyle, header);
    // Plain text, so a name or slug holding markup is shown as typed rather than rendered.
    m_name->setTextFormat(Qt::PlainText);
    m_slug = ui::label(slugStyle, QString(), ZEL::inkMid, header);
    m_slug->setTextFormat(Qt::PlainText);
    names->addWidget(m_name);
    names->addWidget(m_slug);
    top->addLayout(names, 1);
    m_editButton = new ui::ZelButton(u"Edit"_s, ui::ZELSecondary{}, header);
    connect(m_editButton, &QAbstractButton::clicked, m_state, &TenantDetailState::toggleEdit);
    top->addWidget(m_editButton, 0, Qt::AlignTop);
    // The button awaits saveEdit. refresh also disables it while the state reports a save running,
    // which covers a pane rebuilt in the middle of one.
    m_saveButton = new ui::AsyncButton([this]() -> QCoro::Task<void> { co_await m_state->saveEdit(); }, u"Save"_s, QString(),
                                       ui::ZELPrimary{}, header);
    top->addWidget(m_saveButton, 0, Qt::AlignTop);
    m_deleteButton = new ui::ZelButton(u"Delete"_s, ui::ZELSecondary{}, header);
    m_deleteButton->setObjectName(u"deleteTenant"_s);
    connect(m_deleteButton, &QAbstractButton::clicked, this, &TenantDetailView::askToDelete);
    top->addWidget(m_deleteButton, 0, Qt::AlignTop);
    column->addLayout(top);

    m_renameRow = new QWidget(header);
    auto *rename = ui::row(m_renameRow, 10);
    m_editName = new QLineEdit;
    m_editName->setObjectName(u"editName"_s);
    m_editName->setPlaceholderText(u"Name"_s);
    rename->addWidget(ui::zelField(m_editName, true), 1);
    m_editSlug = new QLineEdit;
    m_editSlug->setObjectName(u"editSlug"_s);
    m_editSlug->setPlaceholderText(u"Slug"_s);
    auto *slugField = ui::zelField(m_editSlug, true);
    slugField->setFixedWidth(100);
    rename->addWidget(slugField);
    rename->addStretch(1);
    // textEdited fires only on user typing, not on setText. Writing the state's values back in
    // refresh therefore never re-enters these setters.
    connect(m_editName, &QLineEdit::textEdited, m_state, &TenantDetailState::setEditName);
    connect(m_editSlug, &QLineEdit::textEdited, m_state, &TenantDetailState::setEditSlug);
    column->addWidget(m_renameRow);
    m_headerError = new team::ErrorLine(header);
    m_headerError->setObjectName(u"headerError"_s);
    column->addWidget(m_headerError);
    return header;
}

// Tiles go into m_stats in this order, and refresh writes them by index: 0 memories, 1 entities, 2
// events, 3 storage. Reordering the list swaps the numbers shown.
QWidget *TenantDetailView::buildUsage(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = ui::column(section, Spacing::sm);
    m_usage = new QWidget(section);
    auto *usageColumn = ui::column(m_usage, Spacing::sm);
    usageColumn->addWidget(heading(u"Usage"_s, sectionStyle, m_usage));
    auto *grid = new ui::AdaptiveGrid(130, 10, m_usage);
    const QList<std::pair<QString, ui::ZelToken>> tiles{
        {u"Memories"_s, ZEL::vizAmber}, {u"Entities"_s, ZEL::vizBlue}, {u"Events"_s, ZEL::vizPurple}, {u"Storage"_s, ZEL::vizGray}};
    for (const auto &[title, colour] : tiles) {
        auto *card = new ui::StatsCard(title, QString(), colour, std::nullopt, grid);
        card->setObjectName(title);
        grid->addWidget(card);
        m_stats.append(card);
    }
    usageColumn->addWidget(grid);
    column->addWidget(m_usage);
    // Kept outside m_usage so a load error still shows while the usage block is hidden for lack of
    // data.
    m_usageError = new team::ErrorLine(section);
    m_usageError->setObjectName(u"usageError"_s);
    column->addWidget(m_usageError);
    return section;
}

QWidget *TenantDetailView::buildMembers(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = ui::column(section, Spacing::s);
    column->addWidget(heading(u"Members"_s, sectionStyle, section));
    auto *help = ui::label(ui::TextRole::callout,
                           u"Everyone on this shared brain. A member's key takes its permissions from their role, so the two "
                           u"can't drift apart. Removing someone does not revoke their keys."_s,
                           ZEL::inkMid, section);
    help->setWordWrap(true);
    column->addWidget(help);

    auto *add = ui::row(nullptr, Spacing::s);
    m_memberId = new QLineEdit;
    m_memberId->setObjectName(u"newMemberId"_s);
    m_memberId->setPlaceholderText(u"user_id (profile)"_s);
    auto *idField = ui::zelField(m_memberId, true);
    idField->setFixedWidth(150);
    add->addWidget(idField);
    connect(m_memberId, &QLineEdit::textEdited, m_state, &TenantDetailState::setNewMemberId);
    // The select gets and sets the new member's role through the state. It is tied to
    // m_formNotifier, which refresh fires after each pass.
    const ui::Binding<QString> role([this] { return m_state->newMemberRole(); },
                                    [this](const QString &value) { m_state->setNewMemberRole(value); }, m_formNotifier);
    add->addWidget(caption(u"ROLE"_s, new ui::ZELSelect<QString>(team::memberRoleOptions(), role, team::memberRoleLabel, selectWidth),
                           section));
    m_addMember = new ui::AsyncButton([this]() -> QCoro::Task<void> { co_await m_state->addMember(); }, u"Add"_s,
                                      u"person.badge.plus"_s, ui::ZELSecondary{ui::ZELControlSize::small}, section);
    add->addWidget(m_addMember);
    add->addStretch(1);
    column->addLayout(add);

    m_noMembers = ui::label(ui::TextRole::callout, u"No members yet — this brain is single-user."_s, ZEL::inkMid, section);
    m_noMembers->setContentsMargins(0, 6, 0, 6);
    column->addWidget(m_noMembers);
    m_members = newMemberListModel(this);
    // A member row counts as busy while a role change, a key mint or a removal runs for that user
    // id. The delegate asks the state for each row through this callback.
    m_memberDelegate = new MemberRowDelegate(
        [this](const QString &userId) {
            return m_state->isChangingRole(userId) || m_state->isMinting(userId) || m_state->isRemoving(userId);
        },
        this);
    m_memberList = inlineList(m_members, m_memberDelegate, section);
    m_memberList->setObjectName(u"memberList"_s);
    m_memberList->setAccessibleName(u"Members"_s);
    // memberAction receives the anchor rectangle too; the role menu opens from it.
    connect(m_memberDelegate, &ui::ActionRowDelegate::actionTriggered, this, &TenantDetailView::memberAction);
    m_memberDelegate->attachActionMenu(m_memberList);
    m_memberCard = listCard(m_memberList, section);
    column->addWidget(m_memberCard);
    m_membersError = new team::ErrorLine(section);
    m_membersError->setObjectName(u"membersError"_s);
    column->addWidget(m_membersError);
    // Red, plain text, word-wrapped; it shows only while the state holds a removal note.
    m_removalNote = ui::label(ui::TextRole::callout, QString(), ZEL::errorRed, section);
    m_removalNote->setObjectName(u"removalNote"_s);
    m_removalNote->setTextFormat(Qt::PlainText);
    m_removalNote->setWordWrap(true);
    column->addWidget(m_removalNote);
    return section;
}

QWidget *TenantDetailView::buildKeys(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = ui::column(section, Spacing::s);
    column->addWidget(heading(u"API Keys"_s, sectionStyle, section));

    auto *create = ui::row(nullptr, Spacing::s);
    m_keyName = new QLineEdit;
    m_keyName->setObjectName(u"newKeyName"_s);
    m_keyName->setPlaceholderText(u"Key name"_s);
    auto *nameField = ui::zelField(m_keyName, true);
    nameField->setFixedWidth(130);
    create->addWidget(nameField);
    connect(m_keyName, &QLineEdit::textEdited, m_state, &TenantDetailState::setNewKeyName);
    // The key form has its own role binding, separate from the member form's, on the same
    // notifier.
    const ui::Binding<QString> role([this] { return m_state->newKeyRole(); },
                                    [this](const QString &value) { m_state->setNewKeyRole(value); }, m_formNotifier);
    create->addWidget(caption(u"ROLE"_s, new ui::ZELSelect<QString>(team::keyRoleOptions(), role, team::keyRoleLabel, selectWidth),
                              section));
    // Starts empty with a zero-spacing row. refresh puts a profile select inside it whenever the
    // offered profiles change, so the caption and row never move.
    m_profileSelectHolder = new QWidget(section);
    ui::row(m_profileSelectHolder, 0);
    create->addWidget(caption(u"PROFILE"_s, m_profileSelectHolder, section));
    m_createKey = new ui::AsyncButton([this]() -> QCoro::Task<void> { co_await m_state->createKey(); }, u"Create Key"_s,
                                      u"plus"_s, ui::ZELSecondary{ui::ZELControlSize::small}, section);
    create->addWidget(m_createKey);
    create->addStretch(1);
    column->addLayout(create);

    m_noKeys = ui::label(ui::TextRole::body, u"No API keys"_s, ZEL::inkMid, section);
    m_noKeys->setContentsMargins(Spacing::all(Spacing::l));
    column->addWidget(m_noKeys);
    m_keys = newKeyListModel(this);
    // A key row is busy only while that key is being revoked.
    m_keyDelegate = new KeyRowDelegate([this](const QString &keyId) { return m_state->isRevoking(keyId); }, this);
    m_keyList = inlineList(m_keys, m_keyDelegate, section);
    m_keyList->setObjectName(u"keyList"_s);
    m_keyList->setAccessibleName(u"API Keys"_s);
    // Key actions need no anchor, so the lambda keeps only the row and the action.
    connect(m_keyDelegate, &ui::ActionRowDelegate::actionTriggered, this,
            [this](int row, const QString &action) { keyAction(row, action); });
    m_keyDelegate->attachActionMenu(m_keyList);
    m_keyCard = listCard(m_keyList, section);
    column->addWidget(m_keyCard);
    m_keysError = new team::ErrorLine(section);
    m_keysError->setObjectName(u"keysError"_s);
    column->addWidget(m_keysError);

    // Shown only while a key is picked and its log list is non-empty.
    m_logsBlock = new QWidget(section);
    auto *logsColumn = ui::column(m_logsBlock, Spacing::s);
    logsColumn->addWidget(heading(u"Access Logs"_s, subsectionStyle, m_logsBlock));
    m_logs = newKeyLogListModel(this);
    auto *logList = inlineList(m_logs, new KeyLogRowDelegate(this), m_logsBlock);
    logList->setObjectName(u"logList"_s);
    logList->setAccessibleName(u"Access Logs"_s);
    // Nothing in a row to act on: the keyboard passes it by.
    logList->setFocusPolicy(Qt::NoFocus);
    new ui::RelativeTimeRefresh(logList);
    logsColumn->addWidget(listCard(logList, m_logsBlock));
    column->addWidget(m_logsBlock);
    // Outside the logs block, so a failed log load still shows when the block is hidden because no
    // logs arrived.
    m_logsError = new team::ErrorLine(section);
    m_logsError->setObjectName(u"logsError"_s);
    column->addWidget(m_logsError);
    return section;
}

// Rows are re-checked against the model, since the delegate can report a row the model no longer
// has. The member is copied out, so later model updates don't change what the action acts on.
void TenantDetailView::memberAction(int row, const QString &action, const QRect &rect)
{
    if (row < 0 || row >= m_members->rowCount())
        return;
    const model::TenantMember member = m_members->recordAt(row);
    if (action == u"mint"_s) {
        m_state->mintKey(member);
    } else if (action == u"remove"_s) {
        m_state->removeMember(member);
    } else if (action == u"role"_s) {
        // The menu deletes itself on close. Each role is a checkable entry, and the member's
        // current role is checked. Every entry captures the member and its value, and sends a role
        // change only when picked.
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const QString &value : team::memberRoleOptions()) {
            QAction *choice = menu->addAction(team::memberRoleLabel(value));
            choice->setCheckable(true);
            choice->setChecked(value == member.role);
            connect(choice, &QAction::triggered, this, [this, member, value] { m_state->changeMemberRole(member, value); });
        }
        // From the row's menu there is no control rectangle: open under the row.
        const QRect anchor = rect.isNull() ? m_memberList->visualRect(m_members->index(row)) : rect;
        menu->popup(m_memberList->viewport()->mapToGlobal(anchor.bottomLeft()));
    }
}

// "logs" picks the key; refresh then shows that key's logs from the state. "revoke" asks the state
// to revoke it. Any other action is ignored.
void TenantDetailView::keyAction(int row, const QString &action)
{
    if (row < 0 || row >= m_keys->rowCount())
        return;
    const model::ApiKeyMetadata key = m_keys->recordAt(row);
    if (action == u"logs"_s)
        m_state->selectKey(key);
    else if (action == u"revoke"_s)
        m_state->revokeKey(key);
}

// Every widget is rewritten from the state on each change, so calling it twice in a row shows the
// same thing.
void TenantDetailView::refresh()
{
    const auto &tenant = m_state->tenant();
    setWindowTitle(tenant.name);
    m_name->setText(tenant.name);
    m_slug->setText(tenant.slug);
    m_editButton->setText(m_state->isEditing() ? u"Cancel"_s : u"Edit"_s);
    m_saveButton->setVisible(m_state->isEditing());
    // A pane made again while its action runs shows it running.
    m_saveButton->setAllowed(!m_state->isSavingEdit());
    m_deleteButton->setEnabled(!m_state->isDeleting());
    m_renameRow->setVisible(m_state->isEditing());
    team::syncText(m_editName, m_state->editName());
    team::syncText(m_editSlug, m_state->editSlug());
    m_headerError->setMessage(m_state->headerError());

    // Cards are written only when usage data exists. When it is absent they keep their old
    // numbers, but the whole block is hidden on the next line.
    if (const auto &usage = m_state->usage()) {
        m_stats.at(0)->setValue(team::plainCount(usage->nMemories));
        m_stats.at(1)->setValue(team::plainCount(usage->nEntities));
        m_stats.at(2)->setValue(team::plainCount(usage->nEvents));
        m_stats.at(3)->setValue(team::formatBytes(usage->storageBytes));
    }
    m_usage->setVisible(m_state->usage().has_value());
    m_usageError->setMessage(m_state->usageError());

    team::syncText(m_memberId, m_state->newMemberId());
    // Add is allowed only when the state accepts the typed member and no add is running.
    m_addMember->setAllowed(m_state->canAddMember() && !m_state->isAddingMember());
    m_members->setRecords(m_state->members());
    m_members->refreshRows();
    // Exactly one of the empty message and the member card shows: empty shows the message,
    // anything else shows the card.
    m_noMembers->setVisible(m_state->members().isEmpty());
    m_memberCard->setVisible(!m_state->members().isEmpty());
    m_membersError->setMessage(m_state->membersError());
    // With no note the label gets empty text and is hidden.
    m_removalNote->setText(m_state->removalNote().value_or(QString()));
    m_removalNote->setVisible(m_state->removalNote().has_value());

    team::syncText(m_keyName, m_state->newKeyName());
    // Needs a non-empty key name on the raw text, so a single space is enough, and no create may
    // be running.
    m_createKey->setAllowed(!m_state->newKeyName().isEmpty() && !m_state->isCreatingKey());
    const QStringList options = m_state->profileOptions();
    // The select is rebuilt only when the option list differs from the one last shown. Options
    // {"", "ops"} show as "None (active)" and "ops". The same list on the next refresh keeps the
    // existing select untouched.
    if (options != m_profileOptionsShown) {
        m_profileOptionsShown = options;
        // Deletes the old select, the holder's only direct child widget, while the holder's layout
        // stays for the new one.
        qDeleteAll(m_profileSelectHolder->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
        const ui::Binding<QString> profile([this] { return m_state->newKeyProfile(); },
                                           [this](const QString &value) { m_state->setNewKeyProfile(value); }, m_formNotifier);
        auto *select = new ui::ZELSelect<QString>(
            options, profile, [](const QString &value) { return value.isEmpty() ? u"None (active)"_s : value; },
            profileSelectWidth, m_profileSelectHolder);
        select->setObjectName(u"profileSelect"_s);
        m_profileSelectHolder->layout()->addWidget(select);
    }
    // Fired after every state read, including a freshly built profile select, so all bound selects
    // pick up the current state values.
    m_formNotifier->notify();

    // An empty id when no key is picked.
    m_keyDelegate->setSelectedId(m_state->selectedKey() ? m_state->selectedKey()->id : QString());
    m_keys->setRecords(m_state->keys());
    m_keys->refreshRows();
    m_noKeys->setVisible(m_state->keys().isEmpty());
    m_keyCard->setVisible(!m_state->keys().isEmpty());
    m_keysError->setMessage(m_state->keysError());
    m_logs->setRecords(m_state->keyLogs());
    m_logsBlock->setVisible(m_state->selectedKey() && !m_state->keyLogs().isEmpty());
    // Log errors show only while a key is picked; otherwise nullopt clears the line.
    m_logsError->setMessage(m_state->selectedKey() ? m_state->logsError() : std::nullopt);

    // Last, so the sheet follows the state after all other widgets are updated.
    presentSheet();
}

// m_sheetId guards both directions. A sheet is pushed only when the state wants one and none is
// up, and removed only when the state no longer wants it and one is up. Repeated refreshes
// therefore never push a second sheet or remove twice.
void TenantDetailView::presentSheet()
{
    if (m_state->showNewKey() && !m_sheetId) {
        m_sheet = new NewKeySheet(m_state);
        QPointer<NewKeySheet> sheet = m_sheet;
        // On close the panel asks the sheet to close itself rather than removing it. The QPointer
        // makes the call a no-op if the sheet is already gone.
        m_sheetId = ui::pushModalPanel(m_sheet, NewKeySheet::maxWidth, std::nullopt, [sheet] {
            if (sheet)
                sheet->requestClose();
        });
    } else if (!m_state->showNewKey() && m_sheetId) {
        // The id is copied and the members cleared before removal, so the pane already counts as
        // sheet-less while the removal runs.
        const QUuid id = *m_sheetId;
        m_sheetId.reset();
        m_sheet.clear();
        ui::ZELModalCenter::shared().remove(id);
    }
}

} // namespace olvane::pages
