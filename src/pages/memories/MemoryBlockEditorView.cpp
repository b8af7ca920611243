/*
 * Builds the block editor's widgets around a MemoryBlockEditorState it owns and keeps them in step
 * through refresh, which runs on every changed signal, after the Save button's task and after a
 * saved mark appears. Widgets read the state; typing, the toggle, the confirmed delete and a
 * version picked in the history sheet write back through the state's setters. Header and metadata
 * are redrawn only when the state's block differs from m_shownBlock, the block they last showed.
 * Modal callbacks hold QPointers to the view or state, because they may run after either is gone.
 */
#include "pages/memories/MemoryBlockEditorView.h"

#include "pages/memories/BlockHistorySheet.h"
#include "pages/memories/PanelParts.h"
#include "ui/AsyncButton.h"
#include "ui/Buttons.h"
#include "ui/Card.h"
#include "ui/Dialogs.h"
#include "ui/Fields.h"
#include "ui/Headers.h"
#include "ui/Modal.h"
#include "ui/MotionEffect.h"
#include "ui/PlainScroll.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace olvane::pages {

using model::MemoryBlock;
using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {

constexpr qreal historyMaxWidth = 640;
constexpr int editorMinHeight = 280;
constexpr qreal headerSymbolPoints = 18;
constexpr ui::TextStyle blockTitleStyle{15, QFont::DemiBold};
constexpr ui::TextStyle headlineStyle{13, QFont::DemiBold};
constexpr ui::TextStyle toggleStyle{11};
constexpr ui::TextStyle captionStyle{11};
constexpr int savedFadeMs = 250;

// A symbol and a text in one tint.
QWidget *symbolLabel(const QString &symbol, const QString &text, const ui::TextStyle &style, const ui::ZelToken &tint,
                     QWidget *parent)
{
    // The symbol takes the text style's point size so it matches the label beside it.
    auto *box = new QWidget(parent);
    auto *row = ui::row(box, Spacing::xxs);
    row->addWidget(new ui::SymbolImage(symbol, style.points, tint, box));
    row->addWidget(ui::label(style, text, tint, box));
    return box;
}

} // namespace

MemoryBlockEditorView::MemoryBlockEditorView(const MemoryBlock &block, const PageEnvironment &environment,
                                             std::function<void(const MemoryBlock &)> onSaved, BlockDrafts *drafts, QWidget *parent)
    : QWidget(parent)
    , m_state(new MemoryBlockEditorState(block, environment, std::move(onSaved), drafts, this))
    , m_shownBlock(block)
{
    setObjectName(u"blockEditor"_s);
    auto *column = ui::column(this, 0);
    // Created first so it sits above the scroll area; showBlockHeader later swaps a new one into
    // the same slot.
    m_modalHeader = modalHeader();
    column->addWidget(m_modalHeader);

    auto *inner = new QWidget;
    auto *sections = ui::column(inner, Spacing::xl, Spacing::all(Spacing::xl));
    sections->addWidget(headerRow(inner));
    sections->addWidget(contentSection(inner));
    // The binding is tied to m_notifier, which refresh notifies, so the toggle follows the flag
    // when it changes from elsewhere.
    auto *toggle = new ui::ZELToggle(ui::Binding<bool>([this] { return m_state->enabled(); },
                                                       [this](const bool &on) { m_state->setEnabled(on); }, &m_notifier),
                                     tr("Inject into context (enabled)"), toggleStyle.font(), inner);
    toggle->setToolTip(tr("When off, the block is retained but not injected into the Router's context ahead of the cascade."));
    sections->addWidget(toggle, 0, Qt::AlignLeft);
    m_metadataHolder = new QWidget(inner);
    ui::column(m_metadataHolder, 0);
    sections->addWidget(m_metadataHolder);
    // Needs the column layout the line before gave m_metadataHolder.
    rebuildMetadata();
    // Starts empty; refresh fills it and shows it only while a save error exists.
    m_saveError = selectableText(QString(), ui::TextRole::caption.font(), ZEL::errorRed, inner);
    m_saveError->setObjectName(u"saveError"_s);
    sections->addWidget(m_saveError);
    m_delete = new ui::ZelButton(tr("Delete block"), u"trash"_s, ui::ZELDanger{ui::ZELControlSize::small}, inner);
    // Only opens the confirmation; the delete runs from its callback.
    connect(m_delete, &QAbstractButton::clicked, this, [this] { m_showDeleteConfirm.set(true); });
    sections->addWidget(m_delete, 0, Qt::AlignLeft);
    m_deleteError = selectableText(QString(), ui::TextRole::caption.font(), ZEL::errorRed, inner);
    m_deleteError->setObjectName(u"deleteError"_s);
    sections->addWidget(m_deleteError);
    sections->addStretch(1);
    column->addWidget(ui::plainScroll(inner, this), 1);

    // The confirm callback checks this pointer, so it does nothing once the state is destroyed.
    QPointer<MemoryBlockEditorState> state(m_state);
    ui::zelConfirm(
        this, tr("Delete this Memory Block?"), m_showDeleteConfirm.binding(),
        u"\u201C"_s + block.title() + tr("\u201D will be removed. This cannot be undone."), tr("Delete"),
        [state] {
            if (state)
                state->deleteBlock();
        },
        true);
    QPointer<MemoryBlockEditorView> self(this);
    QPointer<api::ApiClient> api = environment.api;
    // The modal belongs to this view: it opens the history only while the view exists.
    ui::zelModal(this, m_showHistory.binding(), historyMaxWidth, [this, self, api]() -> QWidget * {
        const MemoryBlock &shown = m_state->block();
        return new BlockHistorySheet(shown.name, shown.title(), api, [self](const QString &text) {
            if (!self)
                return;
            // restore emits changed, whose refresh pushes the version into the text editor; then
            // the sheet closes.
            self->m_state->restore(text);
            self->m_showHistory.set(false);
        });
    });

    connect(m_state, &MemoryBlockEditorState::changed, this, &MemoryBlockEditorView::refresh);
    connect(m_state, &MemoryBlockEditorState::saved, this, &MemoryBlockEditorView::showSavedMark);
    // The ink colour is set on the editor directly, so it is set again whenever the appearance
    // changes.
    connect(&ui::Appearance::instance(), &ui::Appearance::changed, this, [this] { ui::setTextColours(m_editor, ZEL::ink); });
    ui::setTextColours(m_editor, ZEL::ink);
    // The resulting textChanged hands the same text to setDraft, which ignores it.
    m_editor->setPlainText(m_state->draft());
    // Typing continues the text.
    m_editor->moveCursor(QTextCursor::End);
    // The first refresh fills the count, button states, error lines and the resumed note.
    refresh();
}

void MemoryBlockEditorView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills the whole widget with the page background, resolved against this widget's current
    // appearance.
    painter.fillRect(rect(), ZEL::bgPage.resolve(this));
}

ui::ZELModalHeader *MemoryBlockEditorView::modalHeader()
{
    // Title and subtitle are read once here; showBlockHeader builds a new header when either would
    // change.
    return new ui::ZELModalHeader(
        m_state->block().title(), m_state->subtitle(), [this] { ui::zelDismiss(this)(); }, this);
}

QWidget *MemoryBlockEditorView::headerRow(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = ui::row(box, Spacing::sm);
    const MemoryBlock &block = m_state->block();
    m_headerSymbol = new ui::SymbolImage(block.icon(), headerSymbolPoints, ZEL::inkSoft, box);
    row->addWidget(m_headerSymbol);
    auto *titles = new QWidget(box);
    auto *titleColumn = ui::column(titles, 2);
    m_headerTitle = ui::label(blockTitleStyle, block.title(), ZEL::ink, titles);
    // Plain text, so a title with markup characters shows as typed.
    m_headerTitle->setTextFormat(Qt::PlainText);
    titleColumn->addWidget(m_headerTitle);
    auto *evergreen = new QWidget(titles);
    auto *evergreenRow = ui::row(evergreen, Spacing::xs);
    evergreenRow->addWidget(symbolLabel(u"infinity"_s, tr("Evergreen"), ui::TextRole::caption, ZEL::okGreen, evergreen));
    evergreenRow->addWidget(ui::label(ui::TextRole::caption, tr("· always injected ahead of the cascade"), ZEL::inkMid, evergreen));
    evergreenRow->addStretch(1);
    titleColumn->addWidget(evergreen);
    row->addWidget(titles);
    row->addStretch(1);
    // A row without a parent widget; addLayout puts it in the header row, and showSavedMark places
    // each mark in it.
    m_savedSlot = ui::row(nullptr, 0);
    row->addLayout(m_savedSlot);
    auto *history = new ui::ZelButton(tr("History"), u"clock.arrow.circlepath"_s, ui::ZELSecondary{}, box);
    history->setToolTip(tr("Every edit of this block is a commit in the memory DAG — inspect and restore prior versions."));
    connect(history, &QAbstractButton::clicked, this, [this] { m_showHistory.set(true); });
    row->addWidget(history);
    QPointer<MemoryBlockEditorState> state(m_state);
    m_save = new ui::AsyncButton(
        [state]() -> QCoro::Task<> {
            if (state)
                co_await state->save();
        },
        tr("Save"), u"tray.and.arrow.down"_s, ui::ZELPrimary{}, box);
    // The button manages its own enabled state while loading; refresh afterwards applies canSave
    // again.
    connect(m_save, &ui::AsyncButton::finished, this, &MemoryBlockEditorView::refresh);
    row->addWidget(m_save);
    return box;
}

QWidget *MemoryBlockEditorView::contentSection(QWidget *parent)
{
    auto *titleRow = new QWidget;
    auto *row = ui::row(titleRow, Spacing::s);
    row->addWidget(ui::label(headlineStyle, tr("Content"), ZEL::ink, titleRow));
    row->addStretch(1);
    m_count = ui::label(ui::TextRole::monoCaption, QString(), ZEL::inkMid, titleRow);
    m_count->setObjectName(u"charCount"_s);
    row->addWidget(m_count);

    auto *body = new QWidget;
    auto *bodyColumn = ui::column(body, Spacing::xs);
    auto *frame = glassPanel(body);
    m_editor = new QPlainTextEdit(frame);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(ui::systemFont(13, QFont::Normal, true));
    // No background fill, so the glass panel behind shows through.
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setMinimumHeight(editorMinHeight);
    // Tab moves focus rather than inserting a tab character.
    m_editor->setTabChangesFocus(true);
    m_editor->setAccessibleName(tr("Content"));
    ui::column(frame, 0, Spacing::all(Spacing::sm))->addWidget(m_editor);
    // Each edit copies the whole text into the state; with m_state as context the connection ends
    // when the state is destroyed.
    connect(m_editor, &QPlainTextEdit::textChanged, m_state, [this] { m_state->setDraft(m_editor->toPlainText()); });
    bodyColumn->addWidget(frame);
    m_resumed = ui::label(captionStyle, tr("Unsaved changes from before — save them, or restore a version from History."),
                          ZEL::inkMid, body);
    m_resumed->setObjectName(u"resumedDraft"_s);
    m_resumed->setWordWrap(true);
    bodyColumn->addWidget(m_resumed);
    return panelSection(QString(), titleRow, body, parent);
}

void MemoryBlockEditorView::rebuildMetadata()
{
    // The old section is deleted (null on the first call) and a new one built from the current
    // rows; m_shownBlock then records what was drawn.
    delete m_metadata;
    m_metadata = panelSection(tr("Metadata"), nullptr, metadataGrid(m_state->metadataRows(), nullptr), m_metadataHolder);
    m_metadataHolder->layout()->addWidget(m_metadata);
    m_shownBlock = m_state->block();
}

void MemoryBlockEditorView::showBlockHeader()
{
    // A save shows the block the engine stored: its title, kind and symbol may differ from before.
    const MemoryBlock &block = m_state->block();
    // Only title and kind feed the modal header's title and subtitle, so only they force a new
    // header; symbol, title label and metadata are updated each time.
    if (block.title() != m_shownBlock.title() || block.kind != m_shownBlock.kind) {
        ui::ZELModalHeader *header = modalHeader();
        // The new header takes the old one's place at the top of the column before the old one is
        // deleted.
        layout()->replaceWidget(m_modalHeader, header);
        delete m_modalHeader;
        m_modalHeader = header;
    }
    m_headerSymbol->setSymbol(block.icon(), ZEL::inkSoft);
    m_headerTitle->setText(block.title());
    rebuildMetadata();
}

QWidget *MemoryBlockEditorView::savedMark() const
{
    // Null when no mark was made or refresh has hidden it because the draft changed since the
    // save.
    return m_savedMark && m_savedMark->isVisibleTo(this) ? m_savedMark.data() : nullptr;
}

void MemoryBlockEditorView::showSavedMark()
{
    // Each save shows a new mark that fades in; it stays until the editor changes again.
    delete m_savedMark;
    auto *mark = symbolLabel(u"checkmark.circle.fill"_s, tr("Saved"), ui::TextRole::caption, ZEL::okGreen, this);
    mark->setObjectName(u"savedMark"_s);
    m_savedSlot->addWidget(mark);
    auto *effect = new ui::MotionEffect(mark);
    // Opacity starts at zero so the mark stays invisible until the animation runs.
    effect->setOpacity(0);
    mark->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", mark);
    fade->setDuration(savedFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // The animation deletes itself when done, and as the mark's child it also goes with a replaced
    // mark.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    m_savedMark = mark;
    // refresh decides whether the new mark stays visible, through showsSaved.
    refresh();
}

void MemoryBlockEditorView::refresh()
{
    // Set only when texts differ, so typing does not reset the cursor, while a restore or a
    // reverted draft still reaches the editor.
    if (m_editor->toPlainText() != m_state->draft())
        m_editor->setPlainText(m_state->draft());
    // Any difference in the block, such as after a save, redraws header and metadata.
    if (!(m_state->block() == m_shownBlock))
        showBlockHeader();
    m_count->setText(m_state->characterCountText());
    // The note hides once the draft matches the block again, e.g. after a save or after restoring
    // the saved text.
    m_resumed->setVisible(m_state->resumedDraft() && m_state->dirty());
    if (m_savedMark)
        m_savedMark->setVisible(m_state->showsSaved());
    // While the button's task runs, its enabled state is left to the button.
    if (!m_save->isLoading())
        m_save->setEnabled(m_state->canSave());
    const auto &saveError = m_state->saveError();
    m_saveError->setText(saveError.value_or(QString()));
    m_saveError->setVisible(saveError.has_value());
    // Disabled while this block's delete runs, whichever editor started it.
    m_delete->setEnabled(!m_state->deleting());
    const auto &deleteError = m_state->deleteError();
    m_deleteError->setText(deleteError.value_or(QString()));
    m_deleteError->setVisible(deleteError.has_value());
    // Makes bound widgets such as the enable toggle read the state again.
    m_notifier.notify();
}

} // namespace olvane::pages
