/*
 * Declares the assistant chat page as a PageView that owns its header, conversation or welcome
 * area, error line and composer as child widgets. Every child pointer starts as nullptr, except
 * m_state, which has no default and must be set by both constructors. The private build methods
 * return the sections they create. The public accessors hand out those same pointers, and the
 * suggestion chips come back as a copy of the list. m_history is a QPointer, so it reads as null
 * once its popover has been destroyed.
 */
#pragma once

#include "pages/environment/PageEnvironment.h"
#include "pages/assistant/HistoryPopover.h"
#include "pages/environment/PageView.h"

#include <QPointer>

// Forward declarations are enough here because the class stores and returns these types only
// through pointers.
class QScrollArea;
class QVariantAnimation;

namespace olvane::ui {
class Swatch;
class ZelButton;
class ZELIconButton;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

class AssistantState;
class ChatInputField;
class ConversationView;
class HistoryPopover;
class SendButton;
class SuggestionChip;
class SymbolButton;
class WebSearchToggle;

// The memory-grounded chat: a header with the route and the history, settings and "New"
// buttons; the conversation (or the welcome screen) with its error line; the composer.
class AssistantView : public PageView
{
    Q_OBJECT
public:
    // A public constant, so code outside the class can read the same number.
    static constexpr int scrollMs = 280;

    explicit AssistantView(const PageEnvironment &environment, QWidget *parent = nullptr);
    // Unlike the environment constructor, this one has no default parent, so a caller must pass
    // one (nullptr included).
    AssistantView(AssistantState *state, QWidget *parent);
    ~AssistantView() override;

    AssistantState *state() const { return m_state; }
    ChatInputField *input() const { return m_input; }
    ConversationView *conversation() const { return m_conversation; }
    QScrollArea *chatScroll() const { return m_scroll; }
    QWidget *welcome() const { return m_welcome; }
    // Returns the list by value; changing the copy leaves the view's own list alone.
    QList<SuggestionChip *> suggestionChips() const { return m_chips; }
    ui::ZelLabel *errorLine() const { return m_error; }
    ui::ZelLabel *statusText() const { return m_status; }
    ui::Swatch *statusDot() const { return m_statusDot; }
    WebSearchToggle *webSearchToggle() const { return m_webSearch; }
    SymbolButton *micButton() const { return m_mic; }
    SendButton *sendButton() const { return m_send; }
    ui::ZELIconButton *historyButton() const { return m_historyButton; }
    ui::ZELIconButton *settingsButton() const { return m_settingsButton; }
    ui::ZelButton *newButton() const { return m_newButton; }
    HistoryPopover *historyPopover() const { return m_history; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildChat();
    QWidget *buildComposer();
    QWidget *buildWelcome(QWidget *parent);
    void refresh();
    void scrollToEnd();
    void syncHistory();
    QWidget *buildSettingsPanel();
    void startSend();

    // The only pointer member without an initializer, so each constructor is responsible for
    // giving it a value.
    AssistantState *m_state;
    ChatInputField *m_input = nullptr;
    ConversationView *m_conversation = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_welcome = nullptr;
    QList<SuggestionChip *> m_chips;
    ui::ZelLabel *m_error = nullptr;
    ui::ZelLabel *m_status = nullptr;
    ui::Swatch *m_statusDot = nullptr;
    WebSearchToggle *m_webSearch = nullptr;
    SymbolButton *m_mic = nullptr;
    SendButton *m_send = nullptr;
    ui::ZELIconButton *m_historyButton = nullptr;
    ui::ZELIconButton *m_settingsButton = nullptr;
    ui::ZelButton *m_newButton = nullptr;
    QVariantAnimation *m_scrollAnimation = nullptr;
    QWidget *m_inputBox = nullptr;
    // Tracks the popover and turns null when it is deleted, so check it before each use.
    QPointer<HistoryPopover> m_history;
};

} // namespace olvane::pages
