#pragma once

#include "model/ChatRecords.h"
#include "pages/environment/SavedFlag.h"
#include "ui/Clickable.h"

#include <QLabel>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace olvane::ui {
class ReadingText;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

// "Thinking" with a chevron; a click folds the reasoning text out or in. Starts folded.
class ThinkingDisclosure : public QWidget
{
    Q_OBJECT
public:
    explicit ThinkingDisclosure(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QWidget *toggle() const { return m_toggle; }

private:
    QWidget *m_toggle;
    ui::ReadingText *m_body;
    bool m_expanded = false;
};

// A blinking dot and "Thinking…" while a reply is awaited.
class ThinkingIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit ThinkingIndicator(QWidget *parent = nullptr);
};

// The memories a reply drew on: a count line and a chip for each of the first five, with a pin
// button for those that are not evergreen yet, which waits while that memory's pin runs.
class SourcesStrip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int shownChips = 5;
    using PinRunning = std::function<bool(const QString &memoryId)>;

    explicit SourcesStrip(std::function<void(const model::MemoryUnit &)> onPin, QWidget *parent = nullptr);
    void setSources(const QList<model::MemoryUnit> &sources);
    // Which memories' pins run; asked again for chips made later.
    void showPinsRunning(PinRunning running);
    QString headerText() const;
    static QString headerText(qsizetype count);

private:
    void applyPinsRunning();

    std::function<void(const model::MemoryUnit &)> m_onPin;
    PinRunning m_pinRunning;
    QList<model::MemoryUnit> m_sources;
    QList<std::pair<QString, QWidget *>> m_pinButtons; // memory id, its chip's pin button
    ui::ZelLabel *m_header;
    QVBoxLayout *m_chips;
};

// The copy button under a reply: faint until the pointer is over its row, "Copied" for 1.2 s.
class CopyReplyButton : public ui::ZelClickable
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds confirmationShownFor{1200};
    explicit CopyReplyButton(std::function<void()> onCopy, QWidget *parent = nullptr, DelayScheduler scheduler = mainLoopScheduler());

    bool isCopied() const { return m_copied->isOn(); }
    void setRowHovered(bool hovered);
    qreal shownOpacity() const { return (m_rowHovered || isCopied()) ? 1.0 : 0.45; }
    QString label() const { return isCopied() ? QStringLiteral("Copied") : QStringLiteral("Copy"); }
    QSize sizeHint() const override;

protected:
    void activate() override;
    void paintEvent(QPaintEvent *) override;

private:
    std::function<void()> m_onCopy;
    SavedFlag *m_copied;
    bool m_rowHovered = false;
};

// The reply's text: inline Markdown, selectable, links opened only for web addresses, and a
// context menu with "Copy message".
class ReplyText : public QLabel
{
    Q_OBJECT
public:
    explicit ReplyText(std::function<void()> onCopy, QWidget *parent = nullptr);
    void setMarkdown(const QString &text);
    QString markdown() const { return m_markdown; }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColour();
    std::function<void()> m_onCopy;
    QString m_markdown;
};

// One turn of the chat: a bubble on the right for the user, and for the assistant the thinking
// indicator or the reply (its reasoning folded away), the memory note, the sources and the copy
// button. setTurn updates it in place.
class ChatRow : public QWidget
{
    Q_OBJECT
public:
    ChatRow(std::function<void(const model::MemoryUnit &)> onPin, std::function<void(const QString &)> onCopy,
            QWidget *parent = nullptr, DelayScheduler scheduler = mainLoopScheduler());

    void setTurn(const model::ChatTurn &turn);
    const model::ChatTurn &turn() const { return m_turn; }
    bool isUserRow() const { return m_turn.role == QLatin1String("user"); }

    // What the row shows, for tests and accessibility.
    QWidget *bubble() const { return m_bubble; }
    ThinkingIndicator *indicator() const { return m_indicator; }
    ThinkingDisclosure *disclosure() const { return m_disclosure; }
    ReplyText *reply() const { return m_reply; }
    QWidget *note() const { return m_note; }
    ui::ZelLabel *noteText() const { return m_noteText; }
    SourcesStrip *sources() const { return m_sources; }
    CopyReplyButton *copyButton() const { return m_copy; }

protected:
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    model::ChatTurn m_turn;
    std::function<void(const QString &)> m_onCopy;
    QWidget *m_userSide;
    QWidget *m_assistantSide;
    QWidget *m_bubble;
    ui::ReadingText *m_bubbleText;
    ThinkingIndicator *m_indicator;
    ThinkingDisclosure *m_disclosure;
    ReplyText *m_reply;
    QWidget *m_note;
    ui::ZelLabel *m_noteText;
    SourcesStrip *m_sources;
    CopyReplyButton *m_copy;
};

} // namespace olvane::pages
