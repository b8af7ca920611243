#pragma once

#include <QListView>

namespace olvane::pages {

class PageListModel;
class PageRowDelegate;

// The list of page rows: a click anywhere in a row, or Return or Space on the current row, taps it.
class PageListView : public QListView
{
    Q_OBJECT
public:
    explicit PageListView(PageListModel *model, QWidget *parent = nullptr);

    PageListModel *pages() const { return m_model; }

Q_SIGNALS:
    void rowTapped(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    PageListModel *m_model;
};

} // namespace olvane::pages
