#pragma once

#include <QObject>

class QAbstractScrollArea;

namespace olvane::ui {

// Lets the keyboard reach and scroll a box of text that may be taller than its space (a preview
// under its height limit, a dialog's message in a short window, a long reading text). While what
// it holds is taller than its viewport, the box is a stop of the Tab key with the kit's focus ring,
// and the arrows, Page Up, Page Down, Home and End scroll it; while it shows all it holds, Tab
// passes it by. It follows every change of content or size. Only whether Tab stops changes: a
// text that takes the keyboard on a click keeps doing so.
class KeyboardScroll : public QObject
{
    Q_OBJECT
public:
    // Attached to box, which owns it; a non-empty name becomes the box's accessible name.
    static KeyboardScroll *attach(QAbstractScrollArea *box, const QString &name = {});

    // A box that never scrolls (a reading text as tall as its text) is never a Tab stop.
    void setEnabled(bool enabled);
    // Whether the box scrolls now, and so is a Tab stop.
    bool scrolls() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit KeyboardScroll(QAbstractScrollArea *box);
    void follow();

    QAbstractScrollArea *m_box;
    bool m_enabled = true;
};

} // namespace olvane::ui
