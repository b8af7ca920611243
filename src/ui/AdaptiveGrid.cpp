#include "ui/AdaptiveGrid.h"

#include <QGridLayout>
#include <QResizeEvent>

#include <algorithm>

namespace olvane::ui {

AdaptiveGrid::AdaptiveGrid(int minimumColumnWidth, int spacing, QWidget *parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
    , m_minimum(minimumColumnWidth)
    , m_spacing(spacing)
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(spacing);
    m_grid->setVerticalSpacing(spacing);
    setMinimumWidth(minimumColumnWidth);
}

int AdaptiveGrid::columnsFor(int width, int minimumColumnWidth, int spacing)
{
    return std::max(1, (width + spacing) / (minimumColumnWidth + spacing));
}

void AdaptiveGrid::addWidget(QWidget *widget)
{
    m_items.append(widget);
    arrange(std::max(m_columns, 1));
}

void AdaptiveGrid::resizeEvent(QResizeEvent *event)
{
    // Never more columns than items: a wide window does not leave empty slots at the end.
    const int columns = std::clamp(columnsFor(event->size().width(), m_minimum, m_spacing), 1, std::max(1, int(m_items.size())));
    if (columns != m_columns)
        arrange(columns);
}

void AdaptiveGrid::arrange(int columns)
{
    for (QWidget *item : std::as_const(m_items))
        m_grid->removeWidget(item);
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnStretch(c, 0);
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_grid->addWidget(m_items[i], int(i / columns), int(i % columns));
    for (int c = 0; c < columns; ++c)
        m_grid->setColumnStretch(c, 1);
    m_columns = columns;
}

} // namespace olvane::ui
