#pragma once

#include "engine/config/PatchError.h"
#include "pages/environment/ActionContext.h"
#include "pages/environment/SavedFlag.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace olvane::engine {
struct PrefWrite;
}

namespace olvane::pages {

class EngineControl;

// The settings sections are parts of one page, not pages: their actions run in the application's
// action context all the same, shown by the section that started them.

// Starts work under key unless it runs already (or there is no action context); answers whether it
// started.
bool runSectionAction(ActionContext *actions, QObject *section, const QString &key, ActionContext::Work work,
                      ActionSpan span = ActionSpan::brief);

// The same, completing when the action ended, with how it ended (nullopt when refused): what a
// button that shows the work in progress awaits. Build work into a local before the co_await (g++ 12
// destroys what is made inside a co_await expression twice).
QCoro::Task<std::optional<ActionOutcome>> performSectionAction(ActionContext *actions, QObject *section, const QString &key,
                                                               const ActionContext::Work &work, ActionSpan span = ActionSpan::brief);

// The same for a save that ends at once: a configuration table or the preferences written.
bool runSave(ActionContext *actions, QObject *section, const QString &key, std::function<ActionOutcome()> save);

// Calls onChange, for as long as receiver lives, whenever an action whose key begins with prefix
// starts (ended is empty) or ends, whichever page instance started it: a page opened again shows
// it running, then what it did.
void followSectionActions(ActionContext *actions, QObject *receiver, const QString &prefix,
                          std::function<void(const QString &key, const std::optional<ActionOutcome> &ended)> onChange);

// How a section's last save ended: its confirmation ("Saved · restarting server") for a while, or
// the sentence of the failure, which stays until the next save.
class SaveStatus : public QObject
{
    Q_OBJECT
public:
    SaveStatus(std::chrono::milliseconds shownFor, DelayScheduler scheduler, QObject *parent = nullptr);

    bool isSaved() const { return m_saved->isOn(); }
    const std::optional<QString> &error() const { return m_error; }
    void setError(std::optional<QString> error);
    void raiseSaved() { m_saved->raise(); }

Q_SIGNALS:
    void changed();

private:
    SavedFlag *m_saved;
    std::optional<QString> m_error;
};

// Writes a table of the engine's configuration file as an action shown by status: the error line
// cleared, the write, then the confirmation or the write's error ("Could not save <what>: …" when
// nobody is left to show it). then() follows a write that worked: the engine's restart, the
// preferences. A failed write keeps the form as it is, so that the save can be repeated.
bool runTableSave(ActionContext *actions, SaveStatus *status, const QString &key, const QString &what,
                  std::function<engine::SaveResult()> write, std::function<void()> then = {});

// "<done> for this session only: <why>." for a credential the secret store refused ("The admin
// token is kept", "Signed in to the Olvane cloud"); none when the write lasts.
std::optional<QString> sessionOnlySentence(const engine::PrefWrite &write, const QString &done);

// What follows a write of a table the engine reads when it starts: its restart, when the engine is
// still there.
std::function<void()> engineRestart(EngineControl *engine);

} // namespace olvane::pages
