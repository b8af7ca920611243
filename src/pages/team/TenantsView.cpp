/*
 * Shows the tenants page as a split pane: a list column on the left and a stacked detail area on
 * the right. The list column holds a header, a create form and a stack of error pane, empty pane
 * and list, all under an action banner. refresh runs on every state change. It rewrites counts,
 * form and banner, picks one of the three list panes, then calls showDetail. showDetail keeps at
 * most one TenantDetailView: it updates the pane in place for the same tenant, or swaps it for a
 * new one when another tenant is picked.
 */
#include "pages/team/TenantsView.h"

#include "pages/team/TeamActions.h"
#include "pages/team/TeamFormat.h"
#include "pages/team/TeamLayout.h"
#include "pages/team/TenantDetailView.h"
#include "ui/ActionBanner.h"
#include "ui/AsyncButton.h"
#include "ui/Buttons.h"
#include "ui/Rule.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {

// Share of the width and minimum width given to the list column by the split pane.
constexpr qreal listFraction = 0.38;
constexpr int listMinimum = 280;

} // namespace

// Uses the main-loop scheduler; the other constructor takes one so the note's timing can be
// supplied.
TenantsView::TenantsView(const PageEnvironment &environment, QWidget *parent)
    : TenantsView(environment, mainLoopScheduler(), parent)
{ }

TenantsView::TenantsView(const PageEnvironment &environment, DelayScheduler scheduler, QWidget *parent)
    : PageView(new TenantsState(environment, std::move(scheduler)), parent)
    , m_state(static_cast<TenantsState *>(pageState()))
    , m_environment(environment)
{
    setObjectName(u"tenantsPage"_s);
    setWindowTitle(tr("Tenants"));
    auto *split = new team::SplitPane(listFraction, listMinimum);
    buildListColumn(split->listColumn());

    // The placeholder is added first and shows whenever no tenant is picked.
    m_detailArea = new QStackedWidget(split->detailColumn());
    ui::column(split->detailColumn(), 0)->addWidget(m_detailArea);
    m_placeholder = team::placeholder(u"building.2.fill"_s, u"Pick a tenant"_s,
                                      u"Manage plan, API keys and usage on the right."_s, m_detailArea);
    m_detailArea->addWidget(m_placeholder);
    setContent(split, BannerPlacement::none);

    connect(m_state, &TenantsState::changed, this, &TenantsView::refresh);
    refresh();
}

QWidget *TenantsView::buildListColumn(QWidget *column)
{
    auto *layout = ui::column(column, 0);

    auto *header = new QWidget(column);
    auto *headerRow = ui::row(header, Spacing::s, QMargins(14, 12, 14, 12));
    headerRow->addWidget(team::columnTitle(tr("Tenants"), header));
    headerRow->addStretch(1);
    m_count = ui::label(ui::TextRole::monoCaption, u"0"_s, ZEL::inkMid, header);
    headerRow->addWidget(m_count);
    m_toggle = team::formToggle(header);
    m_toggle->setAccessibleName(tr("New tenant"));
    connect(m_toggle, &QAbstractButton::clicked, m_state, &TenantsState::toggleCreate);
    headerRow->addWidget(m_toggle);
    // Reloads the list through the state, which runs a fresh load.
    auto *refresh = new ui::AsyncButton([this]() -> QCoro::Task<void> { co_await m_state->reload(); }, QString(),
                                        u"arrow.clockwise"_s, ui::ZELGhost{ui::ZELControlSize::small, ZEL::inkMid}, header);
    refresh->setAccessibleName(tr("Refresh"));
    refresh->setObjectName(u"refreshTenants"_s);
    headerRow->addWidget(refresh);
    layout->addWidget(header);
    layout->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairlineSoft, column));

    m_form = buildCreateForm(column);
    layout->addWidget(m_form);

    // Three panes in one stack; refresh shows the error pane if a load failed, the empty pane if
    // the list is empty, and the list otherwise.
    m_listArea = new QStackedWidget(column);
    m_errorPane = new QWidget(m_listArea);
    ui::column(m_errorPane, 0);
    m_listArea->addWidget(m_errorPane);
    m_emptyPane = team::placeholder(u"building.2.fill"_s, u"No tenants"_s, u"Create one with the + button above."_s, m_listArea);
    m_listArea->addWidget(m_emptyPane);

    m_model = newTenantListModel(this);
    m_delegate = new TenantRowDelegate(this);
    m_list = new QListView(m_listArea);
    m_list->setObjectName(u"tenantList"_s);
    m_list->setAccessibleName(tr("Tenants"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    // The picked tenant is marked by the delegate's selected id, not by view selection.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSpacing(2);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setMouseTracking(true);
    // Used for both click and activation (keyboard included). Invalid indexes, such as a click
    // outside any row, pick nothing.
    const auto pick = [this](const QModelIndex &index) {
        if (index.isValid())
            m_state->select(m_model->recordAt(index.row()));
    };
    connect(m_list, &QListView::clicked, this, pick);
    connect(m_list, &QListView::activated, this, pick);
    m_listArea->addWidget(m_list);
    // The banner sits over the list stack and shows what the state's note holds.
    auto *listWithBanner = new team::UnderActionBanner(m_listArea, column);
    m_banner = listWithBanner->banner();
    layout->addWidget(listWithBanner, 1);
    return column;
}

QWidget *TenantsView::buildCreateForm(QWidget *parent)
{
    auto *form = new QWidget(parent);
    auto *column = ui::column(form, Spacing::s, Spacing::all(14));
    column->addWidget(ui::label(ui::TextRole::overline, u"NEW TENANT"_s, ZEL::inkGhost, form));
    m_nameField = new QLineEdit;
    m_nameField->setObjectName(u"tenantName"_s);
    column->addWidget(team::themedField(m_nameField, u"Name"_s));
    m_slugField = new QLineEdit;
    m_slugField->setObjectName(u"tenantSlug"_s);
    column->addWidget(team::themedField(m_slugField, u"Slug (URL-safe)"_s));
    // textEdited leaves out the setText calls made by refresh, so syncing fields back doesn't
    // re-enter the setters.
    connect(m_nameField, &QLineEdit::textEdited, m_state, &TenantsState::setNewName);
    connect(m_slugField, &QLineEdit::textEdited, m_state, &TenantsState::setNewSlug);

    auto *buttons = ui::row(nullptr, Spacing::s);
    buttons->addStretch(1);
    auto *cancel = new ui::ZelButton(u"Cancel"_s, ui::ZELGhost{ui::ZELControlSize::small, ZEL::inkMid}, form);
    // Cancel closes and empties the form; the header toggle closes it but keeps the text.
    connect(cancel, &QAbstractButton::clicked, m_state, &TenantsState::resetForm);
    buttons->addWidget(cancel);
    m_createButton = new ui::AsyncButton([this]() -> QCoro::Task<void> { co_await m_state->createTenant(); }, u"Create"_s,
                                         QString(), ui::ZELPrimary{ui::ZELControlSize::small}, form);
    buttons->addWidget(m_createButton);
    column->addLayout(buttons);
    return form;
}

void TenantsView::refresh()
{
    m_count->setText(team::plainCount(m_state->tenants().size()));
    m_toggle->setSymbol(m_state->showCreate() ? u"xmark"_s : u"plus"_s);
    m_form->setVisible(m_state->showCreate());
    team::syncText(m_nameField, m_state->newName());
    team::syncText(m_slugField, m_state->newSlug());
    // Create needs both fields non-empty and no create running.
    m_createButton->setAllowed(m_state->canCreate() && !m_state->isCreating());
    m_banner->show(m_state->note()->message(), m_state->note()->success());

    m_delegate->setSelectedId(m_state->selected() ? m_state->selected()->id : QString());
    m_model->setRecords(m_state->tenants());
    m_model->refreshRows();
    // The error view is rebuilt only when the message text changes. The shown text is kept in its
    // "message" property for this comparison: the same error twice keeps the same view.
    if (const auto &error = m_state->error()) {
        // Rebuilt only when the wording changes.
        auto *current = m_errorPane->findChild<ui::EmptyStateView *>();
        if (!current || current->property("message").toString() != *error) {
            delete current;
            auto *view = new ui::EmptyStateView(*error, u"exclamationmark.triangle"_s, m_errorPane);
            view->setProperty("message", *error);
            m_errorPane->layout()->addWidget(view);
        }
        m_listArea->setCurrentWidget(m_errorPane);
    } else {
        // The cast gives the conditional one common pointer type.
        m_listArea->setCurrentWidget(m_state->tenants().isEmpty() ? m_emptyPane : static_cast<QWidget *>(m_list));
    }
    showDetail();
}

// The detail pane is keyed by tenant id.
void TenantsView::showDetail()
{
    const auto &selected = m_state->selected();
    // With nothing picked, the old pane is scheduled for deletion and the placeholder shown.
    if (!selected) {
        if (m_detail)
            m_detail->deleteLater();
        m_detail.clear();
        m_detailArea->setCurrentWidget(m_placeholder);
        return;
    }
    // Same tenant: the existing pane gets the fresh record, and any editing under way in it stays.
    if (m_detail && m_detail->state()->tenant().id == selected->id) {
        m_detail->state()->setTenant(*selected);
        return;
    }
    if (m_detail)
        m_detail->deleteLater();
    // This page's state is passed as the owner of the new pane.
    m_detail = new TenantDetailView(m_environment, *selected, m_state, m_detailArea);
    m_detailArea->addWidget(m_detail);
    m_detailArea->setCurrentWidget(m_detail);
}

} // namespace olvane::pages
