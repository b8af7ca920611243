#pragma once

#include "api/LlmSettings.h"
#include "engine/KeychainStore.h"
#include "pages/environment/ActionContext.h"
#include "pages/environment/SavedFlag.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace olvane::pages {

// How an action that stored preferences ended: "Saved", or, when the keyring refused a credential,
// a failure whose sentence says it is kept for this session only and why.
ActionOutcome preferenceOutcome(const engine::PrefWrite &write);

// What a form shows where its "Saved" goes after storing preferences: the confirmation for a
// while, or the sentence of a credential kept for this session only, until the next save.
class PreferenceSaveStatus : public QObject
{
    Q_OBJECT
public:
    PreferenceSaveStatus(std::chrono::milliseconds savedFor, DelayScheduler scheduler, QObject *parent = nullptr);

    bool isSaved() const { return m_saved->isOn(); }
    // Empty unless the last save kept a credential for this session only.
    QString warning() const { return m_warning; }
    // Shows how a save ended and answers it as the action's outcome.
    ActionOutcome report(const engine::PrefWrite &write);

Q_SIGNALS:
    void changed();

private:
    SavedFlag *m_saved;
    QString m_warning;
};

// Makes chosen the client's LLM settings and stores them; the draft they were edited in is done
// with, and status, while it is there, shows how the save ended. Answers the action's outcome.
ActionOutcome saveLlmDraft(const QPointer<api::ApiClient> &client, const api::LlmSettings &chosen,
                           const QPointer<api::LlmSettingsDraft> &draft, const QPointer<PreferenceSaveStatus> &status);

} // namespace olvane::pages
