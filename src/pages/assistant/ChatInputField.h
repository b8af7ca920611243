#pragma once

#include <QPlainTextEdit>

#include <functional>

namespace olvane::pages {

// The composer's text: plain text only, growing with its content. Return (or Enter) without
// Shift submits and inserts nothing; Shift+Return inserts a line break. It reports the height its
// text needs (document height plus 10, bounded) whenever that differs from the last reported
// one by more than half a point, always through a queued call; above the maximum it scrolls
// without scroll bars.
class ChatInputField : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int verticalInset = 5;

    ChatInputField(qreal minHeight, qreal maxHeight, QWidget *parent = nullptr);

    void setPlaceholder(const QString &placeholder);
    QString placeholder() const { return m_placeholder; }
    // Shows the owner's text; an equal text leaves the selection and the undo history alone.
    void setText(const QString &text);
    QString text() const { return toPlainText(); }
    // The height last handed to heightReported (the owner's bound value).
    void setReportedHeight(qreal height) { m_reported = height; }
    void setOnSubmit(std::function<void()> onSubmit) { m_onSubmit = std::move(onSubmit); }

    // The height the text needs now, before bounds.
    qreal measuredHeight() const;
    // The bounded height: the maximum is applied last.
    static qreal bounded(qreal measured, qreal minHeight, qreal maxHeight);

Q_SIGNALS:
    void textEdited(const QString &text);
    void heightReported(qreal height);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyColours();
    void recomputeHeight();

    qreal m_minHeight;
    qreal m_maxHeight;
    qreal m_reported = 0;
    QString m_placeholder;
    std::function<void()> m_onSubmit;
    bool m_settingText = false;
};

} // namespace olvane::pages
