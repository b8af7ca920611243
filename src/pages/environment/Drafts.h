#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace olvane::pages {

// What the user wrote in one kind of editor and has not saved yet, by record id. Each kind has one
// set for the application, which outlives the editor and its page: closing a panel, or a save that
// fails after its panel closed, never drops the text, and the next editor opened on the record takes
// it back. A successful save or the record's end (deleted, decided) clears it.
//
// Draft compares equal when two drafts read the same.
template <typename T>
class Drafts
{
public:
    using Draft = T;

    // The application's set of this kind.
    static Drafts &shared()
    {
        static Drafts drafts;
        return drafts;
    }

    std::optional<Draft> find(const QString &id) const
    {
        const auto it = m_drafts.constFind(id);
        if (it == m_drafts.constEnd())
            return std::nullopt;
        return *it;
    }
    bool contains(const QString &id) const { return m_drafts.contains(id); }
    void keep(const QString &id, Draft draft) { m_drafts.insert(id, std::move(draft)); }
    void drop(const QString &id) { m_drafts.remove(id); }
    bool isEmpty() const { return m_drafts.isEmpty(); }

    // A save of sent succeeded after its editor closed: the draft goes, unless the user had
    // changed it after sending it.
    void saved(const QString &id, const Draft &sent)
    {
        const auto it = m_drafts.constFind(id);
        if (it != m_drafts.constEnd() && *it == sent)
            m_drafts.erase(it);
    }
    // A save of sent failed after its editor closed: the text stays, unless that editor kept a
    // later one when it closed.
    void failed(const QString &id, Draft sent)
    {
        if (!m_drafts.contains(id))
            m_drafts.insert(id, std::move(sent));
    }

private:
    QHash<QString, Draft> m_drafts;
};

// A failed save's sentence followed by where its text waits ("Could not save …: HTTP 500: full.
// Your text is kept: …").
QString withKeptText(const QString &failure, const QString &whereKept);

} // namespace olvane::pages
