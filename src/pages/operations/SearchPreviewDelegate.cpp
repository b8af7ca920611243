/*
 * Measures and paints the rows of the search preview. sizeHint and paintRow share textWidth,
 * lineHeight and twoLines, so the height a row is given matches the lines painted in it. A row is
 * padding, one or two content lines, a small gap, a line for score and stage, padding again and a
 * one-pixel rule. The fonts are built once and kept in function-local statics.
 */
#include "pages/operations/SearchPreviewDelegate.h"

#include "pages/operations/SearchPreviewModel.h"
#include "ui/TextRoles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace olvane::pages {

namespace ZEL = ui::ZEL;

namespace {

constexpr int paddingH = 10;
constexpr int paddingV = 6;
constexpr int rankWidth = 26;
constexpr int columnGap = 8;
constexpr int lineGap = 2;
constexpr int rule = 1;
constexpr int metaGap = 6;

// Built on first use and kept for the life of the program.
const QFont &contentFont()
{
    static const QFont font = ui::TextRole::callout.font();
    return font;
}

const QFont &rankFont()
{
    static const QFont font = ui::TextRole::monoCaption.font();
    return font;
}

const QFont &metaFont()
{
    static const QFont font = ui::TextRole::monoSmall.font();
    return font;
}

qreal lineHeight(const QFont &font)
{
    // Rounded up to whole pixels, so stacked lines land on exact pixels and the measured and
    // painted heights agree.
    return std::ceil(QFontMetricsF(font).height());
}

} // namespace

SearchPreviewDelegate::SearchPreviewDelegate(QObject *parent)
    : ui::RowDelegate(0, parent)
{
    setPaintsHover(false);
}

qreal SearchPreviewDelegate::textWidth(qreal rowWidth)
{
    // A 400 px row leaves 400 - 20 - 26 - 8 = 346 px for text; a row too narrow gives 0.
    return std::max<qreal>(0, rowWidth - 2 * paddingH - rankWidth - columnGap);
}

QStringList SearchPreviewDelegate::twoLines(const QString &content, qreal width)
{
    QString prepared = content;
    // Line feeds become U+2028, the character at which QTextLayout forces a line break. The
    // replacement keeps the length, so positions in the layout also index the original content.
    prepared.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(prepared, contentFont());
    layout.beginLayout();
    QTextLine first = layout.createLine();
    // Empty content makes no valid line; a single empty string still counts as one line, so the
    // row keeps its height.
    if (!first.isValid()) {
        layout.endLayout();
        return {QString()};
    }
    first.setLineWidth(width);
    const QTextLine second = layout.createLine();
    layout.endLayout();
    // The first line is cut from the original text at the layout's positions, then trimmed of
    // surrounding blanks.
    QStringList lines{content.mid(first.textStart(), first.textLength()).trimmed()};
    if (second.isValid()) {
        // Everything after the first line, line feeds turned to spaces, is squeezed into one line
        // and elided to the width.
        const QString rest = content.mid(second.textStart()).replace(u'\n', u' ').trimmed();
        // A remainder of only blanks adds no second line.
        if (!rest.isEmpty())
            lines.append(QFontMetricsF(contentFont()).elidedText(rest, Qt::ElideRight, width));
    }
    return lines;
}

int SearchPreviewDelegate::contentLines(const QString &content, qreal width)
{
    return int(twoLines(content, width).size());
}

QSize SearchPreviewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const qreal rowWidth = listRowWidth(option);
    const int lines = contentLines(index.data(Qt::DisplayRole).toString(), textWidth(rowWidth));
    // With 18 px content lines and a 15 px meta line, two lines give 6 + 36 + 2 + 15 + 6 + 1 = 66
    // px.
    const qreal height = paddingV + lines * lineHeight(contentFont()) + lineGap + lineHeight(metaFont()) + paddingV + rule;
    return {int(rowWidth), int(std::ceil(height))};
}

void SearchPreviewDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *view = option.widget;
    const QRectF row = option.rect;
    const qreal top = row.top() + paddingV;
    const qreal left = row.left() + paddingH;

    painter.setFont(rankFont());
    painter.setPen(ZEL::inkGhost.resolve(view));
    // The rank is centred in a box one content line tall, level with the first line of text.
    painter.drawText(QRectF(left, top, rankWidth, lineHeight(contentFont())), Qt::AlignHCenter | Qt::AlignVCenter,
                     index.data(SearchPreviewModel::RankRole).toString());

    const qreal x = left + rankWidth + columnGap;
    const qreal width = textWidth(row.width());
    qreal y = top;
    const QColor ink = ZEL::ink.resolve(view);
    for (const QString &line : twoLines(index.data(Qt::DisplayRole).toString(), width)) {
        drawText(painter, QPointF(x, y), width, line, contentFont(), ink);
        y += lineHeight(contentFont());
    }
    y += lineGap;
    const QString score = index.data(SearchPreviewModel::ScoreRole).toString();
    const qreal scoreWidth = QFontMetricsF(metaFont()).horizontalAdvance(score);
    drawText(painter, QPointF(x, y), scoreWidth + 1, score, metaFont(), ZEL::inkMid.resolve(view));
    // The stage starts 6 px after the score and gets what is left of the text column, or 0 when
    // nothing is left.
    const qreal stageX = x + scoreWidth + metaGap;
    drawText(painter, QPointF(stageX, y), std::max<qreal>(0, x + width - stageX), index.data(SearchPreviewModel::StageRole).toString(),
             metaFont(), ZEL::runBlue.resolve(view));

    painter.fillRect(QRectF(row.left(), row.bottom() + 1 - rule, row.width(), rule), ZEL::hairlineSoft.resolve(view));
}

} // namespace olvane::pages
