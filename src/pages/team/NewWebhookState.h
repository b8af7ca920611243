#pragma once

#include "model/ProfileRecords.h"
#include "pages/environment/ActionContext.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace olvane::pages {

class WebhooksState;

// The new-webhook form without pixels: URL, signing secret and events. The secret lives only
// here and in the create that sends it once; it is never written anywhere.
//
// The create is an action of the application's: it finishes when the sheet or the page goes.
// The sheet shows how it ended while it is open, the webhooks page (owner) a failure once the
// sheet has closed, the tray once both are gone.
class NewWebhookState : public QObject
{
    Q_OBJECT
public:
    static inline const QString initialUrl = QStringLiteral("https://");

    explicit NewWebhookState(ActionContext *actions, QPointer<WebhooksState> owner = {}, QObject *parent = nullptr);

    const QString &url() const { return m_url; }
    const QString &secret() const { return m_secret; }
    const QSet<model::WebhookEventType> &selectedEvents() const { return m_selected; }
    const std::optional<QString> &error() const { return m_error; }

    void setUrl(const QString &url);
    void setSecret(const QString &secret);
    void setSelected(model::WebhookEventType type, bool selected);
    bool isSelected(model::WebhookEventType type) const { return m_selected.contains(type); }

    // An http(s) URL as typed (case-sensitive scheme, more than eight characters), a secret that
    // is not blank, and at least one event.
    bool canSave() const;
    // The request's events, in the order they are declared.
    QStringList eventsToSend() const;

    // Sends the form with URL and secret trimmed of spaces and tabs. On failure the wording for
    // people shows in error() and the engine's error is thrown for the button's alert.
    QCoro::Task<void> save();
    bool isSaving() const;

Q_SIGNALS:
    void changed();
    void created();

private:
    QPointer<ActionContext> m_actions;
    QPointer<WebhooksState> m_owner;
    QString m_url = initialUrl;
    QString m_secret;
    QSet<model::WebhookEventType> m_selected{model::WebhookEventType::memoryCreated};
    std::optional<QString> m_error;
};

} // namespace olvane::pages
