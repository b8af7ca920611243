/*
 * Builds the list models for tenants, members, API keys, key logs, profiles and traits. Each model
 * gets a lambda for the record's id and one for a comma-joined text summary. Per-type delegates
 * paint the rows: each reads its record straight from the RecordListModel behind the index and
 * draws text and capsule badges with shared helpers. Delegates that derive from ActionRowDelegate
 * fit their text to the left of actionsLeft and call paintActions for the row's buttons. Pickable
 * rows highlight the row whose Qt::UserRole data equals m_selectedId. Callbacks passed to the
 * member, key and trait delegates disable buttons for records the callback reports as busy.
 */
#include "pages/team/TeamRows.h"

#include "pages/team/TeamFormat.h"
#include "ui/Painting.h"
#include "ui/SmallViews.h"
#include "ui/TextRoles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
using ui::RowAction;

namespace {

constexpr ui::TextStyle nameStyle{12};
constexpr ui::TextStyle pickedNameStyle{12, QFont::Medium};
constexpr ui::TextStyle memberStyle{13, QFont::Medium};
constexpr ui::TextStyle monoSmall{10, QFont::Normal, true};
constexpr ui::TextStyle monoTiny{9, QFont::Normal, true};
constexpr ui::TextStyle badgeStyle{9};
constexpr ui::TextStyle profileIdStyle{12, QFont::Normal, true};
constexpr ui::TextStyle pickedProfileIdStyle{12, QFont::Medium, true};

template<typename Record>
const Record &recordOf(const QModelIndex &index)
{
    // The index must come from a RecordListModel of this same record type; the static_cast checks
    // nothing.
    return static_cast<const ui::RecordListModel<Record> *>(index.model())->recordAt(index.row());
}

// A capsule badge starting at x, centred on cy; returns its width.
qreal paintBadge(QPainter &painter, qreal x, qreal cy, const QString &text, const QFont &font, const QColor &fill,
                 const QColor &ink, qreal inset = 4)
{
    const QFontMetricsF metrics(font);
    // Example: text 60 points wide with the default inset of 4 gives a badge 68 wide. The height
    // is the line height plus 2, and a corner radius of half the height rounds both ends into a
    // capsule.
    const qreal width = metrics.horizontalAdvance(text) + 2 * inset;
    const qreal height = metrics.height() + 2;
    const QRectF rect(x, cy - height / 2, width, height);
    // The painter is not saved or restored, so this pen, brush, font and hint carry over to what
    // the row draws next.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, height / 2, height / 2);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(rect, Qt::AlignCenter, text);
    return width;
}

qreal lineHeight(const ui::TextStyle &style)
{
    // Height of one line in the style's font, used below to stack and centre lines of text.
    return QFontMetricsF(style.font()).height();
}

} // namespace

TenantListModel *newTenantListModel(QObject *parent)
{
    // Tenants are keyed by id, and their summary reads "name, slug".
    return new TenantListModel([](const model::Tenant &t) { return t.id; },
                               [](const model::Tenant &t) { return t.name + u", "_s + t.slug; }, parent);
}

MemberListModel *newMemberListModel(QObject *parent)
{
    return new MemberListModel([](const model::TenantMember &m) { return m.id; },
                               [](const model::TenantMember &m) {
                                   // The summary uses the role's label and the plural-aware key
                                   // count, for example "u1, Admin, 2 active keys".
                                   return m.userId + u", "_s + team::memberRoleLabel(m.role) + u", "_s
                                       + team::activeKeysText(m.activeKeys);
                               },
                               parent);
}

KeyListModel *newKeyListModel(QObject *parent)
{
    return new KeyListModel([](const model::ApiKeyMetadata &k) { return k.id; },
                            [](const model::ApiKeyMetadata &k) {
                                // Inactive keys append ", Revoked"; active ones add nothing.
                                return k.name + u", "_s + k.prefix + u"…, "_s + k.role
                                    + (k.isActive ? QString() : u", Revoked"_s);
                            },
                            parent);
}

KeyLogListModel *newKeyLogListModel(QObject *parent)
{
    return new KeyLogListModel([](const model::ApiKeyLogEntry &e) { return e.id; },
                               [](const model::ApiKeyLogEntry &e) { return e.method + u' ' + e.endpoint; }, parent);
}

ProfileListModel *newProfileListModel(QObject *parent)
{
    // Profiles are keyed by userId, since the lambda reads no other id.
    return new ProfileListModel([](const model::UserProfile &p) { return p.userId; },
                                [](const model::UserProfile &p) {
                                    return p.userId + u", "_s + team::plainCount(p.sessionCount) + u" sessions"_s;
                                },
                                parent);
}

TraitListModel *newTraitListModel(QObject *parent)
{
    return new TraitListModel([](const model::UserTrait &t) { return t.id; },
                              [](const model::UserTrait &t) { return t.key + u": "_s + t.value; }, parent);
}

// Pickable rows

bool PickableRowDelegate::isSelected(const QModelIndex &index) const
{
    // A null selection id matches no row, so clearing the selection to a null string unhighlights
    // every row.
    return !m_selectedId.isNull() && index.data(Qt::UserRole).toString() == m_selectedId;
}

void PickableRowDelegate::paintPicked(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!isSelected(index))
        return;
    // Inset by a quarter point, so the half-point border stroked on it stays inside the row's
    // rect.
    const QRectF rect = QRectF(option.rect).adjusted(0.25, 0.25, -0.25, -0.25);
    painter.fillRect(rect, ZEL::selectedRowBg.resolve(option.widget));
    ui::strokeBorder(painter, rect, ZEL::runBlue.resolve(option.widget, 0.45), 0.5);
}

TenantRowDelegate::TenantRowDelegate(QObject *parent)
    : PickableRowDelegate(44, 0, parent)
{
    setDividers(false);
}

void TenantRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto &tenant = recordOf<model::Tenant>(index);
    const QWidget *view = option.widget;
    paintPicked(painter, option, index);
    // Insets of 12 points on each side. The dot's centre is 3 points in with a radius of 3, and
    // the text starts 16 points in.
    const QRectF rect = QRectF(option.rect).adjusted(12, 0, -12, 0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ZEL::inkMid.resolve(view));
    painter.drawEllipse(QPointF(rect.left() + 3, rect.center().y()), 3, 3);
    const qreal x = rect.left() + 16;
    const qreal width = rect.right() - x;
    const auto &style = isSelected(index) ? pickedNameStyle : nameStyle;
    // Centres the two-line block vertically: the name line, a 2-point gap, then the slug line. The
    // name style changes with selection, so its line height is measured for the style in use.
    const qreal top = rect.center().y() - (lineHeight(style) + 2 + lineHeight(monoSmall)) / 2;
    drawText(painter, {x, top}, width, tenant.name, style.font(), ZEL::inkSoft.resolve(view));
    drawText(painter, {x, top + lineHeight(style) + 2}, width, tenant.slug, monoSmall.font(), ZEL::inkMid.resolve(view));
}

// Members

MemberRowDelegate::MemberRowDelegate(std::function<bool(const QString &)> busy, QObject *parent)
    : ui::ActionRowDelegate(50, 12, parent)
    , m_busy(std::move(busy))
{
}

QList<RowAction> MemberRowDelegate::actions(const QModelIndex &index) const
{
    const auto &member = recordOf<model::TenantMember>(index);
    // A missing callback counts as not busy. Busy is checked by userId, and a busy member greys
    // out all three actions together.
    const bool busy = m_busy && m_busy(member.userId);
    // The role action shows the member's current role label with a chevron, so the button doubles
    // as the role display.
    return {
        {u"role"_s, team::memberRoleLabel(member.role), u"chevron.down"_s, ZEL::inkSoft, !busy, u"Change Role…"_s},
        {u"mint"_s, u"Mint key"_s, {}, ZEL::inkSoft, !busy},
        {u"remove"_s, u"Remove"_s, {}, ZEL::errorRed, !busy},
    };
}

void MemberRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto &member = recordOf<model::TenantMember>(index);
    const QWidget *view = option.widget;
    const QRectF rect = QRectF(option.rect).adjusted(12, 8, -12, -8);
    // The text may use the width up to 12 points before the start of the action area.
    const qreal right = actionsLeft(option.rect, index) - 12;
    drawText(painter, rect.topLeft(), right - rect.left(), member.userId, memberStyle.font(), ZEL::ink.resolve(view));
    // cy is the centre of the second line: the top, the member line, a 2-point gap, half a badge
    // line, plus 1.
    const qreal cy = rect.top() + lineHeight(memberStyle) + 2 + lineHeight(badgeStyle) / 2 + 1;
    const qreal badge = paintBadge(painter, rect.left(), cy, member.apiKeyRole, badgeStyle.font(),
                                   ZEL::bgPill.resolve(view), ZEL::inkSoft.resolve(view));
    // The key count starts 6 points after the badge's right edge.
    const qreal countX = rect.left() + badge + 6;
    drawText(painter, {countX, cy - lineHeight(badgeStyle) / 2}, right - countX, team::activeKeysText(member.activeKeys),
             badgeStyle.font(), ZEL::inkMid.resolve(view));
    // The actions are painted first, so the frame below lands on top of the role action.
    paintActions(painter, option, index);
    // The role choice reads as a drop-down: a hairline box around its label.
    const QRectF role = actionRects(option.rect, index).first().adjusted(-6, -1, 6, 1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ZEL::hairline.resolve(view), 1));
    painter.drawRoundedRect(role, 4, 4);
}

// Keys

KeyRowDelegate::KeyRowDelegate(std::function<bool(const QString &)> revoking, QObject *parent)
    : ui::ActionRowDelegate(50, 12, parent)
    , m_revoking(std::move(revoking))
{
}

QList<RowAction> KeyRowDelegate::actions(const QModelIndex &index) const
{
    const auto &key = recordOf<model::ApiKeyMetadata>(index);
    // Revoking is checked by the key's id, not by its user.
    const bool revoking = m_revoking && m_revoking(key.id);
    return {
        {u"logs"_s, u"Logs"_s, {}, ZEL::inkSoft, true},
        {u"revoke"_s, u"Revoke"_s, {}, ZEL::errorRed, key.isActive && !revoking},
    };
}

void KeyRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto &key = recordOf<model::ApiKeyMetadata>(index);
    const QWidget *view = option.widget;
    // Unlike pickable rows, this fills the selection with no border and compares key.id directly.
    if (!m_selectedId.isNull() && key.id == m_selectedId)
        painter.fillRect(option.rect, ZEL::selectedRowBg.resolve(view));
    const QRectF rect = QRectF(option.rect).adjusted(12, 8, -12, -8);
    qreal right = actionsLeft(option.rect, index) - 12;
    // A revoked key gets a "Revoked" label just left of the actions, and the text area shrinks by
    // the label's width plus 10.
    if (!key.isActive) {
        const QFont font = badgeStyle.font();
        const qreal width = QFontMetricsF(font).horizontalAdvance(u"Revoked"_s);
        painter.setFont(font);
        painter.setPen(ZEL::errorRed.resolve(view));
        painter.drawText(QRectF(right - width, option.rect.top(), width, option.rect.height()), Qt::AlignVCenter,
                         u"Revoked"_s);
        right -= width + 10;
    }
    drawText(painter, rect.topLeft(), right - rect.left(), key.name, nameStyle.font(), ZEL::ink.resolve(view));
    // Same stacking as the member row: the name line, a 2-point gap, then the centre of the
    // monospace line.
    const qreal cy = rect.top() + lineHeight(nameStyle) + 2 + lineHeight(monoSmall) / 2 + 1;
    qreal x = rect.left();
    const QString prefix = key.prefix + u"…"_s;
    // The prefix width is capped at the room left before right. A long prefix is cut short, and
    // the badges start 6 points after the cut.
    const qreal prefixWidth = std::min(QFontMetricsF(monoSmall.font()).horizontalAdvance(prefix), right - x);
    drawText(painter, {x, cy - lineHeight(monoSmall) / 2}, prefixWidth + 1, prefix, monoSmall.font(), ZEL::inkMid.resolve(view));
    x += prefixWidth + 6;
    // paintBadge returns the badge width; 6 more points separate the role badge from the user
    // badge.
    x += paintBadge(painter, x, cy, key.role, badgeStyle.font(), ZEL::bgPill.resolve(view), ZEL::inkSoft.resolve(view)) + 6;
    // The user badge shows only for a key tied to a non-empty user id.
    if (key.userId && !key.userId->isEmpty())
        paintBadge(painter, x, cy, u"👤 "_s + *key.userId, badgeStyle.font(), ZEL::runBlue.resolve(view, 0.15),
                   ZEL::runBlue.resolve(view));
    paintActions(painter, option, index);
}

KeyLogRowDelegate::KeyLogRowDelegate(QObject *parent)
    : ui::ActionRowDelegate(28, 12, parent)
{
}

void KeyLogRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto &entry = recordOf<model::ApiKeyLogEntry>(index);
    const QWidget *view = option.widget;
    const QRectF rect = QRectF(option.rect).adjusted(12, 0, -12, 0);
    // The age is recomputed against the current time at each paint.
    const QString age = ui::relativeTimeLabel(entry.timestamp, ui::RelativeTimeText::now());
    const QFont ageFont = badgeStyle.font();
    const qreal ageWidth = QFontMetricsF(ageFont).horizontalAdvance(age);
    painter.setFont(ageFont);
    painter.setPen(ZEL::inkMid.resolve(view));
    painter.drawText(QRectF(rect.right() - ageWidth, rect.top(), ageWidth, rect.height()), Qt::AlignVCenter, age);
    // The method column is always as wide as "DELETE" plus 8, so endpoints line up whatever method
    // each row shows.
    const qreal methodWidth = QFontMetricsF(monoTiny.font()).horizontalAdvance(u"DELETE"_s) + 8;
    drawText(painter, {rect.left(), rect.center().y() - lineHeight(monoTiny) / 2}, methodWidth, entry.method,
             monoTiny.font(), ZEL::inkMid.resolve(view));
    const qreal x = rect.left() + methodWidth;
    // The endpoint's width stops 12 points before the right-aligned age text.
    drawText(painter, {x, rect.center().y() - lineHeight(monoSmall) / 2}, rect.right() - ageWidth - 12 - x, entry.endpoint,
             monoSmall.font(), ZEL::inkSoft.resolve(view));
    paintActions(painter, option, index);
}

// Profiles

ProfileRowDelegate::ProfileRowDelegate(QObject *parent)
    : PickableRowDelegate(44, 0, parent)
{
    setDividers(false);
}

void ProfileRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto &profile = recordOf<model::UserProfile>(index);
    const QWidget *view = option.widget;
    paintPicked(painter, option, index);
    const QRectF rect = QRectF(option.rect).adjusted(10, 0, -10, 0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ZEL::runBlue.resolve(view, 0.8));
    // A 7-point dot, centred on the row's middle line.
    painter.drawEllipse(QRectF(rect.left(), rect.center().y() - 3.5, 7, 7));

    const QString sessions = team::plainCount(profile.sessionCount);
    const QFontMetricsF countMetrics(monoSmall.font());
    // The capsule is the count's width plus 5 points on each side, and 4 points taller than the
    // line. For example, a count 14 points wide gives a capsule 24 wide.
    const qreal capsuleWidth = countMetrics.horizontalAdvance(sessions) + 10;
    const QRectF capsule(rect.right() - capsuleWidth, rect.center().y() - (countMetrics.height() + 4) / 2, capsuleWidth,
                         countMetrics.height() + 4);
    painter.setBrush(ZEL::bgPill.resolve(view));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setFont(monoSmall.font());
    painter.setPen(ZEL::inkMid.resolve(view));
    painter.drawText(capsule, Qt::AlignCenter, sessions);

    // The text starts 17 points in: the 7-point dot plus a 10-point gap.
    const qreal x = rect.left() + 17;
    const qreal right = capsule.left() - 10;
    const auto &idStyle = isSelected(index) ? pickedProfileIdStyle : profileIdStyle;
    const qreal top = rect.center().y() - (lineHeight(idStyle) + 2 + lineHeight(monoTiny)) / 2;
    drawText(painter, {x, top}, right - x, profile.userId, idStyle.font(), ZEL::inkSoft.resolve(view));
    const qreal previewTop = top + lineHeight(idStyle) + 2;
    const team::TraitPreview preview = team::traitPreview(profile);
    // A profile without traits shows a faint "no traits yet" line instead of items.
    if (preview.items.isEmpty()) {
        drawText(painter, {x, previewTop}, right - x, u"no traits yet"_s, monoTiny.font(), ZEL::inkGhost.resolve(view));
        return;
    }
    const QFontMetricsF tiny(monoTiny.font());
    const qreal moreWidth = preview.more.isEmpty() ? 0 : tiny.horizontalAdvance(preview.more) + 5;
    qreal itemX = x;
    // Splits the room evenly: take away the "+n" width and the 5-point gaps between items, then
    // divide by the item count, which is at least 1 here. Example: 200 points, two items and a
    // "+3" 15 points wide give moreWidth 20, so each item gets (200 − 20 − 5) / 2 = 87.5.
    const qreal itemRoom = (right - x - moreWidth - 5 * (preview.items.size() - 1)) / preview.items.size();
    for (const QString &item : preview.items) {
        // A short item takes only its own width plus 1, so the next item or "+n" follows right
        // after it rather than at a fixed column.
        const qreal width = std::min(tiny.horizontalAdvance(item) + 1, itemRoom);
        drawText(painter, {itemX, previewTop}, width, item, monoTiny.font(), ZEL::inkMid.resolve(view));
        itemX += width + 5;
    }
    if (!preview.more.isEmpty())
        drawText(painter, {itemX, previewTop}, moreWidth, preview.more, monoTiny.font(), ZEL::inkGhost.resolve(view));
}

// Traits

TraitRowDelegate::TraitRowDelegate(std::function<bool(const QString &)> deleting, QObject *parent)
    : ui::ActionRowDelegate(46, 12, parent)
    , m_deleting(std::move(deleting))
{
}

qreal TraitRowDelegate::barFill(double confidence)
{
    // Zero or negative confidence gives no fill; confidence 0.5 fills half of barWidth.
    return confidence > 0 ? barWidth * confidence : 0;
}

QList<RowAction> TraitRowDelegate::actions(const QModelIndex &index) const
{
    const auto &trait = recordOf<model::UserTrait>(index);
    // One delete action with an icon and no label. The deleting callback is checked by the trait's
    // key, not its id.
    return {{u"delete"_s, {}, u"trash"_s, ZEL::errorRed, !(m_deleting && m_deleting(trait.key)), u"Delete"_s}};
}

void TraitRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto &trait = recordOf<model::UserTrait>(index);
    const QWidget *view = option.widget;
    const QRectF rect = QRectF(option.rect).adjusted(12, 0, -12, 0);
    const qreal right = actionsLeft(option.rect, index) - 12;
    const QString caption = trait.source + u" · "_s + QString::number(trait.confidence, 'f', 2);
    // The block is as wide as the wider of the bar and the caption text, and both are
    // right-aligned to right.
    const qreal captionWidth = std::max<qreal>(barWidth, QFontMetricsF(monoTiny.font()).horizontalAdvance(caption));
    const qreal blockLeft = right - captionWidth;
    // The block is a 4-point bar, a 4-point gap and the caption line, centred vertically. The
    // caption therefore starts 8 points below the block's top.
    const qreal blockTop = rect.center().y() - (4 + 4 + lineHeight(monoTiny)) / 2;
    const QRectF track(right - barWidth, blockTop, barWidth, 4);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ZEL::bgPill.resolve(view));
    painter.drawRoundedRect(track, 2, 2);
    // The fill is drawn only when positive, so no zero-width rounded rect is painted.
    if (const qreal fill = barFill(trait.confidence); fill > 0) {
        painter.setBrush(ZEL::runBlue.resolve(view));
        painter.drawRoundedRect(QRectF(track.left(), track.top(), fill, 4), 2, 2);
    }
    painter.setFont(monoTiny.font());
    painter.setPen(ZEL::inkMid.resolve(view));
    painter.drawText(QRectF(blockLeft, blockTop + 8, captionWidth, lineHeight(monoTiny)), Qt::AlignRight | Qt::AlignVCenter,
                     caption);

    // The key and value text stops 12 points before the bar and caption block.
    const qreal textRight = blockLeft - 12;
    // The key sits on top in the small monospace face and the value below it, with a 2-point gap,
    // centred as a pair.
    const qreal top = rect.center().y() - (lineHeight(monoTiny) + 2 + lineHeight(nameStyle)) / 2;
    drawText(painter, {rect.left(), top}, textRight - rect.left(), trait.key, monoTiny.font(), ZEL::inkGhost.resolve(view));
    drawText(painter, {rect.left(), top + lineHeight(monoTiny) + 2}, textRight - rect.left(), trait.value, nameStyle.font(),
             ZEL::inkSoft.resolve(view));
    paintActions(painter, option, index);
}

} // namespace olvane::pages
