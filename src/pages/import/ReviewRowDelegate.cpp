/*
 * Paints each row of the import review list at one fixed height. Each row has a check box drawn
 * from CheckStateRole, up to two lines of the user preview, up to two lines of the assistant
 * preview below it, and a bottom rule. rowHeight() derives that height from the two fonts and
 * passes it to RowDelegate's constructor.
 */
#include "pages/import/ReviewRowDelegate.h"

#include "pages/import/ReviewTurnModel.h"
#include "ui/FocusRing.h"
#include "ui/Painting.h"
#include "ui/Spacing.h"
#include "ui/Symbols.h"
#include "ui/TextRoles.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace olvane::pages {

namespace ZEL = ui::ZEL;

namespace {

constexpr int checkSide = 14;
constexpr int rowInset = ui::Spacing::sm;
constexpr int textGap = 2;
// Cap on the lines drawn per text block, and the number of lines each block reserves.
constexpr int maxLines = 2;

QFont userFont()
{
    return ui::TextRole::body.font();
}

QFont assistantFont()
{
    return ui::TextRole::callout.font();
}

// Reserves two lines, rounded up. For example, a line spacing of 17.6 gives ceil(35.2) = 36.
int blockHeight(const QFont &font)
{
    return int(std::ceil(QFontMetricsF(font).lineSpacing() * maxLines));
}

// Draws text wrapped at word boundaries on at most two lines, the second cut with an ellipsis
// when the text goes on; returns the height used.
qreal drawTwoLines(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font, const QColor &colour)
{
    painter.setFont(font);
    painter.setPen(colour);
    const QFontMetricsF metrics(font);
    // QTextLayout only finds the line breaks. Each line is then drawn with drawText at the font
    // ascent below its top.
    QTextLayout layout(text, font);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    qreal y = rect.top();
    for (int lineNumber = 0; lineNumber < maxLines; ++lineNumber) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        const bool last = lineNumber == maxLines - 1;
        const int end = line.textStart() + line.textLength();
        // On the second line, if text remains past its break, the whole rest from that line's
        // start is elided to the width instead of being cut at the break.
        if (last && end < text.size()) {
            const QString rest = metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, rect.width());
            painter.drawText(QPointF(rect.left(), y + metrics.ascent()), rest);
        } else {
            painter.drawText(QPointF(rect.left(), y + metrics.ascent()), text.mid(line.textStart(), line.textLength()));
        }
        // The returned height is one line spacing per line drawn, so a one-line message lets the
        // reply move up.
        y += metrics.lineSpacing();
    }
    layout.endLayout();
    return y - rect.top();
}

} // namespace

ReviewRowDelegate::ReviewRowDelegate(QObject *parent)
    : RowDelegate(rowHeight(), parent)
{ }

int ReviewRowDelegate::rowHeight()
{
    // Insets above and below, both two-line blocks and the gap between them, plus one.
    return rowInset * 2 + blockHeight(userFont()) + textGap + blockHeight(assistantFont()) + 1;
}

void ReviewRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *widget = option.widget;
    // Only the sides are inset here; the vertical inset is added to each element below.
    const QRectF row = QRectF(option.rect).adjusted(rowInset, 0, -rowInset, 0);
    const bool included = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;

    // The box sits one pixel below the first text line's top, at the same rowInset from the row
    // top.
    const QRectF box(row.left(), row.top() + rowInset + 1, checkSide, checkSide);
    painter.fillRect(box, (included ? ZEL::ink : ZEL::bgPill).resolve(widget));
    ui::strokeBorder(painter, box, (included ? ZEL::ink : ZEL::hairline).resolve(widget));
    if (included) {
        const qreal side = ui::Symbols::sideForPointSize(8);
        ui::Symbols::paint(&painter, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                           QStringLiteral("checkmark"), ZEL::onInk.resolve(widget));
    }
    if (option.state & QStyle::State_HasFocus)
        ui::paintFocusRing(painter, box, widget);

    const qreal textLeft = box.right() + ui::Spacing::s;
    // Kept at least 1 so a very narrow row still hands QTextLayout a positive line width.
    const qreal textWidth = std::max<qreal>(1, row.right() - textLeft);
    const QRectF user(textLeft, row.top() + rowInset, textWidth, blockHeight(userFont()));
    const qreal userHeight =
        drawTwoLines(painter, user, index.data(ReviewTurnModel::UserPreviewRole).toString(), userFont(), ZEL::ink.resolve(widget));
    // The reply follows the message's last line; the row keeps its fixed height below it.
    const QRectF assistant(textLeft, user.top() + userHeight + textGap, textWidth, blockHeight(assistantFont()));
    drawTwoLines(painter, assistant, index.data(ReviewTurnModel::AssistantPreviewRole).toString(), assistantFont(),
                 ZEL::inkMid.resolve(widget));

    // Drawn last, across the full unpadded row rect.
    ui::fillBottomRule(painter, QRectF(option.rect), ZEL::hairlineSoft.resolve(widget));
}

} // namespace olvane::pages
