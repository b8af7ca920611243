#pragma once

#include <QTextEdit>

namespace olvane::app {

// The quick-capture editor: plain text only, grows with its text between two heights and
// scrolls beyond, takes the focus when shown, saves on Ctrl+Return and closes on Escape.
class CaptureTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    static constexpr qreal inset = 2;

    CaptureTextEdit(qreal minHeight, qreal maxHeight, const QString &placeholder, QWidget *parent = nullptr);

    // The height the text asks for, clamped to the bounds; what the surrounding view sizes to.
    qreal boundedHeight() const { return m_height; }
    // Measures the text again and reports a change of more than half a point (queued).
    void recomputeHeight();

Q_SIGNALS:
    void commitRequested();
    void cancelRequested();
    void heightChanged(qreal height);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static bool isCommit(const QKeyEvent *event);

    qreal m_minHeight;
    qreal m_maxHeight;
    qreal m_height;
    bool m_focusRequested = false;
};

} // namespace olvane::app
