/*
 * Paints the audit lists' rows. Commit rows have one fixed height, while change and diff-group
 * rows take heights measured from their wrapped text. Each paintRow fetches its record through the
 * matching model's of(index), lays text out from fixed paddings and columns, and ends with
 * closeRow's bottom rule and focus ring. For wrapped rows, sizeHint and paintRow compute the same
 * width and pass the same slot numbers, so the measured line breaks and the painted ones match.
 */
#include "pages/audit/AuditRowDelegates.h"

#include "pages/audit/AuditFormat.h"
#include "pages/audit/AuditListModel.h"
#include "ui/FocusRing.h"
#include "ui/Painting.h"
#include "ui/SmallViews.h"
#include "ui/Symbols.h"
#include "ui/TextRoles.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;

namespace {

// Every row ends with this one-pixel rule, and each height computation adds it in.
constexpr qreal ruleHeight = 1;

// The commit row.
constexpr int commitPaddingH = 12;
constexpr int commitPaddingV = 8;
constexpr int iconColumn = 16;
constexpr int iconGap = 10;
constexpr int commitLineGap = 3;
constexpr int metaGap = 6;
constexpr ui::TextStyle commitTitleStyle{12};

// The change row.
constexpr int changePaddingH = 10;
constexpr int changePaddingV = 8;
constexpr int opColumn = 60;
constexpr int changeGap = 8;
constexpr int changeLineGap = 2;

// The diff rows.
constexpr int boxPadding = 10;
constexpr int boxLineGap = 4;

QFont font(const ui::TextStyle &style)
{
    return style.font();
}

qreal lineHeight(const ui::TextStyle &style)
{
    // Rounded up to whole pixels, so that summed heights stay integral before their int()
    // conversion.
    return std::ceil(QFontMetricsF(style.font()).height());
}

qreal advance(const QString &text, const QFont &textFont)
{
    return std::ceil(QFontMetricsF(textFont).horizontalAdvance(text));
}

void closeRow(QPainter &painter, const QStyleOptionViewItem &option)
{
    ui::fillBottomRule(painter, option.rect, ZEL::hairlineSoft.resolve(option.widget), ruleHeight);
    // The ring appears only when the row has focus and the view itself holds keyboard focus, so an
    // unfocused list shows no ring.
    if ((option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus())
        ui::paintFocusRing(painter, option.rect, option.widget);
}

qreal changeSummaryWidth(qreal rowWidth)
{
    // This is the width left for the id and summary beside the operation column: for a 400-pixel
    // row, 400 − 24 − 60 − 8 = 308.
    return rowWidth - 2 * changePaddingH - opColumn - changeGap;
}

} // namespace

CommitRowDelegate::CommitRowDelegate(QObject *parent)
    : ui::RowDelegate(rowHeight(), parent)
{
}

int CommitRowDelegate::rowHeight()
{
    // The height is fixed because a commit row holds one title line and one meta line: 16 pixels
    // of padding, both line heights, the 3-pixel gap and the rule.
    return int(2 * commitPaddingV + lineHeight(commitTitleStyle) + commitLineGap + lineHeight(ui::TextRole::monoCaption)
               + ruleHeight);
}

void CommitRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = CommitListModel::of(index);
    // Without a CommitListModel behind the index, nothing is painted.
    if (!model)
        return;
    const model::AuditCommit &commit = model->recordAt(index.row());
    const QWidget *view = option.widget;
    const QRectF rect = option.rect;
    // The fill stops ruleHeight short of the bottom, so the closing rule stays visible on the
    // selected row.
    if (index.data(CommitListModel::SelectedRole).toBool())
        painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), rect.height() - ruleHeight),
                         ZEL::selectedRowBg.resolve(view));

    const qreal titleHeight = lineHeight(commitTitleStyle);
    const qreal top = rect.top() + commitPaddingV;
    qreal x = rect.left() + commitPaddingH;
    const qreal right = rect.right() + 1 - commitPaddingH;

    const qreal side = ui::Symbols::sideForPointSize(commitTitleStyle.points);
    painter.setRenderHint(QPainter::Antialiasing);
    // The symbol is centred in the 16-pixel column and on the title line: a 12-pixel side sits 2
    // pixels in from the column's left.
    ui::Symbols::paint(&painter, QRectF(x + (iconColumn - side) / 2, top + (titleHeight - side) / 2, side, side),
                       audit::iconFor(commit), audit::colorForOp(audit::firstOp(commit)).resolve(view));
    x += iconColumn + iconGap;
    // The width is clamped to 1, so a row narrower than its paddings never passes a zero or
    // negative width.
    const qreal width = std::max<qreal>(right - x, 1);
    drawText(painter, QPointF(x, top), width, audit::commitTitle(commit), font(commitTitleStyle), ZEL::ink.resolve(view));

    const QFont mono = font(ui::TextRole::monoCaption);
    const qreal metaTop = top + titleHeight + commitLineGap;
    const QString age = ui::relativeTimeLabel(commit.timestamp, ui::RelativeTimeText::now());
    // The age is placed first, flush right and at most the full width. The hash and then the
    // author share what remains to its left.
    const qreal ageWidth = std::min(advance(age, mono), width);
    drawText(painter, QPointF(right - ageWidth, metaTop), ageWidth, age, mono, ZEL::inkGhost.resolve(view));
    const qreal limit = right - ageWidth - metaGap;
    const QString hash = audit::shortId(commit.hash, audit::rowHashLength);
    // The hash is capped at the space before the age and its gap, and is never below 1 pixel.
    const qreal hashWidth = std::max<qreal>(std::min(advance(hash, mono), limit - x), 1);
    drawText(painter, QPointF(x, metaTop), hashWidth, hash, mono, ZEL::inkGhost.resolve(view));
    x += hashWidth + metaGap;
    // The author is drawn only if room remains after the hash and the 6-pixel gap.
    if (x < limit)
        drawText(painter, QPointF(x, metaTop), limit - x, commit.author.label(), mono, ZEL::inkMid.resolve(view));
    closeRow(painter, option);
}

ChangeRowDelegate::ChangeRowDelegate(QObject *parent)
    : ui::RowDelegate(0, parent)
{
    setPaintsHover(false);
}

QSize ChangeRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const qreal rowWidth = listRowWidth(option);
    const auto *model = ChangeListModel::of(index);
    if (!model)
        return {int(rowWidth), 0};
    const qreal summary =
        wrappedTextHeight(index, 0, changeSummaryWidth(rowWidth), model->recordAt(index.row()).summary(), font(ui::TextRole::callout));
    const qreal text = lineHeight(ui::TextRole::monoSmall) + changeLineGap + summary;
    // For example, a 14-pixel mono line and a 36-pixel summary give 16 + 14 + 2 + 36 + 1 = 69.
    return {int(rowWidth), int(2 * changePaddingV + text + ruleHeight)};
}

void ChangeRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = ChangeListModel::of(index);
    if (!model)
        return;
    const model::MemoryDelta &delta = model->recordAt(index.row());
    const QWidget *view = option.widget;
    const QRectF rect = option.rect;
    const QFont mono = font(ui::TextRole::monoSmall);
    const qreal top = rect.top() + changePaddingV;
    qreal x = rect.left() + changePaddingH;
    drawText(painter, QPointF(x, top), opColumn, delta.op.toUpper(), mono, audit::colorForOp(delta.op).resolve(view));
    x += opColumn + changeGap;
    // As measured for the row's height.
    const qreal width = changeSummaryWidth(listRowWidth(option));
    // The id shares the summary's column and width, and sits above it on the first line.
    drawText(painter, QPointF(x, top), std::max<qreal>(width, 1), audit::shortId(delta.memoryId, audit::memoryIdLength),
             mono, ZEL::inkGhost.resolve(view));
    drawWrappedText(painter, option, index, 0, QPointF(x, top + lineHeight(ui::TextRole::monoSmall) + changeLineGap), width,
                    delta.summary(), font(ui::TextRole::callout), ZEL::ink.resolve(view));
    closeRow(painter, option);
}

DiffGroupDelegate::DiffGroupDelegate(QObject *parent)
    : ui::RowDelegate(0, parent)
{
    setPaintsHover(false);
}

QSize DiffGroupDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const qreal rowWidth = listRowWidth(option);
    const auto *model = DiffGroupModel::of(index);
    if (!model)
        return {int(rowWidth), 0};
    // The fixed part is 20 pixels of padding, the header line and the rule; each change then adds
    // its own lines.
    qreal height = 2 * boxPadding + lineHeight(ui::TextRole::monoCaption) + ruleHeight;
    const QList<model::MemoryDelta> &deltas = model->recordAt(index.row()).deltas;
    for (int slot = 0; slot < deltas.size(); ++slot)
        height +=
            boxLineGap + wrappedTextHeight(index, slot, rowWidth - 2 * boxPadding, deltas.at(slot).summary(), font(ui::TextRole::callout));
    return {int(rowWidth), int(height)};
}

void DiffGroupDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = DiffGroupModel::of(index);
    if (!model)
        return;
    const model::MemoryDiffGroup &group = model->recordAt(index.row());
    const QWidget *view = option.widget;
    const QRectF rect = option.rect;
    const qreal x = rect.left() + boxPadding;
    // As measured for the row's height.
    const qreal width = std::max<qreal>(listRowWidth(option) - 2 * boxPadding, 1);
    qreal y = rect.top() + boxPadding;

    const QFont idFont = font(ui::TextRole::monoCaption);
    const QFont statusFont = font(ui::TextRole::monoSmall);
    const QString status = group.netStatus.toUpper();
    // The status takes at most half the width, and the id gets the rest minus the 6-pixel gap.
    const qreal statusWidth = std::min(advance(status, statusFont), width / 2);
    const qreal headerHeight = lineHeight(ui::TextRole::monoCaption);
    // The status font's line is centred vertically on the header line's height.
    drawText(painter, QPointF(x + width - statusWidth, y + (headerHeight - lineHeight(ui::TextRole::monoSmall)) / 2),
             statusWidth, status, statusFont, ZEL::runBlue.resolve(view));
    drawText(painter, QPointF(x, y), std::max<qreal>(width - statusWidth - metaGap, 1),
             audit::shortId(group.memoryId, audit::memoryIdLength), idFont, ZEL::ink.resolve(view));
    y += headerHeight;
    for (int slot = 0; slot < group.deltas.size(); ++slot) {
        y += boxLineGap;
        // drawWrappedText returns the height it painted, which moves y down by what sizeHint added
        // for this slot.
        y += drawWrappedText(painter, option, index, slot, QPointF(x, y), width, group.deltas.at(slot).summary(),
                             font(ui::TextRole::callout), ZEL::inkMid.resolve(view));
    }
    closeRow(painter, option);
}

} // namespace olvane::pages
