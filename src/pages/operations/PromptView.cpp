/*
 * Builds the System Prompt page on top of PromptState as one scrolling column: save banner,
 * read-only base instructions, the custom instructions editor with its actions, the manual-setup
 * card and the "How it works" card. Each builder creates its widgets and keeps pointers to the
 * ones that change, and refresh() then rewrites texts, colours and visibility from the state.
 * refresh() runs once at construction, on every changed() of the state and when the Save button
 * finishes. Typing flows from the editor into the state through textChanged(), and refresh()
 * writes the state's text back only with the editor's signals blocked, so the two never feed each
 * other in a loop.
 */
#include "pages/operations/PromptView.h"

#include "ui/AsyncButton.h"
#include "ui/Buttons.h"
#include "ui/Card.h"
#include "ui/Fields.h"
#include "ui/LoadState.h"
#include "ui/PlainScroll.h"
#include "ui/Pointer.h"
#include "ui/ReadingText.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
using ui::Spacing::all;

namespace {

constexpr ui::TextStyle pageTitle{28, QFont::Normal, false, 0, true};
constexpr int pageMargin = 24;
constexpr int boxInset = 14;
constexpr int loadingMinHeight = 140;
constexpr int editorMinHeight = 180;

// Creates a styled label and turns on word wrapping, so long sentences break across lines inside
// cards instead of widening the page.
ui::ZelLabel *wrapped(const ui::TextStyle &role, const QString &text, const ui::ZelToken &colour, QWidget *parent)
{
    auto *label = ui::label(role, text, colour, parent);
    label->setWordWrap(true);
    return label;
}

// The bullet is top-aligned so it stays on the first line when the text wraps, and the text takes
// stretch 1 to fill the rest of the row.
QWidget *bulletPoint(const QString &text, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *row = ui::row(line, ui::Spacing::s);
    row->addWidget(ui::label(ui::TextRole::caption, u"•"_s, ZEL::inkMid, line), 0, Qt::AlignTop);
    row->addWidget(wrapped(ui::TextRole::caption, text, ZEL::inkMid, line), 1);
    return line;
}

} // namespace

// Builds its own state from the environment; the other constructor takes over ownership of it.
PromptView::PromptView(const PageEnvironment &environment, QWidget *parent)
    : PromptView(new PromptState(environment), parent)
{
}

PromptView::PromptView(PromptState *state, QWidget *parent)
    : PageView(state, parent)
    , m_state(state)
{
    // Reparenting hands the state to Qt's ownership, so it is deleted together with the view.
    state->setParent(this);

    auto *content = new QWidget;
    auto *column = ui::column(content, ui::Spacing::xxl, all(pageMargin));
    column->addWidget(ui::label(pageTitle, u"System Prompt"_s, ZEL::ink, content));
    column->addWidget(saveBanner(content));
    column->addWidget(baseSection(content));
    column->addWidget(customSection(content));
    column->addWidget(manualSetupCard(content));
    column->addWidget(howItWorksCard(content));
    column->addStretch(1);
    auto *scroll = ui::plainScroll(content);

    // Failures are worded on the page itself (banner, red line above the editor).
    setContent(scroll, BannerPlacement::none);
    // The initial refresh() makes the widgets match the state before any change has been
    // announced.
    connect(m_state, &PageState::changed, this, &PromptView::refresh);
    refresh();
}

QWidget *PromptView::saveBanner(QWidget *parent)
{
    // The initial green checkmark and empty text are only starting values; refresh() hides the
    // banner, recolours it and swaps its symbol for each message.
    m_banner = new ui::Card(parent);
    m_banner->setEdgeless();
    auto *row = ui::row(m_banner, ui::Spacing::s, all(ui::Spacing::m));
    m_bannerSymbol = new ui::SymbolImage(u"checkmark.circle.fill"_s, ui::SymbolSize::regular, ZEL::okGreen, m_banner);
    m_bannerText = wrapped(ui::TextRole::callout, {}, ZEL::ink, m_banner);
    row->addWidget(m_bannerSymbol, 0, Qt::AlignVCenter);
    row->addWidget(m_bannerText, 1);
    return m_banner;
}

QWidget *PromptView::baseSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = ui::column(section, ui::Spacing::sm);
    // The header layout has no parent of its own; addLayout() later places it in the section's
    // column.
    auto *header = ui::row(nullptr, ui::Spacing::s);
    header->addWidget(new ui::SymbolImage(u"lock.fill"_s, ui::SymbolSize::small, ZEL::inkMid, section));
    header->addWidget(ui::label(ui::TextRole::headline, u"Base instructions"_s, ZEL::ink, section));
    header->addWidget(ui::label(ui::TextRole::caption, u"Read-only · advertised to every connected assistant"_s, ZEL::inkMid, section));
    header->addStretch(1);
    column->addLayout(header);

    auto *box = new ui::Card(section);
    box->setFill(ZEL::bgSurface);
    box->setStroke(ZEL::hairline, 1.0, 0.6);
    m_base = new ui::ReadingText(u"Base instructions"_s, ui::TextRole::monoCaption, ZEL::ink, box);
    m_base->setObjectName(u"baseInstructions"_s);
    // Shows the base known at construction; refresh() replaces it when the engine's own base
    // arrives.
    m_base->setText(m_state->baseInstructions());
    ui::column(box, 0, all(boxInset))->addWidget(m_base);
    column->addWidget(box);
    return section;
}

QWidget *PromptView::customSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = ui::column(section, ui::Spacing::sm);

    auto *header = ui::row(nullptr, ui::Spacing::s);
    // The title column takes stretch 1, which keeps the "Unsaved changes" label pushed to the
    // right edge.
    auto *titles = ui::column(nullptr, 2);
    titles->addWidget(ui::label(ui::TextRole::headline, u"Your custom instructions"_s, ZEL::ink, section));
    titles->addWidget(wrapped(ui::TextRole::caption,
                              u"Appended after the base instructions. Tell assistants who you are, how you like to work, or any persistent context."_s,
                              ZEL::inkMid, section));
    header->addLayout(titles, 1);
    m_unsaved = ui::label(ui::TextRole::caption, u"Unsaved changes"_s, ZEL::warnAmber, section);
    header->addWidget(m_unsaved, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // Reading the stored text failed: say so, or the user may overwrite what they never saw.
    m_readFailure = new QWidget(section);
    auto *failureRow = ui::row(m_readFailure, ui::Spacing::s);
    failureRow->addWidget(new ui::SymbolImage(u"exclamationmark.triangle.fill"_s, ui::SymbolSize::small, ZEL::errorRed, m_readFailure));
    m_readFailureText = wrapped(ui::TextRole::callout, {}, ZEL::errorRed, m_readFailure);
    failureRow->addWidget(m_readFailureText, 1);
    auto *retry = new ui::ZelButton(u"Retry"_s, ui::ZELGhost{ui::ZELControlSize::small}, m_readFailure);
    // With m_state as the context object, Qt drops the connection once the state is gone; the
    // QPointer checks the same thing again inside the slot.
    connect(retry, &QAbstractButton::clicked, m_state, [state = QPointer<PromptState>(m_state)] {
        if (state)
            state->reload();
    });
    failureRow->addWidget(retry);
    column->addWidget(m_readFailure);

    // A spinner card of fixed minimum height that refresh() shows instead of the editor while
    // loading runs.
    m_loading = new ui::Card(section);
    ui::zelGlass(m_loading, 0, ZEL::bgSurface);
    m_loading->setMinimumHeight(loadingMinHeight);
    ui::column(m_loading, 0)->addWidget(new ui::ZelSpinner(16, m_loading), 0, Qt::AlignCenter);
    column->addWidget(m_loading);

    m_editorFrame = new ui::Card(section);
    m_editorFrame->setFill(ZEL::bgSurface);
    m_editor = new QPlainTextEdit(m_editorFrame);
    m_editor->setObjectName(u"customInstructions"_s);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setFont(ui::TextRole::body.font());
    m_editor->setMinimumHeight(editorMinHeight);
    // Tab moves the focus on instead of inserting a tab character into the instructions.
    m_editor->setTabChangesFocus(true);
    m_editor->setAccessibleName(u"Your custom instructions"_s);
    ui::setTextColours(m_editor, ZEL::ink);
    // The editor and the placeholder share grid cell 0,0, which stacks the placeholder on top of
    // the editor.
    auto *editorGrid = new QGridLayout(m_editorFrame);
    editorGrid->setContentsMargins(all(ui::Spacing::sm));
    editorGrid->addWidget(m_editor, 0, 0);
    // Lies over the editor and lets every click through to it.
    m_placeholder = wrapped(ui::TextRole::body,
                            u"Example: My name is Dovrin. I'm building Olvane. Always answer in English. When I mention a project name, tag the memory with 'project'."_s,
                            ZEL::inkFaint, m_editorFrame);
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Added to the grid's own sm margin, this gives the placeholder boxInset (14) on its top, left
    // and right.
    m_placeholder->setContentsMargins(boxInset - ui::Spacing::sm, boxInset - ui::Spacing::sm, boxInset - ui::Spacing::sm, 0);
    editorGrid->addWidget(m_placeholder, 0, 0, Qt::AlignTop);
    // Each edit pushes the whole plain text to the state, which ignores text equal to what it
    // holds.
    connect(m_editor, &QPlainTextEdit::textChanged, m_state, [this] { m_state->setCustomInstructions(m_editor->toPlainText()); });
    column->addWidget(m_editorFrame);

    auto *actions = ui::row(nullptr, ui::Spacing::s);
    m_discard = new ui::ZelButton(u"Discard"_s, ui::ZELGhost{}, section);
    // discard() brings back the saved text in the state, and the refresh that follows writes it
    // into the editor.
    connect(m_discard, &QAbstractButton::clicked, m_state, &PromptState::discard);
    actions->addWidget(m_discard);
    actions->addStretch(1);
    // The button awaits the coroutine; if the state is already gone, the click finishes without
    // saving.
    m_save = new ui::AsyncButton([state = QPointer<PromptState>(m_state)]() -> QCoro::Task<void> {
        if (state)
            co_await state->save();
    }, u"Save"_s, u"checkmark"_s, ui::ZELPrimary{}, section);
    // Refreshing when the button finishes sets its label and allowed state again after the save
    // has ended.
    connect(m_save, &ui::AsyncButton::finished, this, &PromptView::refresh);
    actions->addWidget(m_save);
    column->addLayout(actions);
    return section;
}

QWidget *PromptView::manualSetupCard(QWidget *parent)
{
    auto *card = new ui::Card(parent);
    card->setFill(ZEL::warnAmber, 0.06);
    card->setStroke(ZEL::warnAmber, 0.35, 0.6);
    auto *column = ui::column(card, ui::Spacing::sm, all(boxInset));
    auto *header = ui::row(nullptr, ui::Spacing::s);
    header->addWidget(new ui::SymbolImage(u"exclamationmark.triangle.fill"_s, ui::SymbolSize::small, ZEL::warnAmber, card));
    header->addWidget(ui::label(ui::TextRole::headline, u"Some assistants ignore these instructions"_s, ZEL::ink, card));
    header->addStretch(1);
    column->addLayout(header);
    for (const QString &paragraph : {
             u"Olvane sends the prompt above to every client over MCP, but the protocol lets each app decide whether to actually apply it. Apps that ignore it will only use your memory when you ask them to — until you paste the prompt into their own settings once."_s,
             u"To check your assistant: connect it, then start a new chat and ask it something only your memory would answer. If it doesn't reach for memory on its own, paste the prompt into that app's own instructions once — it's a one-time setup per assistant."_s,
             u"Known: Claude Code applies it automatically. Claude Desktop does not — paste it into Settings → Profile → personal preferences. Web assistants (ChatGPT, Perplexity) need it pasted into their custom instructions."_s,
         })
        column->addWidget(wrapped(ui::TextRole::caption, paragraph, ZEL::inkMid, card));
    // refresh() swaps this button's text, symbol and style while the copied flag is on.
    m_copy = new ui::ZelButton(u"Copy prompt for manual setup"_s, u"doc.on.doc"_s, ui::ZELPrimary{}, card);
    connect(m_copy, &QAbstractButton::clicked, m_state, &PromptState::copyFullPrompt);
    column->addWidget(m_copy, 0, Qt::AlignLeft);
    return card;
}

QWidget *PromptView::howItWorksCard(QWidget *parent)
{
    auto *card = new ui::Card(parent);
    card->setFill(ZEL::accentBlue, 0.06);
    card->setStroke(ZEL::accentBlue, 0.15, 0.5);
    auto *column = ui::column(card, ui::Spacing::sm, all(boxInset));
    auto *header = ui::row(nullptr, ui::Spacing::xs);
    header->addWidget(new ui::SymbolImage(u"info.circle"_s, ui::SymbolSize::small, ZEL::ink, card));
    header->addWidget(ui::label(ui::TextStyle{11, QFont::DemiBold}, u"How it works"_s, ZEL::ink, card));
    header->addStretch(1);
    column->addLayout(header);
    auto *bullets = ui::column(nullptr, ui::Spacing::xs);
    for (const QString &text : {
             u"Your custom instructions are appended after the base instructions and sent to every AI assistant that connects via MCP."_s,
             u"Changes take effect the next time an assistant reconnects — restart Claude Desktop, Cursor, or whichever client you're using."_s,
             u"Use this to give assistants persistent context: your name, role, preferences, working style, or any rules you always want applied."_s,
         })
        bullets->addWidget(bulletPoint(text, card));
    column->addLayout(bullets);
    return card;
}

void PromptView::refresh()
{
    // Read once so every widget below is judged on the same dirty and loading values.
    const bool dirty = m_state->isDirty();
    const bool loading = m_state->isLoading();

    const auto &message = m_state->saveMessage();
    // The banner is visible only while the state holds a message; green with a checkmark for
    // success, red with a cross otherwise.
    m_banner->setVisible(message.has_value());
    if (message) {
        const ui::ZelToken colour = m_state->saveSucceeded() ? ZEL::okGreen : ZEL::errorRed;
        m_banner->setFill(colour, 0.08);
        m_bannerSymbol->setSymbol(m_state->saveSucceeded() ? u"checkmark.circle.fill"_s : u"xmark.circle.fill"_s, colour);
        m_bannerText->setText(*message);
    }

    m_base->setText(m_state->baseInstructions());
    m_unsaved->setVisible(dirty);
    m_readFailure->setVisible(m_state->readFailure().has_value());
    // value_or() clears the failure text when there is no failure, so an old message does not
    // remain in the hidden row.
    m_readFailureText->setText(m_state->readFailure().value_or(QString()));

    // Loading shows the spinner card and hides the editor, and the editor returns when loading
    // ends.
    m_loading->setVisible(loading);
    m_editorFrame->setVisible(!loading);
    // Rewriting only on a real difference keeps setPlainText() from moving the cursor on every
    // keystroke; the blocker stops the rewrite from reaching setCustomInstructions() again.
    if (m_editor->toPlainText() != m_state->customInstructions()) {
        const QSignalBlocker block(m_editor);
        m_editor->setPlainText(m_state->customInstructions());
    }
    // Unsaved text draws an amber frame, otherwise a hairline one; update() repaints the frame
    // with its new stroke.
    m_editorFrame->setStroke(dirty ? ZEL::warnAmber : ZEL::hairline, dirty ? 0.5 : 1.0, 0.5);
    m_editorFrame->update();
    // The placeholder follows the state's text, which matches the editor once the rewrite above
    // has run.
    m_placeholder->setVisible(m_state->customInstructions().isEmpty());

    m_discard->setVisible(dirty);
    m_save->setText(m_state->isSaving() ? u"Saving…"_s : u"Save"_s);
    m_save->setSymbol(m_state->isSaving() ? u"arrow.clockwise"_s : u"checkmark"_s);
    // Save can be pressed only with unsaved text and no save running: dirty while saving gives
    // false, and so does clean while idle.
    m_save->setAllowed(dirty && !m_state->isSaving());

    const bool copied = m_state->copiedFullPrompt();
    m_copy->setText(copied ? u"Copied!"_s : u"Copy prompt for manual setup"_s);
    m_copy->setSymbol(copied ? u"checkmark"_s : u"doc.on.doc"_s);
    // While the flag is on, the button becomes a green ghost with a checkmark, then goes back to
    // the primary style.
    m_copy->setButtonStyle(copied ? ui::ButtonStyle(ui::ZELGhost{ui::ZELControlSize::regular, ZEL::okGreen}) : ui::ButtonStyle(ui::ZELPrimary{}));
}

} // namespace olvane::pages
