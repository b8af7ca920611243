#pragma once

#include <QColor>
#include <QFont>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>

class QWidget;
class QPalette;

namespace olvane::ui {

// One colour of the palette with a value for the light and one for the dark appearance.
// Tokens are resolved when painted, so an appearance change recolours everything that uses them.
struct ZelToken {
    quint32 lightHex = 0;
    qreal lightAlpha = 1.0;
    quint32 darkHex = 0;
    qreal darkAlpha = 1.0;

    QColor resolve(bool dark) const;
    // Resolves for the appearance the widget is drawn in.
    QColor resolve(const QWidget *widget) const;
    // The resolved colour with its alpha multiplied by opacity.
    QColor resolve(const QWidget *widget, qreal opacity) const;

    bool operator==(const ZelToken &) const = default;
};

// Light or dark appearance: derived from the palette's window lightness unless overridden.
class Appearance : public QObject
{
    Q_OBJECT
public:
    static Appearance &instance();

    // nullopt follows the palette; true/false forces dark/light for every widget.
    void setOverride(std::optional<bool> dark);
    std::optional<bool> override() const { return m_override; }

    static bool isDark(const QPalette &palette);
    bool isDark(const QWidget *widget) const;

Q_SIGNALS:
    void changed();

private:
    Appearance() = default;
    std::optional<bool> m_override;
};

// The application's palette of colour tokens.
namespace ZEL {

constexpr ZelToken dyn(quint32 light, quint32 dark)
{
    return {light, 1.0, dark, 1.0};
}
constexpr ZelToken dynA(quint32 lightHex, qreal lightAlpha, quint32 darkHex, qreal darkAlpha)
{
    return {lightHex, lightAlpha, darkHex, darkAlpha};
}
constexpr ZelToken fixed(quint32 hex)
{
    return {hex, 1.0, hex, 1.0};
}

inline constexpr ZelToken bgPage = dyn(0xFFFFFF, 0x0D0D0D);
inline constexpr ZelToken bgSurface = dyn(0xFAFAFA, 0x121212);
inline constexpr ZelToken bgPanel = dyn(0xF7F7F7, 0x0A0A0A);
inline constexpr ZelToken bgPill = dyn(0xF0F0F0, 0x1C1C1C);
inline constexpr ZelToken bgChip = dyn(0xE9E9E9, 0x242424);
inline constexpr ZelToken ink = dyn(0x121212, 0xFAFAFA);
inline constexpr ZelToken inkSoft = dynA(0x121212, 0.85, 0xFAFAFA, 0.92);
inline constexpr ZelToken inkMid = dynA(0x121212, 0.58, 0xFAFAFA, 0.60);
inline constexpr ZelToken inkFaint = dynA(0x121212, 0.45, 0xFAFAFA, 0.44);
inline constexpr ZelToken inkGhost = dynA(0x121212, 0.30, 0xFAFAFA, 0.28);
inline constexpr ZelToken onInk = dyn(0xFFFFFF, 0x121212);
inline constexpr ZelToken selectedRowBg = dynA(0x121212, 0.06, 0xFAFAFA, 0.10);
inline constexpr ZelToken hairline = dynA(0x000000, 0.10, 0xFFFFFF, 0.10);
inline constexpr ZelToken hairlineSoft = dynA(0x000000, 0.06, 0xFFFFFF, 0.06);
inline constexpr ZelToken hairlineStrong = dynA(0x000000, 0.16, 0xFFFFFF, 0.18);
// The keyboard focus ring: the platform's focus accent, which the monochrome palette does not otherwise use.
inline constexpr ZelToken focusRing = dyn(0x2563EB, 0x60A5FA);
// The platform's standard blue, for the one accent a design asks for by that name.
inline constexpr ZelToken accentBlue = dyn(0x2563EB, 0x60A5FA);
// Black in both appearances, always drawn at a low opacity: the well behind code and snippets.
inline constexpr ZelToken codeWell = fixed(0x000000);
inline constexpr ZelToken runBlue = dyn(0x121212, 0xFAFAFA);
inline constexpr ZelToken runBlueBg = dynA(0x121212, 0.07, 0xFAFAFA, 0.12);
inline constexpr ZelToken runBlueDot = dyn(0x121212, 0xFAFAFA);
inline constexpr ZelToken okGreen = dyn(0x16A34A, 0x22C55E);
inline constexpr ZelToken okGreenBg = dynA(0x22C55E, 0.12, 0x22C55E, 0.16);
inline constexpr ZelToken okGreenDot = fixed(0x22C55E);
inline constexpr ZelToken warnYellow = dyn(0xB8860B, 0xD9A72E);
inline constexpr ZelToken warnAmber = dyn(0xB5722E, 0xD08B4C);
inline constexpr ZelToken errorRed = dyn(0xDC2626, 0xF87171);
inline constexpr ZelToken vizBlue = fixed(0x6B87B8);
inline constexpr ZelToken vizGreen = fixed(0x6FA37C);
inline constexpr ZelToken vizAmber = fixed(0xC0925E);
inline constexpr ZelToken vizPurple = fixed(0x9B84BC);
inline constexpr ZelToken vizGray = fixed(0x9E9E9E);

// Whether a widget (or a palette) is drawn in the dark appearance.
bool isDark(const QWidget *widget);
bool isDark(const QPalette &palette);

ZelToken spaceColor(const QString &space);
ZelToken memoryTypeColor(const QString &type);
quint32 memoryTypeHex(const QString &type);

// The label font: system 10 pt, regular, monospaced.
QFont textLabel();

} // namespace ZEL

// System font at a size in points of the design (one point is one logical pixel).
QFont systemFont(qreal points, QFont::Weight weight = QFont::Normal, bool monospaced = false);
// Letter tracking in points added to a font.
QFont withTracking(QFont font, qreal tracking);

} // namespace olvane::ui

Q_DECLARE_METATYPE(std::optional<olvane::ui::ZelToken>)
