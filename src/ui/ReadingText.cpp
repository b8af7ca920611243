#include "ui/ReadingText.h"

#include "model/GraphemeText.h"
#include "ui/KeyboardScroll.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLayoutItem>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QWheelEvent>

#include <chrono>
#include <cmath>

namespace olvane::ui {

namespace {

// Widths the layout asked about lately; a resize asks about two or three.
constexpr qsizetype keptHeights = 4;
// The narrowest a text may be squeezed, in average characters.
constexpr int minimumCharacters = 8;
// What all texts together may spend laying out new text in one pass of the event loop.
constexpr qint64 layoutBudgetNs = 8'000'000;
// Of that, what taking a text that scrolls itself in may spend: the pass also repaints it, and
// its scroll bar, as it grows.
constexpr qint64 appendBudgetNs = layoutBudgetNs / 2;
// A text this short is laid out at once, whatever the budget: it costs less than its estimate's jump.
constexpr qsizetype layOutAtOnce = 2000;
// What of a text that scrolls itself goes into the document at once, whatever the budget: more
// than a view shows, and few texts are longer.
constexpr qsizetype firstRun = 65536;
// What of it goes in at least in a later pass.
constexpr qsizetype appendRun = ReadingText::pieceLength;
// When the next pass of the loop takes more text in.
constexpr std::chrono::milliseconds nextPass{1};
// A paragraph longer than this is not shaped to find the text's natural width.
constexpr qsizetype measuredParagraph = 1000;
// How far back from a piece's end a space is looked for to end it between words.
constexpr qsizetype pieceSlack = ReadingText::pieceLength / 8;

// The layout time spent in the current pass of the event loop.
qint64 &spentThisPass()
{
    static qint64 spent = 0;
    return spent;
}

void charge(qint64 nanoseconds)
{
    qint64 &spent = spentThisPass();
    if (spent == 0)
        QTimer::singleShot(0, QCoreApplication::instance(), [] { spentThisPass() = 0; });
    spent += std::max<qint64>(nanoseconds, 1);
}

// The height of document's text laid out in lines of width, line for line as the plain-text
// layout of the widget does it (whose own width cannot be set from outside the widget).
qreal grownHeight(const QTextDocument &document, qreal width)
{
    const QTextOption option = document.defaultTextOption();
    const QFont font = document.defaultFont();
    qreal height = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextLayout layout(block.text(), font);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
            if (line.leading() < 0)
                y += std::ceil(line.leading());
        }
        layout.endLayout();
        height += layout.boundingRect().height();
    }
    return height;
}

// Characters that end a paragraph when a plain text is put into a document.
bool endsParagraph(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

// Where the piece of a paragraph that starts at start ends: after at most pieceLength code
// units, just after a space when there is one close by, and never inside a character.
qsizetype pieceEnd(QStringView text, qsizetype start)
{
    const qsizetype target = start + ReadingText::pieceLength;
    for (qsizetype at = target - 1; at > target - pieceSlack && at > start; --at) {
        if (text.at(at) == u' ' && model::graphemeBoundaryAtOrBefore(text, at + 1) == at + 1)
            return at + 1;
    }
    const qsizetype cut = model::graphemeBoundaryAtOrBefore(text, target);
    return cut > start ? cut : target;
}

} // namespace

ReadingText::ReadingText(const QString &accessibleName, const TextStyle &role, const ZelToken &colour, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_colour(colour)
{
    setAccessibleName(accessibleName);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::ClickFocus);
    setTabChangesFocus(true);
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackgroundVisible(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    setFont(role.font());
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    applyColour();
    m_keyboard = KeyboardScroll::attach(this);
    m_keyboard->setEnabled(false);
    connect(&Appearance::instance(), &Appearance::changed, this, &ReadingText::applyColour);
}

ReadingText::~ReadingText()
{
    if (m_area)
        m_area->removeEventFilter(this);
}

void ReadingText::setText(const QString &text)
{
    if (text == m_source && !m_source.isNull())
        return;
    m_source = text;
    m_scrolls = text.size() > growLimit;
    setVerticalScrollBarPolicy(m_scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Like a selectable label, a grown text takes the keyboard once clicked; one that scrolls
    // itself is also a stop of the Tab key while it has more than it shows, and the keys scroll it.
    m_keyboard->setEnabled(m_scrolls);
    forgetMeasures();
    if (m_scrolls) {
        // It lays out only what it shows, yet putting a megabyte in the document takes longer
        // than a pass may: its beginning goes in at once, the rest over the next passes.
        m_blocks = blocksOf(text);
        m_blocksShown = 0;
        setPlainText(QString());
        appendBlocks(firstRun);
        return;
    }
    m_blocks.clear();
    // A grown text is laid out whole, and a widget not yet laid out would do that unchecked when
    // it is first shown: it gets its text after that, when the pass has time for it.
    if (text.size() <= layOutAtOnce || (m_laidOutWidth >= 0 && spentThisPass() < layoutBudgetNs)) {
        fill();
        return;
    }
    m_filled = false;
    setPlainText(QString());
    fillLater();
}

void ReadingText::fill()
{
    QElapsedTimer clock;
    clock.start();
    m_filled = true;
    setPlainText(m_source);
    forgetMeasures();
    // Laid out whole now, inside the pass's time, rather than when first painted.
    if (m_laidOutWidth >= 0)
        heightForWidth(m_laidOutWidth + horizontalChrome());
    charge(clock.nsecsElapsed());
}

void ReadingText::fillLater()
{
    if (m_fillScheduled)
        return;
    m_fillScheduled = true;
    // On a timer rather than a posted call: posted calls may run one after another in the same
    // pass, before the budget is renewed and with nothing else let in between.
    QTimer::singleShot(nextPass, Qt::PreciseTimer, this, [this] {
        m_fillScheduled = false;
        if (m_filled)
            return;
        if (spentThisPass() >= layoutBudgetNs)
            fillLater();
        else if (m_scrolls)
            appendBlocks(appendRun);
        else
            fill();
    });
}

QList<ReadingText::Block> ReadingText::blocksOf(QStringView text)
{
    QList<Block> blocks;
    qsizetype start = 0;
    bool continues = false;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        if (at < text.size() && !endsParagraph(text.at(at)))
            continue;
        for (qsizetype piece = start; at - piece > pieceLength;) {
            const qsizetype cut = pieceEnd(text.first(at), piece);
            if (cut >= at) // the rest is one piece after all
                break;
            blocks.append({piece, cut, continues});
            continues = true;
            start = piece = cut;
        }
        blocks.append({start, at, continues});
        if (at == text.size())
            break;
        // A CR LF pair is one break, as the document reads it.
        if (text.at(at) == u'\r' && at + 1 < text.size() && text.at(at + 1) == u'\n')
            ++at;
        start = at + 1;
        continues = false;
    }
    return blocks;
}

void ReadingText::appendBlocks(qsizetype atLeast)
{
    QElapsedTimer clock;
    clock.start();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    qsizetype appended = 0;
    while (m_blocksShown < m_blocks.size()) {
        if (appended >= atLeast && spentThisPass() + clock.nsecsElapsed() >= appendBudgetNs)
            break;
        const Block &block = m_blocks.at(m_blocksShown);
        if (m_blocksShown > 0)
            end.insertBlock();
        end.insertText(QStringView(m_source).sliced(block.start, block.end - block.start).toString());
        appended += block.end - block.start + 1;
        ++m_blocksShown;
    }
    end.endEditBlock();
    charge(clock.nsecsElapsed());
    m_filled = m_blocksShown == m_blocks.size();
    if (!m_filled)
        fillLater();
}

QString ReadingText::text() const
{
    return textBetween(0, document()->characterCount() - 1);
}

QString ReadingText::textBetween(int from, int to) const
{
    QString text;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to; block = block.next()) {
        if (block.position() > from)
            text += m_blocks.value(block.blockNumber()).continues ? QString() : QStringLiteral("\n");
        const int first = std::max(from - block.position(), 0);
        const int last = std::min(to - block.position(), block.length() - 1);
        text += block.text().mid(first, last - first);
    }
    return text;
}

QMimeData *ReadingText::createMimeDataFromSelection() const
{
    // Plain text only, with the pieces of a long paragraph joined again.
    const QTextCursor cursor = textCursor();
    auto *data = new QMimeData;
    data->setText(textBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

void ReadingText::setFitsWidth(bool fits)
{
    if (fits == m_fitsWidth)
        return;
    m_fitsWidth = fits;
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(fits ? QSizePolicy::Preferred : QSizePolicy::Expanding);
    setSizePolicy(policy);
    updateGeometry();
}

void ReadingText::setScrollHeight(int height)
{
    if (height == m_scrollHeight)
        return;
    m_scrollHeight = height;
    if (m_scrolls)
        updateGeometry();
}

int ReadingText::scrollHeight() const
{
    if (m_scrollHeight > 0)
        return m_scrollHeight;
    if (m_area)
        return std::max(minScrollHeight, m_area->height());
    return defaultScrollHeight;
}

int ReadingText::horizontalChrome() const
{
    const QMargins frame = contentsMargins();
    const QMargins inner = viewportMargins();
    return frame.left() + frame.right() + inner.left() + inner.right();
}

int ReadingText::verticalChrome() const
{
    const QMargins frame = contentsMargins();
    const QMargins inner = viewportMargins();
    // The plain-text view counts a line as shown only when it ends a pixel above its bottom edge.
    return frame.top() + frame.bottom() + inner.top() + inner.bottom() + 1;
}

std::optional<int> ReadingText::measuredHeight(int textWidth) const
{
    for (const auto &[measured, height] : m_heights) {
        if (measured == textWidth)
            return height;
    }
    return std::nullopt;
}

int ReadingText::keep(int textWidth, int height) const
{
    m_heights.prepend({textWidth, height});
    if (m_heights.size() > keptHeights)
        m_heights.removeLast();
    return height;
}

int ReadingText::estimate(int textWidth) const
{
    // Lines of average characters, each paragraph on lines of its own.
    const qreal perLine = std::max<qreal>(1, qreal(textWidth) / std::max(1, fontMetrics().averageCharWidth()));
    qsizetype lines = 0;
    for (const QStringView paragraph : QStringView(m_source).tokenize(u'\n'))
        lines += std::max<qsizetype>(1, qsizetype(std::ceil(paragraph.size() / perLine)));
    return int(std::max<qsizetype>(lines, 1) * fontMetrics().lineSpacing()) + verticalChrome();
}

int ReadingText::heightForWidth(int width) const
{
    if (m_scrolls)
        return scrollHeight();
    const int textWidth = std::max(1, width - horizontalChrome());
    if (const auto known = measuredHeight(textWidth))
        return *known;
    if (!m_filled)
        return estimate(textWidth);
    QElapsedTimer clock;
    clock.start();
    qreal height = 0;
    if (textWidth == m_laidOutWidth) {
        // The widget's own layout at this width, which its painting uses too.
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            height += document()->documentLayout()->blockBoundingRect(block).height();
    } else if (m_source.size() <= layOutAtOnce) {
        height = grownHeight(*document(), textWidth);
    } else {
        // Laid out when the widget gets this width (resizeEvent asks again then).
        return estimate(textWidth);
    }
    charge(clock.nsecsElapsed());
    return keep(textWidth, int(std::ceil(height)) + verticalChrome());
}

bool ReadingText::isSettled() const
{
    return m_filled && (m_scrolls || measuredHeight(viewport()->width()).has_value());
}

qreal ReadingText::naturalWidth() const
{
    if (!m_naturalWidth) {
        // Shaping costs in proportion to the text: a long paragraph, and every paragraph of a text
        // that scrolls itself, is counted in average characters instead. Such a paragraph is wider
        // than any room it gets, and a line a little off only wraps a little early or late.
        const QFontMetricsF metrics(font());
        const qreal average = metrics.averageCharWidth();
        qreal widest = 0;
        for (const QStringView paragraph : QStringView(m_source).tokenize(u'\n')) {
            const bool counted = m_scrolls || paragraph.size() > measuredParagraph;
            widest = std::max(widest, counted ? paragraph.size() * average : metrics.horizontalAdvance(paragraph.toString()));
        }
        m_naturalWidth = std::min<qreal>(std::ceil(widest) + 1, QLAYOUTSIZE_MAX);
    }
    return *m_naturalWidth;
}

QSize ReadingText::sizeHint() const
{
    const int width = m_fitsWidth ? int(naturalWidth()) + horizontalChrome() : QPlainTextEdit::sizeHint().width();
    if (m_scrolls)
        return {width, scrollHeight()};
    // Layouts that place a text at a width ask heightForWidth for it; this is for the others.
    return {width, heightForWidth(width)};
}

QSize ReadingText::minimumSizeHint() const
{
    const int narrowest = fontMetrics().averageCharWidth() * minimumCharacters + horizontalChrome();
    return {narrowest, m_scrolls ? minScrollHeight : fontMetrics().height()};
}

void ReadingText::forgetMeasures()
{
    m_heights.clear();
    m_naturalWidth.reset();
    updateGeometry();
}

void ReadingText::applyColour()
{
    const QColor colour = m_colour.resolve(this);
    QPalette pal = palette();
    if (pal.color(QPalette::Text) == colour && pal.color(QPalette::Base) == Qt::transparent)
        return;
    pal.setColor(QPalette::Text, colour);
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
}

void ReadingText::followScrollArea()
{
    QWidget *area = nullptr;
    for (QWidget *ancestor = parentWidget(); ancestor && !area; ancestor = ancestor->parentWidget()) {
        if (auto *scroll = qobject_cast<QAbstractScrollArea *>(ancestor))
            area = scroll->viewport();
    }
    if (area == m_area)
        return;
    if (m_area)
        m_area->removeEventFilter(this);
    m_area = area;
    m_areaHeight = -1;
    if (m_area) {
        m_area->installEventFilter(this);
        m_areaHeight = m_area->height();
    }
    if (m_scrolls)
        updateGeometry();
}

bool ReadingText::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        followScrollArea();
    return QPlainTextEdit::event(event);
}

bool ReadingText::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && event->type() == QEvent::Resize) {
        const int height = m_area->height();
        if (height != m_areaHeight) {
            m_areaHeight = height;
            if (m_scrolls && m_scrollHeight <= 0)
                updateGeometry();
        }
    }
    return QPlainTextEdit::eventFilter(watched, event);
}

void ReadingText::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        forgetMeasures();
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyColour();
}

void ReadingText::resizeEvent(QResizeEvent *event)
{
    // Lays the document out at the new width, as far as the view needs for its scroll bar.
    QPlainTextEdit::resizeEvent(event);
    m_laidOutWidth = viewport()->width();
    // A width the layout asked about before the text had it was only estimated: ask again.
    if (!m_scrolls && m_filled && !measuredHeight(m_laidOutWidth))
        updateGeometry();
}

void ReadingText::wheelEvent(QWheelEvent *event)
{
    // A read-only text would zoom on Ctrl+wheel; the kit's type sizes stay as they are.
    if (event->modifiers() & Qt::ControlModifier) {
        event->ignore();
        return;
    }
    QPlainTextEdit::wheelEvent(event);
}

} // namespace olvane::ui
