/*
 * A plain-text editor that turns Ctrl+Return into commitRequested and Escape into cancelRequested,
 * and sizes itself to its wrapped text between two bounds. Every text change and resize runs
 * recomputeHeight, which stores the clamped height for boundedHeight and emits heightChanged on a
 * later event-loop turn. event() claims both keys during the shortcut-override pass so that
 * keyPressEvent sees them before any window shortcut does.
 */
#include "app/CaptureTextEdit.h"

#include "ui/Zel.h"

#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace olvane::app {

// The editor starts at minHeight until its first measurement.
CaptureTextEdit::CaptureTextEdit(qreal minHeight, qreal maxHeight, const QString &placeholder, QWidget *parent)
    : QTextEdit(parent)
    , m_minHeight(minHeight)
    , m_maxHeight(maxHeight)
    , m_height(minHeight)
{
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setFont(ui::systemFont(13));
    setPlaceholderText(placeholder);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTabChangesFocus(false);
    // The viewport and the widget do not fill their background, so whatever is painted behind them
    // shows through.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    document()->setDocumentMargin(inset);
    connect(this, &QTextEdit::textChanged, this, &CaptureTextEdit::recomputeHeight);
}

bool CaptureTextEdit::isCommit(const QKeyEvent *event)
{
    // Ctrl alone with the main Return key; the keypad's Enter and other modifiers are left alone.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Ctrl+Shift+Return gives Control|Shift, which is not Control alone, so it is not a commit;
    // the keypad's Enter has its own key code and fails the first test.
    return event->key() == Qt::Key_Return && !(event->modifiers() & Qt::KeypadModifier)
           && modifiers == Qt::ControlModifier;
}

bool CaptureTextEdit::event(QEvent *event)
{
    // Claim Ctrl+Return and Escape before any window shortcut does.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isCommit(key) || (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)) {
            // Accepting the override makes Qt deliver the key to keyPressEvent as an ordinary key
            // press instead of firing a matching shortcut.
            event->accept();
            return true;
        }
    }
    return QTextEdit::event(event);
}

void CaptureTextEdit::keyPressEvent(QKeyEvent *event)
{
    if (isCommit(event)) {
        Q_EMIT commitRequested();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Q_EMIT cancelRequested();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void CaptureTextEdit::showEvent(QShowEvent *event)
{
    QTextEdit::showEvent(event);
    if (!m_focusRequested) {
        m_focusRequested = true;
        // Only the first show asks for the focus, and it asks one event-loop turn later, after the
        // show has been processed.
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    }
    // A text kept from an earlier capture sizes the editor once it is laid out.
    QTimer::singleShot(0, this, &CaptureTextEdit::recomputeHeight);
}

void CaptureTextEdit::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    recomputeHeight();
}

void CaptureTextEdit::recomputeHeight()
{
    QTextDocument *doc = document();
    // Wrapping is measured at the viewport's current width. With bounds of 40 and 200, a document
    // 250 high asks for 200 and one 30 high asks for 40.
    doc->setTextWidth(viewport()->width());
    // The document's height already holds the inset above and below the text.
    const qreal needed = std::clamp(doc->size().height(), m_minHeight, m_maxHeight);
    if (std::abs(needed - m_height) <= 0.5)
        return;
    m_height = needed;
    // The signal is queued so that a listener that resizes this widget does not re-enter
    // recomputeHeight through resizeEvent while the signal is still being emitted.
    QMetaObject::invokeMethod(this, [this, needed] { Q_EMIT heightChanged(needed); }, Qt::QueuedConnection);
}

} // namespace olvane::app
