/*
 * Makes box layouts with their spacing and margins set, put on owner when one is given or left
 * free for nesting.
 */
#include "ui/Spacing.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace olvane::ui {

namespace {

template<typename Layout>
Layout *box(QWidget *owner, int spacing, QMargins margins)
{
    // Given an owner, the layout becomes that widget's layout.
    auto *layout = owner ? new Layout(owner) : new Layout;
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

} // namespace

QHBoxLayout *row(QWidget *owner, int spacing, QMargins margins)
{
    return box<QHBoxLayout>(owner, spacing, margins);
}

QVBoxLayout *column(QWidget *owner, int spacing, QMargins margins)
{
    return box<QVBoxLayout>(owner, spacing, margins);
}

} // namespace olvane::ui
