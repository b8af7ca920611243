/*
 * Paints each memory block row of the list at a fixed height. A row has a symbol column, a title
 * line with an optional disabled tag and an evergreen mark, and a one-line content preview
 * beneath. The height is computed once, in the constructor, from font metrics. paintRow reads the
 * title, icon, content, enabled and selected roles from BlockListModel and centres the two text
 * lines vertically in the row.
 */
#include "pages/memories/BlockRowDelegate.h"

#include "pages/memories/BlockListModel.h"
#include "ui/FocusRing.h"
#include "ui/Symbols.h"
#include "ui/TextRoles.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;

namespace {

constexpr int paddingH = 10;
constexpr int paddingV = 8;
constexpr int partGap = 9;
constexpr int lineGap = 3;
constexpr int titleGap = 6;
constexpr qreal iconPoints = 12;
constexpr qreal iconColumn = 16;
constexpr ui::TextStyle titleStyle{13};
constexpr ui::TextStyle selectedTitleStyle{13, QFont::Medium};
constexpr ui::TextStyle tagStyle{8, QFont::Medium};
constexpr ui::TextStyle previewStyle{11};
constexpr qreal tagPaddingH = 4;
constexpr qreal tagPaddingV = 1;

} // namespace

BlockRowDelegate::BlockRowDelegate(QObject *parent)
    : ui::RowDelegate(0, parent)
{
    const qreal title = QFontMetricsF(titleStyle.font()).height();
    const qreal preview = QFontMetricsF(previewStyle.font()).height();
    // For example, with a title height of 16 and a preview height of 14, the row is ceil(2·8 + 16
    // + 3 + 14) = 49 pixels.
    m_height = int(std::ceil(2 * paddingV + title + lineGap + preview));
}

QSize BlockRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The width follows the view's row width. The height ignores the index, so every row is the
    // same height.
    return {int(listRowWidth(option)), m_height};
}

QString BlockRowDelegate::previewText(const QString &content)
{
    if (content.isEmpty())
        return tr("Empty — click to add content");
    // One line: the text's line breaks read as spaces.
    QString line = content.left(400);
    line.replace(u'\n', u' ').replace(u'\r', u' ');
    return line;
}

void BlockRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *view = option.widget;
    // Inset by half a pixel so that the 0.5-wide selection outline lies inside the row.
    const QRectF rect = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool selected = index.data(BlockListModel::SelectedRole).toBool();
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected) {
        painter.fillRect(option.rect, ZEL::selectedRowBg.resolve(view));
        painter.setPen(QPen(ZEL::runBlue.resolve(view, 0.45), 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect);
    }

    const QFont titleFont = (selected ? selectedTitleStyle : titleStyle).font();
    const QFont previewFont = previewStyle.font();
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF previewMetrics(previewFont);
    const qreal contentHeight = titleMetrics.height() + lineGap + previewMetrics.height();
    // Centres the title, the gap and the preview within the row. The selected title's medium
    // weight is measured here, so its own metrics are used.
    const qreal top = option.rect.top() + (option.rect.height() - contentHeight) / 2;
    qreal x = option.rect.left() + paddingH;
    // The right edge keeps the padding plus four more pixels clear.
    const qreal right = option.rect.right() - paddingH - 4;

    const qreal iconSide = ui::Symbols::sideForPointSize(iconPoints);
    // The icon is centred in a 16-pixel column. The text then starts after that column plus
    // partGap.
    ui::Symbols::paint(&painter, QRectF(x + (iconColumn - iconSide) / 2, option.rect.center().y() - iconSide / 2, iconSide, iconSide),
                       index.data(BlockListModel::IconRole).toString(), (selected ? ZEL::ink : ZEL::inkMid).resolve(view));
    x += iconColumn + partGap;

    // Title line: title, the "disabled" tag, the evergreen mark.
    const qreal markSide = ui::Symbols::sideForPointSize(previewStyle.points);
    const QFont tagFont = tagStyle.font();
    const QString tag = tr("disabled");
    const bool enabled = index.data(BlockListModel::EnabledRole).toBool();
    // The tag's width includes its padding and the gap after it. It is zero for an enabled block,
    // so the mark then follows the title directly.
    const qreal tagWidth = enabled ? 0 : QFontMetricsF(tagFont).horizontalAdvance(tag) + 2 * tagPaddingH + titleGap;
    const QString title = index.data(Qt::DisplayRole).toString();
    // The title takes its natural width, capped so that the tag and the mark still fit before the
    // right edge.
    const qreal titleWidth = std::min(titleMetrics.horizontalAdvance(title), right - x - tagWidth - markSide - titleGap);
    drawText(painter, QPointF(x, top), titleWidth + 1, title, titleFont, ZEL::inkSoft.resolve(view));
    qreal after = x + titleWidth + titleGap;
    const qreal titleMid = top + titleMetrics.height() / 2;
    if (!enabled) {
        const qreal tagHeight = QFontMetricsF(tagFont).height() + 2 * tagPaddingV;
        // The gap is taken back off here, so the pill covers only its text and padding.
        const QRectF tagRect(after, titleMid - tagHeight / 2, tagWidth - titleGap, tagHeight);
        painter.fillRect(tagRect, ZEL::bgPill.resolve(view));
        painter.setFont(tagFont);
        painter.setPen(ZEL::inkMid.resolve(view));
        painter.drawText(tagRect, Qt::AlignCenter, tag);
        after += tagWidth;
    }
    // The mark is painted on every row, just after the title or the tag.
    ui::Symbols::paint(&painter, QRectF(after, titleMid - markSide / 2, markSide, markSide), u"infinity"_s,
                       ZEL::okGreen.resolve(view));

    const QString content = index.data(BlockListModel::ContentRole).toString();
    // The preview gets the full width from the text column to the right edge.
    drawText(painter, QPointF(x, top + titleMetrics.height() + lineGap), right - x, previewText(content), previewFont,
             ZEL::inkMid.resolve(view));

    if (option.state & QStyle::State_HasFocus)
        ui::paintFocusRing(painter, option.rect, view);
}

} // namespace olvane::pages
