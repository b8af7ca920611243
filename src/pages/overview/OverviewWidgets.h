#pragma once

#include "ui/Zel.h"
#include "ui/ZelLabel.h"

#include <QList>
#include <QElapsedTimer>
#include <QPair>
#include <QWidget>

class QGridLayout;

namespace olvane::pages {

// A filled square or circle in a token colour.
class Swatch : public QWidget
{
    Q_OBJECT
public:
    Swatch(qreal side, const ui::ZelToken &colour, bool round, QWidget *parent = nullptr, qreal opacity = 1.0);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ui::ZelToken m_colour;
    bool m_round;
    qreal m_opacity;
};

// One line of plain text cut at its end, with an ellipsis, to the width it is given.
class ElidedLabel : public ui::ZelLabel
{
    Q_OBJECT
public:
    ElidedLabel(const QString &text, const QFont &font, const ui::ZelToken &colour, QWidget *parent = nullptr);
    QString fullText() const { return m_full; }
    QSize minimumSizeHint() const override { return {0, ui::ZelLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_full;
};

// A status dot whose opacity swings between 1 and 0.35, one swing per `duration` seconds. It
// repaints only itself, ten times a second, so an idle dashboard stays cheap.
class BlinkingDot : public QWidget
{
    Q_OBJECT
public:
    BlinkingDot(qreal side, const ui::ZelToken &colour, double duration, QWidget *parent = nullptr);
    // Opacity at a time since the start, easing in and out on each swing.
    static qreal opacityAt(double seconds, double duration);

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void timerEvent(QTimerEvent *) override;

private:
    ui::ZelToken m_colour;
    double m_duration;
    QElapsedTimer m_clock;
    int m_timer = 0;
};

// A 1 pt line in a token colour, across (horizontal) or down (vertical) its parent.
class Rule : public QWidget
{
    Q_OBJECT
public:
    Rule(Qt::Orientation orientation, const ui::ZelToken &colour, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ui::ZelToken m_colour;
};

// A filled rectangle in one token at an opacity, with an optional border stroke inside it.
class Panel : public QWidget
{
    Q_OBJECT
public:
    Panel(const ui::ZelToken &fill, qreal fillOpacity, QWidget *parent = nullptr);
    void setBorder(const ui::ZelToken &colour, qreal opacity, qreal width);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ui::ZelToken m_fill;
    qreal m_fillOpacity;
    std::optional<ui::ZelToken> m_border;
    qreal m_borderOpacity = 1.0;
    qreal m_borderWidth = 0;
};

// A stacked 6 pt bar: one segment per (colour, share), each share of the full width, 1 pt apart.
class BreakdownBar : public QWidget
{
    Q_OBJECT
public:
    struct Segment {
        ui::ZelToken colour;
        qreal fraction = 0;
    };
    explicit BreakdownBar(QList<Segment> segments, QWidget *parent = nullptr);
    const QList<Segment> &segments() const { return m_segments; }
    QSize sizeHint() const override { return {100, 6}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<Segment> m_segments;
};

// Lays its widgets out in as many equal columns as fit at a minimum width each.
class AdaptiveGrid : public QWidget
{
    Q_OBJECT
public:
    AdaptiveGrid(int minimumColumnWidth, int spacing, QWidget *parent = nullptr);
    void addWidget(QWidget *widget);
    int columnCount() const { return m_columns; }
    static int columnsFor(int width, int minimumColumnWidth, int spacing);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void arrange(int columns);
    QGridLayout *m_grid;
    QList<QWidget *> m_items;
    int m_minimum;
    int m_spacing;
    int m_columns = 0;
};

} // namespace olvane::pages
