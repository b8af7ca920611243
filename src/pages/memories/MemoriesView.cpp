/*
 * Builds the memories page's widgets over a MemoriesState and redraws them from it. Each changed
 * signal runs refresh, which pushes rows and authors into the list model only when the state's
 * revisions moved. refresh then picks the pane to show, the banner, the tag picker and the bulk
 * bar, and finally notifies the bindings tied to m_notifier. Input goes the other way, through
 * bindings and connections that call the state's setters. The panels (detail, new memory, delete
 * confirmation) are modal bindings that reach the state through a QPointer and do nothing once it
 * is gone.
 */
#include "pages/memories/MemoriesView.h"

#include "pages/memories/MemoriesBulkBar.h"
#include "pages/memories/MemoryDetailView.h"
#include "pages/memories/MemoryListModel.h"
#include "pages/memories/MemoryListView.h"
#include "pages/memories/NewMemorySheet.h"
#include "ui/AsyncButton.h"
#include "ui/Buttons.h"
#include "ui/Dialogs.h"
#include "ui/Fields.h"
#include "ui/Headers.h"
#include "ui/LoadState.h"
#include "ui/MessageBanner.h"
#include "ui/Modal.h"
#include "ui/Overlay.h"
#include "ui/Rule.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ToolbarRow.h"
#include "ui/ZelLabel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace olvane::pages {

using model::MemoryUnit;
using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {

constexpr qreal pickerWidth = 110;
constexpr qreal detailMaxWidth = 700;
constexpr qreal newMemoryMaxWidth = 520;
constexpr int bulkBarBottom = 14;

// An empty entry is put in front of each list by filterPicker, and pickerDisplay shows it as
// "All".
const QStringList spaceOptions{u"user"_s, u"session"_s, u"agent"_s, u"org"_s, u"task"_s};
const QStringList typeOptions{u"episodic"_s, u"semantic"_s, u"procedural"_s, u"fact"_s};
const QStringList lifecycleOptions{u"generated"_s, u"activated"_s, u"merged"_s, u"archived"_s, u"expired"_s};

QString pickerDisplay(const QString &value)
{
    return value.isEmpty() ? QObject::tr("All") : value;
}

} // namespace

MemoriesView::MemoriesView(const PageEnvironment &environment, QWidget *parent)
    : MemoriesView(environment, MemoriesState::Timings{}, parent)
{
}

// m_state is the same state handed to PageView, cast back to its type. The save chooser makes
// exports open this view's JSON save dialog.
MemoriesView::MemoriesView(const PageEnvironment &environment, MemoriesState::Timings timings, QWidget *parent)
    : PageView(new MemoriesState(environment, timings), parent)
    , m_state(static_cast<MemoriesState *>(pageState()))
{
    setObjectName(u"memoriesPage"_s);
    setWindowTitle(tr("Memories"));
    m_state->setSaveFileChooser(ui::jsonSaveFileChooser(this));

    auto *content = new QWidget;
    auto *column = ui::column(content, 0);
    column->addWidget(new ui::ZELPageHeader(tr("Memories"), {}, content));
    column->addWidget(buildToolbar());
    column->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairline, content));

    // One pane at a time: spinner, error, empty state or list, chosen by showListArea.
    m_area = new QStackedWidget(content);
    m_loadingPane = new QWidget(m_area);
    ui::column(m_loadingPane, 0)->addWidget(new ui::ZelSpinner(16, m_loadingPane), 0, Qt::AlignCenter);
    m_area->addWidget(m_loadingPane);
    m_errorPane = new QWidget(m_area);
    // The error pane starts empty; showListArea adds its ErrorStateView when a sentence appears.
    ui::column(m_errorPane, 0);
    m_area->addWidget(m_errorPane);
    m_emptyPane = new ui::EmptyStateView(tr("No Memories"), u"brain"_s, m_area);
    m_area->addWidget(m_emptyPane);

    m_listPane = new QWidget(m_area);
    auto *listColumn = ui::column(m_listPane, 0);
    // The banner's strip takes no room while there is nothing to say.
    m_bannerStrip = new QWidget(m_listPane);
    m_banner = new ui::MessageBanner(m_bannerStrip);
    m_banner->setObjectName(u"memoriesBanner"_s);
    ui::row(m_bannerStrip, 0, QMargins(Spacing::m, Spacing::sm, Spacing::m, 0))->addWidget(m_banner);
    listColumn->addWidget(m_bannerStrip);
    m_model = new MemoryListModel(this);
    m_list = new MemoryListView(m_model, m_listPane);
    listColumn->addWidget(m_list, 1);
    m_area->addWidget(m_listPane);
    column->addWidget(m_area, 1);
    setContent(content, BannerPlacement::none);

    // The list reports a row number, and the model turns it back into the memory.
    connect(m_list, &MemoryListView::rowTapped, this, [this](int row) { m_state->tap(m_model->memoryAt(row)); });
    connect(m_list, &MemoryListView::deleteRequested, m_state, &MemoriesState::requestDelete);
    connect(m_list, &MemoryListView::loadMoreRequested, this, [this] { m_state->loadMore(); });
    connect(m_list, &MemoryListView::deleteCommand, this, [this] {
        // The shortcut acts only with checked memories, in selection mode, and with no bulk work
        // running.
        if (m_state->selectionMode() && !m_state->selectedIds().isEmpty() && !m_state->bulkBusy())
            m_state->deleteSelected();
    });

    // Ctrl+A checks every displayed memory in selection mode; a text field keeps its own.
    m_selectAllAction = new QAction(tr("Select All"), this);
    m_selectAllAction->setShortcut(QKeySequence::SelectAll);
    m_selectAllAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_selectAllAction, &QAction::triggered, this, [this] { m_state->selectAllDisplayed(); });
    addAction(m_selectAllAction);

    // The bar is a direct child of the view, outside any layout, and placeBulkBar floats it over
    // the list.
    m_bulkBar = new MemoriesBulkBar(m_state, this);
    m_bulkBar->hide();

    presentPanels();
    connect(m_state, &MemoriesState::changed, this, &MemoriesView::refresh);
    // The first refresh shows the state as it is before any load.
    refresh();
}

QWidget *MemoriesView::buildToolbar()
{
    auto *block = new QWidget;
    auto *column = ui::column(block, Spacing::s, Spacing::all(Spacing::m));

    // Each keystroke goes to setQuery, which debounces the search.
    m_search = new ui::ZELSearchField(ui::Binding<QString>([this] { return m_state->query(); },
                                                           [this](const QString &text) { m_state->setQuery(text); }, &m_notifier),
                                      tr("Search memories…"), std::nullopt, block);
    m_search->setAccessibleName(tr("Search memories"));
    connect(m_search, &ui::ZELSearchField::cleared, this, [this] { m_state->clearSearch(); });
    connect(m_search->field(), &QLineEdit::returnPressed, this, [this] { m_state->submitSearch(); });
    column->addWidget(m_search);

    m_filters = new QWidget;
    auto *filters = ui::row(m_filters, Spacing::s);
    filters->addWidget(filterPicker(tr("Space"), filterBinding(&MemoriesState::spaceFilter, &MemoriesState::setSpaceFilter),
                                    spaceOptions, m_filters));
    filters->addWidget(filterPicker(tr("Type"), filterBinding(&MemoriesState::typeFilter, &MemoriesState::setTypeFilter),
                                    typeOptions, m_filters));
    filters->addWidget(filterPicker(tr("State"),
                                    filterBinding(&MemoriesState::lifecycleFilter, &MemoriesState::setLifecycleFilter),
                                    lifecycleOptions, m_filters));

    auto *actions = new QWidget;
    auto *actionsRow = ui::row(actions, Spacing::s);
    auto *add = new ui::ZelButton(tr("New"), u"plus"_s, ui::ZELPrimary{}, actions);
    // Setting this value opens the new-memory sheet bound to it in presentPanels.
    connect(add, &QAbstractButton::clicked, this, [this] { m_showNewMemory.set(true); });
    actionsRow->addWidget(add);
    m_selectButton = new ui::ZelButton(tr("Select"), u"checklist"_s, ui::ZELSecondary{}, actions);
    connect(m_selectButton, &QAbstractButton::clicked, this, [this] { m_state->setSelectionMode(!m_state->selectionMode()); });
    actionsRow->addWidget(m_selectButton);
    actionsRow->addWidget(new ui::ZELToggle(ui::Binding<bool>([this] { return m_state->hideExpired(); },
                                                              [this](const bool &hide) { m_state->setHideExpired(hide); },
                                                              &m_notifier),
                                            tr("Hide expired"), ui::TextRole::callout.font(), actions));
    // A QPointer is used because the button's task may run after the state is gone.
    QPointer<MemoriesState> state(m_state);
    actionsRow->addWidget(new ui::AsyncButton(
        [state]() -> QCoro::Task<> {
            if (state)
                co_await state->reload();
        },
        tr("Refresh"), u"arrow.clockwise"_s, ui::ZELSecondary{}, actions));

    m_toolbar = new ui::ToolbarRow(m_filters, actions, Spacing::s, block);
    column->addWidget(m_toolbar);
    return block;
}

// Member-function pointers let every picker share one binding; the getter is read again whenever
// the notifier fires.
ui::Binding<QString> MemoriesView::filterBinding(const QString &(MemoriesState::*get)() const,
                                                 void (MemoriesState::*set)(const QString &))
{
    return ui::Binding<QString>([this, get] { return (m_state->*get)(); },
                                [this, set](const QString &value) { (m_state->*set)(value); }, &m_notifier);
}

QWidget *MemoriesView::filterPicker(const QString &label, ui::Binding<QString> binding, const QStringList &options,
                                    QWidget *parent)
{
    auto *picker = new QWidget(parent);
    auto *row = ui::row(picker, Spacing::xs);
    row->addWidget(ui::label(ui::TextRole::overline, label.toUpper(), ZEL::inkGhost, picker));
    auto *select = new ui::ZELSelect<QString>(QStringList{QString()} + options, std::move(binding), pickerDisplay,
                                              pickerWidth, picker);
    select->setAccessibleName(label);
    row->addWidget(select);
    return picker;
}

void MemoriesView::refreshTagPicker()
{
    const QStringList &options = m_state->tagOptions();
    // Nothing is done while the options are unchanged and the picker exists exactly when there are
    // options. The same options with a missing picker still lead to a rebuild.
    if (options == m_shownTagOptions && (m_tagPicker != nullptr) == !options.isEmpty())
        return;
    m_shownTagOptions = options;
    // The options are part of the picker's structure: it is made again when they change.
    delete m_tagPicker;
    m_tagPicker = nullptr;
    if (options.isEmpty())
        return;
    m_tagPicker = filterPicker(tr("Tag"), filterBinding(&MemoriesState::tagFilter, &MemoriesState::setTagFilter), options,
                               m_filters);
    m_filters->layout()->addWidget(m_tagPicker);
}

bool MemoriesView::showsTagPicker() const
{
    return m_tagPicker != nullptr;
}

void MemoriesView::presentPanels()
{
    QPointer<MemoriesState> state(m_state);
    // The environment is copied, so the panel factories do not need the state to stay alive.
    const PageEnvironment environment = m_state->environment();

    // The panel's save, mark and delete are actions the page follows: it reloads when one ends and
    // closes the panel of a deleted memory.
    ui::zelModal<MemoryUnit>(this,
                             ui::Binding<std::optional<MemoryUnit>>([state] { return state ? state->selected() : std::nullopt; },
                                                                    [state](const std::optional<MemoryUnit> &memory) {
                                                                        if (state)
                                                                            state->setSelected(memory);
                                                                    },
                                                                    &m_notifier),
                             detailMaxWidth,
                             [environment](const MemoryUnit &memory) -> QWidget * { return new MemoryDetailView(memory, environment); });

    ui::zelModal(this, m_showNewMemory.binding(), newMemoryMaxWidth,
                 [environment]() -> QWidget * { return new NewMemorySheet(environment); });

    ui::zelConfirm(
        this, tr("Delete Memory?"),
        ui::Binding<bool>([state] { return state && state->showDeleteConfirm(); },
                          [state](const bool &shown) {
                              if (state)
                                  state->setShowDeleteConfirm(shown);
                          },
                          &m_notifier),
        tr("This action cannot be undone."), tr("Delete"),
        [state] {
            if (state)
                state->confirmDelete();
        },
        true);
}

QWidget *MemoriesView::listArea() const
{
    return m_area->currentWidget();
}

void MemoriesView::showListArea()
{
    // Rows on screen always win, so a failed reload with rows stays on the list. With no rows, the
    // order is spinner while loading, then error, then the empty state.
    const bool nothingListed = m_state->displayItems().isEmpty();
    if (!nothingListed) {
        m_area->setCurrentWidget(m_listPane);
        return;
    }
    if (m_state->loadInProgress()) {
        m_area->setCurrentWidget(m_loadingPane);
        return;
    }
    if (const auto &error = m_state->error()) {
        if (!m_errorState || m_errorShown != *error) {
            // Made again only when the sentence changes, and later: its own Retry may have led here.
            if (m_errorState)
                m_errorState->deleteLater();
            QPointer<MemoriesState> state(m_state);
            m_errorState = new ui::ErrorStateView(
                *error,
                [state] {
                    if (state)
                        state->reload();
                },
                m_errorPane);
            m_errorPane->layout()->addWidget(m_errorState);
            m_errorShown = *error;
        }
        m_area->setCurrentWidget(m_errorPane);
        return;
    }
    m_area->setCurrentWidget(m_emptyPane);
}

void MemoriesView::refresh()
{
    // Comparing revisions avoids resetting the model on changes that do not touch the rows or the
    // authors.
    if (m_state->displayRevision() != m_shownDisplayRevision) {
        m_shownDisplayRevision = m_state->displayRevision();
        m_model->setMemories(m_state->displayItems());
    }
    if (m_state->authorsRevision() != m_shownAuthorsRevision) {
        m_shownAuthorsRevision = m_state->authorsRevision();
        QHash<QString, QString> authors = m_state->authors();
        m_model->setAuthors(authors);
    }
    const auto &selected = m_state->selected();
    m_model->setOpenId(selected ? std::optional<QString>(selected->id) : std::nullopt);
    m_model->setSelection(m_state->selectionMode(), m_state->selectedIds());
    m_model->setFooter(m_state->canLoadMore(), m_state->loadInProgress());

    showListArea();
    const auto banner = m_state->bannerMessage();
    m_banner->setMessage(banner);
    // The strip is hidden along with the message, so it takes no room.
    m_bannerStrip->setVisible(banner.has_value());
    refreshTagPicker();

    const bool selecting = m_state->selectionMode();
    m_selectButton->setText(selecting ? tr("Done") : tr("Select"));
    m_selectButton->setSymbol(selecting ? u"checkmark.circle"_s : u"checklist"_s);
    m_selectAllAction->setEnabled(selecting);
    // The bar is refreshed and placed only while visible; resizeEvent places it again when the
    // view's size changes.
    m_bulkBar->setVisible(selecting);
    if (selecting) {
        m_bulkBar->refresh();
        placeBulkBar();
    }
    m_notifier.notify();
}

void MemoriesView::placeBulkBar()
{
    m_bulkBar->adjustSize();
    const QSize size = m_bulkBar->sizeHint();
    // The bar is centred and sits 14 px above the bottom edge: in an 800x600 view, a 400x44 bar
    // lands at x 200, y 542. raise keeps it above the list.
    m_bulkBar->setGeometry((width() - size.width()) / 2, height() - size.height() - bulkBarBottom, size.width(), size.height());
    m_bulkBar->raise();
}

void MemoriesView::resizeEvent(QResizeEvent *event)
{
    PageView::resizeEvent(event);
    placeBulkBar();
}

} // namespace olvane::pages
