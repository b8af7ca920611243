#pragma once

#include "ui/Binding.h"
#include "ui/Buttons.h"
#include "ui/SpinnerTurn.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace olvane::ui {

// A button for an action that talks to the engine or the disk: while it runs, a spinner stands before
// the label and the button is disabled; a failure is shown in an alert titled "Error".
class AsyncButton : public ZelButton
{
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<void>()>;

    AsyncButton(Action action, const QString &text, const QString &symbol = {},
                const ButtonStyle &style = ZELSecondary{}, QWidget *parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    // Whether the page allows a press now (its inputs are complete); the button is enabled only
    // while allowed and not running.
    void setAllowed(bool allowed);
    bool isAllowed() const { return m_allowed; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    bool isShowingError() const { return m_showError.get(); }

    ZelAccessibleInfo accessibleInfo() const override;

Q_SIGNALS:
    // The action ended and the button is enabled again; an owner that keeps it disabled on its
    // own terms applies them again here.
    void finished();

protected:
    qreal leadingWidth() const override;
    void paintLeading(QPainter &painter, const QRectF &rect, const QColor &colour) override;

private:
    void press();
    QCoro::Task<void> run();
    Action m_action;
    bool m_isLoading = false;
    bool m_allowed = true;
    std::optional<QString> m_errorMessage;
    State<bool> m_showError{false};
    SpinnerTurn m_turn{this};
};

} // namespace olvane::ui
