/*
 * A list model of the folder's model files and a delegate that paints each of them. The delegate
 * reads only through the model's roles: ActiveRole decides whether a row ends in the word "active"
 * or in a "Use" button, whose label rect comes from the base ActionRowDelegate and around which
 * paintRow draws the button's chrome. setFiles resets the whole list, while setActivePath only
 * signals ActiveRole on every row.
 */
#include "pages/operations/LocalModelRows.h"

#include "ui/Painting.h"
#include "ui/Symbols.h"
#include "ui/TextRoles.h"

#include <QFontMetricsF>
#include <QPainter>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;

namespace {

constexpr int rowHeight = 46;
// The left and right margin of every row; the active text and the button's outer edge line up on
// it.
constexpr qreal insetX = 14;
constexpr qreal buttonPadX = 10; // the small secondary button's inset around its label
constexpr qreal buttonPadY = 2;
constexpr qreal symbolGap = 10;
constexpr qreal lineGap = 1;
constexpr ui::TextStyle nameStyle{12};
constexpr ui::TextStyle sizeStyle = ui::TextRole::monoSmall;
constexpr ui::TextStyle activeStyle = ui::TextRole::monoCaption;

} // namespace

int LocalModelListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_files.size());
}

QVariant LocalModelListModel::data(const QModelIndex &index, int role) const
{
    // Rows outside the list are rejected before at() is reached.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LocalModelFile &file = m_files.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return file.name;
    case PathRole: return file.path;
    // A size that could not be read gives an empty string, not "0 bytes".
    case SizeTextRole: return file.size ? decimalFileSize(*file.size) : QString();
    // Plain string comparison: a path spelled another way, for example with "~" or a trailing
    // separator, is not the active one.
    case ActiveRole: return file.path == m_activePath;
    default: return {};
    }
}

QHash<int, QByteArray> LocalModelListModel::roleNames() const
{
    auto names = QAbstractListModel::roleNames();
    names.insert(PathRole, "path");
    names.insert(SizeTextRole, "sizeText");
    names.insert(ActiveRole, "active");
    return names;
}

void LocalModelListModel::setFiles(const QList<LocalModelFile> &files)
{
    // Equal lists skip the reset, so a reload of an unchanged folder leaves the view as it is; the
    // defaulted comparison also checks size, so a file that only grew still resets.
    if (files == m_files)
        return;
    beginResetModel();
    m_files = files;
    endResetModel();
}

void LocalModelListModel::setActivePath(const QString &path)
{
    if (path == m_activePath)
        return;
    m_activePath = path;
    // Every row is signalled because neither the old nor the new active row is tracked; an empty
    // list is skipped, since index(-1) would be invalid.
    if (!m_files.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_files.size()) - 1), {ActiveRole});
}

// The inset passed to the base adds buttonPadX because paintRow widens the label rect by
// buttonPadX on each side to draw the button.
LocalModelRowDelegate::LocalModelRowDelegate(QObject *parent)
    : ui::ActionRowDelegate(rowHeight, insetX + buttonPadX, parent)
{
    setDividers(false); // every row, the last one too, ends in its own rule
}

QList<ui::RowAction> LocalModelRowDelegate::actions(const QModelIndex &index) const
{
    // The active row has no actions, so paintRow draws "active" there and actionRects yields
    // nothing.
    if (index.data(LocalModelListModel::ActiveRole).toBool())
        return {};
    return {{useAction, u"Use"_s, {}, ZEL::inkSoft, true, u"Use this model"_s}};
}

void LocalModelRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *view = option.widget;
    const QRectF row(option.rect);
    const bool active = index.data(LocalModelListModel::ActiveRole).toBool();

    // right moves leftward as each trailing item is placed; the name and size get what is left.
    qreal right = row.right() - insetX;
    if (active) {
        const QString text = u"active"_s;
        const QFontMetricsF metrics(activeStyle.font());
        const qreal width = metrics.horizontalAdvance(text);
        right -= width;
        painter.setFont(activeStyle.font());
        painter.setPen(ZEL::okGreen.resolve(view));
        painter.drawText(QRectF(right, row.top(), width, row.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    } else {
        // The secondary button's chrome around the painted "Use" control.
        const QRectF label = actionRects(row, index).value(0);
        const QRectF button = label.adjusted(-buttonPadX, -buttonPadY, buttonPadX, buttonPadY);
        painter.fillRect(button, ZEL::bgPill.resolve(view));
        painter.setPen(QPen(ZEL::hairline.resolve(view), 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(button.adjusted(0.25, 0.25, -0.25, -0.25));
        paintActions(painter, option, index);
        // The label is painted after the chrome so it sits on top of the fill and frame.
        right = button.left();
    }
    right -= symbolGap;

    const qreal symbolSide = ui::Symbols::sideForPointSize(11);
    qreal left = row.left() + insetX;
    ui::Symbols::paint(&painter, QRectF(left, row.center().y() - symbolSide / 2, symbolSide, symbolSide), u"doc.zipper"_s,
                       ZEL::inkMid.resolve(view));
    left += symbolSide + symbolGap;

    const QFontMetricsF nameMetrics(nameStyle.font());
    const QFontMetricsF sizeMetrics(sizeStyle.font());
    // The name and size lines are centred as one block: half their combined height above the row's
    // middle.
    const qreal top = row.center().y() - (nameMetrics.height() + lineGap + sizeMetrics.height()) / 2;
    // Clamped at zero so a very narrow row gives no negative width.
    const qreal width = std::max<qreal>(0, right - left);
    drawText(painter, {left, top}, width, index.data(Qt::DisplayRole).toString(), nameStyle.font(), ZEL::ink.resolve(view));
    drawText(painter, {left, top + nameMetrics.height() + lineGap}, width, index.data(LocalModelListModel::SizeTextRole).toString(),
             sizeStyle.font(), ZEL::inkGhost.resolve(view));

    // Dividers were turned off in the constructor, so this rule is the only line between rows.
    ui::fillBottomRule(painter, option.rect, ZEL::hairlineSoft.resolve(view), 1.0);
}

} // namespace olvane::pages
