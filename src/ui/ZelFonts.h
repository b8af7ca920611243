#pragma once

#include <QFont>
#include <QString>

namespace olvane::ui {

// The brand font shipped with the application, registered for this process only.
namespace ZELFonts {

// Registers the bundled brand font once; returns whether it is available afterwards.
bool registerBundledFonts();

// Family of the brand font, or the system font's family when it could not be registered.
QString brandFamily();

// The brand font at a size in design points.
QFont brand(qreal points);

} // namespace ZELFonts

} // namespace olvane::ui
