/*
 * Shows one pending proposal as a card and keeps it in step with the ProposalReviewState it
 * creates and parents to itself. The constructor stacks the header, the revised note, the error
 * line and the button row in one column. The diff rows and the framed editor are inserted under
 * the header only once a proposal changes the page's text. Buttons and editor forward to the state
 * (approve, reject, edit, cancel, setDraft), and each changed signal from the state runs refresh,
 * which alone decides which parts are visible and enabled. setProposal swaps the header and diff
 * in place while the state keeps the draft and the error.
 */
#include "pages/library/ProposalReviewCard.h"

#include "pages/library/DiffLine.h"
#include "pages/library/LibraryFormat.h"
#include "ui/AsyncButton.h"
#include "ui/Fields.h"
#include "ui/ReadingText.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {

constexpr ui::TextStyle titleStyle{13, QFont::Medium};
constexpr ui::TextStyle editorStyle{12};
constexpr qreal cardStroke = 0.6;
constexpr int headerGap = 3;
constexpr int editorMinHeight = 120;
// The spacer that keeps the buttons at the leading edge.
constexpr int actionsTrailing = 4;

} // namespace

// The state is parented to the card, so Qt deletes it together with the card.
ProposalReviewCard::ProposalReviewCard(const model::PageProposal &proposal, ActionContext *actions,
                                       ProposalReviewState::Reviewed onReviewed, ProposalDrafts *drafts, QWidget *parent)
    : ui::Card(parent)
    , m_state(new ProposalReviewState(proposal, actions, std::move(onReviewed), drafts, this))
{
    setObjectName(u"proposalCard"_s);
    setAccessibleName(proposal.title);
    setFill(ZEL::bgSurface);
    setStroke(ZEL::hairline, 1.0, cardStroke);
    auto *column = ui::column(this, Spacing::sm, Spacing::all(Spacing::m));
    m_header = buildHeader(proposal);
    column->addWidget(m_header);
    // At this point the column holds only the header, and buildBody inserts at positions 1 and 2.
    // The diff and editor therefore sit right under the header, whether they are built now or on a
    // later setProposal, once the notes and buttons are in the column.
    showChange(proposal.bodyChange());

    m_revisedNote = ui::label(ui::TextRole::callout,
                              tr("The proposed text changed while you were editing; your text is kept. Cancel shows the new proposal."),
                              ZEL::warnAmber, this);
    m_revisedNote->setObjectName(u"proposalRevised"_s);
    m_revisedNote->setWordWrap(true);
    column->addWidget(m_revisedNote);

    m_error = ui::label(ui::TextRole::callout, QString(), ZEL::errorRed, this);
    m_error->setObjectName(u"proposalError"_s);
    m_error->setWordWrap(true);
    column->addWidget(m_error);

    // The button tasks capture a guarded pointer: if the card, and the state with it, is gone when
    // a task runs, the null check skips the call instead of touching a deleted object.
    QPointer<ProposalReviewState> state(m_state);
    auto *buttons = ui::row(nullptr, Spacing::s);
    m_approve = new ui::AsyncButton(
        [state]() -> QCoro::Task<> {
            if (state)
                co_await state->approve();
        },
        tr("Approve"), u"checkmark"_s, ui::ZELPrimary{ui::ZELControlSize::small}, this);
    buttons->addWidget(m_approve);
    m_edit = new ui::ZelButton(tr("Edit"), u"pencil"_s, ui::ZELSecondary{ui::ZELControlSize::small}, this);
    connect(m_edit, &QAbstractButton::clicked, m_state, &ProposalReviewState::edit);
    buttons->addWidget(m_edit);
    m_cancel = new ui::ZelButton(tr("Cancel"), ui::ZELSecondary{ui::ZELControlSize::small}, this);
    connect(m_cancel, &QAbstractButton::clicked, m_state, &ProposalReviewState::cancelEditing);
    buttons->addWidget(m_cancel);
    m_reject = new ui::AsyncButton(
        [state]() -> QCoro::Task<> {
            if (state)
                co_await state->reject();
        },
        tr("Reject"), u"xmark"_s, ui::ZELSecondary{ui::ZELControlSize::small}, this);
    buttons->addWidget(m_reject);
    buttons->addStretch(1);
    buttons->addSpacing(actionsTrailing);
    column->addLayout(buttons);

    connect(m_state, &ProposalReviewState::changed, this, &ProposalReviewCard::refresh);
    // Colours are reapplied on each appearance change; until buildBody has made the editor,
    // applyEditorColours does nothing.
    connect(&ui::Appearance::instance(), &ui::Appearance::changed, this, &ProposalReviewCard::applyEditorColours);
    applyEditorColours();
    // This first refresh sets the initial visibility from the state. A state that opened editing a
    // kept draft fills the editor and shows Cancel, while one without an error hides the red line.
    refresh();
}

// The header is parented to the card but not placed. The constructor appends it, and setProposal
// swaps it in for the old one.
QWidget *ProposalReviewCard::buildHeader(const model::PageProposal &proposal)
{
    auto *header = new QWidget(this);
    auto *column = ui::column(header, headerGap);
    auto *title = new ui::ReadingText(tr("Title"), titleStyle, ZEL::ink, header);
    title->setText(proposal.title);
    column->addWidget(title);
    auto *target = ui::row(nullptr, Spacing::s);
    target->addWidget(ui::label(ui::TextRole::monoCaption, proposal.pagePath.value_or(tr("(page)")), ZEL::inkMid, header));
    // The base-commit label is added only when shortHashLabel yields one.
    if (const auto base = shortHashLabel(u"on "_s, proposal.baseCommit))
        target->addWidget(ui::label(ui::TextRole::monoSmall, *base, ZEL::inkGhost, header));
    target->addStretch(1);
    column->addLayout(target);
    if (!proposal.rationale.isEmpty()) {
        auto *rationale = new ui::ReadingText(tr("Rationale"), ui::TextRole::callout, ZEL::inkMid, header);
        rationale->setText(proposal.rationale);
        column->addWidget(rationale);
    }
    return header;
}

void ProposalReviewCard::setProposal(const model::PageProposal &proposal)
{
    // An unchanged proposal returns early so the header is not rebuilt. The header and diff are
    // rebuilt before the state is told, so the refresh that the state's changed signal triggers
    // sees the new rows.
    if (proposal == m_state->proposal())
        return;
    setAccessibleName(proposal.title);
    QWidget *header = buildHeader(proposal);
    // replaceWidget hands back the layout item that held the old header, deleted here. The old
    // widget itself is deleted on the next line, where exchange also stores the new header.
    delete layout()->replaceWidget(m_header, header);
    delete std::exchange(m_header, header);
    showChange(proposal.bodyChange());
    m_state->setProposal(proposal);
}

void ProposalReviewCard::showChange(const std::optional<model::BodyChange> &change)
{
    // Without a change, refresh() hides rows and editor a proposal showed before.
    if (!change)
        return;
    if (!m_diff)
        buildBody();
    // Rows from the previous proposal are deleted first, so a revised proposal replaces its diff
    // instead of stacking a second one under it.
    qDeleteAll(m_diff->findChildren<DiffLine *>(Qt::FindDirectChildrenOnly));
    auto *rows = static_cast<QVBoxLayout *>(m_diff->layout());
    // An empty current text gets no minus row, only the "+" row with the proposed text.
    if (!change->oldText.isEmpty())
        rows->addWidget(new DiffLine(u"\u2212"_s, change->oldText, ZEL::errorRed, tr("Current text"), m_diff));
    rows->addWidget(new DiffLine(u"+"_s, change->newText, ZEL::okGreen, tr("Proposed text"), m_diff));
}

void ProposalReviewCard::buildBody()
{
    // Under the header, above the notes and the buttons.
    auto *column = static_cast<QVBoxLayout *>(layout());
    m_diff = new QWidget(this);
    ui::column(m_diff, Spacing::xs);
    column->insertWidget(1, m_diff);

    // The editor's own frame gives way to the card's hairline.
    m_editorFrame = new ui::Card(this);
    m_editorFrame->setStroke(ZEL::hairline, 1.0, cardStroke);
    m_editor = new QPlainTextEdit(m_editorFrame);
    m_editor->setFrameShape(QFrame::NoFrame);
    ui::column(m_editorFrame, 0, QMargins(1, 1, 1, 1))->addWidget(m_editor);
    m_editor->setObjectName(u"proposalEditor"_s);
    m_editor->setAccessibleName(tr("Proposed text"));
    m_editor->setFont(editorStyle.font());
    m_editor->setMinimumHeight(editorMinHeight);
    m_editor->setTabChangesFocus(true);
    column->insertWidget(2, m_editorFrame);
    // Each keystroke copies the whole text into the state. setDraft ignores identical text, and
    // refresh compares before setPlainText, so this round trip neither loops nor resets the
    // cursor.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { m_state->setDraft(m_editor->toPlainText()); });
}

void ProposalReviewCard::applyEditorColours()
{
    if (m_editor)
        ui::setTextColours(m_editor, ZEL::ink);
}

void ProposalReviewCard::refresh()
{
    const bool editing = m_state->editing();
    if (m_editor) {
        // The text is replaced only when it differs, as after edit() or cancelEditing() set a new
        // draft. Writing it back while typing would reset the cursor.
        if (m_editor->toPlainText() != m_state->draft())
            m_editor->setPlainText(m_state->draft());
        // A proposal sent again may no longer change the page's text; an edit of it stays in view.
        const bool changesText = m_state->proposal().bodyChange().has_value();
        // While editing, the editor shows and the diff hides. When not editing, the diff shows
        // only if the proposal changes the text, so a resend without a body change hides both.
        m_editorFrame->setVisible(m_state->editsText());
        m_diff->setVisible(!m_state->editsText() && changesText);
    }
    m_revisedNote->setVisible(m_state->proposedTextChanged());
    const auto &error = m_state->error();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    // While editing, Approve sends the draft, so its label says so.
    m_approve->setText(editing ? tr("Save & approve") : tr("Approve"));
    m_edit->setVisible(!editing);
    m_cancel->setVisible(editing);
    // One decision at a time: both wait while either runs.
    const bool deciding = m_state->isDeciding();
    m_approve->setAllowed(!deciding);
    m_reject->setAllowed(!deciding);
}

} // namespace olvane::pages
