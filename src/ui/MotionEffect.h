#pragma once

#include <QGraphicsEffect>

namespace olvane::ui {

// One graphics effect for the entrance animations, since a widget takes only one:
// opacity, a blur, a vertical offset and a scale about the centre, applied together.
class MotionEffect : public QGraphicsEffect
{
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(qreal blurRadius READ blurRadius WRITE setBlurRadius)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY)
    Q_PROPERTY(qreal scale READ scale WRITE setScale)
public:
    explicit MotionEffect(QObject *parent = nullptr);

    qreal opacity() const { return m_opacity; }
    qreal blurRadius() const { return m_blurRadius; }
    qreal offsetY() const { return m_offsetY; }
    qreal scale() const { return m_scale; }
    void setOpacity(qreal opacity);
    void setBlurRadius(qreal radius);
    void setOffsetY(qreal offset);
    void setScale(qreal scale);
    bool isIdentity() const;

    QRectF boundingRectFor(const QRectF &rect) const override;

    // A blurred copy of an image (box blur passes approximating a Gaussian of the radius).
    static QImage blurred(const QImage &image, qreal radius);

protected:
    void draw(QPainter *painter) override;

private:
    qreal m_opacity = 1.0;
    qreal m_blurRadius = 0.0;
    qreal m_offsetY = 0.0;
    qreal m_scale = 1.0;
};

} // namespace olvane::ui
