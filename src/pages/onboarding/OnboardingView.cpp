#include "pages/onboarding/OnboardingView.h"

#include "ui/Buttons.h"
#include "ui/ZelFonts.h"
#include "ui/ZelLabel.h"
#include "ui/Zel.h"

#include <QPainter>
#include <QVBoxLayout>

namespace olvane::pages {

OnboardingView::OnboardingView(const PageEnvironment &, std::function<void()> onFinish, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("onboardingView"));
    auto *column = new QVBoxLayout(this);
    column->setSpacing(14);
    column->addStretch(1);
    auto *title = new ui::ZelLabel(QStringLiteral("Welcome to Olvane"), ui::ZELFonts::brand(28), ui::ZEL::ink, this);
    auto *note = new ui::ZelLabel(QStringLiteral("The setup wizard is not available yet."), ui::systemFont(13), ui::ZEL::inkMid, this);
    auto *go = new ui::ZelButton(QStringLiteral("Continue"), ui::ZELPrimary{}, this);
    go->setObjectName(QStringLiteral("finishOnboarding"));
    connect(go, &QAbstractButton::clicked, this, [onFinish = std::move(onFinish)] {
        if (onFinish)
            onFinish();
    });
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(note, 0, Qt::AlignHCenter);
    column->addWidget(go, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void OnboardingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::ZEL::bgPage.resolve(this));
}

} // namespace olvane::pages
