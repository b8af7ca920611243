/*
 * Draws a widget through a single graphics effect that combines opacity, a box blur, a vertical
 * shift and a scale about the source's centre. Each setter stores its value and schedules a
 * repaint; the blur radius and offset also change how far the painted area reaches, so their
 * setters ask for a new bounding rect, which boundingRectFor pads. draw passes the plain source
 * through when isIdentity holds and paints nothing at zero opacity. Otherwise it blurs a padded
 * source pixmap at device resolution and draws it under the shifted and scaled painter.
 */
#include "ui/MotionEffect.h"

#include <QPainter>

#include <cmath>
#include <vector>

namespace olvane::ui {

MotionEffect::MotionEffect(QObject *parent)
    : QGraphicsEffect(parent)
{
}

void MotionEffect::setOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

void MotionEffect::setBlurRadius(qreal radius)
{
    // A negative radius becomes 0, so isIdentity and the blur branch of draw both see no blur.
    m_blurRadius = qMax(qreal(0), radius);
    // The padding in boundingRectFor depends on the radius, so Qt must be told the rect has
    // changed.
    updateBoundingRect();
    update();
}

void MotionEffect::setOffsetY(qreal offset)
{
    m_offsetY = offset;
    updateBoundingRect();
    update();
}

void MotionEffect::setScale(qreal scale)
{
    m_scale = scale;
    update();
}

bool MotionEffect::isIdentity() const
{
    return m_opacity >= 1.0 && m_blurRadius <= 0.0 && m_offsetY == 0.0 && m_scale == 1.0;
}

QRectF MotionEffect::boundingRectFor(const QRectF &rect) const
{
    // Example: radius 3 and offsetY -4 give a pad of 6, so the rect grows by 10 above and by 6
    // below, left and right.
    const qreal pad = std::ceil(m_blurRadius * 2);
    return rect.adjusted(-pad, -pad + qMin(qreal(0), m_offsetY), pad, pad + qMax(qreal(0), m_offsetY));
}

namespace {

// One box pass over premultiplied ARGB, along the rows or along the columns.
void boxPass(QImage &img, int r, bool horizontal)
{
    const int w = img.width(), h = img.height();
    // For columns the roles swap: one line per column, and each line as long as the image is high.
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    // Both steps are in pixels; bytesPerLine can exceed width * 4, so rows are stepped by the
    // stride and not by the width.
    const qsizetype stride = img.bytesPerLine() / qsizetype(sizeof(QRgb));
    QRgb *const first = reinterpret_cast<QRgb *>(img.bits());
    const qsizetype lineStep = horizontal ? stride : 1;
    const qsizetype pixelStep = horizontal ? 1 : stride;
    const int window = 2 * r + 1;
    // half equals r and is added before each division so the result rounds to nearest. Example: r
    // = 2 gives a window of 5 and adds 2.
    const int half = window / 2;
    // One line with r transparent pixels before it and r + 1 after, so the window never checks bounds.
    std::vector<QRgb> padded(size_t(length) + size_t(window), 0);
    QRgb *const line = padded.data() + r;
    for (int l = 0; l < lines; ++l) {
        QRgb *const start = first + l * lineStep;
        for (int i = 0; i < length; ++i)
            line[i] = start[i * pixelStep];
        // Seeds the sums with the window centred on pixel 0, which covers line[-2..2] for r = 2,
        // where the padding supplies the zeros.
        int sa = 0, sr = 0, sg = 0, sb = 0;
        for (int i = -r; i <= r; ++i) {
            const QRgb c = line[i];
            sa += int(c >> 24), sr += int((c >> 16) & 0xff), sg += int((c >> 8) & 0xff), sb += int(c & 0xff);
        }
        // The window slides by one pixel per step, dropping line[i - r] and adding line[i + r +
        // 1]. Reading from the copy keeps values already written to the image out of later sums.
        for (int i = 0; i < length; ++i) {
            // Rounded, not cut: six passes of cutting dim a wide blur noticeably.
            start[i * pixelStep] = QRgb((sa + half) / window) << 24 | QRgb((sr + half) / window) << 16
                | QRgb((sg + half) / window) << 8 | QRgb((sb + half) / window);
            const QRgb out = line[i - r], in = line[i + r + 1];
            sa += int(in >> 24) - int(out >> 24);
            sr += int((in >> 16) & 0xff) - int((out >> 16) & 0xff);
            sg += int((in >> 8) & 0xff) - int((out >> 8) & 0xff);
            sb += int(in & 0xff) - int(out & 0xff);
        }
    }
}

} // namespace

QImage MotionEffect::blurred(const QImage &image, qreal radius)
{
    // Averaging premultiplied channels keeps transparent pixels from tinting their neighbours, and
    // boxPass needs a 32-bit pixel layout.
    QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three box passes of this size approximate a Gaussian of standard deviation radius / 2.
    const int r = qMax(1, int(std::lround(radius / 2.0)));
    // A wide blur loses nothing when worked out at half the size, for a quarter of the work: an
    // entrance blurs whole sections on every frame.
    const int shrink = r >= 2 && img.width() >= 4 && img.height() >= 4 ? 2 : 1;
    if (shrink > 1)
        img = img.scaled(img.size() / shrink, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Example: radius 9 gives r = 5 and a shrink of 2, so passRadius is 3; radius 2 gives r = 1,
    // no shrink and passRadius 1.
    const int passRadius = qMax(1, int(std::lround(qreal(r) / shrink)));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(img, passRadius, true);
        boxPass(img, passRadius, false);
    }
    if (shrink > 1)
        img = img.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return img;
}

void MotionEffect::draw(QPainter *painter)
{
    if (isIdentity()) {
        drawSource(painter);
        return;
    }
    if (m_opacity <= 0.0)
        return;
    QPoint offset;
    // The padded pixmap covers the margin that boundingRectFor adds, so the blur has room to
    // spread; offset receives where its top-left corner goes.
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (source.isNull())
        return;
    painter->save();
    // Multiplied so that an opacity already set on the painter still applies.
    painter->setOpacity(painter->opacity() * m_opacity);
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->translate(0, m_offsetY);
    if (m_scale != 1.0) {
        painter->translate(bounds.center());
        painter->scale(m_scale, m_scale);
        painter->translate(-bounds.center());
    }
    if (m_blurRadius > 0.0) {
        // The pixmap is in device pixels but the radius is logical. Example: at a ratio of 2, a
        // radius of 3 blurs over 6 device pixels, and setting the ratio back makes the image draw
        // at its logical size.
        const qreal dpr = source.devicePixelRatioF();
        QImage img = blurred(source.toImage(), m_blurRadius * dpr);
        img.setDevicePixelRatio(dpr);
        painter->drawImage(offset, img);
    } else {
        painter->drawPixmap(offset, source);
    }
    painter->restore();
}

} // namespace olvane::ui
