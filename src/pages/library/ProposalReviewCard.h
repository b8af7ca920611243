#pragma once

#include "pages/library/ProposalReviewState.h"
#include "ui/Card.h"

class QPlainTextEdit;

namespace olvane::ui {
class AsyncButton;
class ZelButton;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

// One pending proposal in the review queue: its title, the page it targets and the commit it was
// based on, why it was made, the old and new text of the page (or the editor while editing), an
// amber line when the proposed text changed under the edit, a red line when a decision failed,
// and Approve / Edit / Reject; while a decision runs, neither decision can be started.
class ProposalReviewCard : public ui::Card
{
    Q_OBJECT
public:
    ProposalReviewCard(const model::PageProposal &proposal, ActionContext *actions, ProposalReviewState::Reviewed onReviewed,
                       ProposalDrafts *drafts = &ProposalDrafts::shared(), QWidget *parent = nullptr);

    ProposalReviewState *state() const { return m_state; }
    // Shows the proposal as the engine sent it again, changed; the card's edit and error stay.
    void setProposal(const model::PageProposal &proposal);
    QPlainTextEdit *editor() const { return m_editor; }
    ui::AsyncButton *approveButton() const { return m_approve; }
    ui::AsyncButton *rejectButton() const { return m_reject; }
    ui::ZelButton *editButton() const { return m_edit; }
    ui::ZelButton *cancelButton() const { return m_cancel; }
    ui::ZelLabel *errorLine() const { return m_error; }
    // Says that the engine revised the proposed text under an edit, which goes on.
    ui::ZelLabel *revisedNote() const { return m_revisedNote; }
    // The old and new text rows, absent when the proposal does not change the page's text.
    QWidget *diff() const { return m_diff; }

private:
    QWidget *buildHeader(const model::PageProposal &proposal);
    // The old and new text rows, and the editor the first time the proposal changes the page's text.
    void showChange(const std::optional<model::BodyChange> &change);
    void buildBody();
    void applyEditorColours();
    void refresh();

    ProposalReviewState *m_state;
    QWidget *m_header = nullptr;
    QWidget *m_diff = nullptr;
    ui::Card *m_editorFrame = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    ui::ZelLabel *m_revisedNote = nullptr;
    ui::ZelLabel *m_error = nullptr;
    ui::AsyncButton *m_approve = nullptr;
    ui::ZelButton *m_edit = nullptr;
    ui::ZelButton *m_cancel = nullptr;
    ui::AsyncButton *m_reject = nullptr;
};

} // namespace olvane::pages
