/*
 * Rebuilds a QGridLayout when the column count or column width changes. resizeEvent and
 * setMaximumColumnWidth go through fitColumns, which picks the count and width. arrange() then
 * re-places every stored widget row by row. addWidget and setItemAlignment re-arrange with the
 * current count, at least 1.
 */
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
    // Each column needs its minimum plus one spacing, and one spacing is given back for the last
    // column: width 500, minimum 150 and spacing 10 give 510/160 = 3.
    return std::max(1, (width + spacing) / (minimumColumnWidth + spacing));
}

void AdaptiveGrid::addWidget(QWidget *widget)
{
    m_items.append(widget);
    arrange(std::max(m_columns, 1));
}

void AdaptiveGrid::setMaximumColumnWidth(int maximum)
{
    m_maximum = maximum;
    fitColumns(width());
}

void AdaptiveGrid::setItemAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    arrange(std::max(m_columns, 1));
}

void AdaptiveGrid::resizeEvent(QResizeEvent *event)
{
    fitColumns(event->size().width());
}

void AdaptiveGrid::fitColumns(int width)
{
    // Never more columns than items: a wide window does not leave empty slots at the end.
    const int columns = std::clamp(columnsFor(width, m_minimum, m_spacing), 1, std::max(1, int(m_items.size())));
    // The shared width never drops below the minimum: width 500, 3 columns and spacing 10 give
    // (500-20)/3 = 160.
    const int shared = std::max(m_minimum, (width - (columns - 1) * m_spacing) / columns);
    const int columnWidth = m_maximum > 0 ? std::min(shared, m_maximum) : shared;
    // An unchanged count and width skip the rebuild on each resize.
    if (columns != m_columns || columnWidth != m_columnWidth) {
        m_columnWidth = columnWidth;
        arrange(columns);
    }
}

void AdaptiveGrid::arrange(int columns)
{
    for (QWidget *item : std::as_const(m_items))
        m_grid->removeWidget(item);
    // Stretch and minimum width are reset for every existing column, so a narrower layout keeps no
    // leftover settings.
    for (int c = 0; c < m_grid->columnCount(); ++c) {
        m_grid->setColumnStretch(c, 0);
        m_grid->setColumnMinimumWidth(c, 0);
    }
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        m_grid->addWidget(m_items[i], int(i / columns), int(i % columns), m_alignment);
        if (m_maximum > 0)
            m_items[i]->setMaximumWidth(m_columnWidth);
    }
    for (int c = 0; c < columns; ++c) {
        m_grid->setColumnStretch(c, m_maximum > 0 ? 0 : 1);
        if (m_maximum > 0)
            m_grid->setColumnMinimumWidth(c, m_columnWidth);
    }
    // Capped columns leave the rest of the width to an empty column after them.
    if (m_maximum > 0)
        m_grid->setColumnStretch(columns, 1);
    m_columns = columns;
}

} // namespace olvane::ui
