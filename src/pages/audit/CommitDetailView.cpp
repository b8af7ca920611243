/*
 * Builds the commit detail panel once and keeps pointers to its labels and change model, so
 * setCommit can refill them in place. The hash, author, space and parents sit in an outlined card.
 * Below come a heading with the change count and the outlined change list, drawn by
 * ChangeRowDelegate. The view owns the model, and outlinedList reparents the delegate to the list.
 */
#include "pages/audit/CommitDetailView.h"

#include "pages/audit/AuditFormat.h"
#include "pages/audit/AuditListModel.h"
#include "pages/audit/AuditRowDelegates.h"
#include "pages/audit/AuditWidgets.h"
#include "ui/Card.h"
#include "ui/FullHeightListView.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;

namespace {
constexpr int detailInset = 16;
constexpr int detailGap = 16;
constexpr int cardInset = 16;
constexpr int cardGap = 6;
constexpr qreal cardStroke = 0.6;
constexpr ui::TextStyle hashStyle{11, QFont::Normal, true};
constexpr ui::TextStyle headingStyle{13, QFont::Medium};
} // namespace

CommitDetailView::CommitDetailView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"commitDetail"_s);
    auto *column = ui::column(this, detailGap, QMargins(detailInset, detailInset, detailInset, detailInset));

    auto *card = new ui::Card(this);
    card->setFill(ZEL::bgSurface);
    card->setStroke(ZEL::hairline, 1.0, cardStroke);
    auto *cardColumn = ui::column(card, cardGap, QMargins(cardInset, cardInset, cardInset, cardInset));
    // The only way to copy a hash here is to select it.
    m_hash = ui::selectableLabel(hashStyle, QString(), ZEL::ink, card, ui::Wrap::none);
    m_hash->setAccessibleName(tr("Commit hash"));
    cardColumn->addWidget(m_hash);
    // Created without a parent; addLayout below puts it under the card's column.
    auto *meta = ui::row(nullptr, ui::Spacing::s);
    m_author = ui::label(ui::TextRole::monoCaption, QString(), ZEL::inkMid, card);
    m_space = ui::label(ui::TextRole::monoCaption, QString(), ZEL::inkMid, card);
    meta->addWidget(m_author);
    // The stretch pushes the space label to the right edge, opposite the author.
    meta->addStretch(1);
    meta->addWidget(m_space);
    cardColumn->addLayout(meta);
    m_parents = ui::label(ui::TextRole::monoCaption, QString(), ZEL::inkGhost, card);
    cardColumn->addWidget(m_parents);
    column->addWidget(card);

    m_heading = ui::label(headingStyle, QString(), ZEL::ink, this);
    column->addWidget(m_heading);

    m_changes = new ChangeListModel(this);
    // The list grows to the height of its rows instead of scrolling inside the box.
    const audit::ListBox changes = audit::outlinedList(m_changes, new ChangeRowDelegate, this);
    m_changeList = changes.list;
    m_changeList->setAccessibleName(tr("Changes"));
    column->addWidget(changes.box);
    // The stretch keeps the card and list at the top when the panel is taller than its content.
    column->addStretch(1);
}

void CommitDetailView::setCommit(const model::AuditCommit &commit)
{
    m_hash->setText(commit.hash);
    m_author->setText(u"Author: "_s + commit.author.label());
    m_space->setText(u"Space: "_s + commit.space);
    const std::optional<QString> parents = audit::parentsLine(commit);
    // A root commit clears and hides the label, so the previous commit's parents never linger.
    m_parents->setText(parents.value_or(QString()));
    m_parents->setVisible(parents.has_value());
    // The count is taken from the changes as received: three changes give "Changes (3)".
    m_heading->setText(u"Changes ("_s + QString::number(commit.changes.size()) + u")"_s);
    // The rows are replaced wholesale, and the list's height follows the new rows.
    m_changes->setRecords(commit.changes);
}

} // namespace olvane::pages
