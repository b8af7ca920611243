/*
 * Symbol icons come from packaged SVGs. The registry of names is read once from a tab-separated
 * resource; renderers are made once per name and cached, failures included. pixmap renders at
 * device pixels, recolours the result to the tint and keeps it in QPixmapCache; paint centres that
 * pixmap in a rectangle.
 */
#include "ui/Symbols.h"

#include "ui/UiResources.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmapCache>
#include <QSet>
#include <QSvgRenderer>

#include <algorithm>

#include <memory>

namespace olvane::ui::Symbols {

namespace {

QString resourcePath(const QString &name)
{
    return QStringLiteral(":/olvane/ui/symbols/%1.svg").arg(name);
}

const QStringList &registry()
{
    // Built once, on the first call; if the list cannot be opened the registry stays empty for the
    // run.
    static const QStringList list = [] {
        initResources();
        QStringList out;
        QFile file(QStringLiteral(":/olvane/ui/symbols.tsv"));
        if (!file.open(QIODevice::ReadOnly))
            return out;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            // The name is the first tab-separated field, kept only if its SVG is packaged.
            const QString name = QString::fromUtf8(line.left(line.indexOf('\t')));
            if (QFile::exists(resourcePath(name)))
                out.append(name);
        }
        return out;
    }();
    return list;
}

QSvgRenderer *renderer(const QString &name)
{
    // A null entry is stored for unknown or invalid names, so they are never loaded twice.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        std::shared_ptr<QSvgRenderer> r;
        if (contains(name)) {
            r = std::make_shared<QSvgRenderer>(resourcePath(name));
            if (!r->isValid())
                r.reset();
        }
        it = cache.insert(name, r);
    }
    return it->get();
}

// Replaces the icon's colours by the tint, keeping its coverage. White parts of an icon (the mark
// inside a filled warning triangle) are cut-outs, so they become transparent rather than tinted.
void tintInPlace(QImage &image, const QColor &tint)
{
    const QRgb t = tint.rgba();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            const int a = qAlpha(px);
            if (a == 0)
                continue;
            // Channels are premultiplied, so the smallest one over alpha measures whiteness:
            // opaque white gives 1, black 0.
            const double whiteness = std::min({qRed(px), qGreen(px), qBlue(px)}) / double(a);
            // Whiteness up to 0.75 is fully tinted, 1 fully cut; 0.875 gives 0.5 and halves the
            // alpha.
            const double cut = std::clamp((whiteness - 0.75) / 0.25, 0.0, 1.0);
            // The tint's own alpha scales the result, which is then premultiplied as the image's
            // format requires.
            const int alpha = qRound(a * (1.0 - cut) * qAlpha(t) / 255.0);
            line[x] = qPremultiply(qRgba(qRed(t), qGreen(t), qBlue(t), alpha));
        }
    }
}

} // namespace

QStringList names()
{
    return registry();
}

bool contains(const QString &name)
{
    return registry().contains(name);
}

qreal sideForPointSize(qreal points)
{
    // A 10 pt size takes a 12 px square.
    return points * 1.2;
}

QPixmap pixmap(const QString &name, qreal side, const QColor &tint, qreal devicePixelRatio)
{
    QSvgRenderer *r = renderer(name);
    if (!r || side <= 0) {
        // Each unknown name warns once; a side of zero or less returns null silently.
        static QSet<QString> warned;
        if (!r && !warned.contains(name)) {
            warned.insert(name);
            qWarning("Unknown symbol name %s", qPrintable(name));
        }
        return {};
    }
    // At least one pixel: a 12 px side at ratio 1.5 renders 18 by 18.
    const int px = qMax(1, qRound(side * devicePixelRatio));
    // Rows of long lists paint the same few symbols every frame: render each tint and size once.
    const QString key = QStringLiteral("olvane-symbol:%1:%2:%3").arg(name).arg(px).arg(tint.rgba(), 8, 16);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) {
        cached.setDevicePixelRatio(devicePixelRatio);
        return cached;
    }
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        r->render(&p, QRectF(0, 0, px, px));
    }
    tintInPlace(image, tint);
    QPixmap out = QPixmap::fromImage(image);
    QPixmapCache::insert(key, out);
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

void paint(QPainter *painter, const QRectF &rect, const QString &name, const QColor &tint)
{
    // The square is the shorter side, centred: a 20 by 14 rect draws a 14 px symbol 3 px in from
    // each side.
    const qreal side = qMin(rect.width(), rect.height());
    // A painter without a device renders at ratio 1.
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap pm = pixmap(name, side, tint, dpr);
    if (pm.isNull())
        return;
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter->drawPixmap(target, pm, QRectF(pm.rect()));
}

} // namespace olvane::ui::Symbols
