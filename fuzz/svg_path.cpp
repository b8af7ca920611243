// The SVG path parser: any path data gives an outline without undefined behaviour (no NaN or
// infinity reaches an integer), and no point it hands to the painter path is infinite or not a
// number (Qt would drop it with a warning, which counts as a finding here).

#include "FuzzSupport.h"

#include "ui/Glyphs.h"

#include <QtGlobal>

#include <cmath>

using olvane::ui::SVGPath;

namespace {

void failOnInvalidPoints(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (message.contains(QLatin1String("invalid coordinates")) || message.contains(QLatin1String("NaN")))
        olvane::fuzz::fail(qPrintable(message), __FILE__, __LINE__);
    if (type == QtFatalMsg)
        std::abort();
}

const bool handlerInstalled = (qInstallMessageHandler(failOnInvalidPoints), true);

void expectFinite(const QPainterPath &path)
{
    for (int i = 0; i < path.elementCount(); ++i)
        OLVANE_FUZZ_EXPECT(std::isfinite(path.elementAt(i).x) && std::isfinite(path.elementAt(i).y));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Q_UNUSED(handlerInstalled)
    const QString d = olvane::fuzz::text(data, size);
    SVGPath::tokenize(d);
    const SVGPath shape(d, QSizeF(24, 24));
    expectFinite(shape.unfittedPath());
    expectFinite(shape.path(QRectF(0, 0, 32, 32)));
    return 0;
}
