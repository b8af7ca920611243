/*
 * A status row of symbol and wrapping label that share one colour token; setState switches symbol,
 * text and colour together and decides visibility, and the mark starts hidden.
 */
#include "ui/SaveMark.h"

#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>

namespace olvane::ui {

namespace {

constexpr qreal symbolPoints = 9;

} // namespace

SaveMark::SaveMark(const QString &savedText, QWidget *parent)
    : QWidget(parent)
    , m_savedText(savedText)
    , m_symbol(new SymbolImage(QStringLiteral("checkmark"), symbolPoints, ZEL::okGreen, this))
    , m_text(label(TextRole::monoSmall, savedText, ZEL::okGreen, this))
{
    auto *layout = row(this, Spacing::xxs);
    layout->addWidget(m_symbol, 0, Qt::AlignVCenter);
    m_text->setWordWrap(true);
    layout->addWidget(m_text, 1);
    hide();
}

void SaveMark::setState(bool saved, const QString &warning)
{
    // Any non-empty warning counts, so an empty string clears an earlier warning.
    m_warning = !warning.isEmpty();
    const ZelToken colour = m_warning ? ZEL::warnAmber : ZEL::okGreen;
    m_symbol->setSymbol(m_warning ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark"), colour);
    m_text->setText(m_warning ? warning : m_savedText);
    m_text->setColour(colour);
    // Shown for a warning even when saved is false; hidden only when there is neither.
    setVisible(m_warning || saved);
}

QString SaveMark::text() const
{
    return m_text->text();
}

} // namespace olvane::ui
