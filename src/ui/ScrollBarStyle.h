#pragma once

#include <QProxyStyle>

namespace olvane::ui {

// The application's style: the platform's, with scroll bars drawn in the kit's tokens so that they
// follow the appearance (the platform draws them from its palette, light on a dark page). A bar is
// a rounded handle on a clear track, which shows faintly while the pointer is over it; it has no
// arrow buttons, so the handle moves over the whole length.
class ScrollBarStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // Over the style of that name (QStyleFactory), or the platform's default when it is empty.
    explicit ScrollBarStyle(const QString &baseStyleName = {});

    // Makes the application's style a ScrollBarStyle over the one it has; once, at start-up, before
    // any window is shown.
    static void install();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;
};

} // namespace olvane::ui
