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

NewMemorySheet::NewMemorySheet(const PageEnvironment &environment, QWidget *parent)
    : QWidget(parent)
    , m_actions(environment.actions)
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

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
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
    QPointer<NewMemorySheet> self(this);
    m_save = new ui::AsyncButton(
        [self]() -> QCoro::Task<> {
            if (self)
                co_await self->save();
        },
        tr("Save Memory"), u"brain"_s, ui::ZELPrimary{}, footer);
    footerRow->addWidget(m_save);
    column->addWidget(footer);
    memoryactions::follow(
        m_actions, this, [](const QString &key) { return key == memoryactions::createMemory; }, [this] { refresh(); });
    refresh();
}

void NewMemorySheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ZEL::bgPage.resolve(this));
}

void NewMemorySheet::refresh()
{
    // A save from another sheet runs: this one waits for it.
    const bool saving = m_actions && m_actions->isRunning(memoryactions::createMemory);
    m_save->setAllowed(!saving && !m_content->toPlainText().trimmed().isEmpty());
}

QCoro::Task<> NewMemorySheet::save()
{
    const QString content = m_content->toPlainText().trimmed();
    if (content.isEmpty())
        co_return;
    const QStringList tags = parseTagList(m_tags->text());
    const QString memoryType = m_memoryType.get();
    const QString space = m_space.get();
    const bool evergreen = m_evergreen.get();
    const QPointer<NewMemorySheet> self(this);
    const api::RequestContext requests = m_actions ? m_actions->requests() : api::RequestContext();
    // The engine's own error, for the button's alert once the action ended.
    const auto failure = std::make_shared<std::optional<api::ApiError>>();
    const ActionContext::Work work = [self, requests, content, memoryType, space, tags, evergreen,
                                      failure]() -> QCoro::Task<ActionOutcome> {
        const auto created = co_await api::MemoriesApi(requests).createMemory(content, memoryType, space, tags, evergreen);
        if (!created) {
            *failure = created.error();
            co_return ActionOutcome::failure(tr("Could not save the new memory: %1").arg(ui::humanMessage(created.error())));
        }
        if (self)
            ui::zelDismiss(self)();
        co_return ActionOutcome::success();
    };
    const auto outcome = co_await memoryactions::perform(m_actions, this, memoryactions::createMemory, work);
    if (outcome && outcome->failed && *failure)
        throw **failure;
}

} // namespace olvane::pages
