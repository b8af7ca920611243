/*
 * Builds the new-memory sheet and saves through the shared action context under the one
 * createMemory key, so one memory save runs at a time across all sheets. inputs() snapshots the
 * editor, the selects, the tags and the toggle as a NewMemoryDraft. NewMemoryDrafts carries text
 * from one sheet to the next: a sheet opens with a kept draft, a failed save keeps its inputs, and
 * the destructor keeps or drops them. When a create succeeds while this sheet shows an unchanged
 * draft it resumed, savedByEarlierSheet empties the form.
 */
#include "pages/memories/NewMemorySheet.h"

#include "api/MemoriesApi.h"
#include "pages/memories/MemoryActions.h"
#include "ui/AsyncButton.h"
#include "ui/Buttons.h"
#include "ui/Card.h"
#include "ui/Fields.h"
#include "ui/LoadState.h"
#include "ui/Modal.h"
#include "ui/Overlay.h"
#include "ui/Rule.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {

constexpr ui::TextStyle titleStyle{13, QFont::DemiBold};
constexpr ui::TextStyle toggleStyle{11};
constexpr int editorMinHeight = 120;
constexpr qreal selectWidth = 140;

const QStringList typeOptions{u"episodic"_s, u"semantic"_s, u"procedural"_s, u"fact"_s};
const QStringList spaceOptions{u"user"_s, u"session"_s, u"agent"_s, u"org"_s, u"task"_s};

// Strips only spaces and tabs at either end, so other white space stays in a tag; "  a b\t"
// becomes "a b".
QString trimmedOfBlanks(const QString &piece)
{
    qsizetype start = 0;
    qsizetype end = piece.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(piece.at(start)))
        ++start;
    while (end > start && blank(piece.at(end - 1)))
        --end;
    return piece.mid(start, end - start);
}

QWidget *captioned(const QString &caption, QWidget *control, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = ui::column(box, Spacing::xs);
    column->addWidget(ui::label(ui::TextRole::caption, caption, ZEL::inkMid, box));
    column->addWidget(control);
    return box;
}

} // namespace

// Splits on commas and drops empty pieces: " important, ,project-x," gives "important" and
// "project-x". Order and duplicates are kept.
QStringList parseTagList(const QString &input)
{
    QStringList tags;
    for (const QString &piece : input.split(u',', Qt::SkipEmptyParts)) {
        const QString tag = trimmedOfBlanks(piece);
        if (!tag.isEmpty())
            tags.append(tag);
    }
    return tags;
}

NewMemorySheet::NewMemorySheet(const PageEnvironment &environment, NewMemoryDrafts *drafts, QWidget *parent)
    : QWidget(parent)
    , m_actions(environment.actions)
    , m_drafts(drafts)
{
    setObjectName(u"newMemorySheet"_s);
    setFixedSize(panelSize);
    auto *column = ui::column(this, 0);

    auto *header = new QWidget(this);
    auto *headerRow = ui::row(header, Spacing::s, Spacing::all(Spacing::xl));
    headerRow->addWidget(ui::label(titleStyle, tr("New Memory"), ZEL::ink, header));
    headerRow->addStretch(1);
    auto *cancel = new ui::ZelButton(tr("Cancel"), ui::ZELSecondary{}, header);
    connect(cancel, &QAbstractButton::clicked, this, [this] { ui::zelDismiss(this)(); });
    headerRow->addWidget(cancel);
    column->addWidget(header);
    column->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairline, this));

    // The scroll area takes no focus, so Tab skips it; the form follows its width, and there is no
    // horizontal scroll bar.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *form = new QWidget(scroll);
    auto *fields = ui::column(form, Spacing::l, Spacing::all(Spacing::xl));

    // The editor's frame: the page fill and a square hairline border.
    auto *frame = new ui::Card(form);
    frame->setFill(ZEL::bgPage);
    frame->setStroke(ZEL::hairline, 1.0, 0.5);
    m_content = new QPlainTextEdit(frame);
    m_content->setFrameShape(QFrame::NoFrame);
    m_content->viewport()->setAutoFillBackground(false);
    m_content->setFont(ui::TextRole::body.font());
    m_content->setMinimumHeight(editorMinHeight);
    m_content->setTabChangesFocus(true);
    m_content->setAccessibleName(tr("Content"));
    ui::column(frame, 0, Spacing::all(Spacing::s))->addWidget(m_content);
    // Each content change runs refresh, since Save depends on non-blank text.
    connect(m_content, &QPlainTextEdit::textChanged, this, &NewMemorySheet::refresh);
    const auto colours = [this] { ui::setTextColours(m_content, ZEL::ink); };
    connect(&ui::Appearance::instance(), &ui::Appearance::changed, this, colours);
    colours();
    fields->addWidget(captioned(tr("Content"), frame, form));

    auto *choices = new QWidget(form);
    auto *choicesRow = ui::row(choices, Spacing::l);
    auto *type = ui::makeSelect<QString>(typeOptions, m_memoryType.binding(), selectWidth, choices);
    type->setAccessibleName(tr("Type"));
    choicesRow->addWidget(captioned(tr("Type"), type, choices));
    auto *space = ui::makeSelect<QString>(spaceOptions, m_space.binding(), selectWidth, choices);
    space->setAccessibleName(tr("Space"));
    choicesRow->addWidget(captioned(tr("Space"), space, choices));
    choicesRow->addStretch(1);
    fields->addWidget(choices);

    m_tags = new QLineEdit;
    m_tags->setPlaceholderText(tr("e.g. important, project-x"));
    m_tags->setAccessibleName(tr("Tags"));
    fields->addWidget(captioned(tr("Tags (comma-separated)"), ui::zelField(m_tags, true), form));

    // The toggle reads and writes m_evergreen through its binding.
    fields->addWidget(new ui::ZELToggle(m_evergreen.binding(), tr("Evergreen (fixed score 1.0, never expires)"),
                                        toggleStyle.font(), form));
    fields->addStretch(1);
    scroll->setWidget(form);
    form->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    column->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairline, this));
    auto *footer = new QWidget(this);
    auto *footerRow = ui::row(footer, 0, Spacing::all(Spacing::l));
    footerRow->addStretch(1);
    // The button's task checks this pointer, so it does nothing once the sheet is gone.
    QPointer<NewMemorySheet> self(this);
    m_save = new ui::AsyncButton(
        [self]() -> QCoro::Task<> {
            if (self)
                co_await self->save();
        },
        tr("Save Memory"), u"brain"_s, ui::ZELPrimary{}, footer);
    footerRow->addWidget(m_save);
    column->addWidget(footer);
    // Any start or end of a createMemory action runs refresh, so Save is blocked while another
    // sheet saves.
    memoryactions::follow(
        m_actions, this, [](const QString &key) { return key == memoryactions::createMemory; }, [this] { refresh(); });
    if (m_actions) {
        // A successful createMemory from any sheet runs savedByEarlierSheet; for this sheet's own
        // save m_stored is already set and it returns at once.
        connect(m_actions, &ActionContext::finished, this, [this](const QString &key, const ActionOutcome &outcome) {
            if (key == memoryactions::createMemory && !outcome.failed)
                savedByEarlierSheet();
        });
    }
    // A kept draft fills the form, and m_resumed records exactly what was shown.
    if (const auto kept = m_drafts ? m_drafts->find(draftId) : std::nullopt) {
        m_resumed = kept;
        showInputs(*kept);
    }
    refresh();
}

NewMemorySheet::~NewMemorySheet()
{
    // Only inputs that went into a save are kept: ones whose save failed, or ones still being saved.
    if (!m_drafts || m_stored || (!m_drafts->contains(draftId) && !saving()))
        return;
    const NewMemoryDraft now = inputs();
    // Inputs with blank content drop the entry instead of keeping it.
    if (now.content.trimmed().isEmpty())
        m_drafts->drop(draftId);
    else
        m_drafts->keep(draftId, now);
}

NewMemoryDraft NewMemorySheet::inputs() const
{
    return {m_content->toPlainText(), m_memoryType.get(), m_space.get(), m_tags->text(), m_evergreen.get()};
}

void NewMemorySheet::showInputs(const NewMemoryDraft &draft)
{
    m_content->setPlainText(draft.content);
    m_tags->setText(draft.tags);
    m_memoryType.set(draft.memoryType);
    m_space.set(draft.space);
    m_evergreen.set(draft.evergreen);
}

bool NewMemorySheet::saving() const
{
    return m_actions && m_actions->isRunning(memoryactions::createMemory);
}

void NewMemorySheet::savedByEarlierSheet()
{
    // The form is emptied only if this sheet stored nothing, shows a resumed draft not edited
    // since, and no draft is kept any more.
    if (m_stored || !m_resumed || inputs() != *m_resumed || (m_drafts && m_drafts->contains(draftId)))
        return;
    m_resumed.reset();
    showInputs(NewMemoryDraft());
}

void NewMemorySheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ZEL::bgPage.resolve(this));
}

void NewMemorySheet::refresh()
{
    // A save from another sheet runs: this one waits for it.
    m_save->setAllowed(!saving() && !m_content->toPlainText().trimmed().isEmpty());
}

QCoro::Task<> NewMemorySheet::save()
{
    // A snapshot, so edits made while the request runs don't change what is sent; the content is
    // trimmed of all white space and the tags only of spaces and tabs.
    const NewMemoryDraft sent = inputs();
    const QString content = sent.content.trimmed();
    if (content.isEmpty())
        co_return;
    const QStringList tags = parseTagList(sent.tags);
    const QPointer<NewMemorySheet> self(this);
    const api::RequestContext requests = m_actions ? m_actions->requests() : api::RequestContext();
    NewMemoryDrafts *drafts = m_drafts;
    // The engine's own error, for the button's alert once the action ended.
    const auto failure = std::make_shared<std::optional<api::ApiError>>();
    const ActionContext::Work work = [self, requests, sent, content, tags, drafts, failure]() -> QCoro::Task<ActionOutcome> {
        const auto created = co_await api::MemoriesApi(requests).createMemory(content, sent.memoryType, sent.space, tags, sent.evergreen);
        if (!created) {
            *failure = created.error();
            // Kept now, so closing the sheet next does not lose them.
            if (self && drafts)
                drafts->keep(draftId, self->inputs());
            else if (drafts)
                drafts->failed(draftId, sent);
            const QString message = tr("Could not save the new memory: %1").arg(ui::humanMessage(created.error()));
            // The note about kept text is added only when a drafts store exists.
            co_return ActionOutcome::failure(drafts ? withKeptText(message, tr("Your text is kept: open New Memory again to retry."))
                                                    : message);
        }
        if (self) {
            // Marked stored so the destructor keeps nothing; the draft is dropped and the sheet
            // closed.
            self->m_stored = true;
            if (drafts)
                drafts->drop(draftId);
            ui::zelDismiss(self)();
        } else if (drafts) {
            // A sheet closed meanwhile reports the inputs that were sent as saved.
            drafts->saved(draftId, sent);
        }
        co_return ActionOutcome::success();
    };
    const auto outcome = co_await memoryactions::perform(m_actions, this, memoryactions::createMemory, work);
    // After the action ended the engine's error is rethrown for the button to report; a missing
    // outcome or a failure without an engine error ends normally.
    if (outcome && outcome->failed && *failure)
        throw **failure;
}

} // namespace olvane::pages
