/*
 * Registers the bundled brand font on first use and hands out its family, falling back to the
 * system font's family. Registration runs in a static initialiser, so the file checks and the
 * warning happen once per process, and registeredFamily keeps the family found, left empty when
 * none was.
 */
#include "ui/ZelFonts.h"

#include "ui/UiResources.h"
#include "ui/Zel.h"

#include <QFile>
#include <QFontDatabase>

namespace olvane::ui::ZELFonts {

namespace {

QString &registeredFamily()
{
    static QString family;
    return family;
}

} // namespace

bool registerBundledFonts()
{
    static const bool ok = [] {
        // Resources are registered first so that the embedded path exists when QFile checks it.
        initResources();
        // Embedded at build time; the installed package file is the fallback.
        const QStringList candidates = {QStringLiteral(":/olvane/ui/fonts/Inter-Regular.otf"),
                                        QStringLiteral("/usr/share/fonts/opentype/inter/Inter-Regular.otf")};
        for (const QString &path : candidates) {
            // Paths are tried in order; the first that exists and yields a family wins.
            if (!QFile::exists(path))
                continue;
            const int id = QFontDatabase::addApplicationFont(path);
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (id >= 0 && !families.isEmpty()) {
                registeredFamily() = families.first();
                return true;
            }
        }
        qWarning("The brand font could not be registered; page titles use the system font");
        return false;
    }();
    return ok;
}

QString brandFamily()
{
    registerBundledFonts();
    // An empty family means registration failed, so the system font's family is used instead.
    return registeredFamily().isEmpty() ? systemFont(12).family() : registeredFamily();
}

QFont brand(qreal points)
{
    QFont font = systemFont(points);
    // Only the family changes; size, weight and antialiasing come from systemFont.
    font.setFamily(brandFamily());
    return font;
}

} // namespace olvane::ui::ZELFonts
