#pragma once

#include <QList>
#include <QWidget>

class QGridLayout;

namespace olvane::ui {

// Lays its widgets out in as many equal columns as fit at a minimum width each. With a maximum
// column width the columns stop growing there and the grid keeps to its leading edge.
class AdaptiveGrid : public QWidget
{
    Q_OBJECT
public:
    AdaptiveGrid(int minimumColumnWidth, int spacing, QWidget *parent = nullptr);
    void addWidget(QWidget *widget);
    void setMaximumColumnWidth(int maximum);
    // How each widget sits in its cell (by default it fills it; Qt::AlignTop keeps a shorter one at the top).
    void setItemAlignment(Qt::Alignment alignment);
    // The width each column has now.
    int columnWidth() const { return m_columnWidth; }
    int columnCount() const { return m_columns; }
    static int columnsFor(int width, int minimumColumnWidth, int spacing);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void arrange(int columns);
    void fitColumns(int width);
    QGridLayout *m_grid;
    QList<QWidget *> m_items;
    int m_minimum;
    int m_spacing;
    int m_columns = 0;
    Qt::Alignment m_alignment;
    int m_maximum = 0; // 0: columns share the whole width
    int m_columnWidth = 0;
};

} // namespace olvane::ui
