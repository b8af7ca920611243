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

} // namespace

PageRowDelegate::PageRowDelegate(QObject *parent)
    : ui::RowDelegate(0, parent)
{
    setPaintsHover(false);
    const qreal titleLine = std::max({QFontMetricsF(titleFont(true)).height(),
                                      QFontMetricsF(badgeStyle.font()).height() + 2 * badgePaddingV,
                                      ui::Symbols::sideForPointSize(pinPoints)});
    m_rowHeight = int(std::ceil(paddingV + titleLine + lineGap + QFontMetricsF(pathStyle.font()).height() + paddingV));
}

QFont PageRowDelegate::titleFont(bool open)
{
    return (open ? openTitleStyle : titleStyle).font();
}

QSize PageRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    int width = option.rect.width();
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        width = view->viewport()->width() - 2 * listSpacing;
    return {std::max(width, 1), m_rowHeight};
}

void PageRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *view = option.widget;
    const QRectF rect(option.rect);
    const bool open = index.data(PageListModel::OpenRole).toBool();
    painter.setRenderHint(QPainter::Antialiasing);
    if (open) {
        painter.fillRect(rect, ZEL::selectedRowBg.resolve(view));
        painter.setPen(QPen(ZEL::runBlue.resolve(view, outlineOpacity), outlineWidth));
        painter.setBrush(Qt::NoBrush);
        const qreal half = outlineWidth / 2;
        painter.drawRect(rect.adjusted(half, half, -half, -half));
    }

    const QFont title = titleFont(open);
    const QFont badgeFont = badgeStyle.font();
    const QFont pathFont = pathStyle.font();
    const QFontMetricsF titleMetrics(title);
    const QFontMetricsF badgeMetrics(badgeFont);
    const qreal titleLine = std::max({titleMetrics.height(), badgeMetrics.height() + 2 * badgePaddingV,
                                      ui::Symbols::sideForPointSize(pinPoints)});
    const qreal textBlock = titleLine + lineGap + QFontMetricsF(pathFont).height();
    const qreal top = rect.top() + (rect.height() - textBlock) / 2;
    const qreal textLeft = rect.left() + paddingH + iconColumn + gap;
    const qreal textRight = rect.right() - paddingH;

    const qreal iconSide = ui::Symbols::sideForPointSize(iconPoints);
    ui::Symbols::paint(&painter,
                       QRectF(rect.left() + paddingH + (iconColumn - iconSide) / 2, top + (titleLine - iconSide) / 2,
                              iconSide, iconSide),
                       index.data(PageListModel::IconRole).toString(), (open ? ZEL::ink : ZEL::inkMid).resolve(view));

    // The badge and pin follow the title, which gives up room to them when the row is narrow.
    const QString badge = index.data(PageListModel::BadgeRole).toString();
    const bool pinned = index.data(PageListModel::PinnedRole).toBool();
    const qreal badgeWidth = std::ceil(badgeMetrics.horizontalAdvance(badge)) + 2 * badgePaddingH;
    const qreal pinSide = ui::Symbols::sideForPointSize(pinPoints);
    const qreal trailing = titleGap + badgeWidth + (pinned ? titleGap + pinSide : 0);
    const QString titleText = index.data(Qt::DisplayRole).toString();
    const qreal titleWidth = std::max<qreal>(
        1, std::min(std::ceil(titleMetrics.horizontalAdvance(titleText)) + 1, textRight - textLeft - trailing));
    drawText(painter, QPointF(textLeft, top + (titleLine - titleMetrics.height()) / 2), titleWidth, titleText, title,
             ZEL::inkSoft.resolve(view));

    qreal x = textLeft + titleWidth + titleGap;
    const QRectF badgeRect(x, top + (titleLine - badgeMetrics.height() - 2 * badgePaddingV) / 2, badgeWidth,
                           badgeMetrics.height() + 2 * badgePaddingV);
    painter.fillRect(badgeRect, ZEL::bgPill.resolve(view));
    drawText(painter, QPointF(badgeRect.left() + badgePaddingH, badgeRect.top() + badgePaddingV), badgeWidth, badge,
             badgeFont, ZEL::inkMid.resolve(view));
    x += badgeWidth;
    if (pinned) {
        ui::Symbols::paint(&painter, QRectF(x + titleGap, top + (titleLine - pinSide) / 2, pinSide, pinSide),
                           u"pin.fill"_s, ZEL::inkMid.resolve(view));
    }

    drawText(painter, QPointF(textLeft, top + titleLine + lineGap), std::max<qreal>(1, textRight - textLeft),
             index.data(PageListModel::PathRole).toString(), pathFont, ZEL::inkMid.resolve(view));

    // The row the keyboard is on.
    if ((option.state & QStyle::State_HasFocus) && view && view->hasFocus())
        ui::paintFocusRing(painter, rect, view);
}

} // namespace olvane::pages
