/*
 * Shows a bar of bulk actions over the memories' selection, each button forwarding to a
 * MemoriesState method. refresh reads the selection count, whether the selection can be edited,
 * whether all displayed memories are selected and whether a bulk job is busy, then resizes the bar
 * to its content. It runs once in the constructor and otherwise only when called. paintEvent draws
 * the pill fill and its border itself.
 */
#include "pages/memories/MemoriesBulkBar.h"

#include "pages/memories/MemoriesState.h"
#include "ui/BusyButton.h"
#include "ui/Painting.h"
#include "ui/Rule.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QPainter>

namespace olvane::pages {

namespace ZEL = ui::ZEL;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr ui::TextStyle countStyle{12, QFont::Medium};
constexpr qreal spinnerSide = 8;

ui::ZelButton *bulkAction(const QString &title, const QString &icon, QWidget *parent)
{
    return new ui::ZelButton(title, icon, ui::ZELGhost{ui::ZELControlSize::small, ZEL::inkMid}, parent);
}

} // namespace


MemoriesBulkBar::MemoriesBulkBar(MemoriesState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(u"bulkBar"_s);
    setAttribute(Qt::WA_StyledBackground, false);
    auto *row = ui::row(this, ui::Spacing::xxs, ui::Spacing::sides(ui::Spacing::ml, 9));
    m_count = new ui::ZelLabel(QString(), countStyle.font(), ZEL::inkSoft, this);
    m_count->setObjectName(u"bulkCount"_s);
    row->addWidget(m_count);
    row->addSpacing(ui::Spacing::s);

    m_edit = bulkAction(tr("Edit"), u"pencil"_s, this);
    connect(m_edit, &QAbstractButton::clicked, this, [this] { m_state->editSelection(); });
    row->addWidget(m_edit);
    m_selectAll = bulkAction(tr("Select all"), u"checklist"_s, this);
    connect(m_selectAll, &QAbstractButton::clicked, this, [this] { m_state->toggleSelectAll(); });
    row->addWidget(m_selectAll);
    auto *exportJson = bulkAction(tr("Export JSON"), u"square.and.arrow.up"_s, this);
    // Export JSON passes true when memories are selected and false when none are.
    connect(exportJson, &QAbstractButton::clicked, this,
            [this] { m_state->exportMemories(!m_state->selectedIds().isEmpty()); });
    row->addWidget(exportJson);
    auto *exportPack = bulkAction(tr("Export pack"), u"shippingbox"_s, this);
    connect(exportPack, &QAbstractButton::clicked, this, [this] { m_state->exportPack(); });
    row->addWidget(exportPack);

    row->addSpacing(2);
    auto *separator = new ui::Rule(Qt::Vertical, ZEL::hairlineStrong, this);
    separator->setFixedSize(1, 16);
    row->addWidget(separator);
    row->addSpacing(2);

    // While busy a small red progress indicator stands in for the trash symbol.
    m_delete = new ui::BusyButton(tr("Delete"), u"trash"_s, ui::ZELDanger{ui::ZELControlSize::small}, ZEL::errorRed,
                                  spinnerSide, this);
    m_delete->setObjectName(u"bulkDelete"_s);
    connect(m_delete, &QAbstractButton::clicked, this, [this] { m_state->deleteSelected(); });
    row->addWidget(m_delete);

    // With a fixed size policy, the adjustSize in refresh sets the bar's size to its content, so
    // it grows or shrinks as the count text, the select-all label and Edit's visibility change.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

void MemoriesBulkBar::refresh()
{
    const int count = int(m_state->selectedIds().size());
    m_count->setText(tr("%1 selected").arg(count));
    // Edit is hidden, not disabled, when the selection cannot be edited.
    m_edit->setVisible(m_state->canEditSelection());
    m_selectAll->setText(m_state->allDisplayedSelected() ? tr("Deselect all") : tr("Select all"));
    m_delete->setBusy(m_state->bulkBusy());
    // Delete is disabled with nothing selected and while a bulk job runs, so a click cannot start
    // another delete during one.
    m_delete->setEnabled(count > 0 && !m_state->bulkBusy());
    adjustSize();
}

void MemoriesBulkBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF frame(rect());
    // The fill and the border are painted from the current appearance's tokens on each paint.
    painter.fillRect(frame, ZEL::bgPill.resolve(this));
    ui::strokeBorder(painter, frame, ZEL::hairlineStrong.resolve(this));
}

} // namespace olvane::pages
