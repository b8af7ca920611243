#pragma once

#include <QListView>

namespace olvane::ui {

// A list of painted record rows with the kit's look: no frame, the page's fill showing through,
// smooth scrolling, rows `spacing` apart inside `padding`. A click, Return, Enter or Space on a row
// activates it; the model and the row delegate belong to the caller.
class RecordListView : public QListView
{
    Q_OBJECT
public:
    RecordListView(int spacing, QMargins padding, QWidget *parent = nullptr);

Q_SIGNALS:
    void rowActivated(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace olvane::ui
