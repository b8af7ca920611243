#pragma once

#include "pages/environment/PageState.h"
#include "pages/environment/SavedFlag.h"

#include <QString>

#include <optional>

namespace olvane::pages {

// The MCP instructions page: the base instructions the engine advertises to every connected
// assistant, the custom instructions it appends after them, and the assembled prompt for
// assistants that ignore advertised instructions.
class PromptState : public PageState
{
    Q_OBJECT
public:
    // The base shown until the engine sends its own (and when it cannot be reached).
    static const QString &builtInBaseInstructions();
    static const QString &savedText(); // the success banner

    explicit PromptState(const PageEnvironment &environment, DelayScheduler scheduler = mainLoopScheduler(),
                         QObject *parent = nullptr);

    const QString &customInstructions() const { return m_custom; }
    const QString &savedInstructions() const { return m_saved; }
    const QString &baseInstructions() const { return m_base; }
    // Differs from what the engine holds, compared after NFC normalisation.
    bool isDirty() const;
    bool isSaving() const;
    // The save banner: its text and whether it reports a success.
    const std::optional<QString> &saveMessage() const { return m_saveMessage; }
    bool saveSucceeded() const { return m_saveSucceeded; }
    // Why the stored custom instructions could not be read; the editor may not show them.
    const std::optional<QString> &readFailure() const { return m_readFailure; }
    bool copiedFullPrompt() const { return m_copied->isOn(); }

    // The base, then one empty line and the trimmed saved custom instructions when there are any.
    QString fullPromptForManualPaste() const;

    void setCustomInstructions(const QString &text);
    void discard();
    // Sends the editor's text; on success that text (not what was typed since) counts as saved.
    QCoro::Task<> save();
    // Puts fullPromptForManualPaste() on the clipboard and shows "Copied!" for 2 s.
    void copyFullPrompt();

protected:
    QCoro::Task<> load() override;
    void actionEnded(const QString &key, const ActionOutcome &outcome) override;

private:
    void showSaveMessage(const QString &message, bool success);

    DelayScheduler m_scheduler;
    SavedFlag *m_copied;
    QString m_custom;
    QString m_saved;
    QString m_base;
    bool m_savedHere = false; // this page started the save that runs
    std::optional<QString> m_saveMessage;
    bool m_saveSucceeded = false;
    std::optional<QString> m_readFailure;
};

} // namespace olvane::pages
