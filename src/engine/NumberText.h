#pragma once

#include <QString>

namespace olvane::engine {

// Numbers as C's printf writes them in the "C" locale, whatever the user's locale: a point as
// separator, exact binary values rounded half to even (0.125 -> "0.12"), the sign of -0.0 kept.
// Infinities and NaN read "inf", "-inf" and "nan".

// "%.*f": exactly `decimals` digits after the point.
QString fixedText(double value, int decimals);

// The shortest fixed-point text that reads back as the same double (1.5, 100, -0).
QString shortestText(double value);

} // namespace olvane::engine
