/*
 * Lays out and paints one row of the lifecycle list and reports its height: a badge column, a
 * content column of one or two lines, a meta line with type, importance, an optional "evergreen"
 * mark and the age pinned right, the move-menu glyph at the right end, and a rule underneath.
 * Sizes come from fixed paddings plus font metrics measured once in the constructor. sizeHint and
 * paintRow share textWidth and contentLines, so a row is drawn at the height it asked for. Wrapped
 * lines are cached by rounded width and content, so repeated layout of the same row is cheap.
 */
#include "pages/lifecycle/LifecycleRowDelegate.h"

#include "pages/lifecycle/LifecycleListModel.h"
#include "pages/lifecycle/LifecycleState.h"
#include "ui/Painting.h"
#include "ui/SmallViews.h"
#include "ui/Symbols.h"
#include "ui/TextRoles.h"
#include "ui/Zel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;

namespace {

constexpr qreal paddingH = 14;
constexpr qreal paddingV = 8;
constexpr qreal columnGap = 10; // between badge, text and menu
constexpr qreal lineGap = 3;    // between the content and the meta line
constexpr qreal metaGap = 6;    // between the items of the meta line
constexpr qreal menuWidth = 30;
constexpr qreal menuSymbolPoints = 11;
constexpr qreal ruleHeight = 1;
constexpr ui::TextStyle contentStyle{12};
constexpr ui::TextStyle metaStyle{9, QFont::Normal, true};

// Measures every state's badge on each call; the result fixes the text column's left edge and
// width, so rows line up whatever their own state.
qreal badgeWidth()
{
    // Badges differ in width by state; the text column starts after the widest one.
    qreal widest = 0;
    for (const QString &state : lifecycleStates())
        widest = std::max(widest, ui::LifecycleBadge::badgeSize(state).width());
    return widest;
}

} // namespace

LifecycleRowDelegate::LifecycleRowDelegate(QObject *parent)
    : ui::RowDelegate(0, parent)
{
    setPaintsFocusRing(true);
    // Both heights are rounded up once here, so every row with the same number of content lines
    // gets the same integer height.
    m_lineHeight = std::ceil(QFontMetricsF(contentFont()).lineSpacing());
    m_metaHeight = std::ceil(QFontMetricsF(metaFont()).height());
}

QFont LifecycleRowDelegate::contentFont()
{
    return contentStyle.font();
}

QFont LifecycleRowDelegate::metaFont()
{
    return metaStyle.font();
}

QRectF LifecycleRowDelegate::menuRect(const QRectF &row)
{
    // Anchored inside the top-right padding, 30 wide and the symbol's side plus 4 tall; paintRow
    // centres the glyph in this same rectangle, so where the glyph is drawn and where a click
    // opens the menu agree.
    return QRectF(row.right() - paddingH - menuWidth, row.top() + paddingV, menuWidth,
                  ui::Symbols::sideForPointSize(menuSymbolPoints) + 4);
}

qreal LifecycleRowDelegate::textWidth(qreal rowWidth)
{
    // Row width less both paddings, the badge column, the menu column and the two gaps between
    // them; clamped to at least 1 so a very narrow row never gives a zero or negative layout
    // width.
    return std::max<qreal>(rowWidth - 2 * paddingH - badgeWidth() - menuWidth - 2 * columnGap, 1);
}

int LifecycleRowDelegate::rowHeight(int contentLines) const
{
    // Example: two content lines with a line height of 17 and a meta height of 12 give 8 + 34 + 3
    // + 12 + 8 + 1 = 66.
    return int(paddingV + contentLines * m_lineHeight + lineGap + m_metaHeight + paddingV + ruleHeight);
}

QStringList LifecycleRowDelegate::contentLines(const QString &content, qreal width) const
{
    // The rounded width is part of the key, split from the content by a control character, so the
    // same content at another width is laid out anew rather than reusing lines wrapped for a
    // different column.
    const QString key = QString::number(qRound(width)) + QChar(0x1F) + content;
    if (const QStringList *kept = m_lines.object(key))
        return *kept;
    QString text = content;
    // Newlines become spaces so the content flows as one paragraph and the first line breaks only
    // where the width runs out.
    text.replace(u'\n', u' ');
    QTextLayout layout(text, contentFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    QTextLine first = layout.createLine();
    // Only the first line is laid out by QTextLayout; everything after it is trimmed and elided
    // into a single second line, which caps every row at two content lines.
    if (first.isValid()) {
        first.setLineWidth(width);
        lines.append(text.mid(first.textStart(), first.textLength()).trimmed());
        const qsizetype rest = first.textStart() + first.textLength();
        if (rest < text.size())
            lines.append(QFontMetricsF(contentFont()).elidedText(text.mid(rest).trimmed(), Qt::ElideRight, width));
    }
    layout.endLayout();
    // Empty content still yields one blank line, so the row keeps a single line's height rather
    // than collapsing.
    if (lines.isEmpty())
        lines.append(QString());
    // The cache takes ownership of the new list; each entry costs 1 against the cache's limit of
    // 400, so older entries are evicted beyond that.
    m_lines.insert(key, new QStringList(lines));
    return lines;
}

QSize LifecycleRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const qreal rowWidth = listRowWidth(option);
    // Uses the same width function as paintRow, so the hinted height matches the number of lines
    // actually drawn.
    const int lines = int(contentLines(index.data(Qt::DisplayRole).toString(), textWidth(rowWidth)).size());
    return {int(rowWidth), rowHeight(lines)};
}

void LifecycleRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRectF row(option.rect);
    const QWidget *widget = option.widget;
    const QString lifecycle = index.data(LifecycleListModel::LifecycleRole).toString();

    const qreal top = row.top() + paddingV;
    const QSizeF badge = ui::LifecycleBadge::badgeSize(lifecycle);
    ui::LifecycleBadge::paint(painter, QRectF(QPointF(row.left() + paddingH, top), badge), lifecycle, widget);

    // The text starts after the widest badge, not this row's own badge, so text columns line up
    // across rows of different states.
    const qreal textLeft = row.left() + paddingH + badgeWidth() + columnGap;
    const qreal width = textWidth(row.width());
    const QStringList lines = contentLines(index.data(Qt::DisplayRole).toString(), width);
    const QColor ink = ZEL::ink.resolve(widget);
    qreal y = top;
    for (const QString &line : lines) {
        drawText(painter, QPointF(textLeft, y), width, line, contentFont(), ink);
        y += m_lineHeight;
    }
    y += lineGap;

    const QFont meta = metaFont();
    const QFontMetricsF metrics(meta);
    const QColor ghost = ZEL::inkGhost.resolve(widget);
    const QString age = ui::relativeTimeLabel(index.data(LifecycleListModel::CreatedAtRole).toString(),
                                              ui::RelativeTimeText::now());
    // The age is measured first and reserved at the right end, capped at the text width so a long
    // label cannot spill out of the column.
    const qreal ageWidth = std::min(std::ceil(metrics.horizontalAdvance(age)), width);
    qreal x = textLeft;
    const qreal metaRight = textLeft + width - ageWidth - metaGap;
    // Each meta item takes the width it needs, up to the room left before the age; once that room
    // is used up, later items are skipped. Example: with 40 px left and a type 55 px wide, the
    // type is cut to 40, x passes metaRight, and the importance is not drawn.
    auto metaItem = [&](const QString &text, const QColor &colour) {
        const qreal room = metaRight - x;
        if (room <= 0)
            return;
        const qreal itemWidth = std::min(std::ceil(metrics.horizontalAdvance(text)), room);
        drawText(painter, QPointF(x, y), itemWidth, text, meta, colour);
        x += itemWidth + metaGap;
    };
    metaItem(index.data(LifecycleListModel::MemoryTypeRole).toString(), ghost);
    metaItem(importanceText(index.data(LifecycleListModel::ImportanceRole).toDouble()), ghost);
    // The green "evergreen" item appears only for evergreen memories, so the age never moves.
    if (index.data(LifecycleListModel::EvergreenRole).toBool())
        metaItem(u"evergreen"_s, ZEL::okGreen.resolve(widget));
    drawText(painter, QPointF(textLeft + width - ageWidth, y), ageWidth, age, meta, ghost);

    const QRectF menu = menuRect(row);
    const qreal side = ui::Symbols::sideForPointSize(menuSymbolPoints);
    // The glyph is centred horizontally in menuRect, 2 px below its top.
    ui::Symbols::paint(&painter, QRectF(menu.center().x() - side / 2, menu.top() + 2, side, side),
                       u"arrow.triangle.branch"_s, ZEL::inkMid.resolve(widget));

    // Drawn last along the row's bottom, inside the ruleHeight that rowHeight already counted.
    ui::fillBottomRule(painter, row, ZEL::hairlineSoft.resolve(widget), ruleHeight);
}

} // namespace olvane::pages
