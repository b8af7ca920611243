#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace olvane::pages {

// Edits of memory blocks that were not saved when their editor closed, by block id. They outlive
// the editor and the page, so closing the editor or leaving the page never drops what the user
// wrote; reopening the block brings the edit back.
class BlockDrafts
{
public:
    struct Draft {
        QString content;
        bool enabled = true;
    };

    // The application's one set.
    static BlockDrafts &shared();

    std::optional<Draft> find(const QString &blockId) const;
    void keep(const QString &blockId, Draft draft);
    void drop(const QString &blockId);
    bool isEmpty() const { return m_drafts.isEmpty(); }

private:
    QHash<QString, Draft> m_drafts;
};

} // namespace olvane::pages
