/*
 * Measures and paints one page row: a symbol column, then the title wrapped in the room the badge
 * and optional pin leave, the badge and pin right after the title, and the path below at the full
 * text width. layOut derives every width and height from the row width and the model's roles.
 * sizeHint and paintRow both call layOut, so the measured height and the painted positions agree.
 * The open row, read from OpenRole, uses a medium title font, which can change how the title wraps
 * and so the row's height.
 */
#include "pages/library/PageRowDelegate.h"

#include "pages/library/PageListModel.h"
#include "ui/FocusRing.h"
#include "ui/Symbols.h"
#include "ui/TextRoles.h"
#include "ui/Zel.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;

namespace {

constexpr qreal paddingH = 10;
constexpr qreal paddingV = 8;
constexpr qreal gap = 9;          // symbol column to texts
constexpr qreal iconColumn = 16;  // so every title starts at the same offset
constexpr qreal iconPoints = 12;
constexpr qreal lineGap = 3;      // title line to path
constexpr qreal titleGap = 6;     // title, badge and pin
constexpr qreal badgePaddingH = 4;
constexpr qreal badgePaddingV = 1;
constexpr qreal pinPoints = 11;
constexpr qreal outlineWidth = 0.5;
constexpr qreal outlineOpacity = 0.45;
constexpr ui::TextStyle titleStyle{13};
constexpr ui::TextStyle openTitleStyle{13, QFont::Medium};
constexpr ui::TextStyle badgeStyle{8, QFont::Medium};
constexpr ui::TextStyle pathStyle{10, QFont::Normal, true};
// One slot number per text of a row, handed with the index to the base class's wrapping helpers
// for measuring and drawing.
constexpr int titleSlot = 0;
constexpr int pathSlot = 1;

} // namespace

PageRowDelegate::PageRowDelegate(QObject *parent)
    : ui::RowDelegate(0, parent)
{
    // The base class paints no hover and keys rows by the page id from IdRole.
    setPaintsHover(false);
    setRowKeyRole(PageListModel::IdRole);
}

QFont PageRowDelegate::titleFont(bool open)
{
    return (open ? openTitleStyle : titleStyle).font();
}

PageRowDelegate::Layout PageRowDelegate::layOut(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Layout layout;
    const QFont title = titleFont(index.data(PageListModel::OpenRole).toBool());
    const QFontMetricsF badgeMetrics(badgeStyle.font());
    const qreal rowWidth = listRowWidth(option);
    // With a 300 pt row: 300 - 2*10 - 16 - 9 = 255 pt for the texts. The floor of 1 keeps the wrap
    // width positive in a very narrow row.
    layout.textWidth = std::max<qreal>(1, rowWidth - 2 * paddingH - iconColumn - gap);
    const QString badge = index.data(PageListModel::BadgeRole).toString();
    // The advance is rounded up and 4 pt is added on each side, so a 21.3 pt label gives 22 + 8 =
    // 30.
    layout.badgeWidth = std::ceil(badgeMetrics.horizontalAdvance(badge)) + 2 * badgePaddingH;
    const bool pinned = index.data(PageListModel::PinnedRole).toBool();
    // Continuing the example: a 30 pt badge reserves 6 + 30 = 36 pt, plus 6 pt and the pin's side
    // when pinned. Without a pin, titleRoom is 255 - 36 = 219.
    const qreal trailing = titleGap + layout.badgeWidth + (pinned ? titleGap + ui::Symbols::sideForPointSize(pinPoints) : 0);
    // The title keeps to its own width on one line and wraps in what the badge and pin leave.
    layout.titleRoom = std::max<qreal>(1, layout.textWidth - trailing);
    const WrappedSize titleSize = wrappedText(index, titleSlot, layout.titleRoom, index.data(Qt::DisplayRole).toString(), title);
    // A one-line title takes its widest line rounded up plus 1 (120.4 gives 122), capped at
    // titleRoom, so the badge sits right after the text. A wrapped title takes all of titleRoom.
    layout.titleWidth = titleSize.lines > 1 ? layout.titleRoom : std::min(std::ceil(titleSize.widestLine) + 1, layout.titleRoom);
    layout.titleHeight = titleSize.height;
    // The icon, title, badge and pin are all centred vertically in this block, so a short title
    // next to a taller badge or pin still lines up.
    layout.titleBlock = std::max({layout.titleHeight, badgeMetrics.height() + 2 * badgePaddingV, ui::Symbols::sideForPointSize(pinPoints)});
    layout.pathHeight =
        wrappedTextHeight(index, pathSlot, layout.textWidth, index.data(PageListModel::PathRole).toString(), pathStyle.font());
    // The sum is rounded up to whole pixels, for example 8 + 17 + 3 + 13.5 + 8 = 49.5, which gives
    // 50.
    layout.height = int(std::ceil(paddingV + layout.titleBlock + lineGap + layout.pathHeight + paddingV));
    return layout;
}

QSize PageRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The width is the list's row width, at least 1. The height comes from the same layOut that
    // paintRow uses.
    return keptSize(option, index, [&] { return QSize(std::max(int(listRowWidth(option)), 1), layOut(option, index).height); });
}

void PageRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *view = option.widget;
    const QRectF rect(option.rect);
    const bool open = index.data(PageListModel::OpenRole).toBool();
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is inset by half its pen width, so the 0.5 pt stroke falls inside the filled
    // rect.
    if (open) {
        painter.fillRect(rect, ZEL::selectedRowBg.resolve(view));
        painter.setPen(QPen(ZEL::runBlue.resolve(view, outlineOpacity), outlineWidth));
        painter.setBrush(Qt::NoBrush);
        const qreal half = outlineWidth / 2;
        painter.drawRect(rect.adjusted(half, half, -half, -half));
    }

    // Recomputed here from the same option and index, so the positions match the height that
    // sizeHint reported.
    const Layout layout = layOut(option, index);
    const QFont badgeFont = badgeStyle.font();
    const QFontMetricsF badgeMetrics(badgeFont);
    const qreal top = rect.top() + paddingV;
    const qreal textLeft = rect.left() + paddingH + iconColumn + gap;

    // The symbol is centred in the 16 pt column and vertically in the title block, and drawn in
    // ink for the open row.
    const qreal iconSide = ui::Symbols::sideForPointSize(iconPoints);
    ui::Symbols::paint(
        &painter,
        QRectF(rect.left() + paddingH + (iconColumn - iconSide) / 2, top + (layout.titleBlock - iconSide) / 2, iconSide, iconSide),
        index.data(PageListModel::IconRole).toString(), (open ? ZEL::ink : ZEL::inkMid).resolve(view));

    // The badge and pin follow the title and sit in the middle of its lines.
    drawWrappedText(painter, option, index, titleSlot, QPointF(textLeft, top + (layout.titleBlock - layout.titleHeight) / 2),
                    layout.titleRoom, index.data(Qt::DisplayRole).toString(), titleFont(open), ZEL::inkSoft.resolve(view));
    // The badge starts from titleWidth rather than titleRoom, so it follows a short title
    // directly.
    qreal x = textLeft + layout.titleWidth + titleGap;
    const QRectF badgeRect(x, top + (layout.titleBlock - badgeMetrics.height() - 2 * badgePaddingV) / 2, layout.badgeWidth,
                           badgeMetrics.height() + 2 * badgePaddingV);
    painter.fillRect(badgeRect, ZEL::bgPill.resolve(view));
    drawText(painter, QPointF(badgeRect.left() + badgePaddingH, badgeRect.top() + badgePaddingV), layout.badgeWidth,
             index.data(PageListModel::BadgeRole).toString(), badgeFont, ZEL::inkMid.resolve(view));
    x += layout.badgeWidth;
    // The pin is placed titleGap after the badge, in the space that layOut reserved for it through
    // trailing.
    if (index.data(PageListModel::PinnedRole).toBool()) {
        const qreal pinSide = ui::Symbols::sideForPointSize(pinPoints);
        ui::Symbols::paint(&painter, QRectF(x + titleGap, top + (layout.titleBlock - pinSide) / 2, pinSide, pinSide), u"pin.fill"_s,
                           ZEL::inkMid.resolve(view));
    }

    // The path starts below the title block plus lineGap, at the full textWidth it was measured
    // with.
    drawWrappedText(painter, option, index, pathSlot, QPointF(textLeft, top + layout.titleBlock + lineGap), layout.textWidth,
                    index.data(PageListModel::PathRole).toString(), pathStyle.font(), ZEL::inkMid.resolve(view));

    // The row the keyboard is on.
    if ((option.state & QStyle::State_HasFocus) && view && view->hasFocus())
        ui::paintFocusRing(painter, rect, view);
}

} // namespace olvane::pages
