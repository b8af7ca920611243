/*
 * Builds the diff tab and keeps its widgets in step with DiffState. Edits in the two fields go to
 * the state's setters, and the button runs runDiff through a guarded pointer. Every changed()
 * signal and every finished run calls refresh, which copies the state back into the fields, the
 * button, the error line and a two-page stack. The stack shows a centred hint until a diff has
 * been stored and the scrolled summary and touched memories after that.
 */
#include "pages/audit/DiffView.h"

#include "pages/audit/AuditFormat.h"
#include "pages/audit/AuditListModel.h"
#include "pages/audit/AuditRowDelegates.h"
#include "pages/audit/AuditWidgets.h"
#include "ui/AsyncButton.h"
#include "ui/Card.h"
#include "ui/Fields.h"
#include "ui/FullHeightListView.h"
#include "ui/PlainScroll.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;

namespace {
constexpr int tabInset = 16;
constexpr int tabGap = 16;
constexpr int inputGap = 12;
constexpr int resultGap = 10;
} // namespace

DiffView::DiffView(const PageEnvironment &environment, QWidget *parent)
    : PageView(new DiffState(environment), parent)
    , m_state(static_cast<DiffState *>(pageState()))
{
    setObjectName(u"auditDiff"_s);
    auto *content = new QWidget;
    auto *column = ui::column(content, tabGap, QMargins(tabInset, tabInset, tabInset, tabInset));

    auto *inputs = ui::row(nullptr, inputGap);
    m_from = new QLineEdit;
    m_from->setPlaceholderText(tr("From commit hash"));
    inputs->addWidget(ui::zelField(m_from, true), 1);
    inputs->addWidget(new ui::SymbolImage(u"arrow.right"_s, ui::SymbolSize::regular, ZEL::inkGhost, content));
    m_to = new QLineEdit;
    m_to->setPlaceholderText(tr("To commit hash"));
    inputs->addWidget(ui::zelField(m_to, true), 1);
    // The task captures a guarded pointer, so a press after the state is gone does nothing.
    QPointer<DiffState> state(m_state);
    m_button = new ui::AsyncButton(
        [state]() -> QCoro::Task<> {
            if (state)
                co_await state->runDiff();
        },
        tr("Diff"), u"arrow.left.arrow.right"_s, ui::ZELPrimary{ui::ZELControlSize::small}, content);
    inputs->addWidget(m_button);
    column->addLayout(inputs);
    // The hashes go out exactly as typed: no trimming.
    connect(m_from, &QLineEdit::textEdited, m_state, &DiffState::setFromHash);
    connect(m_to, &QLineEdit::textEdited, m_state, &DiffState::setToHash);
    connect(m_button, &ui::AsyncButton::finished, this, &DiffView::refresh);

    m_error = audit::errorLine(content);
    column->addWidget(m_error);

    // Two pages only, the hint and the scrolled result; refresh picks between them.
    m_area = new QStackedWidget(content);
    m_hint = new QWidget(m_area);
    auto *hintColumn = ui::column(m_hint, 0);
    hintColumn->addStretch(1);
    auto *hint = ui::label(ui::TextRole::body, tr("Enter two commit hashes to see a git-like structural diff."),
                           ZEL::inkMid, m_hint);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    hintColumn->addWidget(hint);
    hintColumn->addStretch(1);
    m_area->addWidget(m_hint);

    auto *result = new QWidget;
    auto *resultColumn = ui::column(result, resultGap);
    m_summary = ui::label(ui::TextRole::body, QString(), ZEL::inkMid, result);
    m_summary->setObjectName(u"diffSummary"_s);
    resultColumn->addWidget(m_summary);
    m_groups = new DiffGroupModel(this);
    // The groups model fills the outlined list; refresh alone feeds it records, once per stored
    // diff.
    const audit::ListBox box = audit::outlinedList(m_groups, new DiffGroupDelegate, result);
    box.list->setAccessibleName(tr("Memories touched"));
    resultColumn->addWidget(box.box);
    resultColumn->addStretch(1);
    // The result column scrolls inside the stack, so a long list of touched memories does not
    // stretch the tab.
    m_result = ui::plainScroll(result, m_area);
    m_area->addWidget(m_result);
    column->addWidget(m_area, 1);

    setContent(content, BannerPlacement::none);
    connect(m_state, &DiffState::changed, this, &DiffView::refresh);
    // The first refresh fills every widget from the state as it is now, before any signal arrives.
    refresh();
}

QWidget *DiffView::resultPane() const
{
    return m_area->currentWidget();
}

void DiffView::refresh()
{
    // Text is set only when it differs, so the caret stays put while the user types. setText does
    // not emit textEdited, so this never loops back into the setters.
    if (m_from->text() != m_state->fromHash())
        m_from->setText(m_state->fromHash());
    if (m_to->text() != m_state->toHash())
        m_to->setText(m_state->toHash());
    // Allowed only with both fields non-empty: "abc" and an empty second field give false, while a
    // lone space counts as typed.
    m_button->setAllowed(m_state->canCompare());

    const std::optional<QString> &error = m_state->error();
    m_error->setText(error.value_or(QString()));
    // Without an error the line is emptied and hidden.
    m_error->setVisible(error.has_value());

    const std::optional<model::StructuralDiff> &diff = m_state->diff();
    // Comparing revisions rebuilds the summary and model once per stored diff, not on every
    // keystroke that emits changed(). A later failure leaves the old diff shown under the error
    // line.
    if (diff && m_state->diffRevision() != m_shownRevision) {
        m_shownRevision = m_state->diffRevision();
        m_summary->setText(audit::diffSummary(*diff));
        m_groups->setRecords(diff->byMemory);
    }
    // Once a diff exists the result page stays, since failures never clear m_diff.
    m_area->setCurrentWidget(diff ? m_result : m_hint);
}

} // namespace olvane::pages
