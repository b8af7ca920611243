/*
 * Builds the lifecycle page's widgets and keeps them in step with a LifecycleState that the page
 * creates and hands to PageView. The constructor lays out four parts: a header band with two
 * result lines and three async actions, a state selector bound to the state, and a stacked area
 * whose spinner, error, list and empty panes are keyed by the state's Content value. Each
 * LifecycleState::changed and each finished action runs refresh. refresh copies the state's
 * figures into the widgets and picks the pane to show. The list view turns clicks, keys and
 * context menus on a row into moveMenuRequested, which opens a menu whose actions call the state's
 * transition.
 */
#include "pages/lifecycle/LifecycleView.h"

#include "pages/lifecycle/LifecycleListModel.h"
#include "pages/lifecycle/LifecycleRowDelegate.h"
#include "ui/AsyncButton.h"
#include "ui/ErrorPane.h"
#include "ui/Flow.h"
#include "ui/Headers.h"
#include "ui/Inputs.h"
#include "ui/LoadState.h"
#include "ui/RelativeTimeRefresh.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;
using Content = LifecycleState::Content;

namespace {

constexpr ui::TextStyle titleStyle{18, QFont::Normal, false, 0, true};
constexpr ui::TextStyle subtitleStyle{11};
constexpr ui::TextStyle resultStyle{10, QFont::Normal, true};
constexpr int subtitleMinimumWidth = 220;

} // namespace

// m_clickPosition is set only while the base release handler runs. A row activation therefore
// knows it came from a mouse click, and one from Return or Space finds no position.
LifecycleListView::LifecycleListView(QWidget *parent)
    : ui::RecordListView(0, QMargins(), parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(this, &ui::RecordListView::rowActivated, this, [this](int row) {
        const QRect rect = visualRect(model()->index(row, 0));
        const QRectF menu = LifecycleRowDelegate::menuRect(rect);
        // The mouse opens the menu from its glyph only; Return and Space from anywhere in the row.
        if (m_clickPosition && !menu.contains(*m_clickPosition))
            return;
        // The menu opens below the glyph's left edge, mapped from viewport to screen coordinates,
        // however the row was activated.
        Q_EMIT moveMenuRequested(row, viewport()->mapToGlobal(menu.bottomLeft().toPoint()));
    });
}

void LifecycleListView::mouseReleaseEvent(QMouseEvent *event)
{
    // The position is held only across the base handler, so a rowActivated raised from inside it
    // sees the click point and any later activation finds it empty again.
    m_clickPosition = event->position();
    ui::RecordListView::mouseReleaseEvent(event);
    m_clickPosition.reset();
}

void LifecycleListView::resizeEvent(QResizeEvent *event)
{
    ui::RecordListView::resizeEvent(event);
    // A top-to-bottom list does not lay out again when only its width changes, but a row's
    // height depends on how its text wraps.
    if (event->oldSize().width() != event->size().width())
        scheduleDelayedItemsLayout();
}

void LifecycleListView::contextMenuEvent(QContextMenuEvent *event)
{
    // event->pos() is in the view's own coordinates while indexAt expects viewport ones, hence the
    // mapping. A right click that hits no row opens nothing.
    const QModelIndex index = indexAt(viewport()->mapFrom(this, event->pos()));
    if (!index.isValid())
        return;
    Q_EMIT moveMenuRequested(index.row(), event->globalPos());
}

// The static_cast below holds because the PageView base is given the LifecycleState constructed on
// the line after.
LifecycleView::LifecycleView(const PageEnvironment &environment, QWidget *parent)
    : PageView(new LifecycleState(environment), parent)
    , m_state(static_cast<LifecycleState *>(pageState()))
{
    setObjectName(u"lifecyclePage"_s);
    setWindowTitle(tr("Lifecycle"));
    // The file choosers are parented to this view, so the state's export and import paths are
    // picked through dialogs owned by the page.
    m_state->setSaveFileChooser(ui::jsonSaveFileChooser(this));
    m_state->setOpenFileChooser(ui::jsonOpenFileChooser(this));

    auto *content = new QWidget;
    auto *column = ui::column(content, 0);
    column->addWidget(buildHeader());
    column->addWidget(buildSelector());

    m_area = new QStackedWidget(content);
    // Each pane is recorded under its Content value, so refresh can show it with
    // m_panes.value(content).
    auto addPane = [this](Content kind, QWidget *pane) {
        m_panes.insert(kind, pane);
        m_area->addWidget(pane);
    };
    auto *loading = new QWidget(m_area);
    ui::column(loading, 0)->addWidget(new ui::ZelSpinner(16, loading), 0, Qt::AlignCenter);
    addPane(Content::loading, loading);
    m_errorPane = new ui::ErrorPane(m_area);
    addPane(Content::error, m_errorPane);
    addPane(Content::list, buildListPane());
    m_emptyPane = new QWidget(m_area);
    m_emptyPane->setObjectName(u"emptyLifecycle"_s);
    // The empty pane starts as a bare column. refresh adds its EmptyStateView once the state
    // reports content as empty.
    ui::column(m_emptyPane, 0);
    addPane(Content::empty, m_emptyPane);
    column->addWidget(m_area, 1);
    setContent(content, BannerPlacement::none);

    // refresh also runs once right away, so the first pane and the result lines match the state
    // before it emits any change.
    connect(m_state, &LifecycleState::changed, this, &LifecycleView::refresh);
    refresh();
}

QWidget *LifecycleView::buildHeader()
{
    auto *row = new QWidget;
    auto *layout = ui::row(row, Spacing::s);

    auto *titles = ui::column(nullptr, Spacing::xxs);
    titles->addWidget(ui::label(titleStyle, tr("Lifecycle"), ZEL::ink, row));
    auto *subtitle = ui::label(subtitleStyle,
                               tr("Generated \u2192 Activated \u2192 Merged \u2192 Archived \u2192 Expired. "
                                  "Every transition is an audited commit."),
                               ZEL::inkMid, row);
    // Wraps rather than widening the window past the dashboard's own width.
    subtitle->setWordWrap(true);
    // subtitleMinimumWidth is the floor below which the wrapped subtitle does not shrink.
    subtitle->setMinimumWidth(subtitleMinimumWidth);
    titles->addWidget(subtitle);
    layout->addLayout(titles, 1);

    // The two result lines stand one above the other, so the header fits a narrow window.
    auto *results = ui::column(nullptr, Spacing::xxs);
    results->addStretch(1);
    // Both result lines start empty. refresh sets their text and shows each only while the state
    // has a pass status or pack line.
    m_passLine = ui::label(resultStyle, QString(), ZEL::okGreen, row);
    m_passLine->setObjectName(u"passLine"_s);
    m_passLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    results->addWidget(m_passLine, 0, Qt::AlignRight);
    m_exportStatus = ui::label(resultStyle, QString(), ZEL::okGreen, row);
    m_exportStatus->setObjectName(u"exportStatus"_s);
    m_exportStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    results->addWidget(m_exportStatus, 0, Qt::AlignRight);
    results->addStretch(1);
    layout->addLayout(results);
    layout->addSpacing(Spacing::xs);

    // Each action holds the state through a QPointer, so a task that starts after the state is
    // gone does nothing instead of touching a deleted object.
    QPointer<LifecycleState> state(m_state);
    const ui::ZELSecondary secondary{ui::ZELControlSize::small};
    // The buttons take a second line in a narrow window rather than running into the titles.
    auto *actions = new QWidget(row);
    auto *actionFlow = new ui::FlowWrap(Spacing::s, Spacing::xs, actions);
    m_export = new ui::AsyncButton(
        [state]() -> QCoro::Task<> {
            if (state)
                co_await state->exportPack();
        },
        tr("Export pack\u2026"), u"externaldrive.badge.timemachine"_s, secondary, actions);
    actionFlow->addWidget(m_export);
    m_import = new ui::AsyncButton(
        [state]() -> QCoro::Task<> {
            if (state)
                co_await state->importPack();
        },
        tr("Import pack\u2026"), u"externaldrive.badge.plus"_s, secondary, actions);
    m_import->setToolTip(tr("Import a Context Pack (or an older backup JSON). Memories keep their ids, lifecycle, "
                            "importance and history; identical content is deduped by hash."));
    actionFlow->addWidget(m_import);
    m_pass = new ui::AsyncButton(
        [state]() -> QCoro::Task<> {
            if (state)
                co_await state->runLifecyclePass();
        },
        tr("Run lifecycle pass"), u"play.circle"_s, ui::ZELPrimary{ui::ZELControlSize::small}, actions);
    actionFlow->addWidget(m_pass);
    layout->addWidget(actions, 0, Qt::AlignVCenter);
    // Once a task ends, refresh re-reads isExporting, isImporting, isPassRunning and the result
    // lines the task left in the state.
    for (ui::AsyncButton *button : {m_export, m_import, m_pass})
        connect(button, &ui::AsyncButton::finished, this, &LifecycleView::refresh);
    return new ui::ZELHeaderBand(row);
}

QWidget *LifecycleView::buildSelector()
{
    auto *row = new QWidget;
    auto *layout = ui::row(row, 0, Spacing::sides(Spacing::l, Spacing::sm));
    QPointer<LifecycleState> state(m_state);
    // The binding reads and writes the state's selected state through a QPointer. m_notifier is
    // what refresh pokes at its end, so the segmented control re-reads the getter after the state
    // changes.
    auto *selector = new ui::ZELSegmented<QString>(
        lifecycleStates(),
        ui::Binding<QString>([state] { return state ? state->selectedState() : QString(); },
                             [state](const QString &value) {
                                 if (state)
                                     state->setSelectedState(value);
                             },
                             &m_notifier),
        [](const QString &option) { return lifecycleLabel(option); }, row);
    selector->setAccessibleName(tr("Lifecycle state"));
    m_selector = selector;
    layout->addWidget(selector);
    layout->addStretch(1);
    return row;
}

QWidget *LifecycleView::buildListPane()
{
    auto *pane = new QWidget(m_area);
    auto *column = ui::column(pane, 0);
    m_transitionError = ui::label(resultStyle, QString(), ZEL::errorRed, pane);
    m_transitionError->setObjectName(u"transitionError"_s);
    m_transitionError->setWordWrap(true);
    m_transitionError->setContentsMargins(Spacing::xs, Spacing::xs, Spacing::xs, Spacing::xs);
    m_transitionError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_transitionError);
    // The model and delegate are parented to the page rather than the pane, so they live as long
    // as the view.
    m_model = new LifecycleListModel(this);
    m_delegate = new LifecycleRowDelegate(this);
    m_list = new LifecycleListView(pane);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setAccessibleName(tr("Memories"));
    column->addWidget(m_list, 1);
    // It is owned by m_list and works by its own effect, so no pointer to it is kept.
    new ui::RelativeTimeRefresh(m_list); // the rows' ages
    connect(m_list, &LifecycleListView::moveMenuRequested, this, &LifecycleView::openMoveMenu);
    return pane;
}

QMenu *LifecycleView::buildMoveMenu(int row, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // The memory is copied by value and each lambda captures that copy. Choosing an item therefore
    // moves the memory as it was when the menu opened, even if the list was reset meanwhile.
    const model::MemoryUnit memory = m_model->memoryAt(row);
    // A move that runs, started here or on an earlier page, is not joined by another.
    if (m_state->isMoving(memory.id)) {
        menu->addAction(tr("Moving…"))->setEnabled(false);
        return menu;
    }
    QPointer<LifecycleState> state(m_state);
    // Each string moveTargets returns for the memory's current lifecycle becomes one action,
    // labelled through lifecycleLabel.
    for (const QString &target : moveTargets(memory.lifecycle)) {
        QAction *action = menu->addAction(tr("Move to %1").arg(lifecycleLabel(target)));
        connect(action, &QAction::triggered, this, [state, memory, target] {
            if (state)
                state->transition(memory, target);
        });
    }
    return menu;
}

void LifecycleView::openMoveMenu(int row, const QPoint &globalPosition)
{
    QMenu *menu = buildMoveMenu(row, this);
    // A fresh menu is built for every request and deletes itself when closed, so repeated requests
    // do not pile menus up under the page.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

QWidget *LifecycleView::contentPane() const
{
    return m_area->currentWidget();
}

void LifecycleView::refresh()
{
    // The model is given the memories only when the state's revision differs from the one last
    // shown. Changes to pass status, buttons or errors alone leave the list model untouched.
    if (m_state->memoriesRevision() != m_shownRevision) {
        m_shownRevision = m_state->memoriesRevision();
        m_model->setMemories(m_state->memories());
    }
    const std::optional<QString> pass = m_state->passStatus();
    m_passLine->setText(pass.value_or(QString()));
    m_passLine->setVisible(pass.has_value());
    const std::optional<QString> pack = m_state->packLine();
    m_exportStatus->setText(pack.value_or(QString()));
    // The pack line turns red when the state reports that the last pack transfer failed, and green
    // otherwise.
    m_exportStatus->setColour(m_state->packLineFailed() ? ZEL::errorRed : ZEL::okGreen);
    m_exportStatus->setVisible(pack.has_value());
    // A transfer or pass that runs, from this page or an earlier one, is not started again.
    m_export->setAllowed(!m_state->isExporting());
    m_import->setAllowed(!m_state->isImporting());
    m_pass->setAllowed(!m_state->isPassRunning());
    m_transitionError->setText(m_state->transitionError().value_or(QString()));
    m_transitionError->setVisible(m_state->transitionError().has_value());

    const Content content = m_state->content();
    // While the error pane shows, each refresh gives it the current message and a Retry that calls
    // reload through a QPointer.
    if (content == Content::error) {
        QPointer<LifecycleState> state(m_state);
        m_errorPane->setMessage(m_state->loadError().value_or(QString()), [state] {
            if (state)
                state->reload();
        });
    }
    // The empty-state view is rebuilt only when the title changes. The old one is deleted, which
    // does nothing on the first pass, and the new one is appended to the empty pane's column.
    if (content == Content::empty && m_shownEmptyTitle != m_state->emptyTitle()) {
        m_shownEmptyTitle = m_state->emptyTitle();
        delete m_emptyView;
        m_emptyView = new ui::EmptyStateView(m_shownEmptyTitle, u"tray"_s, m_emptyPane);
        m_emptyPane->layout()->addWidget(m_emptyView);
    }
    m_area->setCurrentWidget(m_panes.value(content));
    // Notifying last lets the bound selector pick up a selected state that changed along with this
    // refresh.
    m_notifier.notify();
}

} // namespace olvane::pages
