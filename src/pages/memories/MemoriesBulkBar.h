#pragma once

#include "ui/Buttons.h"

#include <QWidget>

namespace olvane::ui {
class BusyButton;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

class MemoriesState;

// The bar floating over the bottom of the memories page in selection mode: the count of checked
// memories, "Edit" (with exactly one checked), select or deselect all, the two exports and
// "Delete", which shows progress and is disabled while a bulk delete or a pack export runs.
class MemoriesBulkBar : public QWidget
{
    Q_OBJECT
public:
    MemoriesBulkBar(MemoriesState *state, QWidget *parent = nullptr);

    void refresh();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    MemoriesState *m_state;
    ui::ZelLabel *m_count;
    ui::ZelButton *m_edit;
    ui::ZelButton *m_selectAll;
    ui::BusyButton *m_delete;
};

} // namespace olvane::pages
