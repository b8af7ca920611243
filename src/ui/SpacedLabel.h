#pragma once

#include "ui/ZelLabel.h"

#include <QTextLayout>

#include <memory>
#include <optional>

namespace olvane::ui {

// A wrapped plain-text label with extra space between its lines, which QLabel cannot give plain
// text: it lays its text out and paints it itself, and stays a ZelLabel for its text, colour and
// accessibility. Unlike other labels it shows its text whole (a dialog's message is never cut), and
// lays it out once per width. Made selectable, it takes a selection by mouse (a drag, a double click for a word)
// and, once clicked, copies it and selects all with the platform's keys or its context menu.
class SpacedLabel : public ZelLabel
{
    Q_OBJECT
public:
    SpacedLabel(const QString &text, const QFont &font, const ZelToken &colour, qreal lineGap, QWidget *parent = nullptr);
    ~SpacedLabel() override;

    void setText(const QString &text);
    void setSelectable(bool selectable);
    bool isSelectable() const { return m_selectable; }
    // The selected part of the text, line breaks as "\n" (QLabel's selectedText() knows nothing of it).
    QString selection() const;
    void selectAll();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The text laid out at this width of text; kept until the width, text or font changes.
    QTextLayout &layoutAt(int textWidth) const;
    int positionAt(const QPoint &point) const;
    void select(int anchor, int position);
    void copy() const;

    qreal m_lineGap;
    bool m_selectable = false;
    int m_anchor = 0;
    int m_position = 0;
    mutable QString m_laidOut;
    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable int m_layoutWidth = -1;
    mutable qreal m_layoutHeight = 0;
    // The widest line of the text (as far as it matters), measured once per text and font.
    mutable std::optional<qreal> m_naturalWidth;
};

} // namespace olvane::ui
