#pragma once

#include "ui/Zel.h"
#include "ui/ZelLabel.h"

#include <QDateTime>
#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <optional>

namespace olvane::ui {

// A symbol set at a font size of `points`, tinted with a token.
class SymbolImage : public QWidget
{
    Q_OBJECT
public:
    SymbolImage(const QString &name, qreal points, const ZelToken &tint, QWidget *parent = nullptr);

    void setSymbol(const QString &name, const ZelToken &tint);
    QString symbol() const { return m_name; }
    ZelToken tint() const { return m_tint; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_name;
    ZelToken m_tint;
};

// The caption of a section: a 6 pt square badge and the text in capitals in the label font.
class SectionLabel : public QWidget
{
    Q_OBJECT
public:
    SectionLabel(const QString &text, const ZelToken &color, const ZelToken &badgeColor, QWidget *parent = nullptr);
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ZelToken m_badge;
    ZelLabel *m_text;
};

// The spiral mark drawn when no logo image is available.
namespace RoseMark {
QPainterPath path(const QRectF &rect);
}

// The logo tile: the light or dark logo image, or the spiral mark; optionally in a bordered box.
class ZELLogoPill : public QWidget
{
    Q_OBJECT
public:
    ZELLogoPill(qreal size, bool boxed, QWidget *parent = nullptr);
    // Stroke width of the fallback mark at this size.
    static qreal markWidth(qreal size) { return std::max(0.07 * size, 1.0); }
    // Side of the square the glyph is fitted into.
    qreal glyphSide() const { return (m_boxed ? 0.82 : 0.98) * m_size; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qreal m_size;
    bool m_boxed;
};

// The square face of the send button, inverted with the appearance.
class SendPill : public QWidget
{
    Q_OBJECT
public:
    explicit SendPill(qreal size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qreal m_size;
};

// Fills a page or pane that has nothing to show: a faint symbol over a one-line message.
class EmptyStateView : public QWidget
{
    Q_OBJECT
public:
    EmptyStateView(const QString &title, const QString &systemImage, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

// A statistic tile: an upper-case label (with an optional icon) above a large value.
class StatsCard : public QWidget
{
    Q_OBJECT
public:
    StatsCard(const QString &title, const QString &value, const ZelToken &color, const std::optional<QString> &icon = std::nullopt,
              QWidget *parent = nullptr);

    void setValue(const QString &value);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ZelLabel *m_value;
};

// Colours of a lifecycle tag: dot, text and border (at 0.25) in `color`, the background `background`.
struct LifecycleColours {
    ZelToken color;
    ZelToken background;
    qreal backgroundOpacity = 1.0;
    bool operator==(const LifecycleColours &) const = default;
};
LifecycleColours lifecycleColours(const QString &state);

// A small tag naming a memory's lifecycle state in that state's colour.
class LifecycleBadge : public QWidget
{
    Q_OBJECT
public:
    explicit LifecycleBadge(const QString &state, QWidget *parent = nullptr);
    QSize sizeHint() const override;

    // The same badge painted by a list row: its size, and the badge drawn into rect.
    static QSizeF badgeSize(const QString &state);
    static void paint(QPainter &painter, const QRectF &rect, const QString &state, const QWidget *widget);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_state;
};

// "hace 5m": how long ago an RFC 3339 time was; text that does not parse comes back unchanged.
QString relativeTimeLabel(const QString &isoString, const QDateTime &now);

// A label of how long ago a time was, refreshed every 30 s while shown. The caller sets font and colour.
class RelativeTimeText : public QLabel
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    static constexpr int refreshMs = 30000;

    explicit RelativeTimeText(const QString &isoString, QWidget *parent = nullptr);
    // The clock every label reads and the refresh interval; tests set their own.
    static void setClock(Clock clock);
    // The time on that clock now (what painted relative times compare with).
    static QDateTime now();
    static void setRefreshInterval(int ms);
    static int refreshIntervalMs();

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void timerEvent(QTimerEvent *) override;

private:
    void refresh();
    QString m_isoString;
    QString m_runningIso;
    int m_timer = 0;
};

} // namespace olvane::ui
