/*
 * Small self-painting widgets of the kit and the helpers they share. Each paint resolves its
 * colours then, from kit tokens against the widget or from light/dark pairs chosen by the widget's
 * scheme, so an appearance change shows at the next repaint. LifecycleBadge's badgeSize and paint
 * are static, so a badge can be measured and drawn without a widget, and their sizes and offsets
 * match. relativeTimeLabel turns an RFC 3339 time into a short age, which RelativeTimeText redraws
 * from a replaceable clock on a timer that runs only while the label is shown.
 */
#include "ui/SmallViews.h"

#include "ui/Painting.h"
#include "ui/Symbols.h"
#include "ui/UiResources.h"

#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <cmath>

namespace olvane::ui {

SymbolImage::SymbolImage(const QString &name, qreal points, const ZelToken &tint, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_tint(tint)
{
    // The widget is square, sized from the point size by the symbol set's own rule.
    const int side = qRound(Symbols::sideForPointSize(points));
    setFixedSize(side, side);
}

void SymbolImage::setSymbol(const QString &name, const ZelToken &tint)
{
    // The same symbol and tint skip the repaint.
    if (m_name == name && m_tint == tint)
        return;
    m_name = name;
    m_tint = tint;
    update();
}

void SymbolImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    Symbols::paint(&p, QRectF(rect()), m_name, m_tint.resolve(this));
}

namespace {

// Builds a light/dark token from the two values and resolves it for the given scheme rather than
// for a widget.
QColor fixedGrey(bool dark, quint32 light, quint32 darkHex)
{
    return ZEL::dyn(light, darkHex).resolve(dark);
}

} // namespace

SectionLabel::SectionLabel(const QString &text, const ZelToken &color, const ZelToken &badgeColor, QWidget *parent)
    : QWidget(parent)
    , m_badge(badgeColor)
{
    auto *row = new QHBoxLayout(this);
    // The left margin leaves room for the 6-wide badge drawn in paintEvent plus a gap of 8 before
    // the text.
    row->setContentsMargins(6 + 8, 0, 0, 0);
    row->setSpacing(0);
    m_text = new ZelLabel(text.toUpper(), withTracking(ZEL::textLabel(), 0.8), color, this);
    row->addWidget(m_text);
}

QString SectionLabel::shownText() const
{
    return m_text->text();
}

void SectionLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_badge.resolve(this));
    // A 6 by 6 rounded square, vertically centred: its top is half the height less 3.
    p.drawRoundedRect(QRectF(0, height() / 2.0 - 3, 6, 6), 1, 1);
}

QPainterPath RoseMark::path(const QRectF &rect)
{
    QPainterPath path;
    const QPointF c = rect.center();
    // The radius is 0.52 of the shorter side, so the spiral ends slightly past the inscribed
    // circle; a 20 by 20 rect gives 10.4.
    const qreal r = 0.52 * std::min(rect.width(), rect.height());
    for (int i = 0; i <= 90; ++i) {
        const qreal t = i / 90.0;
        const qreal rho = r * t;
        // 91 points run from the centre outward, the radius growing linearly with t while the
        // angle makes 1.7 turns, starting straight up because of the quarter-turn offset.
        const qreal theta = 2 * M_PI * 1.7 * t - M_PI / 2;
        const QPointF pt(c.x() + rho * std::cos(theta), c.y() + rho * std::sin(theta));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    // A separate stroke, not joined to the spiral, runs from below the centre down to the lower
    // right.
    path.moveTo(c.x(), c.y() + 0.55 * r);
    path.lineTo(c.x() + 0.5 * r, c.y() + 0.95 * r);
    return path;
}

ZELLogoPill::ZELLogoPill(qreal size, bool boxed, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_boxed(boxed)
{
    setFixedSize(QSizeF(size, size).toSize());
}

namespace {

// Each scheme's logo is looked up once; a failed lookup is kept too.
const QImage &logoImage(bool dark)
{
    // Tries the Resources folder first, then the plain glyphs folder, and returns the first file
    // that loads; a null image means neither did.
    auto load = [](const char *name) {
        initResources();
        for (const QString &folder : {QStringLiteral(":/olvane/ui/glyphs/Resources"), QStringLiteral(":/olvane/ui/glyphs")}) {
            const QString file = QStringLiteral("%1/%2.png").arg(folder, QLatin1String(name));
            if (QFile::exists(file)) {
                QImage image(file);
                if (!image.isNull())
                    return image;
            }
        }
        return QImage();
    };
    static const QImage light = load("OlvaneLogo-Light");
    static const QImage darkImage = load("OlvaneLogo-Dark");
    return dark ? darkImage : light;
}

} // namespace

void ZELLogoPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = ZEL::isDark(this);
    const QRectF square(0, 0, m_size, m_size);
    // The boxed form fills and borders the square in fixed scheme-dependent values before the
    // glyph is drawn.
    if (m_boxed) {
        p.fillRect(square, fixedGrey(dark, 0xFFFFFF, 0x1A1A1A));
        strokeBorder(p, square, fixedGrey(dark, 0xDDDDDD, 0x333333));
    }
    const qreal side = glyphSide();
    const QRectF glyph((m_size - side) / 2, (m_size - side) / 2, side, side);
    const QImage &image = logoImage(dark);
    if (!image.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Fits the image in the glyph square, keeping its aspect ratio, and centres it: a 200 by
        // 100 image in a 20 square draws at 20 by 10.
        const QSizeF fitted = QSizeF(image.size()).scaled(glyph.size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(glyph.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), image);
        return;
    }
    // Without a logo image, the rose mark is stroked with round caps, its width taken from
    // markWidth of the pill size.
    p.setPen(QPen(fixedGrey(dark, 0x121212, 0xFAFAFA), markWidth(m_size), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(RoseMark::path(glyph));
}

SendPill::SendPill(qreal size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(QSizeF(size, size).toSize());
}

void SendPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool dark = ZEL::isDark(this);
    p.fillRect(rect(), fixedGrey(dark, 0x121212, 0xFAFAFA));
    // The arrow's box comes from 46% of the pill size taken as a point size, centred in the
    // widget.
    const qreal side = Symbols::sideForPointSize(0.46 * m_size);
    Symbols::paint(&p, QRectF((width() - side) / 2, (height() - side) / 2, side, side), QStringLiteral("arrow.up"),
                   fixedGrey(dark, 0xFAFAFA, 0x121212));
}

EmptyStateView::EmptyStateView(const QString &title, const QString &systemImage, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(10);
    // Equal stretches above and below keep the symbol and title centred vertically.
    column->addStretch(1);
    column->addWidget(new SymbolImage(systemImage, 24, ZEL::inkGhost, this), 0, Qt::AlignHCenter);
    auto *text = new ZelLabel(title, systemFont(13), ZEL::inkMid, this);
    text->setObjectName(QStringLiteral("title"));
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void EmptyStateView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ZEL::bgPage.resolve(this));
}

StatsCard::StatsCard(const QString &title, const QString &value, const ZelToken &color, const std::optional<QString> &icon, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    if (icon)
        header->addWidget(new SymbolImage(*icon, 11, color, this));
    auto *label = new ZelLabel(title.toUpper(), withTracking(systemFont(9, QFont::Normal, true), 0.6), ZEL::inkGhost, this);
    label->setObjectName(QStringLiteral("title"));
    header->addWidget(label);
    header->addStretch(1);
    column->addLayout(header);
    m_value = new ZelLabel(value, withTracking(systemFont(26, QFont::DemiBold), -0.4), ZEL::ink, this);
    m_value->setObjectName(QStringLiteral("value"));
    column->addWidget(m_value);
    // An ignored width lets the surrounding layout size the card whatever its text needs; the
    // height stays at its hint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void StatsCard::setValue(const QString &value)
{
    m_value->setText(value);
}

void StatsCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r(rect());
    p.fillRect(r, ZEL::bgSurface.resolve(this));
    strokeBorder(p, r, ZEL::hairline.resolve(this), 0.6);
}

LifecycleColours lifecycleColours(const QString &state)
{
    // Matched case-insensitively; an unknown state, the empty one included, gets the neutral ink
    // on pill colours.
    const QString s = state.toLower();
    if (s == QLatin1String("activated"))
        return {ZEL::runBlue, ZEL::runBlueBg, 1.0};
    // The third value is the background's opacity, so the same colour tints its own background
    // faintly.
    if (s == QLatin1String("merged"))
        return {ZEL::fixed(0x9B84BC), ZEL::fixed(0x9B84BC), 0.12};
    if (s == QLatin1String("archived"))
        return {ZEL::warnYellow, ZEL::warnYellow, 0.12};
    if (s == QLatin1String("expired"))
        return {ZEL::errorRed, ZEL::errorRed, 0.1};
    return {ZEL::inkMid, ZEL::bgPill, 1.0};
}

LifecycleBadge::LifecycleBadge(const QString &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LifecycleBadge::sizeHint() const
{
    return badgeSize(m_state).toSize();
}

QSizeF LifecycleBadge::badgeSize(const QString &state)
{
    // The font and metrics are made once and are the same font that paint uses.
    static const QFont font = systemFont(9, QFont::Medium);
    static const QFontMetricsF fm(font);
    const qreal text = fm.horizontalAdvance(state);
    // The width is 5 of padding, a 4-wide dot, then a gap of 4 and the text only when there is
    // text, and 5 of padding: an empty state is 14 wide, a 30-wide text 48. The height is the text
    // height rounded up, plus 4.
    return QSizeF(5 + 4 + (state.isEmpty() ? 0 : 4 + text) + 5, std::ceil(fm.height()) + 4);
}

void LifecycleBadge::paint(QPainter &p, const QRectF &rect, const QString &state, const QWidget *widget)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const LifecycleColours colours = lifecycleColours(state);
    const QColor c = colours.color.resolve(widget);
    p.fillRect(rect, colours.background.resolve(widget, colours.backgroundOpacity));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The dot sits 5 in and is vertically centred; the text starts at 13, past padding, dot and
    // gap, matching badgeSize.
    p.drawEllipse(QRectF(rect.left() + 5, rect.center().y() - 2, 4, 4));
    p.setFont(systemFont(9, QFont::Medium));
    p.setPen(c);
    p.drawText(QRectF(rect.left() + 13, rect.top(), rect.width() - 13, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, state);
    // The border is drawn last, in the state colour at 25% opacity.
    strokeBorder(p, rect, colours.color.resolve(widget, 0.25));
    p.restore();
}

void LifecycleBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QRectF(rect()), m_state, this);
}

QString relativeTimeLabel(const QString &isoString, const QDateTime &now)
{
    // RFC 3339 date-times only: date, "T", time with seconds, optional fraction, and a zone designator.
    static const QRegularExpression form(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2}[Tt]\d{2}:\d{2}:\d{2}(\.\d+)?([Zz]|[+-]\d{2}:\d{2})$)"));
    // Any other form, such as a date without a zone or seconds, is returned unchanged as the
    // label.
    if (!form.match(isoString).hasMatch())
        return isoString;
    const QDateTime moment = QDateTime::fromString(isoString, Qt::ISODateWithMs);
    if (!moment.isValid())
        return isoString;
    const qint64 ms = moment.msecsTo(now);
    // Truncation toward zero; a clock running behind the engine shows "hace 0s" rather than a negative age.
    const qint64 n = std::max<qint64>(0, ms / 1000);
    // Whole units, truncated: 59 s gives hace 59s, 125 s gives hace 2m and 90061 s gives hace 1d.
    if (n < 60)
        return QStringLiteral("hace %1s").arg(n);
    if (n < 3600)
        return QStringLiteral("hace %1m").arg(n / 60);
    if (n < 86400)
        return QStringLiteral("hace %1h").arg(n / 3600);
    return QStringLiteral("hace %1d").arg(n / 86400);
}

namespace {

RelativeTimeText::Clock &clock()
{
    // The default clock is the current UTC time; setClock replaces it for every label.
    static RelativeTimeText::Clock c = [] { return QDateTime::currentDateTimeUtc(); };
    return c;
}

} // namespace

RelativeTimeText::RelativeTimeText(const QString &isoString, QWidget *parent)
    : QLabel(parent)
    , m_isoString(isoString)
{
    setTextFormat(Qt::PlainText);
}

static int &refreshInterval()
{
    // One interval shared by all labels; a change applies only to timers started after it.
    static int ms = RelativeTimeText::refreshMs;
    return ms;
}

int RelativeTimeText::refreshIntervalMs()
{
    return refreshInterval();
}

QDateTime RelativeTimeText::now()
{
    return clock()();
}

void RelativeTimeText::setRefreshInterval(int ms)
{
    refreshInterval() = ms;
}

void RelativeTimeText::setClock(Clock c)
{
    // An empty function restores the default clock rather than leaving one that cannot be called.
    clock() = c ? std::move(c) : Clock([] { return QDateTime::currentDateTimeUtc(); });
}

void RelativeTimeText::refresh()
{
    setText(relativeTimeLabel(m_runningIso, clock()()));
}

void RelativeTimeText::showEvent(QShowEvent *event)
{
    // The refresh keeps the time string the label had when it came on screen.
    m_runningIso = m_isoString;
    // Refreshed at once, so the label is right before the first tick.
    refresh();
    // Only one timer per label, even if show arrives twice.
    if (!m_timer)
        m_timer = startTimer(refreshInterval());
    QLabel::showEvent(event);
}

void RelativeTimeText::hideEvent(QHideEvent *event)
{
    // The timer is stopped while the label is hidden; showing it again starts a new one.
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
    QLabel::hideEvent(event);
}

void RelativeTimeText::timerEvent(QTimerEvent *event)
{
    // Other timers belong to QLabel and go to it.
    if (event->timerId() == m_timer)
        refresh();
    else
        QLabel::timerEvent(event);
}

} // namespace olvane::ui
