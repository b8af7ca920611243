/*
 * Shows one sentence with a button that counts its source memories and opens a list of them below.
 * The constructor lays out the sentence and, only when there are sources, the button and an empty,
 * hidden list container. The sources wait in m_unopened until the first expansion, when
 * setExpanded builds one block each through sourceBlock and clears the list. Later toggles only
 * show or hide the blocks already built.
 */
#include "pages/library/ProvenanceSpanRow.h"

#include "pages/library/LibraryFormat.h"
#include "ui/Buttons.h"
#include "ui/ReadingText.h"
#include "ui/Rule.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {

constexpr ui::TextStyle sentenceStyle{12};
constexpr ui::TextStyle sourceStyle{11};
constexpr int sourceIndent = 10;
constexpr int sourceGap = 3;
constexpr int rowGap = 5;
constexpr int rowPaddingV = 2;

} // namespace

// The sources are kept as a list of their own until the row is first opened.
ProvenanceSpanRow::ProvenanceSpanRow(const QString &text, const QList<model::PageProvenance> &sources, QWidget *parent)
    : QWidget(parent)
    , m_unopened(sources)
{
    auto *column = ui::column(this, rowGap, QMargins(0, rowPaddingV, 0, rowPaddingV));
    auto *line = ui::row(nullptr, Spacing::xs);
    auto *sentence = new ui::ReadingText(tr("Sentence"), sentenceStyle, ZEL::inkSoft, this);
    sentence->setObjectName(u"sentence"_s);
    sentence->setText(text);
    line->addWidget(sentence, 1, Qt::AlignTop);
    if (!sources.isEmpty()) {
        // The button's label is the source count: three sources show "3" beside the link symbol.
        m_button = new ui::ZelButton(QString::number(sources.size()), u"link"_s,
                                     ui::ZELGhost{ui::ZELControlSize::small, ZEL::inkMid}, this);
        m_button->setToolTip(tr("Where this sentence comes from"));
        m_button->setAccessibleName(tr("Where this sentence comes from"));
        connect(m_button, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
        line->addWidget(m_button, 0, Qt::AlignTop);
    }
    column->addLayout(line);

    if (!sources.isEmpty()) {
        // Filled when first opened: most sentences never are, and a page may have thousands.
        m_sources = new QWidget(this);
        ui::column(m_sources, Spacing::s, QMargins(0, rowPaddingV, 0, 0));
        m_sources->hide();
        column->addWidget(m_sources);
    }
}

// Each block is a vertical hairline followed by an indented column. It holds the memory's text, or
// a placeholder when the content is absent, then the match label and, when shortHashLabel yields
// one, a selectable commit label.
QWidget *ProvenanceSpanRow::sourceBlock(const model::PageProvenance &source, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *outer = ui::row(block, 0);
    outer->addWidget(new ui::Rule(Qt::Vertical, ZEL::hairline, block));
    auto *column = ui::column(nullptr, sourceGap, QMargins(sourceIndent, 0, 0, 0));
    outer->addLayout(column, 1);
    auto *memory = new ui::ReadingText(tr("Source memory"), sourceStyle, ZEL::inkSoft, block);
    memory->setText(source.sourceContent.value_or(tr("(source memory unavailable)")));
    column->addWidget(memory);
    auto *meta = ui::row(nullptr, Spacing::s);
    meta->addWidget(ui::label(ui::TextRole::monoSmall, matchLabel(source.confidence), ZEL::inkMid, block));
    if (const auto commit = shortHashLabel(u"commit "_s, source.commitHash))
        meta->addWidget(ui::selectableLabel(ui::TextRole::monoSmall, *commit, ZEL::inkMid, block, ui::Wrap::none));
    meta->addStretch(1);
    column->addLayout(meta);
    return block;
}

void ProvenanceSpanRow::setExpanded(bool expanded)
{
    // A row without sources has neither list nor button, so this guard also keeps setSymbol off a
    // null button. Asking for the current state again does nothing.
    if (!m_sources || expanded == m_expanded)
        return;
    m_expanded = expanded;
    // The chevron replaces the link symbol while the list is open.
    m_button->setSymbol(expanded ? u"chevron.down"_s : u"link"_s);
    // Blocks are built once: clearing m_unopened keeps a reopened row from adding the same sources
    // again.
    if (expanded && !m_unopened.isEmpty()) {
        for (const model::PageProvenance &source : std::as_const(m_unopened))
            m_sources->layout()->addWidget(sourceBlock(source, m_sources));
        m_unopened.clear();
    }
    m_sources->setVisible(expanded);
}

} // namespace olvane::pages
