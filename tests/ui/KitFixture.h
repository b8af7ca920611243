#pragma once

#include "UiTestUtil.h"

#include "ui/Kit.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

// A small window holding the kit's controls in reading order: the five keyboard controls (toggle,
// check box, slider, segmented control, button) with an icon button, a stepper and a select between
// them, which take no keyboard focus. Each control sits in a tight, margin-free row so that a focus
// ring clipped by its container would show.
namespace uitest {

class KitFixture : public QWidget
{
public:
    olvane::ui::State<bool> toggleOn{false};
    olvane::ui::State<bool> checkOn{false};
    olvane::ui::State<double> level{1.0};
    olvane::ui::State<QString> period{QStringLiteral("Week")};
    olvane::ui::State<int> count{3};
    olvane::ui::State<QString> space{QStringLiteral("Session")};
    int buttonClicks = 0;

    olvane::ui::ZELToggle *toggle;
    olvane::ui::ZELIconButton *iconButton;
    olvane::ui::ZELCheck *check;
    olvane::ui::ZELStepper *stepper;
    olvane::ui::ZELSlider *slider;
    olvane::ui::ZELSegmented<QString> *segmented;
    olvane::ui::ZELSelect<QString> *select;
    olvane::ui::ZelButton *button;

    explicit KitFixture(bool dark)
    {
        using namespace olvane::ui;
        setAppearance(this, dark);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        toggle = add(new ZELToggle(toggleOn.binding(), QStringLiteral("Launch at login")));
        iconButton = add(new ZELIconButton(QStringLiteral("xmark"), 24, 10, QStringLiteral("Close"), [] {}));
        check = add(new ZELCheck(checkOn.binding()));
        check->setAccessibleName(QStringLiteral("Pin"));
        stepper = add(new ZELStepper(count.binding(), {0, 10}, 1));
        slider = add(new ZELSlider(level.binding(), {0, 2}, 160));
        segmented = add(new ZELSegmented<QString>({QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month")},
                                                  period.binding(), [](const QString &s) { return s; }));
        select = add(new ZELSelect<QString>({QStringLiteral("User"), QStringLiteral("Session")}, space.binding(),
                                            [](const QString &s) { return s; }, 140.0));
        button = add(new ZelButton(QStringLiteral("Save memory"), ZELPrimary{}));
        QObject::connect(button, &QAbstractButton::clicked, [this] { ++buttonClicks; });
    }

    // The five controls Tab visits, in order.
    QList<QWidget *> keyboardControls() const { return {toggle, check, slider, segmented, button}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), olvane::ui::ZEL::bgPage.resolve(this));
    }

private:
    template<typename W>
    W *add(W *control)
    {
        auto *row = new QWidget(this);
        auto *box = new QHBoxLayout(row);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(control);
        box->addStretch(1);
        layout()->addWidget(row);
        return control;
    }
};

} // namespace uitest
