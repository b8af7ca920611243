/*
 * Sizes and paints the rows of the gateway list from GatewayTurnModel's roles. A footer row shows
 * "Load more" or a spinner at m_spinnerPhase, and any other row shows a turn's badge, message,
 * model, cost and date. Heights depend only on the row kind and the font metrics, so sizeHint
 * measures no row text. The selected fill follows SelectedRole, not the view's selection, and
 * hover is drawn here at 0.6 opacity.
 */
#include "pages/operations/GatewayTurnDelegate.h"

#include "pages/operations/GatewayTurnFormat.h"
#include "pages/operations/GatewayTurnModel.h"
#include "ui/FocusRing.h"
#include "ui/LoadState.h"
#include "ui/Symbols.h"
#include "ui/TextRoles.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;

namespace {

constexpr int rowSideInset = 10;
constexpr int rowVerticalInset = 6 + 4; // the list's inset and the row's own
constexpr qreal badgeColumn = 14;
constexpr qreal badgeSize = 11;
constexpr qreal badgeGap = 10;
constexpr qreal lineGap = 3;
constexpr qreal metaGap = 6;
constexpr int separator = 1;
constexpr int footerInset = 10;
constexpr qreal footerSpinner = 12;
constexpr qreal hoverOpacity = 0.6;

QFont messageFont()
{
    return ui::TextRole::body.font();
}

QFont metaFont()
{
    return ui::TextRole::monoCaption.font();
}

} // namespace

GatewayTurnDelegate::GatewayTurnDelegate(QObject *parent)
    : RowDelegate(turnRowHeight(), parent)
{
    // The row's own hover fill is fainter than the kit's, and the highlight follows the selected record.
    setPaintsHover(false);
}

int GatewayTurnDelegate::turnRowHeight()
{
    // With a body line of 17 and a mono caption of 14: 17 + 3 + 14 = 34, plus 2 × 10 insets and
    // the 1-pixel separator gives 55.
    const qreal lines = QFontMetricsF(messageFont()).height() + lineGap + QFontMetricsF(metaFont()).height();
    return int(std::ceil(lines)) + 2 * rowVerticalInset + separator;
}

int GatewayTurnDelegate::footerHeight()
{
    // A body line of 17 gives a footer 37 pixels tall.
    return int(std::ceil(QFontMetricsF(messageFont()).height())) + 2 * footerInset;
}

QSize GatewayTurnDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = int(listRowWidth(option));
    // Only the height differs by kind; the width comes from the list.
    return {width, index.data(GatewayTurnModel::FooterRole).toBool() ? footerHeight() : turnRowHeight()};
}

void GatewayTurnDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.data(GatewayTurnModel::FooterRole).toBool())
        paintFooter(painter, option, index.data(GatewayTurnModel::LoadingRole).toBool());
    else
        paintTurn(painter, option, index);
    // The ring sits one pixel inside the row, on turns and on the footer alike.
    if (option.state & QStyle::State_HasFocus)
        ui::paintFocusRing(painter, QRectF(option.rect).adjusted(1, 1, -1, -1), option.widget);
}

void GatewayTurnDelegate::paintTurn(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *widget = option.widget;
    const QRect rect = option.rect;
    // The fills stop above the separator pixel, so it always shows.
    const QRect body = rect.adjusted(0, 0, 0, -separator);
    // The selected fill takes precedence, so a hovered selected row shows no hover.
    if (index.data(GatewayTurnModel::SelectedRole).toBool())
        painter.fillRect(body, ZEL::selectedRowBg.resolve(widget));
    else if (option.state & QStyle::State_MouseOver)
        painter.fillRect(body, ZEL::bgPill.resolve(widget, hoverOpacity));
    // bottom() - 1 + 1 is bottom(): the separator is the row's last pixel line.
    painter.fillRect(QRect(rect.left(), rect.bottom() - separator + 1, rect.width(), separator), ZEL::hairlineSoft.resolve(widget));

    const QRectF content = QRectF(body).adjusted(rowSideInset, rowVerticalInset, -rowSideInset, -rowVerticalInset);
    const QFont message = messageFont();
    const QFont meta = metaFont();
    const QFontMetricsF messageMetrics(message);
    const QFontMetricsF metaMetrics(meta);

    // An unrated turn keeps this dotted circle in ghost ink.
    QString symbol = u"circle.dotted"_s;
    QColor tint = ZEL::inkGhost.resolve(widget);
    // The role holds the enum as an int, as GatewayTurnModel stores it.
    switch (TurnFormat::Badge(index.data(GatewayTurnModel::BadgeRole).toInt())) {
    case TurnFormat::Badge::up:
        symbol = u"hand.thumbsup.fill"_s;
        tint = ZEL::okGreen.resolve(widget);
        break;
    case TurnFormat::Badge::down:
        symbol = u"hand.thumbsdown.fill"_s;
        tint = ZEL::errorRed.resolve(widget);
        break;
    case TurnFormat::Badge::unrated: break;
    }
    // Top-aligned with the message line.
    const qreal badgeTop = content.top() + (messageMetrics.height() - badgeSize) / 2;
    // The badge is centred in its 14-wide column, (14 − 11) / 2 = 1.5 from the content's left.
    ui::Symbols::paint(&painter, QRectF(content.left() + (badgeColumn - badgeSize) / 2, badgeTop, badgeSize, badgeSize), symbol, tint);

    // Text starts 14 + 10 = 24 past the content's left edge.
    const qreal left = content.left() + badgeColumn + badgeGap;
    const qreal width = content.right() - left;
    drawText(painter, QPointF(left, content.top()), width, index.data(GatewayTurnModel::MessageRole).toString(), message,
             ZEL::ink.resolve(widget));

    const qreal metaTop = content.top() + messageMetrics.height() + lineGap;
    const QString date = index.data(GatewayTurnModel::DateRole).toString();
    const qreal dateWidth = date.isEmpty() ? 0 : metaMetrics.horizontalAdvance(date);
    // The date is right-aligned; the extra pixel keeps fractional widths from clipping it.
    if (!date.isEmpty())
        drawText(painter, QPointF(content.right() - dateWidth, metaTop), dateWidth + 1, date, meta, ZEL::inkGhost.resolve(widget));
    // Room for model and cost: 200 wide with a 70-wide date leaves 200 − 76 = 124.
    const qreal metaRoom = width - (date.isEmpty() ? 0 : dateWidth + metaGap);
    const QString modelName = index.data(GatewayTurnModel::ModelRole).toString();
    const QString cost = index.data(GatewayTurnModel::CostRole).toString();
    const QColor mid = ZEL::inkMid.resolve(widget);
    // The model takes at most that room. A 90-wide model puts cost at left + 96 with 124 − 96 = 28
    // left for it.
    const qreal modelWidth = std::min(metaRoom, metaMetrics.horizontalAdvance(modelName));
    drawText(painter, QPointF(left, metaTop), modelWidth + 1, modelName, meta, mid);
    if (!cost.isEmpty()) {
        const qreal costLeft = left + modelWidth + metaGap;
        // Clamped to 0 when the model fills the room.
        drawText(painter, QPointF(costLeft, metaTop), std::max<qreal>(0, left + metaRoom - costLeft), cost, meta, mid);
    }
}

void GatewayTurnDelegate::paintFooter(QPainter &painter, const QStyleOptionViewItem &option, bool loading) const
{
    const QWidget *widget = option.widget;
    const QRectF rect(option.rect);
    if (option.state & QStyle::State_MouseOver)
        painter.fillRect(rect, ZEL::bgPill.resolve(widget, hoverOpacity));
    if (loading) {
        // A 12-pixel spinner centred in the footer.
        const QRectF spinner(rect.center().x() - footerSpinner / 2, rect.center().y() - footerSpinner / 2, footerSpinner, footerSpinner);
        ui::ZelSpinner::paintFrame(painter, spinner, ZEL::inkMid.resolve(widget), m_spinnerPhase);
        return;
    }
    painter.setFont(messageFont());
    painter.setPen(ZEL::inkMid.resolve(widget));
    painter.drawText(rect, Qt::AlignCenter, u"Load more"_s);
}

} // namespace olvane::pages
