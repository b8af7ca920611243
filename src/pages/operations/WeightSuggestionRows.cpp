/*
 * Turns fine-tune weight figures into text and paints the two row kinds of the weight lists. The
 * same text helpers feed the painted rows and the accessibility summaries, so a row reads aloud
 * the figures it shows. Each delegate takes its record straight from the row's RecordListModel and
 * lays out columns from the row's inset edges. It then closes the row with a one-pixel soft
 * hairline, and both row heights reserve that pixel.
 */
#include "pages/operations/WeightSuggestionRows.h"

#include "engine/NumberText.h"
#include "model/GraphemeText.h"
#include "ui/RecordListModel.h"
#include "ui/TextRoles.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;

namespace {

constexpr ui::TextStyle typeStyle{12};
constexpr ui::TextStyle figureStyle{10, QFont::Normal, true};
constexpr ui::TextStyle deltaStyle{11, QFont::Medium, true};
constexpr qreal rowInset = 12;
constexpr qreal typeColumn = 100;
constexpr qreal deltaColumn = 70;
constexpr qreal itemGap = 8;
// Padding, one 15-pixel line, padding and the closing hairline: 32 pixels for a suggestion row.
constexpr int suggestionRowHeight = 8 + 15 + 8 + 1;
// The same layout with tighter padding: 6 + 15 + 6 + 1 = 28 pixels for a bias row.
constexpr int biasRowHeight = 6 + 15 + 6 + 1;

template<typename Record>
const Record &recordOf(const QModelIndex &index)
{
    // The static_cast does not check the model type, so the index must come from a RecordListModel
    // of exactly this Record.
    return static_cast<const ui::RecordListModel<Record> *>(index.model())->recordAt(index.row());
}

qreal advance(const QString &text, const ui::TextStyle &style)
{
    return QFontMetricsF(style.font()).horizontalAdvance(text);
}

// The text's top for a line centred in the row above its closing hairline.
qreal centredTop(const QRect &row, const ui::TextStyle &style)
{
    // The hairline pixel is taken off before centring, so the text centres in the space above it;
    // a 32-pixel row with a 15-pixel font height gives a top of row.top() + 8.
    return row.top() + (row.height() - 1 - QFontMetricsF(style.font()).height()) / 2;
}

void paintClosingHairline(QPainter &painter, const QRect &row, const QWidget *view)
{
    // QRect::bottom() is top + height - 1, so the fill lands on the row's last pixel row, the one
    // the row heights set aside.
    painter.fillRect(QRectF(row.left(), row.bottom(), row.width(), 1), ZEL::hairlineSoft.resolve(view));
}

} // namespace

QString percentText(double rate)
{
    const double hundredfold = rate * 100;
    // 2^63 is exact as a double: whole numbers below it in magnitude fit a qint64.
    constexpr double limit = 9223372036854775808.0;
    // Converting a double outside qint64's range is undefined, so NaN, infinities and magnitudes
    // from 2^63 up print as the dash instead.
    if (!std::isfinite(hundredfold) || hundredfold >= limit || hundredfold < -limit)
        return u"—"_s;
    // The 1e-9 nudge follows the sign, and trunc then cuts toward zero: 0.58 * 100 is
    // 57.99999999999999, nudged to about 58.000000001 and cut to 58; 0.666 gives 66.6 and cuts to
    // 66; a negative rate is handled as its mirror image.
    return QString::number(qint64(std::trunc(hundredfold + std::copysign(1e-9, hundredfold)))) + u'%';
}

QString deltaText(double delta)
{
    return u"Δ "_s + engine::fixedText(delta, 2);
}

ui::ZelToken deltaColour(double delta)
{
    // The raw sign picks the colour, so a small negative delta that prints as "-0.00" is still
    // red.
    return delta >= 0 ? ZEL::okGreen : ZEL::errorRed;
}

QString biasText(double bias)
{
    return u"bias "_s + engine::fixedText(bias, 3);
}

QString sampleSizeText(qint64 sampleSize)
{
    return u"n="_s + QString::number(sampleSize);
}

QString suggestionSummary(const model::FinetuneWeightSuggestion &s)
{
    // Fields are listed in the order the row paints them.
    return u"%1, %2 positive, %3 negative, %4, %5"_s.arg(model::capitalizedWords(s.memoryType), percentText(s.positiveRate),
                                                        percentText(s.negativeRate), sampleSizeText(s.sampleSize),
                                                        deltaText(s.suggestedImportanceDelta));
}

QString biasSummary(const model::FinetuneWeightBias &b)
{
    return u"%1, %2, %3"_s.arg(model::capitalizedWords(b.memoryType), biasText(b.bias), sampleSizeText(b.sampleSize));
}

WeightSuggestionRowDelegate::WeightSuggestionRowDelegate(QObject *parent)
    : ui::RowDelegate(suggestionRowHeight, parent)
{
    setPaintsHover(false);
}

void WeightSuggestionRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto &suggestion = recordOf<model::FinetuneWeightSuggestion>(index);
    const QWidget *view = option.widget;
    const QRect &row = option.rect;
    qreal x = row.left() + rowInset;
    // right() + 1 is the rect's outer right edge, so right sits exactly rowInset inside the row.
    const qreal right = row.right() + 1 - rowInset;

    drawText(painter, {x, centredTop(row, typeStyle)}, typeColumn, model::capitalizedWords(suggestion.memoryType), typeStyle.font(),
             ZEL::ink.resolve(view));
    x += typeColumn + itemGap;

    const qreal figureTop = centredTop(row, figureStyle);
    const QString positive = u"👍 "_s + percentText(suggestion.positiveRate);
    const QString negative = u"👎 "_s + percentText(suggestion.negativeRate);
    const QString samples = sampleSizeText(suggestion.sampleSize);
    // Columns after the type are placed from the right: first the fixed delta column, then the
    // sample count just left of it, both ahead of the shares.
    const qreal deltaLeft = right - deltaColumn;
    const qreal samplesLeft = deltaLeft - itemGap - advance(samples, figureStyle);
    // The share width is capped at the space left before the sample count, and floored at zero so
    // a narrow row never passes a negative width.
    drawText(painter, {x, figureTop}, std::max<qreal>(0, samplesLeft - itemGap - x), positive, figureStyle.font(),
             ZEL::okGreen.resolve(view));
    x += advance(positive, figureStyle) + itemGap;
    drawText(painter, {x, figureTop}, std::max<qreal>(0, samplesLeft - itemGap - x), negative, figureStyle.font(),
             ZEL::errorRed.resolve(view));
    // The sample count gets one pixel more than its measured advance.
    drawText(painter, {samplesLeft, figureTop}, advance(samples, figureStyle) + 1, samples, figureStyle.font(),
             ZEL::inkGhost.resolve(view));

    const QString delta = deltaText(suggestion.suggestedImportanceDelta);
    // The delta is right-aligned to the inset edge and never wider than its 70-pixel column.
    const qreal deltaWidth = std::min(deltaColumn, advance(delta, deltaStyle) + 1);
    drawText(painter, {right - deltaWidth, centredTop(row, deltaStyle)}, deltaWidth, delta, deltaStyle.font(),
             deltaColour(suggestion.suggestedImportanceDelta).resolve(view));
    paintClosingHairline(painter, row, view);
}

WeightBiasRowDelegate::WeightBiasRowDelegate(QObject *parent)
    : ui::RowDelegate(biasRowHeight, parent)
{
    setPaintsHover(false);
}

void WeightBiasRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto &bias = recordOf<model::FinetuneWeightBias>(index);
    const QWidget *view = option.widget;
    const QRect &row = option.rect;
    const qreal left = row.left() + rowInset;
    const qreal right = row.right() + 1 - rowInset;

    const QString samples = sampleSizeText(bias.sampleSize);
    const QString biasValue = biasText(bias.bias);
    // Bias rows are also laid out from the right: the sample count sits against the edge, and the
    // bias value sits left of it one gap away, each a pixel wider than its text.
    const qreal samplesLeft = right - advance(samples, figureStyle) - 1;
    const qreal biasLeft = samplesLeft - itemGap - advance(biasValue, figureStyle) - 1;
    const qreal figureTop = centredTop(row, figureStyle);
    drawText(painter, {samplesLeft, figureTop}, right - samplesLeft, samples, figureStyle.font(), ZEL::inkGhost.resolve(view));
    drawText(painter, {biasLeft, figureTop}, samplesLeft - itemGap - biasLeft, biasValue, figureStyle.font(),
             ZEL::inkMid.resolve(view));
    // The memory type takes whatever width remains before the bias, floored at zero.
    drawText(painter, {left, centredTop(row, typeStyle)}, std::max<qreal>(0, biasLeft - itemGap - left),
             model::capitalizedWords(bias.memoryType), typeStyle.font(), ZEL::ink.resolve(view));
    paintClosingHairline(painter, row, view);
}

} // namespace olvane::pages
