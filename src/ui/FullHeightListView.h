#pragma once

#include <QListView>

namespace olvane::ui {

// A list inside a scrolling page: as tall as all its rows, so the page scrolls instead of the list.
// Transparent, frameless, hover-tracked; its height follows the rows as the model changes. Rows
// are one height unless uniformItemSizes is turned off, for rows whose height follows the width.
class FullHeightListView : public QListView
{
    Q_OBJECT
public:
    explicit FullHeightListView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int contentHeight() const;
};

} // namespace olvane::ui
