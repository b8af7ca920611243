#pragma once

#include "ui/Zel.h"

#include <QFont>
#include <QLayout>
#include <QList>
#include <QWidget>

#include <optional>

namespace olvane::ui {

// The line-breaking rule of the wrapping layout, shared by measuring and placing.
namespace FlowRule {
// Measured size of children of the given ideal sizes within limit (no limit: one row).
QSizeF measure(const QList<QSizeF> &sizes, std::optional<qreal> limit, qreal spacing, qreal lineSpacing);
// Top-left corners of the children placed in bounds.
QList<QPointF> place(const QList<QSizeF> &sizes, const QRectF &bounds, qreal spacing, qreal lineSpacing);
} // namespace FlowRule

// Sets its children left to right at their ideal sizes, starting a new row when the next would cross the right edge.
class FlowWrap : public QLayout
{
    Q_OBJECT
public:
    FlowWrap(qreal spacing, qreal lineSpacing, QWidget *parent = nullptr);
    ~FlowWrap() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QSizeF> idealSizes() const;
    QList<QLayoutItem *> m_items;
    qreal m_spacing;
    qreal m_lineSpacing;
};

// A sentence that comes into view word by word: each word blurred, transparent and 7 pt low at first,
// settling baseDelay + perWord x index seconds after the view is first shown.
class BlurInText : public QWidget
{
    Q_OBJECT
public:
    BlurInText(const QString &text, const QFont &font, const ZelToken &color, std::optional<int> mutedFrom, double baseDelay,
               double perWord, qreal tracking, QWidget *parent = nullptr);

    static QStringList words(const QString &text);
    // Start delay of word `index` in milliseconds.
    int delayMs(int index) const;
    bool hasEntered() const { return m_shown; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void showEvent(QShowEvent *) override;

private:
    double m_baseDelay;
    double m_perWord;
    bool m_shown = false;
    QList<QWidget *> m_words;
};

// Gives a widget a one-time entrance after `delay` seconds once first shown: from blur 8, opacity 0 and 10 pt low.
void blurIn(QWidget *widget, double delay);

// Swings a widget's opacity between 1 and 0.35, one swing per `duration` seconds, for as long as it
// lives, with the frames of ui::Blink (none while the widget is off screen). The effect renders
// the whole widget and what lies under it on each of those frames; a status dot is a Swatch that
// blinks itself, without an effect, for a few pixels a frame.
void zelBlink(QWidget *widget, double duration);

} // namespace olvane::ui
