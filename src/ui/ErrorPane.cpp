/*
 * ErrorPane shows one ErrorStateView at a time; setMessage replaces it only for a new sentence.
 */
#include "ui/ErrorPane.h"

#include "ui/LoadState.h"
#include "ui/Spacing.h"

#include <QVBoxLayout>

namespace olvane::ui {

ErrorPane::ErrorPane(QWidget *parent)
    : QWidget(parent)
{
    column(this, 0);
}

ErrorStateView *ErrorPane::errorState() const
{
    return m_errorState;
}

void ErrorPane::setMessage(const QString &message, std::function<void()> retry)
{
    // The same sentence keeps the current view along with its earlier retry; the new retry is
    // dropped.
    if (m_errorState && m_message == message)
        return;
    if (m_errorState) {
        m_errorState->hide();
        m_errorState->deleteLater();
    }
    m_errorState = new ErrorStateView(message, std::move(retry), this);
    m_message = message;
    layout()->addWidget(m_errorState);
}

} // namespace olvane::ui
