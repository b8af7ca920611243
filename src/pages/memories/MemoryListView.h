#pragma once

#include "model/MemoryRecords.h"

#include <QListView>

namespace olvane::pages {

class MemoryListModel;
class MemoryRowDelegate;

// The list of memory rows: a click or Return on a row taps it, the context menu's "Delete" asks
// to delete the memory the menu was opened on, Delete or Backspace is the list's delete command,
// and the "Load more" row loads more. Relative ages are repainted every 30 s, only for the rows on
// screen (ui::RelativeTimeRefresh).
class MemoryListView : public QListView
{
    Q_OBJECT
public:
    explicit MemoryListView(MemoryListModel *model, QWidget *parent = nullptr);

    MemoryRowDelegate *rowDelegate() const { return m_delegate; }
    MemoryListModel *memories() const { return m_model; }

Q_SIGNALS:
    void rowTapped(int row);
    void deleteRequested(const olvane::model::MemoryUnit &memory);
    void deleteCommand();
    void loadMoreRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void activateRow(int row);
    void showRowMenu(const QPoint &position);
    void followFooterLoading();

    MemoryListModel *m_model;
    MemoryRowDelegate *m_delegate;
    int m_spinnerTimer = 0;
    qreal m_spinnerPhase = 0;
};

} // namespace olvane::pages
