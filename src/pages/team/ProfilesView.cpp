/*
 * Builds the profiles page as a split pane. On the left sit a header with the limit stepper, a
 * count, the new-profile toggle and a refresh button, then the create form, then a stack of error,
 * empty and list panes under an action banner. On the right sits a stack holding a placeholder and
 * at most one ProfileDetailView. refresh mirrors the ProfilesState into these widgets and then
 * calls showDetail. showDetail replaces the detail view only when the selected user id changes.
 */
#include "pages/team/ProfilesView.h"

#include "pages/team/TeamActions.h"
#include "pages/team/TeamFormat.h"
#include "pages/team/TeamLayout.h"
#include "ui/ActionBanner.h"
#include "ui/AsyncButton.h"
#include "ui/Buttons.h"
#include "ui/Card.h"
#include "ui/Inputs.h"
#include "ui/LoadState.h"
#include "ui/Rule.h"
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

// Passed to team::SplitPane when the list column is set up.
constexpr qreal listFraction = 0.38;
constexpr int listMinimum = 290;

} // namespace

ProfilesView::ProfilesView(const PageEnvironment &environment, QWidget *parent)
    : ProfilesView(environment, mainLoopScheduler(), parent)
{ }

// The single-argument constructor delegates here with mainLoopScheduler. The environment is copied
// so showDetail can build detail panes later.
ProfilesView::ProfilesView(const PageEnvironment &environment, DelayScheduler scheduler, QWidget *parent)
    : PageView(new ProfilesState(environment, std::move(scheduler)), parent)
    , m_state(static_cast<ProfilesState *>(pageState()))
    , m_environment(environment)
    , m_limitNotifier(new ui::Notifier(this))
{
    setObjectName(u"profilesPage"_s);
    setWindowTitle(tr("Profiles"));
    auto *split = new team::SplitPane(listFraction, listMinimum);
    buildListColumn(split->listColumn());
    m_detailArea = new QStackedWidget(split->detailColumn());
    ui::column(split->detailColumn(), 0)->addWidget(m_detailArea);
    m_placeholder = team::placeholder(u"person.2.fill"_s, u"Pick a profile"_s, u"Manage traits and confidence on the right."_s,
                                      m_detailArea);
    m_detailArea->addWidget(m_placeholder);
    setContent(split, BannerPlacement::none);

    connect(m_state, &ProfilesState::changed, this, &ProfilesView::refresh);
    refresh();
}

void ProfilesView::buildListColumn(QWidget *column)
{
    auto *layout = ui::column(column, 0);
    auto *header = new QWidget(column);
    auto *headerRow = ui::row(header, Spacing::s, QMargins(14, 12, 14, 12));
    headerRow->addWidget(team::columnTitle(tr("Profiles"), header));
    headerRow->addStretch(1);
    auto *limitGroup = ui::row(nullptr, Spacing::xs);
    m_limitLabel = ui::label(ui::TextRole::monoCaption, QString(), ZEL::inkMid, header);
    limitGroup->addWidget(m_limitLabel);
    // The stepper reads the limit and writes through setLimit, which clamps and reloads. refresh
    // notifies m_limitNotifier so the stepper rereads it.
    const ui::Binding<int> limit([this] { return m_state->limit(); }, [this](const int &value) { m_state->setLimit(value); },
                                 m_limitNotifier);
    auto *stepper = new ui::ZELStepper(limit, {ProfilesState::minimumLimit, ProfilesState::maximumLimit},
                                       ProfilesState::limitStep, header);
    stepper->setObjectName(u"limitStepper"_s);
    limitGroup->addWidget(stepper);
    headerRow->addLayout(limitGroup);
    m_count = ui::label(ui::TextRole::monoCaption, u"0"_s, ZEL::inkMid, header);
    headerRow->addWidget(m_count);
    m_toggle = team::formToggle(header);
    m_toggle->setAccessibleName(tr("New profile"));
    connect(m_toggle, &QAbstractButton::clicked, m_state, &ProfilesState::toggleNewProfile);
    headerRow->addWidget(m_toggle);
    auto *refresh = new ui::AsyncButton([this]() -> QCoro::Task<void> { co_await m_state->reload(); }, QString(),
                                        u"arrow.clockwise"_s, ui::ZELGhost{ui::ZELControlSize::small, ZEL::inkMid}, header);
    refresh->setAccessibleName(tr("Refresh"));
    headerRow->addWidget(refresh);
    layout->addWidget(header);
    layout->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairlineSoft, column));
    m_form = buildForm(column);
    layout->addWidget(m_form);

    // The stack holds the error pane, the empty pane and the list, and refresh chooses which one
    // is current.
    m_listArea = new QStackedWidget(column);
    m_errorPane = new QWidget(m_listArea);
    ui::column(m_errorPane, 0);
    m_listArea->addWidget(m_errorPane);
    m_emptyPane = team::placeholder(u"person.2.fill"_s, u"No profiles yet"_s,
                                    u"Profiles materialise on the server when the first trait is saved for a user."_s, m_listArea);
    m_listArea->addWidget(m_emptyPane);
    m_model = newProfileListModel(this);
    m_delegate = new ProfileRowDelegate(this);
    m_list = new QListView(m_listArea);
    m_list->setObjectName(u"profileList"_s);
    m_list->setAccessibleName(tr("Profiles"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    // The picked row is marked through the delegate's setSelectedId, not through the view's
    // selection model.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSpacing(2);
    m_list->setContentsMargins(6, 6, 6, 6);
    m_list->viewport()->setAutoFillBackground(false);
    // Both click and keyboard activation pick a profile; an invalid index is ignored.
    const auto pick = [this](const QModelIndex &index) {
        if (index.isValid())
            m_state->select(m_model->recordAt(index.row()).userId);
    };
    connect(m_list, &QListView::clicked, this, pick);
    connect(m_list, &QListView::activated, this, pick);
    m_listArea->addWidget(m_list);
    auto *listWithBanner = new team::UnderActionBanner(m_listArea, column);
    m_banner = listWithBanner->banner();
    layout->addWidget(listWithBanner, 1);
}

QWidget *ProfilesView::buildForm(QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *outer = ui::column(holder, 0, Spacing::all(14));
    auto *box = new ui::Card(holder);
    box->setFill(ZEL::bgSurface);
    box->setStroke(ZEL::hairline, 1.0, 0.6);
    auto *column = ui::column(box, Spacing::sm, Spacing::all(Spacing::m));
    column->addWidget(ui::label(ui::TextRole::overline, u"NEW PROFILE"_s, ZEL::inkGhost, box));
    auto *help = ui::label(ui::TextRole::callout, u"Type the user_id — a seed trait is created so the server persists the profile."_s,
                           ZEL::inkMid, box);
    help->setWordWrap(true);
    column->addWidget(help);
    // textEdited ignores the setText calls from syncText in refresh, so the state is written only
    // by the user's own edits.
    m_userIdField = new QLineEdit;
    m_userIdField->setObjectName(u"newUserId"_s);
    column->addWidget(team::themedField(m_userIdField, u"user_id (e.g. user-abc123)"_s));
    connect(m_userIdField, &QLineEdit::textEdited, m_state, &ProfilesState::setNewUserId);
    auto *buttons = ui::row(nullptr, Spacing::s);
    buttons->addStretch(1);
    auto *cancel = new ui::ZelButton(u"Cancel"_s, ui::ZELGhost{ui::ZELControlSize::small, ZEL::inkMid}, box);
    // Cancel also clears the typed id, whereas the header toggle only opens and closes the form.
    connect(cancel, &QAbstractButton::clicked, m_state, &ProfilesState::cancelNewProfile);
    buttons->addWidget(cancel);
    m_createButton = new ui::AsyncButton([this]() -> QCoro::Task<void> { co_await m_state->createProfile(); }, u"Create"_s,
                                         QString(), ui::ZELPrimary{ui::ZELControlSize::small}, box);
    buttons->addWidget(m_createButton);
    column->addLayout(buttons);
    outer->addWidget(box);
    return holder;
}

void ProfilesView::refresh()
{
    // m_limitLabel shows the state's limit, for example "Limit 50" at the default.
    m_limitLabel->setText(u"Limit "_s + team::plainCount(m_state->limit()));
    m_limitNotifier->notify();
    m_count->setText(team::plainCount(m_state->profiles().size()));
    m_toggle->setSymbol(m_state->showNewProfile() ? u"xmark"_s : u"plus"_s);
    m_form->setVisible(m_state->showNewProfile());
    team::syncText(m_userIdField, m_state->newUserId());
    // Shows "Creating..." for the whole createBusy span, including the reload-and-pick step.
    m_createButton->setText(m_state->createBusy() ? u"Creating..."_s : u"Create"_s);
    m_createButton->setAllowed(m_state->canCreate());
    m_banner->show(m_state->note()->message(), m_state->note()->success());

    // An empty id marks no row when nothing is selected.
    m_delegate->setSelectedId(m_state->selected().value_or(QString()));
    m_model->setRecords(m_state->profiles());
    m_model->refreshRows();
    // The list wins over an error. With profiles loaded and a later load failing, the old list
    // stays visible.
    if (!m_state->profiles().isEmpty()) {
        m_listArea->setCurrentWidget(m_list);
    } else if (const auto &error = m_state->error()) {
        // The retry view is rebuilt only when the message text changes, so unrelated refreshes
        // keep the same widget.
        if (m_errorShown != *error) {
            m_errorShown = *error;
            qDeleteAll(m_errorPane->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
            m_errorPane->layout()->addWidget(new ui::ErrorStateView(*error, [this] { m_state->reload(); }, m_errorPane));
        }
        m_listArea->setCurrentWidget(m_errorPane);
    } else {
        m_listArea->setCurrentWidget(m_emptyPane);
    }
    // Runs last so the detail pane follows the selection set in this same state change.
    showDetail();
}

// deleteLater defers destruction to the event loop, so a detail view whose own code is still
// running is not destroyed underneath it. m_detail, a QPointer, is cleared explicitly so the check
// below sees no pane.
void ProfilesView::showDetail()
{
    const auto &selected = m_state->selected();
    if (!selected) {
        if (m_detail)
            m_detail->deleteLater();
        m_detail.clear();
        m_detailArea->setCurrentWidget(m_placeholder);
        return;
    }
    // Keeps the existing pane, along with its form edits, when the selection is unchanged.
    if (m_detail && m_detail->state()->userId() == *selected)
        return;
    if (m_detail)
        m_detail->deleteLater();
    // m_state is passed as the owner of the new pane.
    m_detail = new ProfileDetailView(m_environment, *selected, m_state, m_detailArea);
    m_detailArea->addWidget(m_detail);
    m_detailArea->setCurrentWidget(m_detail);
}

} // namespace olvane::pages
