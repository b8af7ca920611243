#pragma once

#include <QList>
#include <QWidget>

class QGridLayout;

namespace olvane::ui {

// Lays its widgets out in as many equal columns as fit at a minimum width each.
class AdaptiveGrid : public QWidget
{
    Q_OBJECT
public:
    AdaptiveGrid(int minimumColumnWidth, int spacing, QWidget *parent = nullptr);
    void addWidget(QWidget *widget);
    int columnCount() const { return m_columns; }
    static int columnsFor(int width, int minimumColumnWidth, int spacing);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void arrange(int columns);
    QGridLayout *m_grid;
    QList<QWidget *> m_items;
    int m_minimum;
    int m_spacing;
    int m_columns = 0;
};

} // namespace olvane::ui
