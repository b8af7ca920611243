/*
 * Builds the widget shell around a PageState: a stacked layout switching between the body (content
 * plus an optional banner), a spinner pane and an error view with Retry. applyFailure() runs on
 * every changed() of the state and after setContent(), and picks the pane from the failure,
 * hasContent() and isLoading(). Non-spontaneous show and hide events are passed to the state,
 * which decides when to load.
 */
#include "pages/environment/PageView.h"

#include "ui/LoadState.h"
#include "ui/MessageBanner.h"
#include "ui/Spacing.h"
#include "ui/Zel.h"

#include <QPainter>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace olvane::pages {

PageView::PageView(PageState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_stack(new QStackedLayout(this))
{
    // The view takes ownership of the state, so the state and the request owner it parents are
    // destroyed with the page.
    m_state->setParent(this);
    m_body = new QWidget(this);
    m_bodyLayout = ui::column(m_body, 0);
    m_banner = new ui::MessageBanner(m_body);
    m_stack->addWidget(m_body);

    m_loadingPane = new QWidget(this);
    ui::column(m_loadingPane, 0)->addWidget(new ui::ZelSpinner(16, m_loadingPane), 0, Qt::AlignCenter);
    m_stack->addWidget(m_loadingPane);

    connect(m_state, &PageState::changed, this, &PageView::applyFailure);
}

QWidget *PageView::currentView() const
{
    return m_stack->currentWidget();
}

void PageView::setContent(QWidget *content, BannerPlacement placement)
{
    if (placement == BannerPlacement::aboveContent)
        m_bodyLayout->addWidget(m_banner);
    // With placedByPage the banner is shown but not added here; the subclass puts it in its own
    // layout through banner().
    m_bannerShown = placement != BannerPlacement::none;
    content->setParent(m_body);
    m_bodyLayout->addWidget(content, 1);
    applyFailure();
}

void PageView::applyFailure()
{
    const auto &failure = m_state->failure();
    const bool listed = m_state->hasContent();
    // A page that reports on its own never shows the banner, which it has not placed anywhere.
    m_banner->setMessage(listed && m_bannerShown ? failure : std::nullopt);
    // Cases: something listed, or nothing listed with no failure and no load, shows the body;
    // nothing listed while loading without a failure shows the spinner; nothing listed with a
    // failure shows the error view.
    if (listed || (!failure && !m_state->isLoading())) {
        m_stack->setCurrentWidget(m_body);
        return;
    }
    if (!failure) {
        m_stack->setCurrentWidget(m_loadingPane);
        return;
    }
    if (!m_errorState || m_errorShown != *failure) {
        // Rebuilt only when the sentence changes, and later: its own Retry may have led here.
        if (m_errorState) {
            m_stack->removeWidget(m_errorState);
            m_errorState->deleteLater();
        }
        // Retry holds a guarded pointer, so a click after the state is gone does nothing.
        QPointer<PageState> state(m_state);
        m_errorState = new ui::ErrorStateView(
            *failure,
            [state] {
                if (state)
                    state->reload();
            },
            this);
        m_errorShown = *failure;
        m_stack->addWidget(m_errorState);
    }
    m_stack->setCurrentWidget(m_errorState);
}

void PageView::paintBackground(QPainter &painter)
{
    painter.fillRect(rect(), ui::ZEL::bgPage.resolve(this));
}

void PageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBackground(painter);
}

void PageView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for instance when the window is minimised or
    // restored; only the widget's own showing and hiding counts as coming on or leaving the
    // screen.
    if (!event->spontaneous())
        m_state->shown();
}

void PageView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_state->hidden();
}

} // namespace olvane::pages
