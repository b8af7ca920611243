/*
 * A plain-text composer built on QPlainTextEdit that sizes itself to its text. The constructor
 * removes the frame, scroll bars and document margin and adds a fixed inset above and below. Each
 * text change emits textEdited, except while setText is writing the owner's text. It then measures
 * the wrapped text and, through a queued call, emits heightReported with the bounded height. Key
 * handling splits Return into newline, submit or pass-up. Pasting is limited to plain text, a
 * painted placeholder shows while the field is empty, and the text colour follows the app's
 * appearance.
 */
#include "pages/assistant/ChatInputField.h"

#include "ui/TextRoles.h"
#include "ui/Zel.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

#include <cmath>

namespace olvane::pages {

namespace {

constexpr qreal textPoints = 14;
constexpr qreal placeholderPoints = 12;
// The y equals verticalInset so that paintEvent can subtract it again: (2, 5) turns into the point
// (2, ascent) in viewport coordinates.
constexpr QPointF placeholderOrigin{2, ChatInputField::verticalInset};
// The text's two colours, light and dark.
constexpr ui::ZelToken textColour = ui::ZEL::dyn(0x202020, 0xF1EFEA);

} // namespace

ChatInputField::ChatInputField(qreal minHeight, qreal maxHeight, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_minHeight(minHeight)
    , m_maxHeight(maxHeight)
{
    setFrameShape(QFrame::NoFrame);
    // With both bars off, text taller than the maximum height still scrolls through cursor
    // movement and ensureCursorVisible.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves focus instead of inserting a tab character.
    setTabChangesFocus(true);
    setFont(ui::systemFont(textPoints));
    document()->setDocumentMargin(0);
    // A zero document margin plus 5 px viewport margins at top and bottom is why measuredHeight
    // adds exactly 2 * verticalInset.
    setViewportMargins(0, verticalInset, 0, verticalInset);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setBackgroundVisible(false);
    applyColours();
    // Colours are resolved against the current appearance, so an appearance change sets the text
    // colour again and repaints the placeholder.
    connect(&ui::Appearance::instance(), &ui::Appearance::changed, this, [this] {
        applyColours();
        viewport()->update();
    });
    // textChanged fires for user edits and for setPlainText alike; m_settingText keeps the owner's
    // own text from echoing back as textEdited.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingText)
            Q_EMIT textEdited(toPlainText());
        recomputeHeight();
        viewport()->update();
    });
}

void ChatInputField::setPlaceholder(const QString &placeholder)
{
    m_placeholder = placeholder;
    viewport()->update();
}

void ChatInputField::setText(const QString &text)
{
    // setPlainText clears the selection and the undo stack, so it runs only when the text really
    // differs.
    if (toPlainText() != text) {
        m_settingText = true;
        setPlainText(text);
        moveCursor(QTextCursor::End);
        m_settingText = false;
        return; // textChanged measured already
    }
    // Equal text still measures again, so the owner gets a report even when nothing was written.
    recomputeHeight();
}

qreal ChatInputField::measuredHeight() const
{
    // A plain-text layout counts lines; the height is their pixel height.
    qreal height = 0;
    // Each block's bounding rect covers all of its wrapped lines. For example, two blocks of 17 px
    // and 34 px give 51 + 10 = 61.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QRectF rect = document()->documentLayout()->blockBoundingRect(block);
        height += rect.height();
    }
    return height + 2 * verticalInset;
}

qreal ChatInputField::bounded(qreal measured, qreal minHeight, qreal maxHeight)
{
    // Because the maximum is applied last it wins over a larger minimum: bounded(30, 40, 100) is
    // 40, bounded(150, 40, 100) is 100, and bounded(50, 120, 100) is 100.
    return std::min(maxHeight, std::max(minHeight, measured));
}

void ChatInputField::recomputeHeight()
{
    const qreal height = bounded(measuredHeight(), m_minHeight, m_maxHeight);
    // Changes of half a point or less are dropped, so sub-pixel jitter in the layout never
    // triggers a report.
    if (std::abs(height - m_reported) <= 0.5)
        return;
    // The emission waits for the event loop. m_reported changes only when the queued call runs, so
    // two recomputes before then can both queue a report, and the last one run sets m_reported.
    QMetaObject::invokeMethod(
        this,
        [this, height] {
            m_reported = height;
            Q_EMIT heightReported(height);
        },
        Qt::QueuedConnection);
}

void ChatInputField::keyPressEvent(QKeyEvent *event)
{
    // Shift is tested first, so Shift+Ctrl+Return also inserts a line feed rather than passing the
    // key up.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && (event->modifiers() & Qt::ShiftModifier)) {
        // A real line feed in the text, not Qt's line separator.
        textCursor().insertText(QStringLiteral("\n"));
        ensureCursorVisible();
        return;
    }
    // Plain Return submits and inserts nothing, even when no submit handler is set.
    if (isReturn && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        if (m_onSubmit)
            m_onSubmit();
        return;
    }
    if (isReturn) {
        // Ctrl+Return is the send shortcut; it goes to the window, never into the text.
        event->ignore();
        return;
    }
    // Every other key gets the normal editing behaviour.
    QPlainTextEdit::keyPressEvent(event);
}

void ChatInputField::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    // The placeholder is drawn over the base paint, and only while the document is empty and a
    // placeholder has been set.
    if (!document()->isEmpty() || m_placeholder.isEmpty())
        return;
    QPainter painter(viewport());
    const QFont font = ui::systemFont(placeholderPoints);
    painter.setFont(font);
    // Resolved on each paint, so it always matches the current appearance.
    painter.setPen(ui::ZEL::inkFaint.resolve(this));
    const QFontMetricsF metrics(font);
    // One unwrapped line, clipped by the field; the origin is inside the viewport's inset.
    painter.drawText(QPointF(placeholderOrigin.x(), placeholderOrigin.y() - verticalInset + metrics.ascent()), m_placeholder);
}

bool ChatInputField::canInsertFromMimeData(const QMimeData *source) const
{
    // Only data that carries text is accepted; a drop or paste without text is refused.
    return source->hasText();
}

// Inserts source->text(), so any rich formatting is discarded.
void ChatInputField::insertFromMimeData(const QMimeData *source)
{
    // Styled text arrives as its plain text.
    if (source->hasText())
        textCursor().insertText(source->text());
}

void ChatInputField::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    // A palette or style change can reset the Text role, so the ink colour is applied again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyColours();
}

void ChatInputField::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // A resize rewraps the text; without scroll bars this keeps the caret in view.
    ensureCursorVisible();
}

void ChatInputField::applyColours()
{
    const QColor ink = textColour.resolve(this);
    QPalette palette = this->palette();
    // setPalette raises a PaletteChange that calls this method again; returning early when the ink
    // is already set ends that loop.
    if (palette.color(QPalette::Text) == ink)
        return;
    palette.setColor(QPalette::Text, ink);
    // A transparent Base lets the container's background show through.
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
}

} // namespace olvane::pages
