/*
 * A wrapped label that keeps its own QTextLayout of the whole text at the current contents width
 * and paints and hit-tests with it. heightForWidth, sizeHint and paintEvent all go through
 * layoutAt, which rebuilds the layout only when the width or text differs from the last build;
 * setText and font or direction changes drop it and the measured natural width. Mouse and key
 * handlers move an anchor and a position through select, and painting, selection() and copy read
 * those two indices.
 */
#include "ui/SpacedLabel.h"

#include "ui/Painting.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <cmath>

namespace olvane::ui {

namespace {

// QLabel's preference for a wrapped text: at most this many average characters on a line.
constexpr int preferredLineChars = 80;

bool isCopyOrSelectAll(const QKeyEvent *event)
{
    return event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll);
}

} // namespace

// The text goes in through QLabel::setText after construction, as setText does, so it is kept
// whole.
SpacedLabel::SpacedLabel(const QString &text, const QFont &font, const ZelToken &colour, qreal lineGap, QWidget *parent)
    : ZelLabel(QString(), font, colour, parent)
    , m_lineGap(lineGap)
{
    setWordWrap(true);
    QSizePolicy policy = sizePolicy();
    // With height-for-width set, a parent layout asks heightForWidth for the wrapped height at
    // each width it offers.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    QLabel::setText(text);
}

SpacedLabel::~SpacedLabel() = default;

void SpacedLabel::setText(const QString &text)
{
    // Whole, past ZelLabel's cut.
    QLabel::setText(text);
    // Both caches were measured for the old text, and the selection is reset so its indices never
    // point past the new text.
    m_layout.reset();
    m_naturalWidth.reset();
    m_anchor = m_position = 0;
    updateGeometry();
    update();
}

void SpacedLabel::setSelectable(bool selectable)
{
    m_selectable = selectable;
    // Like a selectable label: a click gives it the keyboard, Tab passes it by.
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    if (selectable)
        setCursor(Qt::IBeamCursor);
    else
        unsetCursor();
    // Toggling either way clears the selection, so a label made unselectable paints no highlight.
    select(0, 0);
}

QString SpacedLabel::selection() const
{
    const int from = std::min(m_anchor, m_position);
    // The anchor may lie after the position: anchor 7 and position 3 give mid(3, 4).
    return text().mid(from, std::abs(m_position - m_anchor));
}

void SpacedLabel::selectAll()
{
    select(0, int(text().size()));
}

void SpacedLabel::select(int anchor, int position)
{
    m_anchor = anchor;
    m_position = position;
    update();
}

QTextLayout &SpacedLabel::layoutAt(int textWidth) const
{
    // A width of zero or less (no size yet, or margins wider than the widget) is laid out at 1
    // rather than skipped.
    textWidth = std::max(textWidth, 1);
    // The text is compared too: QLabel::setText does not know about the layout.
    if (m_layout && m_layoutWidth == textWidth && m_laidOut == text())
        return *m_layout;
    m_laidOut = text();
    m_layout = layOutWrapped(m_laidOut, font(), textWidth, m_lineGap);
    m_layoutWidth = textWidth;
    const int lines = m_layout->lineCount();
    // The height is the bottom of the last line's rect; empty text has no lines and measures 0.
    m_layoutHeight = lines == 0 ? 0 : m_layout->lineAt(lines - 1).rect().bottom();
    return *m_layout;
}

int SpacedLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    // Called for its side effect: it fills m_layoutHeight for this width. The ceiling keeps a
    // fractional height such as 41.2 from clipping at 41.
    layoutAt(width - m.left() - m.right());
    return int(std::ceil(m_layoutHeight)) + m.top() + m.bottom();
}

QSize SpacedLabel::sizeHint() const
{
    // The cap is 80 average characters: at 7 px each, 560 px.
    const qreal widest = fontMetrics().averageCharWidth() * preferredLineChars;
    if (!m_naturalWidth) {
        // Its widest line is the width it would like, measured only until one is as wide as a
        // line may be: a long message is not shaped whole for it.
        const QFontMetricsF metrics(font());
        qreal natural = 0;
        for (const QStringView line : QStringView(text()).tokenize(u'\n')) {
            // A line of more than 160 characters is taken as the full cap without being measured.
            natural = std::max(natural, line.size() > 2 * preferredLineChars ? widest : metrics.horizontalAdvance(line.toString()));
            if (natural >= widest)
                break;
        }
        m_naturalWidth = natural;
    }
    const QMargins m = contentsMargins();
    // The hint is the widest line up to the cap, plus margins: a 300 px longest line under a 560
    // px cap asks for 300 px, and the height follows from heightForWidth at that width.
    const int width = int(std::ceil(std::min(*m_naturalWidth, widest))) + m.left() + m.right();
    return {width, heightForWidth(width)};
}

QSize SpacedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    // One average character wide and one line tall, so a layout may squeeze it well below its
    // hint.
    return {m.left() + m.right() + fontMetrics().averageCharWidth(), fontMetrics().height() + m.top() + m.bottom()};
}

bool SpacedLabel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange:
        // layoutAt compares width and text but not font, so the cached layout must be dropped
        // here.
        m_layout.reset();
        m_naturalWidth.reset();
        updateGeometry();
        break;
    case QEvent::ShortcutOverride:
        // The window's own shortcuts must not take the keys that copy a selection.
        if (m_selectable && isCopyOrSelectAll(static_cast<QKeyEvent *>(event))) {
            // Accepting the override delivers the key as an ordinary key press, which
            // keyPressEvent then handles.
            event->accept();
            return true;
        }
        break;
    default: break;
    }
    return ZelLabel::event(event);
}

void SpacedLabel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect r = contentsRect();
    QTextLayout &layout = layoutAt(r.width());
    QList<QTextLayout::FormatRange> selections;
    if (m_anchor != m_position) {
        // The highlight uses the Inactive colours while another widget has focus.
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        QTextLayout::FormatRange range;
        range.start = std::min(m_anchor, m_position);
        range.length = std::abs(m_position - m_anchor);
        range.format.setBackground(palette().brush(group, QPalette::Highlight));
        range.format.setForeground(palette().brush(group, QPalette::HighlightedText));
        selections.append(range);
    }
    // Text without a format range is drawn with the painter's pen.
    painter.setPen(palette().color(QPalette::WindowText));
    // Only the lines in the part to paint: a long message scrolls by.
    layout.draw(&painter, r.topLeft(), selections, QRectF(event->rect()));
}

int SpacedLabel::positionAt(const QPoint &point) const
{
    const QRect r = contentsRect();
    const QTextLayout &layout = layoutAt(r.width());
    if (layout.lineCount() == 0)
        return 0;
    // Relative to the layout's origin, the same contentsRect corner paintEvent draws from.
    const QPointF at = point - r.topLeft();
    // A point in a gap belongs to the nearer line.
    QTextLine line = layout.lineAt(layout.lineCount() - 1);
    for (int i = 0; i < layout.lineCount(); ++i) {
        if (at.y() < layout.lineAt(i).rect().bottom() + m_lineGap / 2) {
            line = layout.lineAt(i);
            break;
        }
    }
    return line.xToCursor(at.x());
}

void SpacedLabel::mousePressEvent(QMouseEvent *event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) {
        ZelLabel::mousePressEvent(event);
        return;
    }
    const int at = positionAt(event->position().toPoint());
    // Shift keeps the old anchor, so a shift-click extends the selection.
    select(event->modifiers() & Qt::ShiftModifier ? m_anchor : at, at);
    event->accept();
}

void SpacedLabel::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selectable || !(event->buttons() & Qt::LeftButton)) {
        ZelLabel::mouseMoveEvent(event);
        return;
    }
    // A drag keeps the anchor from the press and moves only the position.
    select(m_anchor, positionAt(event->position().toPoint()));
    event->accept();
}

void SpacedLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_selectable) {
        ZelLabel::mouseReleaseEvent(event);
        return;
    }
    // X11 offers what was selected for a middle click elsewhere.
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Only platforms with a selection clipboard, and only for a non-empty selection.
    if (clipboard->supportsSelection() && m_anchor != m_position)
        clipboard->setText(selection(), QClipboard::Selection);
    event->accept();
}

void SpacedLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) {
        ZelLabel::mouseDoubleClickEvent(event);
        return;
    }
    const int at = positionAt(event->position().toPoint());
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text());
    words.setPosition(at);
    // A click inside a word runs back to its start: in "hello world", position 8 goes back to 6
    // and on to 11, selecting "world".
    const int start = words.boundaryReasons() & QTextBoundaryFinder::StartOfItem ? at : int(words.toPreviousBoundary());
    // toPreviousBoundary moved the finder, so it is put back on the click before searching
    // forward.
    words.setPosition(at);
    const int end = words.boundaryReasons() & QTextBoundaryFinder::EndOfItem ? at : int(words.toNextBoundary());
    // A failed search returns -1, so start falls back to 0 and end to the end of the text.
    select(std::max(start, 0), end < 0 ? int(text().size()) : end);
    event->accept();
}

void SpacedLabel::keyPressEvent(QKeyEvent *event)
{
    // Unselectable labels leave these keys to ZelLabel.
    if (m_selectable && event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (m_selectable && event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    ZelLabel::keyPressEvent(event);
}

void SpacedLabel::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_selectable) {
        ZelLabel::contextMenuEvent(event);
        return;
    }
    auto *menu = new QMenu(this);
    // The menu deletes itself once closed; popup returns at once.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copyAction = menu->addAction(tr("Copy"), this, &SpacedLabel::copy);
    // Copy stays in the menu but is disabled while nothing is selected.
    copyAction->setEnabled(m_anchor != m_position);
    menu->addAction(tr("Select All"), this, &SpacedLabel::selectAll);
    menu->popup(event->globalPos());
}

void SpacedLabel::copy() const
{
    // An empty selection leaves the clipboard as it was.
    if (m_anchor != m_position)
        QGuiApplication::clipboard()->setText(selection());
}

} // namespace olvane::ui
