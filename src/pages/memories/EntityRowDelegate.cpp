/*
 * Paints the rows of the entities table and the cards of the who-knows-what board. Each delegate
 * fixes its row height once in the constructor from font metrics and returns it, with the list's
 * width, from sizeHint. The entity row lays its columns out from the right edge with the
 * EntityColumns widths the header also uses, reading selection, type, id and creation time from
 * EntityListModel roles. The card places its chips from the right and gives the name and summary
 * whatever width is left; tags and chips both go through paintTag.
 */
#include "pages/memories/EntityRowDelegate.h"

#include "pages/memories/EntityListModel.h"
#include "ui/FocusRing.h"
#include "ui/SmallViews.h"
#include "ui/TextRoles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;

namespace {

constexpr int paddingV = 8;
constexpr qreal dotSide = 6;
constexpr int dotGap = 8;
constexpr ui::TextStyle nameStyle{12};
constexpr ui::TextStyle selectedNameStyle{12, QFont::Medium};
constexpr ui::TextStyle monoStyle{10, QFont::Normal, true};
constexpr qreal tagPaddingH = 6;
constexpr qreal tagPaddingV = 2;
constexpr qreal tintOpacity = 0.14;
constexpr int cardGap = 12;
constexpr int summaryGap = 3;
constexpr int chipGap = 6;

void strokeRect(QPainter &painter, const QRectF &rect, const QColor &colour, qreal width)
{
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    // The rect is inset by half the pen width so the stroke lies inside it: a 1 pixel pen is inset
    // 0.5 on each side.
    painter.drawRect(rect.adjusted(width / 2, width / 2, -width / 2, -width / 2));
}

// A tinted tag: text in the colour on the colour at low opacity, square or capsule.
qreal paintTag(QPainter &painter, const QPointF &leftCentre, const QString &text, const QColor &colour, bool capsule)
{
    const QFont font = monoStyle.font();
    const QFontMetricsF metrics(font);
    // The tag is the text's advance plus 12 wide and the font height plus 4 tall, vertically
    // centred on leftCentre's y.
    const QRectF rect(leftCentre.x(), leftCentre.y() - (metrics.height() + 2 * tagPaddingV) / 2,
                      metrics.horizontalAdvance(text) + 2 * tagPaddingH, metrics.height() + 2 * tagPaddingV);
    QColor fill = colour;
    // The tint multiplies the colour's own alpha, so a half-transparent colour gives 0.5 × 0.14 =
    // 0.07.
    fill.setAlphaF(colour.alphaF() * tintOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    if (capsule)
        painter.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    else
        painter.drawRect(rect);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignCenter, text);
    return rect.width();
}

} // namespace

EntityRowDelegate::EntityRowDelegate(QObject *parent)
    : ui::RowDelegate(0, parent)
{
    setPaintsHover(false);
    const qreal tag = QFontMetricsF(monoStyle.font()).height() + 2 * tagPaddingV;
    // Example: a name height of 15.2 and a tag of 13 + 4 = 17 give ceil(16 + 17) = 33.
    m_height = int(std::ceil(2 * paddingV + std::max(QFontMetricsF(nameStyle.font()).height(), tag)));
}

QSize EntityRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {int(listRowWidth(option)), m_height};
}

ui::ZelToken EntityRowDelegate::typeColor(const QString &type)
{
    // Only whole lower-cased matches count: "Person" is blue, "persons" falls through to inkMid.
    const QString lower = type.toLower();
    if (lower == u"person"_s)
        return ZEL::runBlue;
    if (lower == u"project"_s)
        return ZEL::okGreen;
    if (lower == u"place"_s)
        return ZEL::warnAmber;
    if (lower == u"concept"_s)
        return ZEL::vizPurple;
    return ZEL::inkMid;
}

QString EntityRowDelegate::shortId(const QString &id)
{
    return id.left(8);
}

void EntityRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *view = option.widget;
    const QRectF rect(option.rect);
    const bool selected = index.data(EntityListModel::SelectedRole).toBool();
    const bool anySelected = index.data(EntityListModel::AnySelectedRole).toBool();
    painter.setRenderHint(QPainter::Antialiasing);
    // Other rows lose their faint fill while any row is highlighted, so the highlighted one stands
    // out.
    if (selected)
        painter.fillRect(rect, ZEL::selectedRowBg.resolve(view));
    else if (!anySelected)
        painter.fillRect(rect, ZEL::bgSurface.resolve(view, 0.4));
    if (selected)
        strokeRect(painter, rect, ZEL::runBlue.resolve(view, 0.5), 1);
    else
        strokeRect(painter, rect, ZEL::hairlineSoft.resolve(view), 0.6);

    using namespace EntityColumns;
    // Columns are placed from the right. Example for a row spanning 0 to 600: left 10, right 590,
    // created at 490, id at 368, type at 236, and the name ends at 224.
    const qreal left = rect.left() + paddingH;
    const qreal right = rect.right() - paddingH;
    const qreal createdLeft = right - created;
    const qreal idLeft = createdLeft - spacing - id;
    const qreal typeLeft = idLeft - spacing - type;
    const qreal nameRight = typeLeft - spacing;
    const qreal midY = rect.center().y();
    const QString entityType = index.data(EntityListModel::TypeRole).toString();
    const QColor colour = typeColor(entityType).resolve(view);

    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(left + dotSide / 2, midY), dotSide / 2, dotSide / 2);
    const QFont nameFont = (selected ? selectedNameStyle : nameStyle).font();
    const qreal nameLeft = left + dotSide + dotGap;
    // The name's width is clamped at 0 so a very narrow row draws nothing rather than a negative
    // width.
    drawText(painter, QPointF(nameLeft, midY - QFontMetricsF(nameFont).height() / 2), std::max<qreal>(0, nameRight - nameLeft),
             index.data(Qt::DisplayRole).toString(), nameFont, ZEL::inkSoft.resolve(view));

    painter.save();
    // The clip keeps a long type tag from running into the id column.
    painter.setClipRect(QRectF(typeLeft, rect.top(), type, rect.height()));
    paintTag(painter, QPointF(typeLeft, midY), entityType, colour, false);
    painter.restore();

    const QFont mono = monoStyle.font();
    const qreal monoTop = midY - QFontMetricsF(mono).height() / 2;
    drawText(painter, QPointF(idLeft, monoTop), id, shortId(index.data(EntityListModel::IdRole).toString()), mono,
             ZEL::inkMid.resolve(view));
    const QString age = ui::relativeTimeLabel(index.data(EntityListModel::CreatedAtRole).toString(), ui::RelativeTimeText::now());
    // The age is measured plus one and capped at the created column's 100, then drawn from right
    // minus that width so it ends at the right edge.
    const qreal ageWidth = std::min<qreal>(created, QFontMetricsF(mono).horizontalAdvance(age) + 1);
    drawText(painter, QPointF(right - ageWidth, monoTop), ageWidth, age, mono, ZEL::inkMid.resolve(view));

    if (option.state & QStyle::State_HasFocus)
        ui::paintFocusRing(painter, rect, view);
}

ExpertiseCardDelegate::ExpertiseCardDelegate(QObject *parent)
    : ui::RowDelegate(0, parent)
{
    setPaintsHover(false);
    // The card's height stacks the medium-weight name, a 3 pixel gap and the mono summary inside 8
    // pixels of padding above and below.
    m_height = int(std::ceil(2 * paddingV + QFontMetricsF(selectedNameStyle.font()).height() + summaryGap
                             + QFontMetricsF(monoStyle.font()).height()));
}

QSize ExpertiseCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {int(listRowWidth(option)), m_height};
}

void ExpertiseCardDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *view = option.widget;
    const QRectF rect(option.rect);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, ZEL::bgSurface.resolve(view, 0.4));
    strokeRect(painter, rect, ZEL::hairlineSoft.resolve(view), 0.6);

    const qreal left = rect.left() + EntityColumns::paddingH;
    qreal chipsLeft = rect.right() - EntityColumns::paddingH;
    const QStringList chips = index.data(ExpertiseListModel::ChipsRole).toStringList();
    const QVariantList attributed = index.data(ExpertiseListModel::AttributedRole).toList();
    const QFontMetricsF mono(monoStyle.font());
    QList<qreal> widths;
    for (const QString &chip : chips)
        widths.append(mono.horizontalAdvance(chip) + 2 * tagPaddingH);
    for (qreal width : widths)
        chipsLeft -= width;
    // Example: chips 50 and 40 wide take 90 + 6 = 96, ending at right minus paddingH; with no
    // chips nothing is subtracted.
    chipsLeft -= chipGap * std::max<qsizetype>(0, chips.size() - 1);
    qreal x = chipsLeft;
    for (int i = 0; i < chips.size(); ++i) {
        // value() gives false past the list's end, so a chip without a flag is drawn unattributed.
        const QColor colour = (attributed.value(i).toBool() ? ZEL::runBlue : ZEL::inkMid).resolve(view);
        x += paintTag(painter, QPointF(x, rect.center().y()), chips.at(i), colour, true) + chipGap;
    }

    // The name and summary stop a cardGap short of the first chip; the width is clamped at 0 when
    // chips fill the card.
    const qreal textWidth = std::max<qreal>(0, chipsLeft - cardGap - left);
    const QFont nameFont = selectedNameStyle.font();
    const qreal nameHeight = QFontMetricsF(nameFont).height();
    // Centres the name-plus-summary block vertically in the card.
    const qreal top = rect.center().y() - (nameHeight + summaryGap + mono.height()) / 2;
    drawText(painter, QPointF(left, top), textWidth, index.data(Qt::DisplayRole).toString(), nameFont, ZEL::inkSoft.resolve(view));
    drawText(painter, QPointF(left, top + nameHeight + summaryGap), textWidth,
             index.data(ExpertiseListModel::SummaryRole).toString(), monoStyle.font(), ZEL::inkMid.resolve(view));
}

} // namespace olvane::pages
