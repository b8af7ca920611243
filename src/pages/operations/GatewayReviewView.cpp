/*
 * Lays out the gateway review page: a splitter with a column of turns on the left and a detail
 * pane on the right, and a toast layered over both. GatewayState holds the turns, the selection,
 * paging and the feedback error; refresh copies these into GatewayTurnModel and picks the page
 * each stacked widget shows. Activating a row either selects its turn or, on the footer row, asks
 * the state for more. Ratings from the detail view go back to the state through submitFeedback. A
 * timer advances the footer spinner's phase while more turns load and the list is on screen.
 */
#include "pages/operations/GatewayReviewView.h"

#include "pages/operations/GatewayToast.h"
#include "pages/operations/GatewayTurnDelegate.h"
#include "pages/operations/GatewayTurnModel.h"
#include "pages/operations/TurnDetailView.h"
#include "ui/Buttons.h"
#include "ui/ErrorPane.h"
#include "ui/LoadState.h"
#include "ui/OnScreenTimer.h"
#include "ui/RecordListView.h"
#include "ui/Rule.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;

namespace {

constexpr ui::TextStyle pageTitle{18, QFont::Normal, false, 0, true};
constexpr ui::TextStyle emptyHint{10, QFont::Normal, true};
constexpr qreal emptySymbol = 28;
constexpr int emptyGap = 8;
constexpr int headerSides = 16;
constexpr int headerTopBottom = 12;
constexpr qreal refreshSide = 24;
constexpr int toastLift = 12;
constexpr int spinnerStep = 80;
constexpr int detailStartWidth = 640;

// A pane that centres a column between two flexible spaces on the page colour.
QWidget *centredPane(QWidget *parent)
{
    auto *pane = new QWidget(parent);
    auto *column = ui::column(pane, emptyGap, ui::Spacing::all(ui::Spacing::l));
    column->addStretch(1);
    return pane;
}

} // namespace

GatewayReviewView::GatewayReviewView(const PageEnvironment &environment, QWidget *parent)
    : GatewayReviewView(environment, mainLoopScheduler(), parent)
{ }

// PageView takes the new state, and m_state is that same object read back through pageState, so
// the static_cast matches the type that was constructed.
GatewayReviewView::GatewayReviewView(const PageEnvironment &environment, DelayScheduler scheduler, QWidget *parent)
    : PageView(new GatewayState(environment, std::move(scheduler)), parent)
    , m_state(static_cast<GatewayState *>(pageState()))
    , m_model(new GatewayTurnModel(this))
    , m_delegate(new GatewayTurnDelegate(this))
{
    setObjectName(u"gatewayPage"_s);
    setWindowTitle(u"Gateway"_s);

    // The toast lies over the bottom of the split, not under it.
    auto *page = new QWidget(this);
    // The splitter and the toast holder share the grid's only cell, which lays one over the other.
    auto *layers = new QGridLayout(page);
    layers->setContentsMargins(0, 0, 0, 0);

    m_splitter = new QSplitter(Qt::Horizontal, page);
    m_splitter->setObjectName(u"gatewaySplit"_s);
    // Neither side can be dragged down to nothing.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);
    m_splitter->addWidget(buildListColumn());

    m_detailStack = new QStackedWidget(m_splitter);
    m_selectPrompt = centredPane(m_detailStack);
    // The cast relies on centredPane having installed its column as the pane's layout.
    auto *promptColumn = static_cast<QVBoxLayout *>(m_selectPrompt->layout());
    promptColumn->addWidget(ui::label(ui::TextRole::body, u"Select a conversation to review"_s, ZEL::inkMid, m_selectPrompt), 0,
                            Qt::AlignHCenter);
    // With stretches above and below, the label sits at the vertical centre.
    promptColumn->addStretch(1);
    m_detail = new TurnDetailView(m_detailStack);
    // The prompt is added first, so it is the page the stack shows until refresh chooses one.
    m_detailStack->addWidget(m_selectPrompt);
    m_detailStack->addWidget(m_detail);
    m_splitter->addWidget(m_detailStack);
    // When the window widens, the list keeps its size and the detail pane takes all the extra
    // width.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({listMaximumWidth, detailStartWidth});
    layers->addWidget(m_splitter, 0, 0);

    auto *toastHolder = new QWidget(page);
    // Clicks pass through the holder to the splitter beneath it.
    toastHolder->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The bottom margin lifts the toast toastLift pixels off the lower edge.
    auto *toastColumn = ui::column(toastHolder, 0, QMargins(0, 0, 0, toastLift));
    toastColumn->addStretch(1);
    m_toast = new GatewayToast(toastHolder);
    toastColumn->addWidget(m_toast, 0, Qt::AlignHCenter);
    layers->addWidget(toastHolder, 0, 0);
    setContent(page, BannerPlacement::none);

    QPointer<GatewayState> state(m_state);
    // The connection's context is the state, and the QPointer check guards the call itself.
    connect(m_detail, &TurnDetailView::rate, m_state, [state](const QString &turnId, qint64 rating) {
        if (state)
            state->submitFeedback(turnId, rating);
    });
    // The footer's spinner turns only while the list is on screen.
    m_spinnerTimer = new ui::OnScreenTimer(m_list, spinnerStep);
    connect(m_spinnerTimer, &ui::OnScreenTimer::timeout, this, [this] {
        // Each 80 ms tick adds an eighth: 0.875 becomes 1.0, which fmod wraps to 0, so one turn
        // takes eight ticks.
        m_spinnerPhase = std::fmod(m_spinnerPhase + 0.125, 1.0);
        m_delegate->setSpinnerPhase(m_spinnerPhase);
        // A footer row exists only when there are more rows than turns; it sits at index
        // turnCount, and only that row is repainted.
        if (m_model->rowCount() > m_model->turnCount())
            m_list->update(m_model->index(m_model->turnCount()));
    });
    connect(m_state, &GatewayState::changed, this, &GatewayReviewView::refresh);
    refresh();
}

QWidget *GatewayReviewView::buildListColumn()
{
    auto *columnWidget = new QWidget(m_splitter);
    columnWidget->setObjectName(u"gatewayListColumn"_s);
    // The column's width is bounded by listMinimumWidth and listMaximumWidth, and its starting
    // size in the splitter is the maximum.
    columnWidget->setMinimumWidth(listMinimumWidth);
    columnWidget->setMaximumWidth(listMaximumWidth);
    auto *column = ui::column(columnWidget, 0);

    QPointer<GatewayState> state(m_state);
    // The header's refresh button and the error pane's retry both reload through the state and do
    // nothing once it is gone.
    auto reload = [state] {
        if (state)
            state->reload();
    };
    auto *header = ui::row(nullptr, 0, QMargins(headerSides, headerTopBottom, headerSides, headerTopBottom));
    header->addWidget(ui::label(pageTitle, u"Gateway Review"_s, ZEL::ink, columnWidget));
    header->addStretch(1);
    auto *refreshButton =
        new ui::ZELIconButton(u"arrow.clockwise"_s, refreshSide, ui::SymbolSize::regular, u"Refresh"_s, reload, columnWidget);
    refreshButton->setObjectName(u"refreshTurns"_s);
    header->addWidget(refreshButton);
    column->addLayout(header);
    column->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairlineSoft, columnWidget));

    m_listStack = new QStackedWidget(columnWidget);
    m_spinnerPane = centredPane(m_listStack);
    static_cast<QVBoxLayout *>(m_spinnerPane->layout())->addWidget(new ui::ZelSpinner(16, m_spinnerPane), 0, Qt::AlignHCenter);
    static_cast<QVBoxLayout *>(m_spinnerPane->layout())->addStretch(1);

    m_errorPane = new ui::ErrorPane(m_listStack);

    m_emptyPane = centredPane(m_listStack);
    auto *emptyColumn = static_cast<QVBoxLayout *>(m_emptyPane->layout());
    emptyColumn->addWidget(new ui::SymbolImage(u"tray"_s, emptySymbol, ZEL::inkGhost, m_emptyPane), 0, Qt::AlignHCenter);
    emptyColumn->addWidget(ui::label(ui::TextRole::body, u"No proxy turns yet"_s, ZEL::inkMid, m_emptyPane), 0, Qt::AlignHCenter);
    auto *hint = ui::label(emptyHint, u"Enable the Gateway in Settings to capture conversations."_s, ZEL::inkGhost, m_emptyPane);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(hint);
    emptyColumn->addStretch(1);

    m_list = new ui::RecordListView(0, QMargins(), m_listStack);
    m_list->setObjectName(u"turnList"_s);
    m_list->setAccessibleName(u"Gateway turns"_s);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setUniformItemSizes(false);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    connect(m_list, &ui::RecordListView::rowActivated, this, &GatewayReviewView::activateRow);

    // The panes go into the stack in this order; refresh picks among them with setCurrentWidget.
    for (QWidget *pane : {m_spinnerPane, static_cast<QWidget *>(m_errorPane), m_emptyPane, static_cast<QWidget *>(m_list)})
        m_listStack->addWidget(pane);
    column->addWidget(m_listStack, 1);
    return columnWidget;
}

QWidget *GatewayReviewView::listContent() const
{
    return m_listStack->currentWidget();
}

QWidget *GatewayReviewView::detailContent() const
{
    return m_detailStack->currentWidget();
}

QString GatewayReviewView::toastText() const
{
    return m_toast->message();
}

void GatewayReviewView::activateRow(int row)
{
    // Rows outside the model are ignored.
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (m_model->isFooter(row))
        m_state->loadMore();
    else
        m_state->select(m_model->turnAt(row));
}

void GatewayReviewView::refresh()
{
    m_model->setTurns(m_state->turns());
    m_model->setFooter(m_state->canLoadMore(), m_state->loadingMore());
    m_model->setSelected(m_state->selected());
    followFooterLoading();

    const bool empty = m_state->turns().isEmpty();
    // These panes apply only while there are no turns: once turns are loaded, neither a load error
    // nor a reload replaces the list.
    if (empty && m_state->loadingFirstPage()) {
        m_listStack->setCurrentWidget(m_spinnerPane);
    } else if (empty && m_state->loadError()) {
        QPointer<GatewayState> state(m_state);
        // The error pane's retry reloads through a QPointer, the same way the refresh button does.
        m_errorPane->setMessage(*m_state->loadError(), [state] {
            if (state)
                state->reload();
        });
        m_listStack->setCurrentWidget(m_errorPane);
    } else if (empty) {
        m_listStack->setCurrentWidget(m_emptyPane);
    } else {
        m_listStack->setCurrentWidget(m_list);
    }

    if (const auto &selected = m_state->selected()) {
        // The detail view receives the rating still in flight as well as the turn.
        m_detail->setTurn(*selected, m_state->ratingInFlight());
        m_detailStack->setCurrentWidget(m_detail);
    } else {
        m_detailStack->setCurrentWidget(m_selectPrompt);
    }

    // The toast is set from feedbackError on every refresh.
    m_toast->setMessage(m_state->feedbackError());
}

void GatewayReviewView::followFooterLoading()
{
    // The timer runs only while a further page is loading and more remain; refresh calls this on
    // every state change.
    m_spinnerTimer->setRunning(m_state->loadingMore() && m_state->canLoadMore());
}

} // namespace olvane::pages
