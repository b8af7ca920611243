/*
 * Turns failures into sentences for people and builds the three load views: a painted spinner, an
 * error panel with a Retry button, and a stacked container that switches between spinner, content
 * and error. humanMessage picks a wording by the ApiError kind and falls back to errorDescription
 * for anything else. errorDescription rethrows the stored exception to read its text.
 * LoadableContentBase keeps its spinner pane for its whole life and schedules every other replaced
 * page for deletion.
 */
#include "ui/LoadState.h"

#include "ui/Buttons.h"
#include "ui/SmallViews.h"
#include "ui/Symbols.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace olvane::ui {

QString humanMessage(const api::ApiError &error)
{
    using Kind = api::ApiError::Kind;
    // HTTP failures read as "HTTP 404: " followed by the server's message, with the status and
    // message taken from the error.
    if (error.kind() == Kind::Http)
        return QStringLiteral("HTTP %1: %2").arg(QString::number(error.status()), error.message());
    if (error.kind() == Kind::ProxyUnavailable)
        return error.description();
    if (error.isUnreachable())
        return QStringLiteral("Can't reach the Olvane server.");
    return error.description();
}

QString humanMessage(std::exception_ptr error)
{
    // Rethrowing is how the type inside an exception_ptr is inspected; a null pointer skips the
    // throw and falls through to errorDescription.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const api::ApiError &e) {
        return humanMessage(e);
    } catch (...) {
    }
    // Reached for non-engine and unknown exceptions; errorDescription rethrows once more to read
    // them.
    return errorDescription(error);
}

QString errorDescription(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const api::ApiError &e) {
        return e.description();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    // Reached for a null pointer or an exception that is neither an ApiError nor a std::exception,
    // giving an empty string.
    return QString();
}

ZelSpinner::ZelSpinner(qreal side, QWidget *parent)
    : QWidget(parent)
    , m_side(side)
{
    // Fixed to the side so layouts cannot stretch it; the default side of 16 gives 16 x 16.
    setFixedSize(sizeHint());
}

QSize ZelSpinner::sizeHint() const
{
    return QSizeF(m_side, m_side).toSize();
}

ZelAccessibleInfo ZelSpinner::accessibleInfo() const
{
    ZelAccessibleInfo info;
    info.role = QAccessible::ProgressBar;
    info.label = tr("Loading");
    info.busy = true;
    return info;
}

void ZelSpinner::paintFrame(QPainter &p, const QRectF &rect, const QColor &colour, qreal phase)
{
    // Eight short spokes, fading behind the leading one.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = rect.center();
    const qreal r = qMin(rect.width(), rect.height()) / 2;
    // phase counts in turns: phase 0.3 gives floor(2.4) = 2, so spoke 2 leads; the modulo folds
    // phases of 1 or more back into 0..7.
    const int lead = int(std::floor(phase * 8)) % 8;
    for (int i = 0; i < 8; ++i) {
        const qreal angle = i * M_PI / 4;
        QColor spoke = colour;
        // Age is how many steps a spoke trails the leader: with lead 2, spoke 1 has age 1 and
        // spoke 3 has age 7, whose alpha is 1 - 0.77 = 0.23 of the colour's.
        const int age = (lead - i + 8) % 8;
        spoke.setAlphaF(float(colour.alphaF() * (1.0 - age * 0.11)));
        // The stroke is 22% of the radius but never under 1, and each spoke runs from 45% to 90%
        // of the radius.
        p.setPen(QPen(spoke, qMax(1.0, r * 0.22), Qt::SolidLine, Qt::RoundCap));
        // Angle 0 points up (negative y), and spokes step clockwise by 45 degrees.
        const QPointF dir(std::sin(angle), -std::cos(angle));
        p.drawLine(c + dir * r * 0.45, c + dir * r * 0.9);
    }
    p.restore();
}

void ZelSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintFrame(p, QRectF(rect()), ZEL::inkMid.resolve(this), m_turn.phase());
}

ErrorStateView::ErrorStateView(const QString &message, std::function<void()> retry, QWidget *parent)
    : QWidget(parent)
    , m_message(message)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(new SymbolImage(QStringLiteral("exclamationmark.triangle"), 24, ZEL::errorRed, this), 0, Qt::AlignHCenter);
    auto *text = new ZelLabel(message, systemFont(13), ZEL::inkMid, this);
    text->setObjectName(QStringLiteral("message"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    // At most 360 pt wide, narrower for a short message; wrapped lines stay centred.
    const int natural = int(std::ceil(QFontMetricsF(text->font()).horizontalAdvance(message))) + 2;
    text->setFixedWidth(std::min(360, natural));
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(text);
    centred->addStretch(1);
    column->addLayout(centred);
    auto *button = new ZelButton(tr("Retry"), QStringLiteral("arrow.clockwise"), ZELSecondary{ZELControlSize::regular}, this);
    button->setObjectName(QStringLiteral("retry"));
    // retry is tested at click time, so an empty function makes the button do nothing.
    connect(button, &QAbstractButton::clicked, this, [retry] {
        if (retry)
            retry();
    });
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

ZelAccessibleInfo ErrorStateView::accessibleInfo() const
{
    ZelAccessibleInfo info;
    info.role = QAccessible::AlertMessage;
    info.label = m_message;
    return info;
}

void ErrorStateView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ZEL::bgPage.resolve(this));
}

LoadableContentBase::LoadableContentBase(std::function<void()> retry, QWidget *parent)
    : QWidget(parent)
    , m_retry(std::move(retry))
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_spinnerPane = new QWidget(this);
    auto *centre = new QVBoxLayout(m_spinnerPane);
    centre->addWidget(new ZelSpinner(16, m_spinnerPane), 0, Qt::AlignCenter);
    m_stack->addWidget(m_spinnerPane);
}

void LoadableContentBase::replace(QWidget *view)
{
    // Walks backwards so removals do not shift the indices still to visit; afterwards the stack
    // holds only the spinner pane and the new view.
    for (int i = m_stack->count() - 1; i >= 0; --i) {
        QWidget *w = m_stack->widget(i);
        if (w != m_spinnerPane && w != view) {
            m_stack->removeWidget(w);
            // Deleted later, because the removed view may be the sender of the event now running,
            // such as a Retry click that led here.
            w->deleteLater();
        }
    }
    // Showing the same view again does not add it twice.
    if (m_stack->indexOf(view) < 0)
        m_stack->addWidget(view);
    m_stack->setCurrentWidget(view);
}

void LoadableContentBase::showSpinner()
{
    replace(m_spinnerPane);
}

void LoadableContentBase::showFailure(const QString &message)
{
    // A new error panel each time; replace deletes the previous one.
    replace(new ErrorStateView(message, m_retry, this));
}

void LoadableContentBase::showContent(QWidget *content)
{
    replace(content);
}

void LoadableContentBase::paintEvent(QPaintEvent *)
{
    // Only the spinner pane needs the page fill from here; the error panel paints its own.
    if (m_stack->currentWidget() == m_spinnerPane) {
        QPainter p(this);
        p.fillRect(rect(), ZEL::bgPage.resolve(this));
    }
}

} // namespace olvane::ui
