/*
 * Gives each webhook event type its three spellings (raw value, subscription name, trigger name)
 * from one table indexed by the enum's integer value. Lookups from text scan that table, so the
 * enum and the table must list the cases in the same order.
 */
#include "model/ProfileRecords.h"

#include <QHash>

namespace olvane::model {

namespace {

struct EventTexts {
    WebhookEventType type;
    const char *raw;
    const char *subscription;
    const char *trigger;
};

// Keep rows in the enum's declaration order: textsOf reads row static_cast<int>(type), so
// profileUpdated (5) must sit at row 5.
constexpr EventTexts eventTexts[] = {
    {WebhookEventType::memoryCreated, "memoryCreated", "memory.created", "MemoryCreated"},
    {WebhookEventType::memoryUpdated, "memoryUpdated", "memory.updated", "MemoryUpdated"},
    {WebhookEventType::memoryForgotten, "memoryForgotten", "memory.forgotten", "MemoryForgotten"},
    {WebhookEventType::memoryExpired, "memoryExpired", "memory.expired", "MemoryExpired"},
    {WebhookEventType::memoryMerged, "memoryMerged", "memory.merged", "MemoryMerged"},
    {WebhookEventType::profileUpdated, "profileUpdated", "profile.updated", "ProfileUpdated"},
    {WebhookEventType::lifecycleApplied, "lifecycleApplied", "lifecycle.applied", "LifecycleApplied"},
};

const EventTexts &textsOf(WebhookEventType type)
{
    return eventTexts[static_cast<int>(type)];
}

// The member pointer picks which text column to compare. The first exact match wins, and text
// matching no row gives nullopt.
template <typename Member>
std::optional<WebhookEventType> findBy(Member member, const QString &text)
{
    for (const EventTexts &texts : eventTexts) {
        if (text == QLatin1String(texts.*member))
            return texts.type;
    }
    return std::nullopt;
}

} // namespace

QList<WebhookEventType> allWebhookEventTypes()
{
    QList<WebhookEventType> all;
    for (const EventTexts &texts : eventTexts)
        all.append(texts.type);
    return all;
}

QString rawValue(WebhookEventType type) { return QString::fromLatin1(textsOf(type).raw); }
QString subscription(WebhookEventType type) { return QString::fromLatin1(textsOf(type).subscription); }
QString triggerEvent(WebhookEventType type) { return QString::fromLatin1(textsOf(type).trigger); }

std::optional<WebhookEventType> webhookEventTypeFromRawValue(const QString &text)
{
    return findBy(&EventTexts::raw, text);
}

std::optional<WebhookEventType> webhookEventTypeFromSubscription(const QString &text)
{
    return findBy(&EventTexts::subscription, text);
}

// Hashes the raw value text, so a given type and seed always give the same hash.
size_t qHash(WebhookEventType type, size_t seed)
{
    return ::qHash(rawValue(type), seed);
}

} // namespace olvane::model
