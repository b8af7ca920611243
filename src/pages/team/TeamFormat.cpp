/*
 * Turns counts, byte sizes, roles, key counts and trait lists into the fixed English text the team
 * pages show. Digits always come from QString::number, so no locale grouping enters.
 */
#include "pages/team/TeamFormat.h"

#include <QChar>

namespace olvane::pages::team {

using namespace Qt::Literals::StringLiterals;

QString plainCount(qint64 count)
{
    return QString::number(count);
}

QString formatBytes(qint64 bytes)
{
    // Example: 1023 gives "1023 B"; 1536 gives "1 KB", because the integer division truncates;
    // 1572864 gives "1.5 MB".
    if (bytes < 1024)
        return plainCount(bytes) + u" B"_s;
    if (bytes < 1024 * 1024)
        return plainCount(bytes / 1024) + u" KB"_s;
    // QString::number always writes a decimal point, whatever the locale.
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + u" MB"_s;
}

const QStringList &memberRoleOptions()
{
    static const QStringList options{u"member"_s, u"readonly"_s, u"admin"_s};
    return options;
}

const QStringList &keyRoleOptions()
{
    static const QStringList options{u"read_write"_s, u"read_only"_s, u"admin"_s};
    return options;
}

QString memberRoleLabel(const QString &role)
{
    if (role == u"readonly"_s)
        return u"Read-only"_s;
    if (role == u"admin"_s)
        return u"Admin"_s;
    // Any role other than the two above, including an empty one, falls through to "Member".
    return u"Member"_s;
}

QString keyRoleLabel(const QString &role)
{
    if (role == u"admin"_s)
        return u"Admin"_s;
    if (role == u"read_only"_s)
        return u"Read-only"_s;
    return u"Read/write"_s;
}

QString activeKeysText(qint64 count)
{
    // Only a count of exactly 1 drops the plural "s".
    return plainCount(count) + u" active key"_s + (count == 1 ? QString() : u"s"_s);
}

QString removalNoteText(const QString &userId, qint64 keysStillValid)
{
    return userId + u" was removed but still holds "_s + plainCount(keysStillValid)
        + u" active key(s). Revoke them below if that isn't intended."_s;
}

QString trimSpacesAndTabs(const QString &text)
{
    // Separator_Space covers the ordinary space, the no-break space and the other Unicode space
    // characters. Tab is a control character, so it is named on its own.
    const auto trimmable = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && trimmable(text.at(start)))
        ++start;
    // This loop stops at start, so an all-blank string gives an empty result and the indices never
    // cross.
    while (end > start && trimmable(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

TraitPreview traitPreview(const model::UserProfile &profile)
{
    TraitPreview preview;
    // Takes the first two traits in the container's iteration order.
    for (auto it = profile.traits.cbegin(); it != profile.traits.cend() && preview.items.size() < 2; ++it)
        preview.items.append(it.key() + u": "_s + it.value());
    // With exactly two traits both show and there is no count; with five traits, two show and more
    // is "+3".
    if (profile.traits.size() >= 3)
        preview.more = u"+"_s + plainCount(profile.traits.size() - 2);
    return preview;
}

} // namespace olvane::pages::team
