/*
 * Builds the webhooks page over a WebhooksState: a header with Refresh and New webhook, then a
 * LoadableContent with the banner laid over its bottom. The content shows the spinner, the error
 * with retry, an empty state or the list. State signals flow one way into the widgets:
 * endpointsChanged resets the content and changed redraws the banner. Row actions come back
 * through the delegate to onAction, which either tests at once or asks for a confirmed delete. Two
 * modals follow the state's showNew and pendingDelete bindings.
 */
#include "pages/team/WebhooksView.h"

#include "pages/team/NewWebhookSheet.h"
#include "pages/team/TeamLayout.h"
#include "ui/ActionBanner.h"
#include "ui/Buttons.h"
#include "ui/Dialogs.h"
#include "ui/Headers.h"
#include "ui/LoadState.h"
#include "ui/Modal.h"
#include "ui/RelativeTimeRefresh.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"

#include <QListView>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
using model::WebhookEndpoint;

namespace {

// Width of the delete confirmation modal.
constexpr qreal confirmWidth = 380;

} // namespace

WebhooksView::WebhooksView(const PageEnvironment &environment, QWidget *parent)
    : WebhooksView(environment, mainLoopScheduler(), parent)
{
}

// The state is created here and handed to PageView, and m_state is that same object cast back, so
// the cast holds by construction.
WebhooksView::WebhooksView(const PageEnvironment &environment, DelayScheduler scheduler, QWidget *parent)
    : PageView(new WebhooksState(environment, std::move(scheduler)), parent)
    , m_state(static_cast<WebhooksState *>(pageState()))
    , m_model(newWebhookListModel(this))
    , m_delegate(new WebhookRowDelegate(this))
{
    setObjectName(u"webhooksPage"_s);
    setWindowTitle(u"Webhooks"_s);
    auto *page = new QWidget(this);
    auto *column = ui::column(page, 0);

    // The Refresh and New lambdas use m_state as their connection context, so they stop firing
    // once it is gone. The retry and confirm lambdas check the guarded pointer themselves.
    QPointer<WebhooksState> state(m_state);
    auto *refreshButton = new ui::ZelButton(u"Refresh"_s, u"arrow.clockwise"_s, ui::ZELSecondary{}, page);
    refreshButton->setObjectName(u"refreshWebhooks"_s);
    connect(refreshButton, &QAbstractButton::clicked, m_state, [state] { state->reload(); });
    auto *newButton = new ui::ZelButton(u"New webhook"_s, u"plus"_s, ui::ZELPrimary{}, page);
    newButton->setObjectName(u"newWebhook"_s);
    connect(newButton, &QAbstractButton::clicked, m_state, [state] { state->showNew().set(true); });
    column->addWidget(new ui::ZELPageHeader(u"Webhooks"_s, {refreshButton, newButton}, page));

    // The banner lies over the bottom of the list, not under it.
    m_content = new ui::LoadableContent<WebhooksState::Endpoints>(
        m_state->endpoints(),
        [state] {
            // Retry in the error state reloads only while the state still exists.
            if (state)
                state->reload();
        },
        [this](const WebhooksState::Endpoints &endpoints) { return listFor(endpoints); });
    // The banner comes from the wrapper, so refresh() drives the one that lies over the content.
    auto *area = new team::UnderActionBanner(m_content, page);
    m_banner = area->banner();
    column->addWidget(area, 1);
    // No banner placement from PageView, because the page places its own banner.
    setContent(page, BannerPlacement::none);

    // The clicked rect is not needed; the row and action id are enough.
    connect(m_delegate, &ui::ActionRowDelegate::actionTriggered, this,
            [this](int row, const QString &id, const QRect &) { onAction(row, id); });

    const QPointer<ActionContext> actions(environment.actions);
    // The sheet gets the shared action context and the guarded state, so its create can run as an
    // action.
    ui::zelModal(this, m_state->showNew(), NewWebhookSheet::maxWidth,
                 [actions, state]() -> QWidget * { return new NewWebhookSheet(actions, state); });
    ui::zelModal<WebhookEndpoint>(this, m_state->pendingDelete(), confirmWidth, [state](const WebhookEndpoint &endpoint) {
        const auto pending = state->pendingDelete();
        // The endpoint is taken here, before answering clears what is pending.
        return ui::confirmPanel(u"Delete webhook?"_s, endpoint.url, u"Delete"_s, [pending] { pending.set(std::nullopt); },
                                [pending, state, endpoint] {
                                    // Clearing the pending endpoint first closes the confirmation;
                                    // the delete then uses the endpoint copied into this lambda.
                                    pending.set(std::nullopt);
                                    if (state)
                                        state->deleteEndpoint(endpoint);
                                });
    });

    // Only a change of load state resets the content, which calls listFor again for a loaded list.
    connect(m_state, &WebhooksState::endpointsChanged, this, [this] { m_content->setState(m_state->endpoints()); });
    connect(m_state, &WebhooksState::changed, this, &WebhooksView::refresh);
    // Draws the banner for the current state before any signal has fired.
    refresh();
}

QWidget *WebhooksView::loadable() const
{
    // The widget the content shows right now: spinner, error, empty state or the list's holder.
    return m_content->currentView();
}

QWidget *WebhooksView::listFor(const WebhooksState::Endpoints &endpoints)
{
    // The model is refilled even for an empty list, so onAction's bounds check sees the current
    // rows.
    m_model->setRecords(endpoints);
    if (endpoints.isEmpty())
        return new ui::EmptyStateView(u"No Webhooks"_s, u"arrow.triangle.2.circlepath"_s);
    // The list keeps a 4 pt margin above and below its rows.
    auto *holder = new QWidget;
    auto *list = new QListView(holder);
    ui::column(holder, 0, QMargins(0, 4, 0, 4))->addWidget(list);
    list->setObjectName(u"webhookList"_s);
    list->setAccessibleName(u"Webhooks"_s);
    list->setModel(m_model);
    list->setItemDelegate(m_delegate);
    list->setFrameShape(QFrame::NoFrame);
    // Without selection, rows act only through their buttons and menu.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->viewport()->setAutoFillBackground(false);
    // Mouse tracking delivers hover without a pressed button, which the delegate needs to show a
    // row's buttons.
    list->setMouseTracking(true);
    m_delegate->attachActionMenu(list);
    new ui::RelativeTimeRefresh(list); // "Last:" ages
    // m_list is a QPointer, so it reads null once this list is deleted.
    m_list = list;
    return holder;
}

void WebhooksView::onAction(int row, const QString &id)
{
    // Ignores a row outside the current records.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const WebhookEndpoint endpoint = m_model->recordAt(row);
    // Test starts at once; delete only sets the pending endpoint, which opens the confirmation.
    if (id == WebhookRowDelegate::testAction)
        m_state->test(endpoint);
    else if (id == WebhookRowDelegate::deleteAction)
        m_state->askDelete(endpoint);
}

void WebhooksView::refresh()
{
    // Passes the note's current message and its success flag each time the state changes.
    m_banner->show(m_state->actionMessage(), m_state->actionSuccess());
}

} // namespace olvane::pages
