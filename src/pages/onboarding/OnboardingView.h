#pragma once

#include "pages/environment/PageEnvironment.h"
#include "pages/onboarding/OnboardingState.h"

#include <QWidget>

#include <functional>

namespace olvane::ui {
class ZelButton;
}

namespace olvane::pages {

class ProgressRail;

// The first-run wizard over the whole dashboard window: the progress rail, the current step and
// the footer. onFinish is called when the user enters the application from the last step.
class OnboardingView : public QWidget
{
    Q_OBJECT
public:
    OnboardingView(const PageEnvironment &environment, std::function<void()> onFinish, QWidget *parent = nullptr);
    OnboardingView(const PageEnvironment &environment, std::function<void()> onFinish, OnboardingSetup setup,
                   QWidget *parent = nullptr);

    OnboardingState *state() const { return m_state; }
    QWidget *currentStep() const { return m_step; }
    ProgressRail *rail() const { return m_rail; }
    // The footer's buttons as shown, leading first.
    QStringList footerButtons() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showStep();
    void fitStepArea();

    OnboardingState *m_state;
    ProgressRail *m_rail;
    QWidget *m_stepArea;
    QWidget *m_step = nullptr;
    ui::ZelButton *m_back;
    ui::ZelButton *m_next;
};

} // namespace olvane::pages
