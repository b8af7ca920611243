#pragma once

#include <QWidget>

class QAbstractItemDelegate;
class QAbstractItemModel;

namespace olvane::ui {
class Card;
class FullHeightListView;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages::audit {

// The outlined surface box the audit views list changes and memories in.
ui::Card *outlinedBox(QWidget *parent);

// That box around a list of changes, as tall as its rows.
struct ListBox {
    ui::Card *box;
    ui::FullHeightListView *list;
};
ListBox outlinedList(QAbstractItemModel *model, QAbstractItemDelegate *delegate, QWidget *parent);

// The red line a tab reports its last failure in (hidden while there is none).
ui::ZelLabel *errorLine(QWidget *parent);

} // namespace olvane::pages::audit
