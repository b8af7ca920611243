#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace olvane::engine {

// A value a patcher writes after "key = ": strings go through the one basic-string escaper,
// numbers are formatted independently of the locale.
class TomlValue
{
public:
    TomlValue(const QString &text) : m_value(text) {}
    TomlValue(bool flag) : m_value(flag) {}
    TomlValue(int number) : m_value(qint64(number)) {}
    TomlValue(qint64 number) : m_value(number) {}
    // Written in the shortest form that reads back the same, always with a fraction or exponent.
    TomlValue(double number) : m_value(number) {}
    TomlValue(const QStringList &items) : m_value(items) {}
    TomlValue(const char *) = delete; // would silently become a bool

    // A number written with exactly `decimals` digits after the point ("%.2f").
    static TomlValue fixed(double number, int decimals);

    QString toToml() const;

private:
    struct Fixed {
        double number;
        int decimals;
    };
    explicit TomlValue(Fixed fixed) : m_value(fixed) {}

    std::variant<QString, bool, qint64, double, QStringList, Fixed> m_value;
};

// The shortest decimal text that converts back to `number`, with ".0" when it has no fraction
// (1 gives "1.0", 0.00001 gives "1e-05"); inf and nan in their TOML spelling.
QString formatTomlNumber(double number);

// What a value written after "=" stands for: a basic string decoded, a literal string unwrapped,
// a text between one pair of double quotes unwrapped, anything else as written.
QString tomlValueText(const QString &rawValue);

// A whole decimal integer: optional sign, ASCII digits, within the signed 64-bit range.
std::optional<qint64> parseDecimalInteger(const QString &text);

// A whole floating-point text: optional sign, decimal or hexadecimal digits with optional
// point and exponent, or the inf and nan words.
std::optional<double> parseFloatingNumber(const QString &text);

// Items of a one-line array of strings ("[\"a\", 'b']"); not an array gives no items, and empty
// items are dropped.
QStringList parseStringArray(const QString &rawValue);

} // namespace olvane::engine
