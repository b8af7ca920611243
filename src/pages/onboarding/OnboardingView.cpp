/*
 * Hosts the onboarding wizard and owns the OnboardingState as a child. It shows the progress rail
 * above a centred step area, with a footer holding Back and a second button. On each stepChanged,
 * showStep replaces the step widget with a freshly built one and updates the rail and footer. On
 * each changed signal, fitStepArea runs afterwards to size the step area for wrapped text. Both
 * footer buttons call back into the state.
 */
#include "pages/onboarding/OnboardingView.h"

#include "pages/onboarding/OnboardingSteps.h"
#include "ui/Buttons.h"
#include "ui/Zel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace olvane::pages {

namespace {
constexpr int stepAreaWidth = 620;
constexpr int stepInset = 48;
} // namespace

// Delegates to the full constructor with a default OnboardingSetup.
OnboardingView::OnboardingView(const PageEnvironment &environment, std::function<void()> onFinish, QWidget *parent)
    : OnboardingView(environment, std::move(onFinish), OnboardingSetup(), parent)
{
}

OnboardingView::OnboardingView(const PageEnvironment &environment, std::function<void()> onFinish, OnboardingSetup setup,
                               QWidget *parent)
    : QWidget(parent)
    , m_state(new OnboardingState(environment, std::move(onFinish), std::move(setup), this))
{
    setObjectName(QStringLiteral("onboardingView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(48, 28, 48, 36);
    column->setSpacing(0);

    // The rail starts at the state's current step, and showStep keeps it in step afterwards.
    m_rail = new ProgressRail(m_state->step(), this);
    column->addWidget(m_rail, 0, Qt::AlignHCenter);
    // The stretches above and below the step area centre it vertically between the rail and the
    // footer.
    column->addStretch(1);

    m_stepArea = new QWidget(this);
    auto *stepLayout = new QVBoxLayout(m_stepArea);
    stepLayout->setContentsMargins(stepInset, 0, stepInset, 0);
    column->addWidget(m_stepArea, 0, Qt::AlignHCenter);
    column->addStretch(1);

    auto *footer = new QHBoxLayout();
    footer->setContentsMargins(0, 0, 0, 0);
    const ui::ZELGhost footerStyle{ui::ZELControlSize::small, ui::ZEL::inkMid};
    m_back = new ui::ZelButton(QStringLiteral("Back"), footerStyle, this);
    m_back->setObjectName(QStringLiteral("footerBack"));
    m_next = new ui::ZelButton(QString(), footerStyle, this);
    m_next->setObjectName(QStringLiteral("footerNext"));
    footer->addWidget(m_back);
    footer->addStretch(1);
    footer->addWidget(m_next);
    column->addLayout(footer);

    connect(m_back, &QAbstractButton::clicked, m_state, &OnboardingState::back);
    // Next and the steps' own forward buttons all call advance; only the footer label differs per
    // step.
    connect(m_next, &QAbstractButton::clicked, m_state, &OnboardingState::advance);
    connect(m_state, &OnboardingState::stepChanged, this, &OnboardingView::showStep);
    // After the step has taken the change in: its texts may wrap onto more lines.
    connect(m_state, &OnboardingState::changed, this, &OnboardingView::fitStepArea, Qt::QueuedConnection);
    showStep();
}

void OnboardingView::showStep()
{
    const OnboardingState::Step step = m_state->step();
    m_rail->setStep(step);
    // Each step is built anew, so its entrance plays on every visit. The old one may be the
    // sender of this change (its own button), so it goes later.
    if (m_step) {
        m_step->hide();
        m_stepArea->layout()->removeWidget(m_step);
        m_step->deleteLater();
    }
    switch (step) {
    case OnboardingState::welcome: m_step = new WelcomeStep(*m_state, m_stepArea); break;
    case OnboardingState::connect: m_step = new ConnectStep(*m_state, m_stepArea); break;
    case OnboardingState::assistants: m_step = new AssistantsStep(*m_state, m_stepArea); break;
    case OnboardingState::ready: m_step = new ReadyStep(*m_state, m_stepArea); break;
    }
    m_stepArea->layout()->addWidget(m_step);
    m_step->show();

    m_back->setVisible(step != OnboardingState::welcome);
    // Connect offers Skip for now and assistants offers Continue. Welcome and ready have their own
    // buttons, so the footer's next button stays hidden there.
    const QString next = step == OnboardingState::connect      ? QStringLiteral("Skip for now")
                         : step == OnboardingState::assistants ? QStringLiteral("Continue")
                                                               : QString();
    m_next->setText(next);
    m_next->updateGeometry();
    m_next->setVisible(!next.isEmpty());
    // Refits at once, since the new step may wrap differently.
    fitStepArea();
}

// Uses isHidden rather than isVisible, so the list follows the buttons' own hidden flags even
// while the view is not on screen.
QStringList OnboardingView::footerButtons() const
{
    QStringList shown;
    for (const ui::ZelButton *button : {m_back, m_next}) {
        if (!button->isHidden())
            shown.append(button->text());
    }
    return shown;
}

void OnboardingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitStepArea();
}

void OnboardingView::fitStepArea()
{
    // The box layout gives the step its one-line height; wrapped headlines and texts need
    // their height at the width they actually get.
    const QMargins margins = layout()->contentsMargins();
    // With 96 px of layout margins, an 800 px wide view gives min(620, 704) = 620, and a 600 px
    // view gives 504. The minimum height is the step area's height at that width, its 48 px insets
    // included.
    const int width = std::min(stepAreaWidth, contentsRect().width() - margins.left() - margins.right());
    m_stepArea->setFixedWidth(width);
    m_stepArea->setMinimumHeight(m_stepArea->heightForWidth(width));
}

void OnboardingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::ZEL::bgPage.resolve(this));
}

} // namespace olvane::pages
