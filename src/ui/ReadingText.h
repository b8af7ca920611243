#pragma once

#include "ui/TextRoles.h"
#include "ui/Zel.h"

#include <QPlainTextEdit>
#include <QPointer>

namespace olvane::ui {

class KeyboardScroll;

// Engine text to be read whole: a page body, a proposal, a memory's content, a reply. Plain text
// in a role and a token colour, wrapped between words (anywhere inside a word longer than a
// line), selectable by mouse and keyboard (once clicked, like a selectable label; a text that
// scrolls itself is also a stop of the Tab key while it has more than it shows, and the arrows,
// Page Up, Page Down, Home and End scroll it), never editable, and never cut.
//
// Inside a page's scroll area it is as tall as its text, so the page scrolls. Growing needs the
// whole text laid out at every width the layout asks about, so a text longer than growLimit
// characters takes scrollHeight() instead and scrolls itself: Qt then lays out only the
// paragraphs it shows, and a megabyte stays responsive. Such a text shows a paragraph longer
// than pieceLength (UTF-16 units) in pieces, each starting on a line of its own, since Qt lays
// out a paragraph whole; text() and copying join the pieces again.
//
// A grown text is laid out whole whenever it gets a new width. All texts together lay out new
// text a few milliseconds per pass of the event loop: a page of many long texts shows them at an
// estimated height first and fills them in over the next passes, top to bottom. A text that
// scrolls itself shows its beginning at once and takes the rest in over the next passes.
class ReadingText : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr qsizetype growLimit = 20000;
    static constexpr qsizetype pieceLength = 8000;
    // A long text's own view: as tall as the scroll area it sits in, never less than this.
    static constexpr int minScrollHeight = 160;
    // The same outside any scroll area.
    static constexpr int defaultScrollHeight = 360;

    ReadingText(const QString &accessibleName, const TextStyle &role, const ZelToken &colour, QWidget *parent = nullptr);
    ~ReadingText() override;

    // Shows text whole; the same text again keeps the selection and the scroll position.
    void setText(const QString &text);
    // The text as shown, line breaks as "\n": all of it once settled.
    QString text() const;
    // As wide as its longest line when there is room for it, rather than as wide as it may be (a
    // long line, and every line of a text that scrolls itself, is counted in average characters).
    void setFitsWidth(bool fits);
    // A fixed height for a long text's own view, in place of the enclosing scroll area's.
    void setScrollHeight(int height);

    bool scrollsItself() const { return m_scrolls; }
    int scrollHeight() const;
    // Whether the text is all in place and, when it grows, its height at the current width measured.
    bool isSettled() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    // A block of the document a text that scrolls itself is shown in: a paragraph, or a piece of one.
    struct Block {
        qsizetype start = 0;
        qsizetype end = 0;
        bool continues = false; // goes on the paragraph of the block before it
    };
    static QList<Block> blocksOf(QStringView text);
    void appendBlocks(qsizetype atLeast);
    void fill();
    void fillLater();
    QString textBetween(int from, int to) const;
    std::optional<int> measuredHeight(int textWidth) const;
    int keep(int textWidth, int height) const;
    int estimate(int textWidth) const;
    void applyColour();
    void followScrollArea();
    void forgetMeasures();
    qreal naturalWidth() const;
    int horizontalChrome() const;
    int verticalChrome() const;

    ZelToken m_colour;
    KeyboardScroll *m_keyboard;
    QString m_source;
    // Whether the document holds all of m_source yet.
    bool m_filled = true;
    bool m_fillScheduled = false;
    // The text width the widget's own layout last laid the document out at.
    int m_laidOutWidth = -1;
    bool m_scrolls = false;
    bool m_fitsWidth = false;
    int m_scrollHeight = 0;
    // The blocks of a text that scrolls itself, and how many of them the document holds.
    QList<Block> m_blocks;
    qsizetype m_blocksShown = 0;
    // The viewport of the scroll area the text sits in.
    QPointer<QWidget> m_area;
    int m_areaHeight = -1;
    // Heights of the grown text at the last few text widths, and its longest line.
    mutable QList<std::pair<int, int>> m_heights;
    mutable std::optional<qreal> m_naturalWidth;
};

} // namespace olvane::ui
