#pragma once

#include "pages/environment/ActionContext.h"
#include "pages/environment/ButtonFailure.h"
#include "pages/environment/SavedFlag.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace olvane::pages {
class PageState;
}

namespace olvane::pages::team {

// The key of a team action: its name, then the records it concerns, each percent-encoded so that a
// "/" in an id never reads as another part ("team/delete-tenant/acme").
QString actionKey(const QString &action, const QStringList &records);
// Whether the key's first record is this one (an action of this tenant or profile).
bool keyConcerns(const QString &key, const QString &record);

// Runs an action of a detail pane. The owner is the list page that outlives the pane: while it
// exists, the action's end is its to show (a pane that is still there shows it itself); once
// both are gone, a failure goes to the tray. Without an owner the pane is the one that shows it.
bool runPaneAction(const PageState &pane, QObject *owner, const QString &key, ActionContext::Work work);
QCoro::Task<std::optional<ActionOutcome>> performPaneAction(const PageState &pane, QObject *owner, const QString &key,
                                                            const ActionContext::Work &work);

// The short report of an action over a page's list (shown in a ui::ActionBanner): what a test or a
// delete did, or what an action of a detail pane that has closed since could not do. Each message
// starts its own timer and none is cancelled, so a timer clears whatever shows when it fires.
class ActionNote : public QObject
{
    Q_OBJECT
public:
    ActionNote(std::chrono::milliseconds shownFor, DelayScheduler scheduler, QObject *parent = nullptr);

    const std::optional<QString> &message() const { return m_message; }
    bool success() const { return m_success; }
    void flash(const QString &message, bool success);

Q_SIGNALS:
    void changed();

private:
    std::chrono::milliseconds m_shownFor;
    DelayScheduler m_scheduler;
    std::optional<QString> m_message;
    bool m_success = true;
};

} // namespace olvane::pages::team
