/*
 * Builds the widget for one chat turn. ChatRow creates both a user side (a right-aligned bubble)
 * and an assistant stack, and setTurn shows one side and fills it in place. On the assistant side
 * parseThinking splits the content into a folded ThinkingDisclosure and a ReplyText, with a
 * ThinkingIndicator while nothing has arrived. A memory note, a SourcesStrip of memory chips with
 * pin buttons, and a CopyReplyButton follow. The onPin and onCopy callbacks come from the owner.
 * Copying always sends the turn's raw content, and hovering the row brightens the copy button.
 */
#include "pages/assistant/ChatRow.h"

#include "pages/assistant/ChatReply.h"
#include "ui/Buttons.h"
#include "ui/ElidedLabel.h"
#include "ui/InlineMarkdown.h"
#include "ui/ReadingText.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/Swatch.h"
#include "ui/Symbols.h"
#include "ui/TextRoles.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace ui;

namespace {

// Side margin of every row; userLead is the least free space kept left of a user bubble, and
// assistantTrail the space kept right of a reply.
constexpr int rowSide = 18;
constexpr int userLead = 60;
constexpr int assistantTrail = 40;
constexpr int bubbleMaxWidth = 480;
constexpr qreal bubbleRadius = 8;
constexpr TextStyle bubbleStyle{12};
constexpr TextStyle reasoningStyle{10, QFont::Normal, true};
constexpr int reasoningIndent = 4;

// A rounded fill behind the user's text.
class Bubble : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The widget has no other background, so this rounded fill over its whole rect is the bubble.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), bubbleRadius, bubbleRadius);
        painter.fillPath(path, ZEL::bgPill.resolve(this));
    }
};

// The clickable head of a disclosure: chevron (turned down when open) and "Thinking".
class DisclosureToggle : public ZelClickable
{
public:
    // The toggle stores no state of its own: it asks expanded() on each paint and runs onToggle
    // when activated.
    DisclosureToggle(std::function<void()> onToggle, std::function<bool()> expanded, QWidget *parent)
        : ZelClickable(parent, 0)
        , m_onToggle(std::move(onToggle))
        , m_expanded(std::move(expanded))
    {
        enableKeyboard();
        setAccessibleName(QStringLiteral("Thinking"));
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Width is chevron (10) + gap (5) + text advance, the same offsets paintEvent draws at.
        return {int(std::ceil(chevron + 5 + metrics.horizontalAdvance(QStringLiteral("Thinking")))), int(std::ceil(metrics.height()))};
    }

protected:
    void activate() override { m_onToggle(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = ZEL::inkMid.resolve(this);
        const qreal side = Symbols::sideForPointSize(8);
        const QRectF box(0, (height() - side) / 2, side, side);
        painter.save();
        // Rotating about the box centre turns chevron.right to point down when open. save and
        // restore keep the label unrotated.
        painter.translate(box.center());
        if (m_expanded())
            painter.rotate(90);
        Symbols::paint(&painter, QRectF(-side / 2, -side / 2, side, side), QStringLiteral("chevron.right"), colour);
        painter.restore();
        painter.setFont(font());
        painter.setPen(colour);
        painter.drawText(QRectF(chevron + 5, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Thinking"));
    }

private:
    static constexpr qreal chevron = 10;
    std::function<void()> m_onToggle;
    std::function<bool()> m_expanded;
};

// A symbol beside a short text, both in one colour.
QWidget *symbolLine(const QString &symbol, qreal symbolPoints, ZelLabel *text, const ZelToken &tint, int spacing, QWidget *parent)
{
    // The trailing stretch keeps symbol and text packed to the left however wide the line gets.
    auto *line = new QWidget(parent);
    auto *layout = row(line, spacing);
    layout->addWidget(new SymbolImage(symbol, symbolPoints, tint, line), 0, Qt::AlignVCenter);
    layout->addWidget(text, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return line;
}

// One memory under a reply.
class SourceChip : public QWidget
{
public:
    // onPin and memory are captured by copy, so the pin callback never refers back to the caller's
    // list or function.
    SourceChip(const model::MemoryUnit &memory, const std::function<void(const model::MemoryUnit &)> &onPin, QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = row(this, Spacing::xs, QMargins(8, 4, 8, 4));
        layout->addWidget(new Swatch(5, ZEL::memoryTypeColor(memory.memoryType), Swatch::Shape::circle, this), 0, Qt::AlignVCenter);
        auto *content = new ElidedLabel(memory.content, systemFont(10), ZEL::inkSoft, this);
        content->setObjectName(QStringLiteral("sourceContent"));
        layout->addWidget(content, 1);
        auto *type = new ZelLabel(memory.memoryType, systemFont(8, QFont::Medium), ZEL::inkMid, this);
        layout->addWidget(type, 0, Qt::AlignVCenter);
        // An evergreen memory gets the infinity mark and no pin, so m_pin stays null.
        if (memory.evergreen) {
            auto *evergreen = new SymbolImage(QStringLiteral("infinity"), 9, ZEL::okGreen, this);
            evergreen->setObjectName(QStringLiteral("evergreenMark"));
            layout->addWidget(evergreen, 0, Qt::AlignVCenter);
        } else {
            m_pin = new ZELIconButton(
                QStringLiteral("pin"), 16, 9, QStringLiteral("Pin as evergreen"), [onPin, memory] { onPin(memory); }, this);
            m_pin->setObjectName(QStringLiteral("pinButton"));
            layout->addWidget(m_pin, 0, Qt::AlignVCenter);
        }
    }

    // Absent for an evergreen memory.
    QWidget *pinButton() const { return m_pin; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ZEL::bgPill.resolve(this, 0.45));
        painter.setPen(QPen(ZEL::hairlineSoft.resolve(this), 0.5));
        // A 0.5 px pen inset by 0.25, half its width, keeps the hairline inside the widget's rect.
        painter.drawRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25));
    }

private:
    QWidget *m_pin = nullptr;
};

} // namespace

ThinkingDisclosure::ThinkingDisclosure(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = column(this, Spacing::xs);
    // Both lambdas read the same m_expanded, so a click flips it and the chevron paints from the
    // new value.
    m_toggle = new DisclosureToggle([this] { setExpanded(!m_expanded); }, [this] { return m_expanded; }, this);
    m_toggle->setFont(systemFont(10, QFont::Medium, true));
    layout->addWidget(m_toggle, 0, Qt::AlignLeft);
    m_body = new ReadingText(QStringLiteral("Reasoning"), reasoningStyle, ZEL::inkFaint, this);
    // Starts hidden to match m_expanded's initial false.
    m_body->setVisible(false);
    // The layout is made without a parent; addLayout adopts it.
    auto *indented = row(nullptr, 0, QMargins(reasoningIndent, 0, 0, 0));
    indented->addWidget(m_body);
    layout->addLayout(indented);
}

void ThinkingDisclosure::setText(const QString &text)
{
    m_body->setText(text);
}

QString ThinkingDisclosure::text() const
{
    return m_body->text();
}

void ThinkingDisclosure::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_body->setVisible(expanded);
    // The body's visibility changes by itself, but the toggle needs a repaint to turn its chevron.
    m_toggle->update();
}

ThinkingIndicator::ThinkingIndicator(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = row(this, 5);
    auto *dot = new Swatch(5, ZEL::inkMid, Swatch::Shape::circle, this);
    dot->setBlinking(1.0);
    layout->addWidget(dot, 0, Qt::AlignVCenter);
    layout->addWidget(new ZelLabel(QStringLiteral("Thinking…"), systemFont(10, QFont::Normal, true), ZEL::inkMid, this), 0,
                      Qt::AlignVCenter);
    layout->addStretch(1);
}

SourcesStrip::SourcesStrip(std::function<void(const model::MemoryUnit &)> onPin, QWidget *parent)
    : QWidget(parent)
    , m_onPin(std::move(onPin))
{
    auto *layout = column(this, Spacing::xxs);
    m_header = new ZelLabel(QString(), systemFont(9, QFont::Normal, true), ZEL::inkMid, this);
    layout->addWidget(symbolLine(QStringLiteral("brain"), 9, m_header, ZEL::inkMid, 5, this));
    m_chips = column(nullptr, 3);
    layout->addLayout(m_chips);
}

// Only a count of exactly 1 is singular: 0 gives "0 memories grounding this reply".
QString SourcesStrip::headerText(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" memory") : QStringLiteral(" memories"))
        + QStringLiteral(" grounding this reply");
}

QString SourcesStrip::headerText() const
{
    return m_header->text();
}

void SourcesStrip::setSources(const QList<model::MemoryUnit> &sources)
{
    // An equal list keeps the existing chips. So the header stays as it was, and it remains empty
    // if the first list set is empty.
    if (sources == m_sources)
        return;
    m_sources = sources;
    m_header->setText(headerText(sources.size()));
    // The pin list is cleared before the chips are deleted, so it never holds pointers to deleted
    // buttons.
    m_pinButtons.clear();
    // Each item is taken out of the layout, then its widget and the item itself are deleted.
    while (QLayoutItem *item = m_chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // At most shownChips chips are built, while the header counts all: 8 sources give "8
    // memories…" and 5 chips.
    for (qsizetype i = 0; i < std::min<qsizetype>(sources.size(), shownChips); ++i) {
        auto *chip = new SourceChip(sources.at(i), m_onPin, this);
        if (chip->pinButton())
            m_pinButtons.append({sources.at(i).id, chip->pinButton()});
        m_chips->addWidget(chip);
    }
    // New pin buttons start enabled, so the stored predicate is applied to them right away.
    applyPinsRunning();
}

void SourcesStrip::showPinsRunning(PinRunning running)
{
    m_pinRunning = std::move(running);
    applyPinsRunning();
}

void SourcesStrip::applyPinsRunning()
{
    for (const auto &[memoryId, button] : std::as_const(m_pinButtons))
        button->setEnabled(!(m_pinRunning && m_pinRunning(memoryId)));
}

CopyReplyButton::CopyReplyButton(std::function<void()> onCopy, QWidget *parent, DelayScheduler scheduler)
    : ZelClickable(parent, 0)
    , m_onCopy(std::move(onCopy))
    , m_copied(new SavedFlag(confirmationShownFor, std::move(scheduler), this))
{
    connect(m_copied, &SavedFlag::changed, this, qOverload<>(&QWidget::update));
    setToolTip(QStringLiteral("Copy reply"));
    setAccessibleName(QStringLiteral("Copy reply"));
    setFont(systemFont(9, QFont::Normal, true));
}

QSize CopyReplyButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const qreal icon = Symbols::sideForPointSize(10);
    // The width is sized for "Copied", the longer label, so the button keeps its size when the
    // label switches from "Copy".
    return {int(std::ceil(icon + 4 + metrics.horizontalAdvance(QStringLiteral("Copied")))), int(std::ceil(std::max<qreal>(icon, metrics.height())))};
}

void CopyReplyButton::setRowHovered(bool hovered)
{
    m_rowHovered = hovered;
    update();
}

void CopyReplyButton::activate()
{
    m_onCopy();
    // An earlier reset is not cancelled: it still ends the confirmation at its own time.
    m_copied->raise();
}

void CopyReplyButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Full opacity while the row is hovered or the confirmation shows, 0.45 otherwise.
    painter.setOpacity(shownOpacity());
    const QColor colour = (isCopied() ? ZEL::okGreen : ZEL::inkMid).resolve(this);
    const qreal icon = Symbols::sideForPointSize(10);
    Symbols::paint(&painter, QRectF(0, (height() - icon) / 2, icon, icon),
                   isCopied() ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), colour);
    painter.setFont(font());
    painter.setPen(colour);
    painter.drawText(QRectF(icon + 4, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, label());
}

ReplyText::ReplyText(std::function<void()> onCopy, QWidget *parent)
    : QLabel(parent)
    , m_onCopy(std::move(onCopy))
{
    // Rich text, because setMarkdown hands the label the HTML from inlineMarkdownHtml.
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setFont(systemFont(12));
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    // Qt's own link opening is off; each activated link goes to openWebLink instead.
    setOpenExternalLinks(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    connect(this, &QLabel::linkActivated, this, [](const QString &href) { openWebLink(href); });
    applyColour();
}

void ReplyText::setMarkdown(const QString &text)
{
    // The same Markdown is not rendered again; applyColour is the one path that renders it
    // unchanged.
    if (text == m_markdown)
        return;
    m_markdown = text;
    // The link colour is baked into the HTML here, which is why a colour change must render again.
    setText(inlineMarkdownHtml(text, ZEL::ink.resolve(this)));
}

void ReplyText::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    // Replaces QLabel's own menu; the single action calls the owner's copy callback.
    menu.addAction(QStringLiteral("Copy message"), this, [this] { m_onCopy(); });
    menu.exec(event->globalPos());
}

void ReplyText::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColour();
}

void ReplyText::applyColour()
{
    QPalette palette = this->palette();
    const QColor ink = ZEL::inkSoft.resolve(this);
    // setPalette raises a PaletteChange that calls this method again, so an unchanged ink returns
    // early and ends the loop.
    if (palette.color(QPalette::WindowText) == ink)
        return;
    palette.setColor(QPalette::WindowText, ink);
    setPalette(palette);
    // Links carry their colour in the markup, so a new appearance renders the text again.
    setText(inlineMarkdownHtml(m_markdown, ZEL::ink.resolve(this)));
}

ChatRow::ChatRow(std::function<void(const model::MemoryUnit &)> onPin, std::function<void(const QString &)> onCopy, QWidget *parent,
                 DelayScheduler scheduler)
    : QWidget(parent)
    , m_onCopy(std::move(onCopy))
{
    // The outer column gives the user side and the assistant side the same 18 px side margins.
    auto *outer = column(this, 0, QMargins(rowSide, 0, rowSide, 0));

    m_userSide = new QWidget(this);
    auto *userRow = row(m_userSide, 0);
    // The fixed 60 px plus the stretch push the bubble to the right edge, and it grows left until
    // it is 480 px wide.
    userRow->addSpacing(userLead);
    userRow->addStretch(1);
    m_bubble = new Bubble(m_userSide);
    m_bubble->setMaximumWidth(bubbleMaxWidth);
    auto *bubbleLayout = column(m_bubble, 0, QMargins(12, 8, 12, 8));
    m_bubbleText = new ReadingText(QStringLiteral("Your message"), bubbleStyle, ZEL::inkSoft, m_bubble);
    // As wide as the text needs, up to the bubble's limit; then it wraps.
    m_bubbleText->setFitsWidth(true);
    bubbleLayout->addWidget(m_bubbleText);
    userRow->addWidget(m_bubble, 0, Qt::AlignTop);
    outer->addWidget(m_userSide);

    m_assistantSide = new QWidget(this);
    auto *assistantRow = row(m_assistantSide, 0);
    auto *stack = new QWidget(m_assistantSide);
    auto *items = column(stack, Spacing::xs);
    m_indicator = new ThinkingIndicator(stack);
    items->addWidget(m_indicator);
    m_disclosure = new ThinkingDisclosure(stack);
    items->addWidget(m_disclosure);
    // The reply's menu and the copy button both read m_turn.content when clicked, so they copy the
    // latest turn, including any think block.
    m_reply = new ReplyText([this] { m_onCopy(m_turn.content); }, stack);
    items->addWidget(m_reply);
    m_noteText = new ZelLabel(QString(), systemFont(9, QFont::Normal, true), ZEL::okGreen, stack);
    m_note = symbolLine(QStringLiteral("checkmark.seal.fill"), 9, m_noteText, ZEL::okGreen, Spacing::xxs, stack);
    m_note->setContentsMargins(0, 1, 0, 0);
    items->addWidget(m_note);
    m_sources = new SourcesStrip(std::move(onPin), stack);
    m_sources->setContentsMargins(0, 2, 0, 0);
    items->addWidget(m_sources);
    m_copy = new CopyReplyButton([this] { m_onCopy(m_turn.content); }, stack, std::move(scheduler));
    m_copy->setContentsMargins(0, 2, 0, 0);
    items->addWidget(m_copy, 0, Qt::AlignLeft);
    assistantRow->addWidget(stack, 1);
    assistantRow->addSpacing(assistantTrail);
    outer->addWidget(m_assistantSide);
}

void ChatRow::setTurn(const model::ChatTurn &turn)
{
    m_turn = turn;
    // Only the role "user" gets the bubble; any other role shows the assistant side.
    const bool user = isUserRow();
    m_userSide->setVisible(user);
    m_assistantSide->setVisible(!user);
    if (user) {
        m_bubbleText->setText(turn.content);
        return;
    }
    // The indicator shows only while a turn is streaming and no text has arrived yet; parsing is
    // skipped until then.
    const bool waiting = turn.isStreaming && turn.content.isEmpty();
    m_indicator->setVisible(waiting);
    // "<think>plan</think>Hi" shows a disclosure with "plan" and the reply "Hi". A streaming
    // "<think>pla" shows only the disclosure, because the answer is empty.
    const ParsedReply parsed = waiting ? ParsedReply{} : parseThinking(turn.content);
    m_disclosure->setVisible(parsed.thinking.has_value());
    if (parsed.thinking)
        m_disclosure->setText(*parsed.thinking);
    m_reply->setVisible(!parsed.answer.isEmpty());
    // Set even when the reply is hidden, so text left from an earlier turn never reappears.
    m_reply->setMarkdown(parsed.answer);
    m_note->setVisible(turn.memoryNote.has_value());
    m_noteText->setText(turn.memoryNote.value_or(QString()));
    m_sources->setVisible(!turn.sources.isEmpty());
    m_sources->setSources(turn.sources);
    // The copy button depends on the raw content, so it also shows while streaming and when the
    // content is only a think block.
    m_copy->setVisible(!turn.content.isEmpty());
}

void ChatRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // Hovering anywhere on the row, not just on the button, brings the copy button to full
    // opacity.
    m_copy->setRowHovered(true);
}

void ChatRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_copy->setRowHovered(false);
}

} // namespace olvane::pages
