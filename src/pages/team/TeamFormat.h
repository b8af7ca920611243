#pragma once

#include "model/ProfileRecords.h"

#include <QString>
#include <QStringList>

namespace olvane::pages::team {

// "0 B", "1 KB", "1.5 MB": bytes, whole kilobytes, then megabytes with one decimal; no larger unit.
QString formatBytes(qint64 bytes);
// A count in plain decimal digits, independent of the locale and without grouping.
QString plainCount(qint64 count);

// Member roles and API key roles as offered, in this order, and the label each shows.
const QStringList &memberRoleOptions();
const QStringList &keyRoleOptions();
QString memberRoleLabel(const QString &role); // unknown values read "Member"
QString keyRoleLabel(const QString &role);    // unknown values read "Read/write"

// "0 active keys", "1 active key", "2 active keys".
QString activeKeysText(qint64 count);
// The note after removing a member whose keys stay valid.
QString removalNoteText(const QString &userId, qint64 keysStillValid);

// Removes Unicode space separators and tabs from both ends; line breaks and inner text stay.
QString trimSpacesAndTabs(const QString &text);

// What a profile row previews of its traits: up to two "key: value" items and, with three or more
// traits, "+n" for the rest; no items and no count for a profile without traits.
struct TraitPreview {
    QStringList items;
    QString more; // "+3", or empty
};
TraitPreview traitPreview(const model::UserProfile &profile);

} // namespace olvane::pages::team
