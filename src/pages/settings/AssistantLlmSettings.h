#pragma once

#include "api/ApiClient.h"
#include "api/LlmSettings.h"
#include "api/ModelProviders.h"
#include "pages/environment/PageEnvironment.h"
#include "pages/environment/PreferenceSave.h"

#include <QObject>
#include <QPointer>

namespace olvane::pages {

// How the assistant reaches a model: provider, key, model and base URL. The section edits a draft
// over the shared client; the client (what the assistant's next request uses) and the stored
// preferences change only when the user saves, an action of the application.
class AssistantLlmSettings : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds savedShownFor{1600};
    static inline const QString saveAction = QStringLiteral("settings/assistant/save");

    AssistantLlmSettings(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent = nullptr);

    api::ApiClient *client() const { return m_api; }
    // The settings as the section shows them: the user's edits over the client's.
    api::LlmSettings values() const { return m_draft->values(); }
    bool isSaved() const { return m_status->isSaved(); }
    // Why the last save kept the key for this session only; empty when it lasted.
    QString warning() const { return m_status->warning(); }

    // What the section shows for the chosen provider.
    bool showsKey() const;
    bool showsModelAndBaseUrl() const;
    bool showsReset() const { return showsModelAndBaseUrl(); }
    // The key field's placeholder: the OpenAI key prefix, or "key".
    QString keyPlaceholder() const;

    // Edits.
    void chooseProvider(api::LlmProvider provider);
    void setApiKey(const QString &key);
    void setModel(const QString &model);
    void setBaseUrl(const QString &url);
    // The provider's default model and base URL, whatever was typed; the key stays.
    void resetToDefaults();
    // Drops the edits: each appearance of the page starts from the client's settings.
    void hydrate() { m_draft->discard(); }
    // Makes the section's settings the client's and stores them as preferences.
    void save();

Q_SIGNALS:
    void changed();

private:
    void edit(const std::function<void(api::LlmSettings &)> &change) { m_draft->edit(change); }

    QPointer<api::ApiClient> m_api;
    QPointer<ActionContext> m_actions;
    api::LlmSettingsDraft *m_draft;
    PreferenceSaveStatus *m_status;
};

} // namespace olvane::pages
