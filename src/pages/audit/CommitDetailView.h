#pragma once

#include "model/AuditRecords.h"

#include <QWidget>

namespace olvane::ui {
class FullHeightListView;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

class ChangeListModel;

// A commit in full: the card with its hash (selectable), author, space and parents, the heading
// with the number of changes and the outlined list of the changes. Built once; setCommit()
// changes its texts and rows in place.
class CommitDetailView : public QWidget
{
    Q_OBJECT
public:
    explicit CommitDetailView(QWidget *parent = nullptr);

    void setCommit(const model::AuditCommit &commit);

    ui::ZelLabel *hashLabel() const { return m_hash; }
    ui::ZelLabel *authorLabel() const { return m_author; }
    ui::ZelLabel *spaceLabel() const { return m_space; }
    ui::ZelLabel *parentsLabel() const { return m_parents; }
    ui::ZelLabel *heading() const { return m_heading; }
    ChangeListModel *changes() const { return m_changes; }
    ui::FullHeightListView *changeList() const { return m_changeList; }

private:
    ui::ZelLabel *m_hash;
    ui::ZelLabel *m_author;
    ui::ZelLabel *m_space;
    ui::ZelLabel *m_parents;
    ui::ZelLabel *m_heading;
    ChangeListModel *m_changes;
    ui::FullHeightListView *m_changeList;
};

} // namespace olvane::pages
