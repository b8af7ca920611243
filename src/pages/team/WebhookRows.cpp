/*
 * Builds the webhook list's model and paints its rows. newWebhookListModel gives the model two
 * functions over each endpoint: one returns its id, the other its URL followed by its events
 * joined with commas. The delegate takes its row height, inset, hover buttons and menu from
 * ActionRowDelegate and adds only the two actions and the drawing. The drawing stacks the URL over
 * a line of event chips and the "Last:" caption, with the whole block centred vertically in the
 * row.
 */
#include "pages/team/WebhookRows.h"

#include "ui/SmallViews.h"
#include "ui/TextRoles.h"

#include <QFontMetricsF>
#include <QPainter>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;

namespace {

// Row geometry in points. The inset is kept on both sides of the text; while the row is hovered,
// the right inset is measured from where the action buttons begin.
constexpr int rowHeight = 64;
constexpr qreal inset = 16;
constexpr ui::TextStyle urlStyle{12, QFont::Normal, true};
constexpr ui::TextStyle chipStyle{9};
constexpr ui::TextStyle captionStyle = ui::TextRole::caption;
constexpr qreal chipPadX = 6;
constexpr qreal chipPadY = 2;
constexpr qreal chipGap = 8;
constexpr qreal lineGap = 6;

} // namespace

WebhookListModel *newWebhookListModel(QObject *parent)
{
    return new WebhookListModel([](const model::WebhookEndpoint &w) { return w.id; },
                                [](const model::WebhookEndpoint &w) { return w.url + u", "_s + w.events.join(u", "_s); },
                                parent);
}

WebhookRowDelegate::WebhookRowDelegate(QObject *parent)
    : ui::ActionRowDelegate(rowHeight, inset, parent)
{
}

QList<ui::RowAction> WebhookRowDelegate::actions(const QModelIndex &) const
{
    // The ids are the ones WebhooksView::onAction compares against. Only Test has a separate
    // wording in its last field; Delete leaves it empty.
    return {{testAction, u"Test"_s, {}, ZEL::ink, true, u"Send test event"_s},
            {deleteAction, u"Delete"_s, {}, ZEL::errorRed, true, {}}};
}

void WebhookRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The cast holds only while the delegate is set on a WebhookListModel, as the view sets it up.
    const auto &endpoint = static_cast<const WebhookListModel *>(index.model())->recordAt(index.row());
    const QWidget *view = option.widget;
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const QRectF row(option.rect);
    const qreal left = row.left() + inset;
    // While hovered, text stops one inset short of the action buttons, so neither the URL nor the
    // chips run under them.
    const qreal right = (hovered ? actionsLeft(row, index) : row.right()) - inset;

    const QFontMetricsF urlMetrics(urlStyle.font());
    const QFontMetricsF chipMetrics(chipStyle.font());
    const QFontMetricsF captionMetrics(captionStyle.font());
    const qreal chipHeight = chipMetrics.height() + 2 * chipPadY;
    // The block is the URL line, a gap, and the taller of a chip or a caption line. For example, a
    // 16 pt URL line, a 6 pt gap and a 15 pt chip give 37 pt, so its top sits 18.5 pt above the
    // row's centre.
    const qreal blockHeight = urlMetrics.height() + lineGap + std::max(chipHeight, captionMetrics.height());
    const qreal top = row.center().y() - blockHeight / 2;
    drawText(painter, {left, top}, right - left, endpoint.url, urlStyle.font(), ZEL::ink.resolve(view));

    // Event names as sent, unknown ones too; chips that do not fit are left out.
    const qreal lineCentre = top + urlMetrics.height() + lineGap + std::max(chipHeight, captionMetrics.height()) / 2;
    qreal x = left;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(chipStyle.font());
    for (const QString &event : endpoint.events) {
        const qreal width = chipMetrics.horizontalAdvance(event) + 2 * chipPadX;
        // Drawing stops at the first chip that overflows, so later events are dropped even when a
        // shorter one would still fit. x then marks where the caption may start.
        if (x + width > right)
            break;
        const QRectF chip(x, lineCentre - chipHeight / 2, width, chipHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ZEL::accentBlue.resolve(view, 0.15));
        // A corner radius of half the height gives the chip pill-shaped ends.
        painter.drawRoundedRect(chip, chipHeight / 2, chipHeight / 2);
        painter.setPen(ZEL::ink.resolve(view));
        painter.drawText(chip, Qt::AlignCenter, event);
        x += width + chipGap;
    }
    // The caption appears only when the endpoint has fired and space remains after the chips.
    if (endpoint.lastTriggeredAt && x < right) {
        const QString last = u"Last:"_s;
        const QColor mid = ZEL::inkMid.resolve(view);
        const qreal textTop = lineCentre - captionMetrics.height() / 2;
        drawText(painter, {x, textTop}, right - x, last, captionStyle.font(), mid);
        // A 4 pt gap separates the label from the age.
        x += captionMetrics.horizontalAdvance(last) + 4;
        if (x < right)
            drawText(painter, {x, textTop}, right - x,
                     ui::relativeTimeLabel(*endpoint.lastTriggeredAt, ui::RelativeTimeText::now()), captionStyle.font(), mid);
    }
    // The controls only while the pointer is over the row; the menu has them at any time.
    if (hovered)
        paintActions(painter, option, index);
    // A one-point hairline straddling the row's bottom edge separates neighbouring rows.
    painter.fillRect(QRectF(row.left(), row.bottom() - 0.5, row.width(), 1), ZEL::hairlineSoft.resolve(view));
}

} // namespace olvane::pages
