/*
 * Builds the memory blocks page: a header with New and refresh over a stacked area showing one of
 * four panes, plus two modals, one bound to the state's selection and one to a local flag. Every
 * changed() from MemoryBlocksState runs refresh, which pushes the blocks and the selected id into
 * the list model, picks the pane, then notifies m_notifier so bindings built on it read again.
 * Lambdas hold the state through QPointer, so a button, retry or modal that outlives it does
 * nothing.
 */
#include "pages/memories/MemoryBlocksView.h"

#include "pages/memories/BlockListModel.h"
#include "pages/memories/BlockRowDelegate.h"
#include "pages/memories/MemoryBlockEditorView.h"
#include "pages/memories/NewBlockSheet.h"
#include "ui/AsyncButton.h"
#include "ui/Buttons.h"
#include "ui/Headers.h"
#include "ui/LoadState.h"
#include "ui/Modal.h"
#include "ui/RecordListView.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace olvane::pages {

using model::MemoryBlock;
using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {

constexpr qreal editorMaxWidth = 700;
constexpr qreal newBlockMaxWidth = 520;
constexpr int rowSpacing = 4;
constexpr int emptyGap = 14;

} // namespace

// Delegates with BlockDrafts::shared() as the drafts store.
MemoryBlocksView::MemoryBlocksView(const PageEnvironment &environment, QWidget *parent)
    : MemoryBlocksView(environment, &BlockDrafts::shared(), parent)
{
}

MemoryBlocksView::MemoryBlocksView(const PageEnvironment &environment, BlockDrafts *drafts, QWidget *parent)
    : PageView(new MemoryBlocksState(environment), parent)
    , m_state(static_cast<MemoryBlocksState *>(pageState()))
    , m_drafts(drafts)
{
    setObjectName(u"memoryBlocksPage"_s);
    setWindowTitle(tr("Memory Blocks"));

    auto *content = new QWidget;
    auto *column = ui::column(content, 0);
    auto *add = new ui::ZelButton(tr("New"), u"plus"_s, ui::ZELPrimary{ui::ZELControlSize::small}, content);
    // New only raises the flag the new-block modal is bound to in presentPanels.
    connect(add, &QAbstractButton::clicked, this, [this] { m_showNewBlock.set(true); });
    QPointer<MemoryBlocksState> state(m_state);
    // Refresh awaits a load that keeps the selected block by name.
    auto *reload = new ui::AsyncButton(
        [state]() -> QCoro::Task<> {
            if (state)
                co_await state->loadKeeping(std::nullopt);
        },
        QString(), u"arrow.clockwise"_s, ui::ZELSecondary{ui::ZELControlSize::small}, content);
    reload->setAccessibleName(tr("Refresh"));
    reload->setToolTip(tr("Refresh"));
    column->addWidget(new ui::ZELPageHeader(tr("Memory Blocks"), {add, reload}, content));

    // Panes are picked by widget in refresh, never by index, so their order in the stack does not
    // matter.
    m_area = new QStackedWidget(content);
    m_loadingPane = new QWidget(m_area);
    ui::column(m_loadingPane, 0)->addWidget(new ui::ZelSpinner(16, m_loadingPane), 0, Qt::AlignCenter);
    m_area->addWidget(m_loadingPane);
    m_errorPane = new QWidget(m_area);
    ui::column(m_errorPane, 0);
    m_area->addWidget(m_errorPane);
    m_emptyPane = emptyBlocks(m_area);
    m_area->addWidget(m_emptyPane);
    m_model = new BlockListModel(this);
    m_list = new ui::RecordListView(rowSpacing, QMargins(12, 10, 12, 10), m_area);
    m_list->setObjectName(u"blockList"_s);
    m_list->setAccessibleName(tr("Memory Blocks"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new BlockRowDelegate(m_list));
    // Activating a row sets the selection, which opens the editor modal bound to it.
    connect(m_list, &ui::RecordListView::rowActivated, this, [this](int row) { m_state->setSelected(m_model->blockAt(row)); });
    m_area->addWidget(m_list);
    column->addWidget(m_area, 1);
    // No banner: a failed load appears only as the error pane, and only while no blocks are
    // listed.
    setContent(content, BannerPlacement::none);

    presentPanels();
    connect(m_state, &MemoryBlocksState::changed, this, &MemoryBlocksView::refresh);
    // The first refresh picks a pane before any change arrives; it needs m_seed, made by
    // emptyBlocks above.
    refresh();
}

QWidget *MemoryBlocksView::emptyBlocks(QWidget *parent)
{
    auto *pane = new QWidget(parent);
    auto *outer = ui::column(pane, 0);
    outer->addStretch(1);
    auto *stack = new QWidget(pane);
    auto *column = ui::column(stack, emptyGap);
    column->addWidget(new ui::EmptyStateView(tr("No Memory Blocks"), u"square.stack.3d.up"_s, stack));
    QPointer<MemoryBlocksState> state(m_state);
    // Awaiting seed lets the error it throws reach the button.
    m_seed = new ui::AsyncButton(
        [state]() -> QCoro::Task<> {
            if (state)
                co_await state->seed();
        },
        tr("Seed canonical blocks"), u"wand.and.stars"_s, ui::ZELPrimary{ui::ZELControlSize::small}, stack);
    column->addWidget(m_seed, 0, Qt::AlignHCenter);
    column->addWidget(ui::label(ui::TextRole::caption, tr("Creates the soul, facts, persona and project blocks."), ZEL::inkMid, stack),
                      0, Qt::AlignHCenter);
    outer->addWidget(stack, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return pane;
}

void MemoryBlocksView::presentPanels()
{
    QPointer<MemoryBlocksState> state(m_state);
    const PageEnvironment environment = m_state->environment();
    BlockDrafts *drafts = m_drafts;

    // Bound to the state's selection: a selected block goes to the factory, which builds a fresh
    // editor whose saves report back through blockSaved so the stored block stays selected.
    ui::zelModal<MemoryBlock>(this,
                              ui::Binding<std::optional<MemoryBlock>>([state] { return state ? state->selected() : std::nullopt; },
                                                                      [state](const std::optional<MemoryBlock> &block) {
                                                                          if (state)
                                                                              state->setSelected(block);
                                                                      },
                                                                      &m_notifier),
                              editorMaxWidth, [state, environment, drafts](const MemoryBlock &block) -> QWidget * {
                                  return new MemoryBlockEditorView(
                                      block, environment,
                                      [state](const MemoryBlock &saved) {
                                          if (state)
                                              state->blockSaved(saved);
                                      },
                                      drafts);
                              });

    ui::zelModal(this, m_showNewBlock.binding(), newBlockMaxWidth, [state, environment]() -> QWidget * {
        // The sheet gets the names listed when it is built, and reports the created name so the
        // reload after that action selects it.
        return new NewBlockSheet(environment, state ? state->names() : QStringList(), [state](const QString &name) {
            if (state)
                state->blockCreated(name);
        });
    });
}

QWidget *MemoryBlocksView::contentArea() const
{
    return m_area->currentWidget();
}

void MemoryBlocksView::refresh()
{
    // The model is updated even while another pane shows, so the list is current when it returns.
    m_model->setBlocks(m_state->blocks());
    const auto &selected = m_state->selected();
    m_model->setSelectedId(selected ? std::optional<QString>(selected->id) : std::nullopt);

    // Order decides: a listed block wins over loading or failure, so a failed reload keeps the
    // list on screen; loading wins over an error, and an error over the empty pane.
    if (!m_state->blocks().isEmpty()) {
        m_area->setCurrentWidget(m_list);
    } else if (m_state->loading()) {
        m_area->setCurrentWidget(m_loadingPane);
    } else if (const auto &error = m_state->failure()) {
        if (!m_errorState || m_errorShown != *error) {
            // Made again only when the sentence changes, and later: its own Retry may have led here.
            if (m_errorState)
                m_errorState->deleteLater();
            QPointer<MemoryBlocksState> state(m_state);
            m_errorState = new ui::ErrorStateView(
                *error,
                [state] {
                    // Retry starts a reload that keeps the selection and is not awaited.
                    if (state)
                        state->loadKeeping(std::nullopt);
                },
                m_errorPane);
            m_errorPane->layout()->addWidget(m_errorState);
            // Remembered so that another changed() carrying the same sentence keeps the same view.
            m_errorShown = *error;
        }
        m_area->setCurrentWidget(m_errorPane);
    } else {
        m_area->setCurrentWidget(m_emptyPane);
    }
    // A seed started from an earlier visit shows as running.
    m_seed->setAllowed(!m_state->isSeeding());
    // Notified last, after the model and panes, so bound modals read the updated selection.
    m_notifier.notify();
}

} // namespace olvane::pages
