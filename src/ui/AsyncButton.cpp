/*
 * A button that runs an asynchronous action on click. It stays disabled, with a spinner in its
 * leading slot, until the action finishes. press() guards against reentry and marks the button
 * busy. run() awaits a copy of the action, restores the enabled state from m_allowed and emits
 * finished(). If the action threw, it stores the error text and opens an alert.
 */
#include "ui/AsyncButton.h"

#include "ui/Dialogs.h"
#include "ui/LoadState.h"

#include <QPointer>

namespace olvane::ui {

AsyncButton::AsyncButton(Action action, const QString &text, const QString &symbol, const ButtonStyle &style, QWidget *parent)
    : ZelButton(text, symbol, style, parent)
    , m_action(std::move(action))
{
    connect(this, &QAbstractButton::clicked, this, &AsyncButton::press);
    // The alert's message is read when it opens, after the failure was recorded.
    zelModal(this, m_showError.binding(), 380,
             [this] { return alertPanel(tr("Error"), m_errorMessage.value_or(QString()), m_showError.binding()); });
}

ZelAccessibleInfo AsyncButton::accessibleInfo() const
{
    ZelAccessibleInfo info = ZelButton::accessibleInfo();
    info.busy = m_isLoading;
    return info;
}

qreal AsyncButton::leadingWidth() const
{
    return m_isLoading ? 12 : 0;
}

void AsyncButton::paintLeading(QPainter &painter, const QRectF &rect, const QColor &colour)
{
    ZelSpinner::paintFrame(painter, rect, colour, m_turn.phase());
}

void AsyncButton::setAllowed(bool allowed)
{
    m_allowed = allowed;
    // The button is enabled only when allowed and idle, so allowing it during a run does not
    // re-enable it.
    setEnabled(m_allowed && !m_isLoading);
}

void AsyncButton::press()
{
    if (m_isLoading || !m_allowed)
        return;
    m_isLoading = true;
    setEnabled(false);
    QAccessible::State busy;
    busy.busy = true;
    notifyAccessibleState(this, busy);
    m_turn.setTurning(true);
    updateGeometry();
    update();
    // Nothing cancels the run; it reports back only while the button exists.
    run();
}

QCoro::Task<void> AsyncButton::run()
{
    QPointer<AsyncButton> self(this);
    // The awaited function is a local copy, so it does not depend on the button surviving the
    // await.
    Action action = m_action;
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_isLoading = false;
    m_turn.setTurning(false);
    setEnabled(m_allowed);
    // busy only flags that the state changed; clients read the new, idle value through
    // accessibleInfo().
    QAccessible::State busy;
    busy.busy = true;
    notifyAccessibleState(this, busy);
    updateGeometry();
    update();
    Q_EMIT finished();
    if (failure && self) {
        m_errorMessage = errorDescription(failure);
        m_showError.set(true);
    }
}

} // namespace olvane::ui
