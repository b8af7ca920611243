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
    m_blurRadius = qMax(qreal(0), radius);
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
    const qreal pad = std::ceil(m_blurRadius * 2);
    return rect.adjusted(-pad, -pad + qMin(qreal(0), m_offsetY), pad, pad + qMax(qreal(0), m_offsetY));
}

namespace {

// One horizontal and one vertical box pass over premultiplied ARGB.
void boxPass(QImage &img, int r, bool horizontal)
{
    const int w = img.width(), h = img.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<int> acc(4);
    std::vector<QRgb> line(length);
    for (int l = 0; l < lines; ++l) {
        auto px = [&](int i) -> QRgb & {
            return horizontal ? reinterpret_cast<QRgb *>(img.scanLine(l))[i] : reinterpret_cast<QRgb *>(img.scanLine(i))[l];
        };
        for (int i = 0; i < length; ++i)
            line[i] = px(i);
        int sa = 0, sr = 0, sg = 0, sb = 0;
        const int window = 2 * r + 1;
        auto at = [&](int i) { return (i < 0 || i >= length) ? QRgb(0) : line[i]; };
        for (int i = -r; i <= r; ++i) {
            const QRgb c = at(i);
            sa += qAlpha(c), sr += qRed(c), sg += qGreen(c), sb += qBlue(c);
        }
        for (int i = 0; i < length; ++i) {
            px(i) = qRgba(sr / window, sg / window, sb / window, sa / window);
            const QRgb out = at(i - r), in = at(i + r + 1);
            sa += qAlpha(in) - qAlpha(out), sr += qRed(in) - qRed(out), sg += qGreen(in) - qGreen(out), sb += qBlue(in) - qBlue(out);
        }
    }
}

} // namespace

QImage MotionEffect::blurred(const QImage &image, qreal radius)
{
    QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three box passes of this size approximate a Gaussian of standard deviation radius / 2.
    const int r = qMax(1, int(std::lround(radius / 2.0)));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(img, r, true);
        boxPass(img, r, false);
    }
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
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (source.isNull())
        return;
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->translate(0, m_offsetY);
    if (m_scale != 1.0) {
        painter->translate(bounds.center());
        painter->scale(m_scale, m_scale);
        painter->translate(-bounds.center());
    }
    if (m_blurRadius > 0.0) {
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
