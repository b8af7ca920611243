#pragma once

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

// Offscreen helpers shared by the design-system tests.
namespace uitest {

inline void click(QWidget *w, QPoint at = QPoint(-1, -1))
{
    if (at == QPoint(-1, -1))
        at = w->rect().center();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
}

inline void hover(QWidget *w, bool on)
{
    if (on) {
        QEnterEvent e(QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)), w->mapToGlobal(QPointF(1, 1)));
        QCoreApplication::sendEvent(w, &e);
    } else {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(w, &e);
    }
}

inline QImage render(QWidget *w)
{
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// A window whose palette selects the light or dark appearance.
inline void setAppearance(QWidget *w, bool dark)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, dark ? QColor(0x0D, 0x0D, 0x0D) : QColor(0xFF, 0xFF, 0xFF));
    p.setColor(QPalette::WindowText, dark ? QColor(0xFA, 0xFA, 0xFA) : QColor(0x12, 0x12, 0x12));
    p.setColor(QPalette::Text, dark ? QColor(0xFA, 0xFA, 0xFA) : QColor(0x12, 0x12, 0x12));
    w->setPalette(p);
}

// Animation time the test moves by hand: while it is installed, animations stand still between steps.
class ManualAnimationClock : public QAnimationDriver
{
public:
    ManualAnimationClock() { install(); }
    // Lets animations started since the last step begin, then moves them on by ms.
    void advance(qint64 ms)
    {
        // An animation reaches the timer through two queued calls, one after the other.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        m_elapsed += ms;
        QAnimationDriver::advance();
    }
    qint64 elapsed() const override { return m_elapsed; }

protected:
    // Qt counts a driver's time from its start.
    void start() override
    {
        m_elapsed = 0;
        QAnimationDriver::start();
    }

private:
    qint64 m_elapsed = 0;
};

} // namespace uitest
