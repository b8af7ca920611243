#pragma once

#include "model/MemoryRecords.h"
#include "pages/environment/PageState.h"
#include "ui/Zel.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>

namespace olvane::api {
class AssistantTurnPipeline;
class ConversationStore;
} // namespace olvane::api

namespace olvane::pages {

class ChatTurnModel;
class VoiceRecorder;

// The assistant page without widgets: the conversation store and its active conversation's
// turns, the composer's text and height, the one error line, the popover flags, dictation, and
// the actions of the header, the composer, the history and the rows.
//
// A send, a pin, a history change and a settings write are the application's actions: a send
// runs in its own turn pipeline, which outlives the page, so a reply that arrives after the
// page was left is still stored in its conversation and learned. A page opened while a send
// runs shows its question as being answered and reads the history again when it ends.
class AssistantState : public PageState
{
    Q_OBJECT
public:
    static constexpr qreal minInputHeight = 44;
    static constexpr qreal maxInputHeight = 160;
    static inline const QStringList suggestions{QStringLiteral("What do you know about me?"),
                                                QStringLiteral("Remember that I prefer dark mode"),
                                                QStringLiteral("Summarise our recent decisions")};
    static inline const QString missingTranscriptionKey = QStringLiteral(
        "Voice input needs an OpenAI API key (Anthropic offers no transcription API). Add one in Assistant settings.");
    // The action keys: a send names its conversation.
    static inline const QString sendAction = QStringLiteral("assistant/send/");
    static inline const QString pinAction = QStringLiteral("assistant/pin/");
    static inline const QString deleteAction = QStringLiteral("assistant/delete-conversation/");
    static inline const QString newConversationAction = QStringLiteral("assistant/new-conversation");
    static inline const QString webSearchAction = QStringLiteral("assistant/web-search");
    static QString sendKey(const QUuid &conversation);

    // The history in the application's data folder.
    explicit AssistantState(const PageEnvironment &environment, QObject *parent = nullptr);
    AssistantState(const PageEnvironment &environment, const QString &historyPath, QObject *parent = nullptr);
    ~AssistantState() override;

    api::ConversationStore *store() const { return m_store; }
    ChatTurnModel *turns() const { return m_turns; }
    VoiceRecorder *voice() const { return m_voice; }

    QString input() const { return m_input; }
    void setInput(const QString &input);
    // The height the input field asked for, and the height it is given (44 to 160).
    qreal inputHeight() const { return m_inputHeight; }
    qreal inputFrameHeight() const;
    void setInputHeight(qreal height);

    // A send runs, this page's or one an earlier page started.
    bool isSending() const;
    // The error line; empty hides it.
    QString error() const { return m_error; }
    bool showsSettings() const { return m_showSettings; }
    void setShowSettings(bool shown);
    bool showsHistory() const { return m_showHistory; }
    void setShowHistory(bool shown);

    QString statusLine() const;
    ui::ZelToken statusColour() const;
    bool webSearchAvailable() const;
    bool webSearchEnabled() const;
    bool transcriptionEnabled() const;
    // The send button's test: something besides spaces and tabs, and no send under way.
    bool canSend() const;

    // Actions.
    void chooseSuggestion(const QString &text);
    QCoro::Task<> send();
    void newConversation();
    // Shows that conversation; not written to the history.
    void selectConversation(const QUuid &id);
    void deleteConversation(const QUuid &id);
    void toggleWebSearch();
    // Starts dictation, or stops it and has the recording transcribed (without a key the
    // recording stops and is dropped).
    void micTapped();
    // Stores a copy of the memory as evergreen; one pin per memory at a time, whichever page started it.
    void pin(const model::MemoryUnit &memory);
    bool isPinning(const QString &memoryId) const;
    void copy(const QString &text);
    // A dictated transcript joins the input after one space; it is not sent.
    void insertDictation(const QString &transcript);

Q_SIGNALS:
    // The last turn is new or its text changed: bring the end of the conversation into view.
    void scrollToEndRequested();

protected:
    QCoro::Task<> load() override;
    void actionEnded(const QString &key, const ActionOutcome &outcome) override;

private:
    void refreshTurns();
    void setError(const QString &error);
    // Runs a change of the history as an action; the store reports a failed write itself.
    void changeHistory(const QString &key, std::function<void(api::ConversationStore &)> change);

    api::ConversationStore *m_store;
    // The send this page started, while it runs.
    QPointer<api::AssistantTurnPipeline> m_pipeline;
    QString m_sendKeyHere;
    // Stands for the reply of a send an earlier page started, until it ends.
    QUuid m_pendingReplyId;
    ChatTurnModel *m_turns;
    VoiceRecorder *m_voice;
    QString m_input;
    qreal m_inputHeight = 20;
    QString m_error;
    bool m_loadErrorShown = false;
    bool m_showSettings = false;
    bool m_showHistory = false;
};

} // namespace olvane::pages
