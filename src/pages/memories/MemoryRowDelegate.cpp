/*
 * Sizes and paints the memory rows and the list's footer. sizeHint and paintRow both ask
 * contentLineCount for a row's text line count (one or two), so a row is painted with the same
 * line count its height was measured for. contentLineCount keeps each answer per text in
 * m_lineCounts, valid for one text width only. To decide, fitsOnOneLine adds up per-character
 * advances and shapes the whole string only when that sum is not decisive. Two-line texts are
 * wrapped by splitLines, whose result is cached by font, rounded width and content; the metadata
 * line is then laid out left to right against a right-aligned age.
 */
#include "pages/memories/MemoryRowDelegate.h"

#include "pages/memories/MemoryListModel.h"
#include "ui/FocusRing.h"
#include "ui/LoadState.h"
#include "ui/Painting.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/Symbols.h"
#include "ui/TextRoles.h"
#include "ui/Zel.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;

namespace {

// The row's own measures.
constexpr int paddingH = 10;
constexpr int paddingV = 8;
constexpr int columnGap = 6;  // between the text and the metadata line
constexpr int metaGap = 6;    // between the items of the metadata line
constexpr int glyphGap = 8;   // after the check circle
constexpr qreal checkPoints = 14;
constexpr qreal chipPaddingH = 4;
constexpr ui::TextStyle contentStyle{13};
constexpr ui::TextStyle openContentStyle{13, QFont::Medium};
constexpr ui::TextStyle footerStyle{12};
constexpr qreal spinnerSide = 12;
// Past this length a text never fits one line; it is not measured.
constexpr qsizetype longText = 2000;

// Side of the selection-mode check circle at 14 pt; textWidth and paintRow both use it, so the
// room taken from the text column equals the room the circle is painted in.
qreal checkSide()
{
    return ui::Symbols::sideForPointSize(checkPoints);
}

} // namespace

MemoryRowDelegate::MemoryRowDelegate(QObject *parent)
    : ui::RowDelegate(0, parent)
{
    // A row never gets the base delegate's hover paint; a -1 in every slot of m_advances marks it
    // as not measured yet, and fitsOnOneLine fills a slot on first use.
    setPaintsHover(false);
    m_advances.fill(-1);
    // Rounded up to whole pixels, so rowHeight adds whole lines; the regular (not the open,
    // Medium) content font sets the line height for every row.
    m_lineHeight = int(std::ceil(QFontMetricsF(contentFont(false)).lineSpacing()));
    // The metadata band is as tall as the tallest thing it can hold: the caption text plus 2, a
    // lifecycle badge sized for "generated", or a symbol glyph at the caption size.
    const qreal meta = QFontMetricsF(metaFont()).height();
    m_metaHeight = int(std::ceil(std::max({meta + 2, ui::LifecycleBadge::badgeSize(u"generated"_s).height(),
                                           ui::Symbols::sideForPointSize(metaFont().pointSizeF())})));
}

QFont MemoryRowDelegate::contentFont(bool open)
{
    return (open ? openContentStyle : contentStyle).font();
}

QFont MemoryRowDelegate::metaFont()
{
    return ui::TextRole::caption.font();
}

QString MemoryRowDelegate::authorChipText(const QString &author)
{
    // A person emoji and a space go before the name; paintRow measures and caps the chip on this
    // whole string, not on the bare name.
    return u"\U0001F464 "_s + author;
}

int MemoryRowDelegate::rowHeight(int contentLines) const
{
    // Padding, text lines, gap, metadata band, padding: with a line height of 17 and a band of 16,
    // two lines give 8 + 34 + 6 + 16 + 8 = 72.
    return paddingV + contentLines * m_lineHeight + columnGap + m_metaHeight + paddingV;
}

int MemoryRowDelegate::footerHeight() const
{
    // The footer's font height, rounded up, plus the vertical padding above and below.
    return int(std::ceil(QFontMetricsF(footerStyle.font()).height())) + 2 * paddingV;
}

void MemoryRowDelegate::paintFooter(QPainter &painter, const QStyleOptionViewItem &option, bool loading) const
{
    const QRectF rect(option.rect);
    const QColor colour = ZEL::inkMid.resolve(option.widget);
    // While a load runs only the 12 pt spinner is painted, centred in the row at the phase last
    // set by setSpinnerPhase; the "Load more" label is left out.
    if (loading) {
        const qreal side = spinnerSide;
        ui::ZelSpinner::paintFrame(painter, QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side),
                                   colour, m_spinnerPhase);
        return;
    }
    const QString text = tr("Load more");
    const QFont font = footerStyle.font();
    // The label is centred horizontally by its rounded-up advance and vertically by the footer
    // font's height.
    const qreal width = std::ceil(QFontMetricsF(font).horizontalAdvance(text));
    drawText(painter, QPointF(rect.center().x() - width / 2, rect.center().y() - QFontMetricsF(font).height() / 2), width,
             text, font, colour);
}

qreal MemoryRowDelegate::textWidth(qreal rowWidth, bool selectionMode) const
{
    // Row width less the inset and the padding on both sides, less the check circle and its gap in
    // selection mode; e.g. a 300 px row leaves 300 − 20 − 20 = 260. The floor of 1 keeps the width
    // positive in a very narrow row.
    qreal width = rowWidth - 2 * rowInset - 2 * paddingH;
    if (selectionMode)
        width -= checkSide() + glyphGap;
    return std::max<qreal>(width, 1);
}

QSize MemoryRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const qreal rowWidth = listRowWidth(option);
    if (index.data(MemoryListModel::FooterRole).toBool())
        return {int(rowWidth), footerHeight()};
    const bool selectionMode = index.data(MemoryListModel::SelectionModeRole).toBool();
    const int lines = contentLineCount(index.data(Qt::DisplayRole).toString(), rowWidth, selectionMode);
    return {int(rowWidth), rowHeight(lines)};
}

int MemoryRowDelegate::contentLineCount(const QString &content, qreal rowWidth, bool selectionMode) const
{
    const qreal width = textWidth(rowWidth, selectionMode);
    // The kept counts only hold for the width they were measured at, so any change of width, from
    // a resize or from entering or leaving selection mode, drops them all.
    if (width != m_lineCountWidth) {
        m_lineCounts.clear();
        m_lineCountWidth = width;
    }
    const auto kept = m_lineCounts.constFind(content);
    if (kept != m_lineCounts.cend())
        return *kept;
    // Text with a line break or of 2000 characters or more is set to two lines without measuring;
    // two is the most a row shows, so a count never goes higher.
    const bool oneLine = !content.contains(u'\n') && content.size() < longText && fitsOnOneLine(content, width);
    const quint8 lines = oneLine ? 1 : 2;
    m_lineCounts.insert(content, lines);
    return lines;
}

bool MemoryRowDelegate::fitsOnOneLine(const QString &content, qreal width) const
{
    // Only reached when the count is not kept yet, so this counts real measurements.
    ++m_measurements;
    // Sum kept advances of single characters; shape the whole text only when that is not
    // conclusive (characters outside the table, or a sum within kerning's reach of the width).
    static const QFontMetricsF metrics(contentFont(false));
    qreal sum = 0;
    bool exact = true;
    for (const QChar c : content) {
        const char16_t u = c.unicode();
        // The table covers code units below 0x2000 only; other characters, and combining marks
        // whose advance doesn't add up, leave the sum unreliable, so the whole string is shaped
        // instead.
        if (u >= m_advances.size() || c.category() == QChar::Mark_NonSpacing) {
            exact = false;
            break;
        }
        float &advance = m_advances[u];
        if (advance < 0)
            advance = float(metrics.horizontalAdvance(c));
        sum += advance;
        // Once the running sum is more than 5% over the width, kerning is assumed unable to bring
        // it back, and the text is two lines.
        if (sum > width * 1.05)
            return false;
    }
    // For a width of 200, a sum below 190 fits at once, and a sum from 190 up to 210 falls through
    // to shaping the whole text.
    if (exact && sum < width * 0.95)
        return true;
    return metrics.horizontalAdvance(content) <= width;
}

const MemoryRowDelegate::Lines &MemoryRowDelegate::splitLines(const QString &content, const QFont &font, qreal width) const
{
    // The key joins font, width rounded to whole pixels and content, with 0x1F between them, so
    // widths less than half a pixel apart share one entry.
    const QString key = font.key() + QChar(0x1F) + QString::number(qRound(width)) + QChar(0x1F) + content;
    // Entries live in a QCache of 400; paintRow uses the returned reference at once.
    if (const Lines *kept = m_lines.object(key))
        return *kept;
    QString prepared = content;
    // QTextLayout breaks at LineSeparator, and swapping one character for one keeps every index,
    // so textStart and textLength still point into content.
    prepared.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(prepared, font);
    QTextOption option;
    // A word wider than the line is broken inside the word rather than running past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    auto *lines = new Lines;
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (first.isValid()) {
        first.setLineWidth(width);
        // Trimmed of the spaces or break left at the wrap point.
        lines->first = content.mid(first.textStart(), first.textLength()).trimmed();
        QTextLine second = layout.createLine();
        if (second.isValid()) {
            second.setLineWidth(width);
            // The rest of the text on one line; the painter cuts it with an ellipsis.
            lines->second = content.mid(second.textStart()).replace(u'\n', u' ').trimmed();
        }
    }
    layout.endLayout();
    m_lines.insert(key, lines);
    return *lines;
}

void MemoryRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Without a MemoryListModel behind the index nothing is painted.
    const auto *model = qobject_cast<const MemoryListModel *>(index.model());
    if (!model)
        return;
    const QWidget *view = option.widget;
    const int row = index.row();
    // The footer is checked first, so memoryAt is only asked for memory rows.
    if (model->isFooter(row)) {
        paintFooter(painter, option, model->footerLoading());
        return;
    }
    const auto &memory = model->memoryAt(row);
    const bool open = model->isOpen(row);
    const bool selectionMode = model->selectionMode();
    // Inset by rowInset on both sides, the same inset textWidth takes off.
    const QRectF rect = QRectF(option.rect).adjusted(rowInset, 0, -rowInset, 0);

    // The memory open in the detail panel gets a tinted fill and a 45% blue outline.
    if (open) {
        painter.fillRect(rect, ZEL::selectedRowBg.resolve(view));
        ui::strokeBorder(painter, rect, ZEL::runBlue.resolve(view, 0.45));
    }

    qreal x = rect.left() + paddingH;
    if (selectionMode) {
        const bool checked = model->isChecked(row);
        const qreal side = checkSide();
        ui::Symbols::paint(&painter, QRectF(x, rect.center().y() - side / 2, side, side),
                           checked ? u"checkmark.circle.fill"_s : u"circle"_s,
                           (checked ? ZEL::runBlue : ZEL::inkGhost).resolve(view));
        x += side + glyphGap;
    }
    const qreal right = rect.right() - paddingH;
    const qreal width = std::max<qreal>(right - x, 1);

    // The text: one or two lines, as the row's height was measured.
    const QFont font = contentFont(open);
    const QColor ink = ZEL::inkSoft.resolve(view);
    qreal y = rect.top() + paddingV;
    // Counted with the same row width and selection mode as sizeHint, so the lines painted match
    // the height given. A single line is drawn from the whole content without splitting.
    const int lineCount = contentLineCount(memory.content, listRowWidth(option), selectionMode);
    if (lineCount == 1) {
        drawText(painter, QPointF(x, y), width, memory.content, font, ink);
    } else {
        // Split with the font actually painted, which is Medium for the open row.
        const Lines &lines = splitLines(memory.content, font, width);
        drawText(painter, QPointF(x, y), width, lines.first, font, ink);
        drawText(painter, QPointF(x, y + m_lineHeight), width, lines.second, font, ink);
    }
    // Moves y past the text lines and the gap, to the top of the metadata band.
    y += lineCount * m_lineHeight + columnGap;

    // The metadata line.
    const QFont meta = metaFont();
    const QFontMetricsF metrics(meta);
    // Each item is centred on the middle of the band; textTop places caption text so its height is
    // centred too.
    const qreal centre = y + m_metaHeight / 2.0;
    const qreal textTop = centre - metrics.height() / 2;

    const QSizeF badge = ui::LifecycleBadge::badgeSize(memory.lifecycle);
    ui::LifecycleBadge::paint(painter, QRectF(QPointF(x, centre - badge.height() / 2), badge), memory.lifecycle, view);
    x += badge.width() + metaGap;

    const QString age = ui::relativeTimeLabel(memory.createdAt, ui::RelativeTimeText::now());
    const qreal ageWidth = std::ceil(metrics.horizontalAdvance(age));
    // The age is right-aligned; its left edge is the limit for the type and the author chip.
    const qreal ageLeft = right - ageWidth;

    // The type gets no more than the room before the age; e.g. with x at 150 and the age starting
    // at 240, a 120 px type is given 90 px.
    const qreal typeWidth = std::min(std::ceil(metrics.horizontalAdvance(memory.memoryType)), std::max<qreal>(ageLeft - x, 1));
    drawText(painter, QPointF(x, textTop), typeWidth, memory.memoryType, meta, ZEL::inkMid.resolve(view));
    x += typeWidth + metaGap;

    if (memory.evergreen) {
        const qreal side = ui::Symbols::sideForPointSize(meta.pointSizeF());
        ui::Symbols::paint(&painter, QRectF(x, centre - side / 2, side, side), u"infinity"_s, ZEL::okGreen.resolve(view));
        x += side + metaGap;
    }

    const QString author = model->authorAt(row);
    if (!author.isEmpty()) {
        const QString chip = authorChipText(author);
        // The chip's text is capped so the chip and a gap still end before the age, never below 1
        // px.
        const qreal chipText = std::min(std::ceil(metrics.horizontalAdvance(chip)), std::max<qreal>(ageLeft - metaGap - x - 2 * chipPaddingH, 1));
        const QRectF chipRect(x, centre - metrics.height() / 2 - 1, chipText + 2 * chipPaddingH, metrics.height() + 2);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ZEL::runBlue.resolve(view, 0.15));
        // A radius of half the height gives the chip fully round ends.
        painter.drawRoundedRect(chipRect, chipRect.height() / 2, chipRect.height() / 2);
        drawText(painter, QPointF(x + chipPaddingH, textTop), chipText, chip, meta, ZEL::runBlue.resolve(view));
    }

    drawText(painter, QPointF(ageLeft, textTop), ageWidth, age, meta, ZEL::inkMid.resolve(view));

    // The row the keyboard is on.
    if ((option.state & QStyle::State_HasFocus) && view && view->hasFocus())
        ui::paintFocusRing(painter, rect, view);
}

} // namespace olvane::pages
