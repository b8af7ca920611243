#pragma once

#include "pages/environment/PageView.h"
#include "pages/team/WebhooksState.h"
#include "pages/team/WebhookRows.h"

#include <QListView>

namespace olvane::ui {
class ActionBanner;
class ZelButton;
template<typename T>
class LoadableContent;
} // namespace olvane::ui

namespace olvane::pages {

// The webhooks page: the endpoints registered with the engine, each with a test event and a
// confirmed delete, and the sheet that registers a new one.
class WebhooksView : public PageView
{
    Q_OBJECT
public:
    explicit WebhooksView(const PageEnvironment &environment, QWidget *parent = nullptr);
    // Tests hand in their own clock for the banner.
    WebhooksView(const PageEnvironment &environment, DelayScheduler scheduler, QWidget *parent = nullptr);

    WebhooksState *state() const { return m_state; }
    WebhookListModel *model() const { return m_model; }
    WebhookRowDelegate *delegate() const { return m_delegate; }
    // The list while endpoints are listed, otherwise none.
    QListView *list() const { return m_list; }
    ui::ActionBanner *actionBanner() const { return m_banner; }
    QWidget *loadable() const;

private:
    QWidget *listFor(const WebhooksState::Endpoints &endpoints);
    void onAction(int row, const QString &id);
    void refresh();

    WebhooksState *m_state;
    WebhookListModel *m_model;
    WebhookRowDelegate *m_delegate;
    ui::LoadableContent<WebhooksState::Endpoints> *m_content = nullptr;
    QPointer<QListView> m_list;
    ui::ActionBanner *m_banner = nullptr;
};

} // namespace olvane::pages
