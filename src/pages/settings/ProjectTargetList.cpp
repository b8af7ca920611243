/*
 * Shows a list of project folders as painted rows, each with its path, its file names and a
 * "Remove" hotspot. ProjectTargetModel holds the targets and answers two roles: the folder for
 * DisplayRole and the joined file names for FilesRole. ProjectTargetDelegate paints each row from
 * those two roles and turns a left click on the hotspot into removeClicked. ProjectTargetListView
 * merges that signal and Delete or Backspace on the current row into one removeRequested signal
 * carrying the folder path. Nothing here removes a row itself: whoever answers the signal must
 * call setTargets with the new list.
 */
#include "pages/settings/ProjectTargetList.h"

#include "pages/settings/ProjectFilesSettings.h"
#include "ui/FocusRing.h"
#include "ui/Painting.h"
#include "ui/TextRoles.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace olvane::pages {

namespace {

// Each row is a 40 pixel panel plus a 4 pixel gap below it. The delegate is given the sum, 44, and
// both paintRow and removeRect take the gap off the bottom again.
constexpr int rowHeight = 40;
constexpr int rowGap = 4;
constexpr qreal paddingH = 10;
constexpr qreal paddingV = 6;
constexpr qreal lineGap = 1;
constexpr qreal borderWidth = 0.6;
constexpr qreal removeWidth = 56;

QFont pathFont()
{
    return ui::TextRole::monoCaption.font();
}

QFont filesFont()
{
    return ui::TextStyle{9}.font();
}

} // namespace

void ProjectTargetModel::setTargets(const QList<model::MaterializerTarget> &targets)
{
    // An identical list reported again leaves the model untouched, so the view keeps its current
    // row and selection instead of being reset.
    if (targets == m_targets)
        return;
    beginResetModel();
    m_targets = targets;
    endResetModel();
}

int ProjectTargetModel::rowCount(const QModelIndex &parent) const
{
    // Only the invisible root has children: a valid parent has no rows, which keeps the list flat.
    return parent.isValid() ? 0 : int(m_targets.size());
}

QVariant ProjectTargetModel::data(const QModelIndex &index, int role) const
{
    // Refuses indexes from another model, or with a valid parent, before at() is reached.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const model::MaterializerTarget &target = m_targets.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return target.dir;
    // Two named files such as {"A", "B"} come out as "A, B". An empty list shows
    // ProjectFilesSettings::defaultFile instead of a blank line.
    case FilesRole: return target.files.isEmpty() ? ProjectFilesSettings::defaultFile : target.files.join(QStringLiteral(", "));
    default: return {};
    }
}

ProjectTargetDelegate::ProjectTargetDelegate(QObject *parent)
    : ui::RowDelegate(rowHeight + rowGap, parent)
{
    // Rows draw no hover highlight; only the focus ring marks a row.
    setPaintsHover(false);
}

// One shared function keeps the painted "Remove" and the clickable area in the same place. For a
// rowRect 300 wide at x 0 and 44 high, the panel is 40 high and the hotspot spans x 234 to 290, 10
// pixels in from the right edge.
QRectF ProjectTargetDelegate::removeRect(const QRect &rowRect)
{
    const QRectF panel = QRectF(rowRect).adjusted(0, 0, 0, -rowGap);
    return {panel.right() - paddingH - removeWidth, panel.top(), removeWidth, panel.height()};
}

void ProjectTargetDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *view = option.widget;
    const QRectF panel = QRectF(option.rect).adjusted(0, 0, 0, -rowGap);
    painter.fillRect(panel, ui::ZEL::bgSurface.resolve(view));
    // Inset by half the stroke width so the 0.6 pixel border falls wholly inside the panel.
    ui::strokeBorder(painter, panel.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2),
                     ui::ZEL::hairlineSoft.resolve(view), borderWidth);

    const QRectF remove = removeRect(option.rect);
    // Text stops paddingH short of the hotspot. In the 300-wide example, 234 − 0 − 20 gives 214,
    // so text starting at x 10 ends at x 224.
    const qreal textWidth = remove.left() - panel.left() - 2 * paddingH;
    const QFontMetricsF pathMetrics(pathFont());
    qreal y = panel.top() + paddingV;
    drawText(painter, {panel.left() + paddingH, y}, textWidth, index.data(Qt::DisplayRole).toString(), pathFont(),
             ui::ZEL::inkSoft.resolve(view));
    // The file names start one line of the path font, plus lineGap, below the path.
    y += pathMetrics.height() + lineGap;
    drawText(painter, {panel.left() + paddingH, y}, textWidth, index.data(ProjectTargetModel::FilesRole).toString(), filesFont(),
             ui::ZEL::inkGhost.resolve(view));

    const bool enabled = option.state.testFlag(QStyle::State_Enabled);
    painter.setFont(ui::TextRole::caption.font());
    // A disabled view greys the label.
    painter.setPen((enabled ? ui::ZEL::inkMid : ui::ZEL::inkGhost).resolve(view));
    painter.drawText(remove, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Remove"));

    // The ring needs both the row's focus state and the view's own focus, so the current row of an
    // unfocused view shows none.
    if (option.state.testFlag(QStyle::State_HasFocus) && view && view->hasFocus())
        ui::paintFocusRing(painter, panel.adjusted(1, 1, -1, -1), view);
}

bool ProjectTargetDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    // Acts on release, and only for the left button inside removeRect. The event is then consumed
    // so the base class does not also treat it as a row click.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && removeRect(option.rect).contains(mouse->position())) {
            // The target is identified by its folder path, not by its row number.
            Q_EMIT removeClicked(index.data(Qt::DisplayRole).toString());
            return true;
        }
    }
    return ui::RowDelegate::editorEvent(event, model, option, index);
}

ProjectTargetListView::ProjectTargetListView(ProjectTargetModel *model, QWidget *parent)
    : ui::FullHeightListView(parent)
{
    setModel(model);
    auto *delegate = new ProjectTargetDelegate(this);
    setItemDelegate(delegate);
    setAccessibleName(QStringLiteral("Project folders"));
    // Forwarded signal to signal, so clicks and keys both reach listeners through removeRequested
    // alone.
    connect(delegate, &ProjectTargetDelegate::removeClicked, this, &ProjectTargetListView::removeRequested);
}

void ProjectTargetListView::keyPressEvent(QKeyEvent *event)
{
    // Without a current row, the key falls through to the base class.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && currentIndex().isValid()) {
        Q_EMIT removeRequested(currentIndex().data(Qt::DisplayRole).toString());
        return;
    }
    ui::FullHeightListView::keyPressEvent(event);
}

} // namespace olvane::pages
