/*
 * Builds patch errors through named factories and turns them into the message the pages show. Text
 * edits create UnsupportedForm errors with no path; patchConfigFile attaches the path later with
 * withPath, so the description gains " in <path>" only once the path is known.
 */
#include "engine/config/PatchError.h"

namespace olvane::engine {

PatchError::PatchError(Kind kind, const QString &path, const QString &table, const QString &detail)
    : m_kind(kind)
    , m_path(path)
    , m_table(table)
    , m_detail(detail)
{
}

PatchError PatchError::unreadable(const QString &path)
{
    return PatchError(Kind::Unreadable, path);
}

PatchError PatchError::unwritable(const QString &path)
{
    return PatchError(Kind::Unwritable, path);
}

PatchError PatchError::unsupportedForm(const QString &table, const QString &detail)
{
    return PatchError(Kind::UnsupportedForm, QString(), table, detail);
}

PatchError PatchError::withPath(const QString &path) const
{
    // Returns a copy, so the original error keeps its empty path.
    PatchError copy = *this;
    copy.m_path = path;
    return copy;
}

QString PatchError::description() const
{
    switch (m_kind) {
    case Kind::Unreadable:
        return QStringLiteral("Cannot read ") + m_path;
    case Kind::Unwritable:
        return QStringLiteral("Cannot write ") + m_path;
    case Kind::UnsupportedForm:
        // Leaves the switch for the shared message built below.
        break;
    }
    const QString where = m_path.isEmpty() ? QString() : QStringLiteral(" in ") + m_path;
    return QStringLiteral("Cannot save %1%2: %3. Edit that part of the file by hand or write the table in the plain "
                          "\"key = value\" form.")
        .arg(m_table, where, m_detail);
}

} // namespace olvane::engine
