#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace olvane::ui {
class AsyncButton;
class Notifier;
class ZelButton;
} // namespace olvane::ui

namespace olvane::pages {

class ActionContext;
class NewWebhookState;
class WebhooksState;

// The panel in which the user registers a webhook: endpoint URL, signing secret (masked until
// revealed) and the events to subscribe to. It closes once the engine accepted the endpoint;
// a refused create keeps everything typed and shows why under the fields and in an alert.
class NewWebhookSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize panelSize{520, 480};
    static constexpr qreal maxWidth = 520;

    // owner is the webhooks page that opened the sheet; it loads its list again once a create ends well.
    explicit NewWebhookSheet(ActionContext *actions, QPointer<WebhooksState> owner = {}, QWidget *parent = nullptr);

    NewWebhookState *state() const { return m_state; }
    QLineEdit *urlField() const { return m_url; }
    QLineEdit *secretField() const { return m_secret; }
    ui::AsyncButton *createButton() const { return m_create; }
    void setSecretRevealed(bool revealed);

    QSize sizeHint() const override { return panelSize; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void refresh();

    NewWebhookState *m_state;
    ui::Notifier *m_notifier;
    QLineEdit *m_url = nullptr;
    QLineEdit *m_secret = nullptr;
    ui::ZelButton *m_reveal = nullptr;
    QLabel *m_error = nullptr;
    ui::AsyncButton *m_create = nullptr;
};

} // namespace olvane::pages
