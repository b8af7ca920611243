/*
 * Builds the memory detail panel's widgets and keeps them in step with a MemoryDetailState the
 * view owns. The constructor assembles the sections from top to bottom: header, content, metadata,
 * a hidden audit trail, the mark and delete. It then connects the state's changed signal to
 * refresh, which re-reads from the state every value the panel shows. The widgets hold no status
 * of their own; they only pass user actions to the state: editor text to setDraft, buttons to
 * startEditing, cancelEditing, save and mark, and the confirmation to deleteMemory. Audit rows are
 * rebuilt only when the state's commits differ from those last drawn.
 */
#include "pages/memories/MemoryDetailView.h"

#include "pages/memories/PanelParts.h"
#include "ui/AsyncButton.h"
#include "ui/BusyButton.h"
#include "ui/Card.h"
#include "ui/Dialogs.h"
#include "ui/Fields.h"
#include "ui/Headers.h"
#include "ui/Modal.h"
#include "ui/PlainScroll.h"
#include "ui/ReadingText.h"
#include "ui/Rule.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {

// Text styles give a point size and, where set, a weight.
constexpr ui::TextStyle sectionTitleStyle{13, QFont::DemiBold};
constexpr ui::TextStyle contentStyle{13};
constexpr ui::TextStyle errorStyle{11};
constexpr ui::TextStyle markStyle{12};
// Keeps the editor usable for short text; the value is in Qt's device-independent pixels.
constexpr int editorMinHeight = 100;
constexpr qreal savingSpinnerSide = 7;

} // namespace

MemoryDetailView::MemoryDetailView(const model::MemoryUnit &memory, const PageEnvironment &environment, MemoryDrafts *drafts,
                                   QWidget *parent)
    : QWidget(parent)
    , m_state(new MemoryDetailState(memory, environment, drafts, this))
{
    setObjectName(u"memoryDetail"_s);
    auto *column = ui::column(this, 0);
    column->addWidget(new ui::ZELModalHeader(tr("Memory"), memory.id, [this] { ui::zelDismiss(this)(); }, this));

    auto *inner = new QWidget;
    auto *blocks = ui::column(inner, Spacing::xl, Spacing::all(Spacing::xl));
    blocks->addWidget(contentSection());
    blocks->addWidget(metadataSection());
    // The audit body's layout is kept in m_auditRows so that rebuildAudit can refill it later.
    auto *auditBody = glassPanel(inner);
    m_auditRows = ui::column(auditBody, 0);
    m_auditSection = panelSection(tr("Audit Trail"), nullptr, auditBody, inner);
    m_auditSection->setObjectName(u"auditSection"_s);
    // The section starts hidden; rebuildAudit shows it only once commits exist, so a failed or
    // empty load leaves no empty section behind.
    m_auditSection->hide();
    blocks->addWidget(m_auditSection);
    blocks->addWidget(markSection());
    blocks->addWidget(deleteSection());
    blocks->addStretch(1);
    column->addWidget(ui::plainScroll(inner, this), 1);

    // The callback captures a QPointer instead of this, so a confirmation that fires after the
    // state is destroyed does nothing.
    QPointer<MemoryDetailState> state(m_state);
    ui::zelConfirm(this, tr("Delete this memory?"), m_showDeleteConfirm.binding(), tr("This action cannot be undone."),
                   tr("Delete"),
                   [state] {
                       // The returned task is not awaited; the panel sees its progress only
                       // through refresh reading deleting() and deleteError().
                       if (state)
                           state->deleteMemory();
                   },
                   true);

    // This is connected only after every widget refresh touches exists.
    connect(m_state, &MemoryDetailState::changed, this, &MemoryDetailView::refresh);
    connect(&ui::Appearance::instance(), &ui::Appearance::changed, this, &MemoryDetailView::applyEditorColours);
    // Both are called once now because neither signal has fired yet; refresh sets the first
    // visibility of the read and edit panels and of the buttons.
    applyEditorColours();
    refresh();
    // Started last, after the changed connection, so a loaded trail reaches rebuildAudit through
    // refresh. The task is not awaited.
    m_state->loadAudit();
}

void MemoryDetailView::applyEditorColours()
{
    // Runs at construction and on each Appearance change, so the editor's text follows the current
    // ink colour.
    ui::setTextColours(m_editor, ZEL::ink);
}

void MemoryDetailView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills the whole panel with the page background resolved for this widget, so nothing behind
    // it shows through.
    painter.fillRect(rect(), ZEL::bgPage.resolve(this));
}

QSize MemoryDetailView::sizeHint() const
{
    // Preferred panel size, 640 by 620.
    return {640, 620};
}

QWidget *MemoryDetailView::contentSection()
{
    auto *titleRow = new QWidget;
    auto *row = ui::row(titleRow, Spacing::s);
    row->addWidget(ui::label(sectionTitleStyle, tr("Content"), ZEL::ink, titleRow));
    row->addStretch(1);
    m_edit = new ui::ZelButton(tr("Edit"), u"pencil"_s, ui::ZELSecondary{}, titleRow);
    // Edit, Cancel and Save share the title row; refresh shows Edit only outside edit mode, and
    // Cancel and Save only inside it.
    connect(m_edit, &QAbstractButton::clicked, m_state, &MemoryDetailState::startEditing);
    row->addWidget(m_edit);
    m_cancel = new ui::ZelButton(tr("Cancel"), ui::ZELGhost{ui::ZELControlSize::small, ZEL::inkMid}, titleRow);
    connect(m_cancel, &QAbstractButton::clicked, m_state, &MemoryDetailState::cancelEditing);
    row->addWidget(m_cancel);
    m_save = new ui::BusyButton(tr("Save"), QString(), ui::ZELPrimary{}, ZEL::onInk, savingSpinnerSide, titleRow);
    // The save task is discarded here. Using m_state as the context object drops the connection if
    // the state goes first.
    connect(m_save, &QAbstractButton::clicked, m_state, [this] { m_state->save(); });
    row->addWidget(m_save);

    auto *body = new QWidget;
    auto *bodyColumn = ui::column(body, 0);
    // The read panel and the edit panel are stacked in one column, and refresh keeps exactly one
    // of them visible.
    auto *read = glassPanel(body);
    m_readPanel = read;
    m_readText = new ui::ReadingText(tr("Content"), contentStyle, ZEL::ink, read);
    m_readText->setObjectName(u"contentText"_s);
    ui::column(read, 0, Spacing::all(Spacing::m))->addWidget(m_readText);
    bodyColumn->addWidget(read);

    auto *edit = new QWidget(body);
    m_editPanel = edit;
    auto *editColumn = ui::column(edit, Spacing::xs);
    // The editor's frame: the page fill and a thin ink outline.
    auto *frame = new ui::Card(edit);
    frame->setFill(ZEL::bgPage);
    frame->setStroke(ZEL::ink, 0.4, 0.5);
    // The editor sits inside the Card so the card's fill and outline act as its frame. NoFrame and
    // the viewport without autofill let the card show through.
    m_editor = new QPlainTextEdit(frame);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(ui::systemFont(13));
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setMinimumHeight(editorMinHeight);
    // Tab moves focus instead of typing a tab character.
    m_editor->setTabChangesFocus(true);
    m_editor->setAccessibleName(tr("Content"));
    ui::column(frame, 0, Spacing::all(Spacing::s))->addWidget(m_editor);
    // Every change sends the editor's full text to setDraft; refresh later compares before writing
    // it back, which stops a feedback loop.
    connect(m_editor, &QPlainTextEdit::textChanged, m_state, [this] { m_state->setDraft(m_editor->toPlainText()); });
    editColumn->addWidget(frame);
    m_saveError = ui::label(errorStyle, QString(), ZEL::errorRed, edit);
    m_saveError->setObjectName(u"saveError"_s);
    m_saveError->setWordWrap(true);
    editColumn->addWidget(m_saveError);
    bodyColumn->addWidget(edit);

    return panelSection(tr("Content"), titleRow, body, nullptr);
}

QWidget *MemoryDetailView::metadataSection()
{
    // The rows are read once, at construction; the grid does not follow later changes to the
    // state.
    return panelSection(tr("Metadata"), nullptr, metadataGrid(m_state->metadataRows(), nullptr), nullptr);
}

QWidget *MemoryDetailView::markSection()
{
    auto *box = new QWidget;
    auto *row = ui::row(box, 0);
    // A QPointer skips the mark if the state is gone. The co_await lets an error thrown by mark
    // reach AsyncButton.
    QPointer<MemoryDetailState> state(m_state);
    m_markButton = new ui::AsyncButton(
        [state]() -> QCoro::Task<> {
            if (state)
                co_await state->mark();
        },
        tr("Mark as fine-tune example"), u"wand.and.stars"_s, ui::ZELSecondary{}, box);
    row->addWidget(m_markButton);
    // Holds the seal and the caption; refresh shows either this or the button, never both.
    m_markedLabel = new QWidget(box);
    auto *marked = ui::row(m_markedLabel, Spacing::xs);
    marked->addWidget(new ui::SymbolImage(u"checkmark.seal.fill"_s, markStyle.points, ZEL::okGreen, m_markedLabel));
    marked->addWidget(ui::label(markStyle, tr("Marked as fine-tune example"), ZEL::okGreen, m_markedLabel));
    row->addWidget(m_markedLabel);
    row->addStretch(1);
    return box;
}

QWidget *MemoryDetailView::deleteSection()
{
    auto *box = new QWidget;
    auto *column = ui::column(box, Spacing::xs);
    m_delete = new ui::ZelButton(tr("Delete Memory"), ui::ZELDanger{ui::ZELControlSize::small}, box);
    // The button only raises the confirmation; the deletion itself starts in the confirm callback.
    connect(m_delete, &QAbstractButton::clicked, this, [this] { m_showDeleteConfirm.set(true); });
    column->addWidget(m_delete, 0, Qt::AlignLeft);
    m_deleteError = ui::label(errorStyle, QString(), ZEL::errorRed, box);
    m_deleteError->setObjectName(u"deleteError"_s);
    m_deleteError->setWordWrap(true);
    column->addWidget(m_deleteError);
    return box;
}

void MemoryDetailView::rebuildAudit()
{
    const QList<model::AuditCommit> &commits = m_state->commits();
    // Returns early when the trail is unchanged, so the refresh after each keystroke in the editor
    // does not rebuild the rows.
    if (commits == m_shownCommits)
        return;
    m_shownCommits = commits;
    // Takes items until the layout is empty and deletes both each widget and its layout item.
    while (QLayoutItem *item = m_auditRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget *panel = m_auditRows->parentWidget();
    // A divider follows every row whose hash differs from the last commit's. For commits A, B, C
    // this gives A, divider, B, divider, C.
    const QString lastHash = commits.isEmpty() ? QString() : commits.last().hash;
    for (const model::AuditCommit &commit : commits) {
        auto *line = new QWidget(panel);
        line->setObjectName(u"auditRow"_s);
        auto *row = ui::row(line, Spacing::s, Spacing::sides(Spacing::m, Spacing::s));
        row->addWidget(ui::label(ui::TextRole::monoCaption, shortHash(commit.hash), ZEL::inkMid, line));
        row->addWidget(ui::label(ui::TextRole::caption, auditSummary(commit), ZEL::ink, line));
        row->addStretch(1);
        auto *when = new ui::RelativeTimeText(commit.timestamp, line);
        when->setFont(ui::TextRole::caption.font());
        QPalette palette = when->palette();
        palette.setColor(QPalette::WindowText, ZEL::inkMid.resolve(line));
        when->setPalette(palette);
        row->addWidget(when);
        m_auditRows->addWidget(line);
        // Rows are divided from one another, not from the panel's edge.
        if (commit.hash != lastHash) {
            auto *divider = new QWidget(panel);
            ui::row(divider, 0, Spacing::sides(Spacing::m, 0))->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairline, divider));
            divider->setObjectName(u"auditDivider"_s);
            m_auditRows->addWidget(divider);
        }
    }
    // An empty trail keeps the section hidden.
    m_auditSection->setVisible(!commits.isEmpty());
}

void MemoryDetailView::refresh()
{
    const bool editing = m_state->editing();
    m_readPanel->setVisible(!editing);
    m_editPanel->setVisible(editing);
    m_readText->setText(m_state->content());
    // The draft is written back only when it differs. Rewriting identical text would reset the
    // cursor and fire textChanged again.
    if (editing && m_editor->toPlainText() != m_state->draft())
        m_editor->setPlainText(m_state->draft());
    m_edit->setVisible(!editing);
    m_cancel->setVisible(editing);
    m_save->setVisible(editing);
    // saving() is also true for a save started from an earlier panel, so a panel opened again
    // shows "Saving…" and the spinner.
    m_save->setText(m_state->saving() ? tr("Saving…") : tr("Save"));
    m_save->setBusy(m_state->saving());
    // Save is disabled while a save runs or while the draft is empty or only whitespace.
    m_save->setEnabled(m_state->canSave());
    const auto &saveError = m_state->saveError();
    // With no error the label is emptied and hidden.
    m_saveError->setText(saveError.value_or(QString()));
    m_saveError->setVisible(saveError.has_value());

    rebuildAudit();

    const bool marked = m_state->isMarked();
    // Once the memory is marked, the button gives way to the marked caption.
    m_markButton->setVisible(!marked);
    // A mark started from an earlier panel shows as running.
    m_markButton->setAllowed(!m_state->marking());
    m_markedLabel->setVisible(marked);

    // Delete stays disabled while a deletion runs, so it cannot be started twice.
    m_delete->setEnabled(!m_state->deleting());
    const auto &deleteError = m_state->deleteError();
    m_deleteError->setText(deleteError.value_or(QString()));
    m_deleteError->setVisible(deleteError.has_value());
}

} // namespace olvane::pages
