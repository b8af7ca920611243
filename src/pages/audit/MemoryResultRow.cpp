/*
 * Shows one memory as a row: its content in a selectable reading text, then its formatted type,
 * space and time in small mono ghost ink, both padded, and a soft horizontal rule under them. The
 * row keeps its own copy of the memory so callers can read it back.
 */
#include "pages/audit/MemoryResultRow.h"

#include "pages/audit/AuditFormat.h"
#include "ui/ReadingText.h"
#include "ui/Rule.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QVBoxLayout>

namespace olvane::pages {

namespace ZEL = ui::ZEL;

namespace {
constexpr int rowPadding = 10;
constexpr int lineGap = 4;
constexpr ui::TextStyle contentStyle{12};
} // namespace

MemoryResultRow::MemoryResultRow(const model::MemoryUnit &memory, QWidget *parent)
    : QWidget(parent)
    , m_memory(memory)
    , m_content(new ui::ReadingText(tr("Memory"), contentStyle, ZEL::ink, this))
    , m_meta(ui::label(ui::TextRole::monoSmall, audit::memoryMeta(memory), ZEL::inkGhost, this))
{
    setObjectName(QStringLiteral("memoryResult"));
    // The content is set after construction because ReadingText takes only a label and style
    // first.
    m_content->setText(memory.content);
    // The outer column has no gap, so the rule sits right under the padded inner column.
    auto *outer = ui::column(this, 0);
    auto *column = ui::column(nullptr, lineGap, ui::Spacing::all(rowPadding));
    column->addWidget(m_content);
    column->addWidget(m_meta);
    outer->addLayout(column);
    outer->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairlineSoft, this));
}

} // namespace olvane::pages
