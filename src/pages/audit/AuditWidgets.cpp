#include "pages/audit/AuditWidgets.h"

#include "ui/Card.h"
#include "ui/FullHeightListView.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QAbstractItemDelegate>
#include <QVBoxLayout>

namespace olvane::pages::audit {

namespace ZEL = ui::ZEL;

namespace {
constexpr qreal boxStroke = 0.6;
}

ui::Card *outlinedBox(QWidget *parent)
{
    auto *box = new ui::Card(parent);
    box->setFill(ZEL::bgSurface);
    box->setStroke(ZEL::hairline, 1.0, boxStroke);
    return box;
}

ListBox outlinedList(QAbstractItemModel *model, QAbstractItemDelegate *delegate, QWidget *parent)
{
    auto *box = outlinedBox(parent);
    auto *list = new ui::FullHeightListView(box);
    // Rows wrap their text, so their heights differ and follow the width.
    list->setUniformItemSizes(false);
    list->setResizeMode(QListView::Adjust);
    // Nothing in a row to act on: the keyboard passes it by.
    list->setFocusPolicy(Qt::NoFocus);
    list->setModel(model);
    list->setItemDelegate(delegate);
    delegate->setParent(list);
    // Inside the stroke, so rows never paint over the outline.
    ui::column(box, 0, QMargins(1, 1, 1, 1))->addWidget(list);
    return {box, list};
}

ui::ZelLabel *errorLine(QWidget *parent)
{
    auto *line = ui::selectableLabel(ui::TextRole::monoCaption, QString(), ZEL::errorRed, parent);
    line->setObjectName(QStringLiteral("errorLine"));
    line->hide();
    return line;
}

} // namespace olvane::pages::audit
