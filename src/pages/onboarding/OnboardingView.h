#pragma once

#include "pages/environment/PageEnvironment.h"

#include <QWidget>

#include <functional>

namespace olvane::pages {

// The first-run wizard's place: until the wizard exists it says so and lets the user go on.
class OnboardingView : public QWidget
{
    Q_OBJECT
public:
    OnboardingView(const PageEnvironment &environment, std::function<void()> onFinish, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

} // namespace olvane::pages
