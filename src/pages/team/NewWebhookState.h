#pragma once

#include "api/ApiClient.h"
#include "model/ProfileRecords.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>

namespace olvane::pages {

// The new-webhook form without pixels: URL, signing secret and events. The secret lives only
// here, is sent once and is never written anywhere else; it goes with this object.
class NewWebhookState : public QObject
{
    Q_OBJECT
public:
    static inline const QString initialUrl = QStringLiteral("https://");

    explicit NewWebhookState(QPointer<api::ApiClient> api, QObject *parent = nullptr);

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

Q_SIGNALS:
    void changed();
    void created();

private:
    QPointer<api::ApiClient> m_api;
    QString m_url = initialUrl;
    QString m_secret;
    QSet<model::WebhookEventType> m_selected{model::WebhookEventType::memoryCreated};
    std::optional<QString> m_error;
};

} // namespace olvane::pages
