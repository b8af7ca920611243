/*
 * Builds the floating details panel for a selected graph node: a header with the kind title and a
 * close button over a scrolling body. The body is rebuilt on each selection from the node's memory
 * record, its entity record, or just its label. FlowTags lays tag chips out in equal columns and
 * reports height-for-width, so the body's layout can wrap them. fitBody keeps the scroll area at
 * the body's natural height, capped by bodyCap of the height the view passes in. It runs on each
 * new selection, each new available height and each layout request from the body. The facts and
 * tags shown are also recorded as text.
 */
#include "pages/graph/NodeDetailsPanel.h"

#include "pages/graph/GraphEngine.h"
#include "pages/graph/GraphFilters.h"
#include "ui/Buttons.h"
#include "ui/ReadingText.h"
#include "ui/Rule.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/Swatch.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace olvane::pages {

using namespace ui;
using Kind = GraphSelection::Kind;

namespace {

constexpr TextStyle memoryHeadline{13};
constexpr TextStyle nameHeadline{14, QFont::Medium};
constexpr int chipHorizontalPadding = 5;
constexpr int chipVerticalPadding = 1;

QFont chipFont()
{
    return systemFont(9, QFont::Medium);
}

// One tag: its text on the pill fill, square corners, wrapping inside its cell.
class TagChip : public QWidget
{
public:
    TagChip(const QString &tag, QWidget *parent)
        : QWidget(parent)
        , m_tag(tag)
    {
        setFont(chipFont());
    }

    QString tag() const { return m_tag; }
    // The chip's size when its cell is `cell` wide: its text's width, wrapped at the cell.
    QSize sizeIn(int cell) const
    {
        // The text may wrap within the cell minus both paddings, at least 1 pixel; the 10000-high
        // box leaves the height free. For an 80-wide cell the room is 70, and a tag measuring 40
        // wide gives a 50-wide chip, never wider than the cell.
        const int room = std::max(1, cell - 2 * chipHorizontalPadding);
        const QRect text = fontMetrics().boundingRect(QRect(0, 0, room, 10000), flags(), m_tag);
        return {std::min(cell, text.width() + 2 * chipHorizontalPadding), text.height() + 2 * chipVerticalPadding};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ZEL::bgPill.resolve(this));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(chipHorizontalPadding, chipVerticalPadding, -chipHorizontalPadding, -chipVerticalPadding), flags(),
                         m_tag);
    }

private:
    // Breaks inside words, so a tag with no spaces still fits a narrow cell.
    static int flags() { return Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere; }
    QString m_tag;
};

QString kindTitle(Kind kind)
{
    switch (kind) {
    case Kind::Memory: return QStringLiteral("Memory");
    case Kind::Entity: return QStringLiteral("Entity");
    case Kind::Tag: return QStringLiteral("Tag");
    case Kind::Hub: return QStringLiteral("Olvane");
    }
    return {};
}

ZelToken tokenOf(const QColor &colour)
{
    // Keeps only the red, green and blue bits of the QRgb, dropping alpha.
    return ZEL::fixed(colour.rgb() & 0xFFFFFF);
}

} // namespace

FlowTags::FlowTags(const QStringList &tags, QWidget *parent)
    : QWidget(parent)
{
    for (const QString &tag : tags)
        m_chips.append(new TagChip(tag, this));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets the body's layout ask how tall the wrapped chips get at the panel's
    // width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int FlowTags::columnCount(int width)
{
    // n columns fit when n * minColumn + (n - 1) * gap <= width, which rearranges to (width + gap)
    // / (minColumn + gap); at least one column even when the width is too small.
    return std::max(1, (width + gap) / (minColumn + gap));
}

int FlowTags::columnWidth(int width)
{
    const int columns = columnCount(width);
    // An equal share of the width after the gaps, capped at maxColumn; any space left over stays
    // on the right.
    return std::min((width - gap * (columns - 1)) / columns, maxColumn);
}

QList<QRect> FlowTags::chipRects(int width) const
{
    const int columns = columnCount(width);
    const int cell = columnWidth(width);
    QList<QRect> rects;
    int top = 0;
    // Chips fill rows of `columns` in order; each row is as tall as its tallest chip, and the next
    // row starts one gap below.
    for (qsizetype start = 0; start < m_chips.size(); start += columns) {
        int rowHeight = 0;
        for (qsizetype i = start; i < std::min<qsizetype>(start + columns, m_chips.size()); ++i) {
            const QSize size = static_cast<TagChip *>(m_chips.at(i))->sizeIn(cell);
            rects.append(QRect(QPoint(int(i - start) * (cell + gap), top), size));
            rowHeight = std::max(rowHeight, size.height());
        }
        top += rowHeight + gap;
    }
    return rects;
}

int FlowTags::heightForWidth(int width) const
{
    // The lowest chip bottom is the height; no tags gives 0.
    const QList<QRect> rects = chipRects(width);
    int bottom = 0;
    for (const QRect &rect : rects)
        bottom = std::max(bottom, rect.bottom() + 1);
    return bottom;
}

QSize FlowTags::sizeHint() const
{
    // Measured at the panel's inner width, the width the tags get inside the body.
    const int width = NodeDetailsPanel::panelWidth - 2 * NodeDetailsPanel::padding;
    return {width, heightForWidth(width)};
}

void FlowTags::resizeEvent(QResizeEvent *)
{
    const QList<QRect> rects = chipRects(width());
    // chipRects yields one rect per chip in the same order, so index i places chip i.
    for (qsizetype i = 0; i < rects.size(); ++i)
        m_chips.at(i)->setGeometry(rects.at(i));
}

NodeDetailsPanel::NodeDetailsPanel(std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_onClose(std::move(onClose))
{
    setFixedWidth(panelWidth);
    auto *stack = column(this, Spacing::sm, Spacing::all(padding));
    // The header starts as stretch plus close button; setSelection inserts the title at index 0,
    // ahead of both.
    m_header = row(nullptr, Spacing::s);
    m_header->addStretch(1);
    m_close = new ZELIconButton(
        QStringLiteral("xmark.circle.fill"), 18, 14, QStringLiteral("Close"),
        [this] {
            if (m_onClose)
                m_onClose();
        },
        this);
    m_header->addWidget(m_close);
    stack->addLayout(m_header);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Zero until fitBody measures a body.
    m_scroll->setFixedHeight(0);
    stack->addWidget(m_scroll);
}

void NodeDetailsPanel::setSelection(const GraphSelection &selection)
{
    // The previous title is removed and a new one inserted at the front; m_titleText keeps an
    // uppercase copy.
    delete m_title;
    m_titleText = kindTitle(selection.kind).toUpper();
    m_title = new SectionLabel(kindTitle(selection.kind), ZEL::inkMid, ZEL::ink, this);
    m_header->insertWidget(0, m_title);
    rebuildBody(selection);
    fitBody();
}

void NodeDetailsPanel::setAvailableHeight(int height)
{
    m_availableHeight = height;
    fitBody();
}

int NodeDetailsPanel::bodyHeight() const
{
    return m_scroll->height();
}

void NodeDetailsPanel::addFact(QWidget *body, const QString &label, const QString &value, std::optional<QColor> dot)
{
    auto *line = row(nullptr, Spacing::s);
    line->addWidget(ui::label(TextRole::monoSmall, label.toUpper(), ZEL::inkGhost, body));
    line->addStretch(1);
    auto *valueGroup = row(nullptr, Spacing::xxs);
    if (dot)
        valueGroup->addWidget(new Swatch(5, tokenOf(*dot), Swatch::Shape::circle, body));
    valueGroup->addWidget(ui::label(TextRole::callout, value, ZEL::inkSoft, body));
    line->addLayout(valueGroup);
    // body's layout is the column rebuildBody made, so the cast is to that box layout.
    static_cast<QBoxLayout *>(body->layout())->addLayout(line);
    m_facts.append({label.toUpper(), value});
}

void NodeDetailsPanel::rebuildBody(const GraphSelection &selection)
{
    // Cleared first, so the facts and tags always describe only the current selection.
    m_facts.clear();
    m_tags.clear();
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    auto *stack = column(body, Spacing::sm);

    // Sets m_headline to a widget inside the new body, replacing the pointer into the old body
    // before that body is deleted.
    const auto headline = [&](const QString &text, const TextStyle &style) {
        m_headline = new ReadingText(kindTitle(selection.kind), style, ZEL::inkSoft, body);
        m_headline->setObjectName(QStringLiteral("headline"));
        m_headline->setText(text);
        stack->addWidget(m_headline);
        stack->addWidget(new Rule(Qt::Horizontal, ZEL::hairlineSoft, body));
    };

    // Chosen by the record the node carries, not by its kind.
    if (selection.memory) {
        const model::MemoryUnit &memory = *selection.memory;
        headline(memory.content, memoryHeadline);
        addFact(body, QStringLiteral("Type"), memory.memoryType, ZEL::memoryTypeColor(memory.memoryType).resolve(this));
        addFact(body, QStringLiteral("Space"), memory.space, ZEL::spaceColor(memory.space).resolve(this));
        addFact(body, QStringLiteral("Lifecycle"), memory.lifecycle, std::nullopt);
        // Two decimals, e.g. 0.756 shows as 0.76.
        addFact(body, QStringLiteral("Importance"), QString::asprintf("%.2f", memory.importance), std::nullopt);
        // Only evergreen memories get a dot, in the warning yellow.
        addFact(body, QStringLiteral("Evergreen"), memory.evergreen ? QStringLiteral("yes") : QStringLiteral("no"),
                memory.evergreen ? std::optional<QColor>(ZEL::warnYellow.resolve(this)) : std::nullopt);
        if (!memory.tags.isEmpty()) {
            auto *tags = column(nullptr, Spacing::xxs);
            tags->addWidget(ui::label(TextRole::monoSmall, QStringLiteral("TAGS"), ZEL::inkGhost, body));
            tags->addWidget(new FlowTags(memory.tags, body));
            stack->addLayout(tags);
            // Set only when tags exist; otherwise it stays cleared from above.
            m_tags = memory.tags;
        }
    } else if (selection.entity) {
        const model::Entity &entity = *selection.entity;
        headline(entity.name, nameHeadline);
        addFact(body, QStringLiteral("Entity type"), entity.entityType, GraphEngine::entityColor(entity.entityType));
        addFact(body, QStringLiteral("Connections"), QString::number(selection.degree), std::nullopt);
        addFact(body, QStringLiteral("ID"), graphfilter::shortId(entity.id), std::nullopt);
    } else {
        // With neither record, the node's label is all there is; a Tag node labels its fact "Tag",
        // any other kind "Node".
        headline(selection.label, nameHeadline);
        addFact(body, selection.kind == Kind::Tag ? QStringLiteral("Tag") : QStringLiteral("Node"), selection.label, std::nullopt);
        addFact(body, QStringLiteral("Connections"), QString::number(selection.degree), std::nullopt);
    }
    stack->addStretch(1);

    // The previous body and everything in it are deleted only after the new one is fully built.
    delete m_scroll->takeWidget();
    m_body = body;
    // A headline laid out after it was placed changes the body's height: the panel follows.
    m_body->installEventFilter(this);
    m_scroll->setWidget(body);
    // The scroll area fills what it holds; the panel's own surface shows through.
    body->setAutoFillBackground(false);
}

QString NodeDetailsPanel::headline() const
{
    return m_headline ? m_headline->text() : QString();
}

void NodeDetailsPanel::fitBody()
{
    // Nothing to fit before the first selection.
    if (!m_body)
        return;
    const int bodyWidth = panelWidth - 2 * padding;
    const int cap = bodyCap(m_availableHeight);
    // Gives the headline whatever the cap leaves after the rest of the body: a cap of 500 with 180
    // of facts leaves 320, and never less than minScrollHeight.
    if (m_headline->scrollsItself()) {
        // A text too long to grow scrolls in what the cap leaves beside the facts, so the body
        // itself needs no second scroll bar.
        m_body->layout()->activate();
        const int rest = m_body->layout()->heightForWidth(bodyWidth) - m_headline->heightForWidth(bodyWidth);
        m_headline->setScrollHeight(std::max(ReadingText::minScrollHeight, cap - rest));
    }
    // Activated again because the headline's new scroll height changes the body's height.
    m_body->layout()->activate();
    const int natural = m_body->layout()->hasHeightForWidth() ? m_body->layout()->heightForWidth(bodyWidth) : m_body->sizeHint().height();
    const int height = std::min(natural, cap);
    m_scroll->setFixedHeight(height);
    // The body scrolls only when its natural height was cut by the cap.
    m_scroll->setVerticalScrollBarPolicy(natural > height ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    adjustSize();
}

bool NodeDetailsPanel::eventFilter(QObject *watched, QEvent *event)
{
    // A layout request from the body refits the panel to its new height.
    if (watched == m_body && event->type() == QEvent::LayoutRequest)
        fitBody();
    return QWidget::eventFilter(watched, event);
}

void NodeDetailsPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ZEL::bgSurface.resolve(this));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ZEL::hairline.resolve(this), 0.6));
    // The half-pixel inset keeps the 0.6-wide hairline inside the widget's rect.
    painter.drawRect(QRectF(rect()).adjusted(0.3, 0.3, -0.3, -0.3));
}

} // namespace olvane::pages
