/*
 * Turns colour tokens into QColors for the light or dark appearance and decides which appearance
 * applies: the Appearance override first, then the widget's palette, then the application palette.
 * Setting the override emits changed and repaints every widget, so tokens resolved while painting
 * pick up the new appearance. Space names and memory types map to the fixed visualisation tokens.
 * Fonts are sized in design points, one logical pixel each, and converted to typographic points
 * from the primary screen's logical DPI.
 */
#include "ui/Zel.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace olvane::ui {

static QColor colourFromHex(quint32 hex, qreal alpha)
{
    // The low three bytes hold red, green and blue; anything above them is ignored.
    QColor c = QColor::fromRgb((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF);
    c.setAlphaF(float(alpha));
    return c;
}

QColor ZelToken::resolve(bool dark) const
{
    return dark ? colourFromHex(darkHex, darkAlpha) : colourFromHex(lightHex, lightAlpha);
}

QColor ZelToken::resolve(const QWidget *widget) const
{
    return resolve(Appearance::instance().isDark(widget));
}

QColor ZelToken::resolve(const QWidget *widget, qreal opacity) const
{
    QColor c = resolve(widget);
    // The opacity scales the token's own alpha: 0.58 drawn at opacity 0.5 gives 0.29.
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

Appearance &Appearance::instance()
{
    static Appearance appearance;
    return appearance;
}

void Appearance::setOverride(std::optional<bool> dark)
{
    m_override = dark;
    // Listeners hear changed before every widget is asked to repaint; without a QApplication there
    // are no widgets to update.
    Q_EMIT changed();
    if (qApp) {
        const auto widgets = QApplication::allWidgets();
        for (QWidget *w : widgets)
            w->update();
    }
}

bool Appearance::isDark(const QPalette &palette)
{
    // A window colour with lightness below 0.5 counts as dark, so 0.05 is dark and 0.98 light.
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

bool Appearance::isDark(const QWidget *widget) const
{
    if (m_override)
        return *m_override;
    if (widget)
        return isDark(widget->palette());
    if (qApp)
        return isDark(QApplication::palette());
    // With no override, no widget and no application, the appearance is light.
    return false;
}

namespace ZEL {

bool isDark(const QWidget *widget)
{
    return Appearance::instance().isDark(widget);
}

bool isDark(const QPalette &palette)
{
    return Appearance::isDark(palette);
}

ZelToken spaceColor(const QString &space)
{
    // Names match in any letter case; any unknown name gets the gray token.
    const QString s = space.toLower();
    if (s == QLatin1String("user"))
        return dyn(0x121212, 0xE5E5E5);
    if (s == QLatin1String("session"))
        return vizBlue;
    if (s == QLatin1String("agent"))
        return vizGreen;
    if (s == QLatin1String("org"))
        return vizAmber;
    if (s == QLatin1String("task"))
        return vizPurple;
    return vizGray;
}

ZelToken memoryTypeColor(const QString &type)
{
    return fixed(memoryTypeHex(type));
}

quint32 memoryTypeHex(const QString &type)
{
    // The visualisation tokens are fixed, so their light value is also their dark one.
    const QString t = type.toLower();
    if (t == QLatin1String("episodic"))
        return vizBlue.lightHex;
    if (t == QLatin1String("semantic"))
        return vizGreen.lightHex;
    if (t == QLatin1String("procedural"))
        return vizAmber.lightHex;
    if (t == QLatin1String("fact"))
        return vizPurple.lightHex;
    return vizGray.lightHex;
}

QFont textLabel()
{
    return systemFont(10, QFont::Normal, true);
}

} // namespace ZEL

static qreal logicalDpi()
{
    if (auto *screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchY();
    // Without a primary screen, 96 DPI is assumed.
    return 96.0;
}

QFont systemFont(qreal points, QFont::Weight weight, bool monospaced)
{
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QApplication::font();
    // A design point is one logical pixel; QFont sizes are typographic points.
    font.setPointSizeF(points * 72.0 / logicalDpi());
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QFont withTracking(QFont font, qreal tracking)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

} // namespace olvane::ui
