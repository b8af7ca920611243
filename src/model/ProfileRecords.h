#pragma once

#include "model/wire/Wire.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace olvane::model {

// One end user's profile. Identity: userId. The trait keys are data, kept as sent.
struct UserProfile {
    QString userId;
    QString tenantId;
    QMap<QString, QString> traits;
    QString lastSeen;
    qint64 sessionCount = 0;

    QString id() const { return userId; }

    bool operator==(const UserProfile &) const = default;
};

OLVANE_WIRE_RECORD(UserProfile, OLVANE_FIELD(userId), OLVANE_FIELD(tenantId), OLVANE_FIELD(traits),
                   OLVANE_FIELD(lastSeen), OLVANE_FIELD(sessionCount))

// One trait of a profile, as the engine records it. Identity: id.
struct UserTrait {
    QString id;
    QString key;
    QString value;
    double confidence = 0;
    QString source;
    QString createdAt;

    bool operator==(const UserTrait &) const = default;
};

OLVANE_WIRE_RECORD(UserTrait, OLVANE_FIELD(id), OLVANE_FIELD(key), OLVANE_FIELD(value),
                   OLVANE_FIELD(confidence), OLVANE_FIELD(source), OLVANE_FIELD(createdAt))

// One registered webhook; its signing secret is never part of it. Identity: id.
struct WebhookEndpoint {
    QString id;
    QString url;
    // Subscription texts as sent, unknown ones included.
    QList<QString> events;
    std::optional<QString> lastTriggeredAt;
};

OLVANE_WIRE_RECORD(WebhookEndpoint, OLVANE_FIELD(id), OLVANE_FIELD(url), OLVANE_FIELD(events),
                   OLVANE_FIELD(lastTriggeredAt))

// The events a webhook can subscribe to, in this order. The raw value is the case name.
enum class WebhookEventType {
    memoryCreated,
    memoryUpdated,
    memoryForgotten,
    memoryExpired,
    memoryMerged,
    profileUpdated,
    lifecycleApplied,
};

QList<WebhookEventType> allWebhookEventTypes();
QString rawValue(WebhookEventType type);
// "memory.created": the event as registrations name it, also its label for people.
QString subscription(WebhookEventType type);
// "MemoryCreated": the event name sent to the engine's test trigger.
QString triggerEvent(WebhookEventType type);
// Exact, case-sensitive matches; any other text gives none.
std::optional<WebhookEventType> webhookEventTypeFromRawValue(const QString &text);
std::optional<WebhookEventType> webhookEventTypeFromSubscription(const QString &text);

size_t qHash(WebhookEventType type, size_t seed = 0);

} // namespace olvane::model
