#pragma once

#include "model/MemoryRecords.h"

#include <QWidget>

namespace olvane::ui {
class ReadingText;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

// One memory found by time travel: its whole content, wrapped and selectable, over its type,
// space and creation time, closed by a soft rule.
class MemoryResultRow : public QWidget
{
    Q_OBJECT
public:
    explicit MemoryResultRow(const model::MemoryUnit &memory, QWidget *parent = nullptr);

    const model::MemoryUnit &memory() const { return m_memory; }
    ui::ReadingText *content() const { return m_content; }
    ui::ZelLabel *meta() const { return m_meta; }

private:
    model::MemoryUnit m_memory;
    ui::ReadingText *m_content;
    ui::ZelLabel *m_meta;
};

} // namespace olvane::pages
