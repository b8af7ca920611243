#pragma once

#include "api/ApiClient.h"
#include "api/ModelProviders.h"
#include "pages/environment/PageEnvironment.h"
#include "pages/environment/SavedFlag.h"

#include <QObject>
#include <QPointer>

namespace olvane::pages {

// How the assistant reaches a model. The provider, key, model and base URL live in the shared
// client, so an edit applies at once; saving (an action of the application) only keeps them for
// the next launch.
class AssistantLlmSettings : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds savedShownFor{1600};

    AssistantLlmSettings(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent = nullptr);

    api::ApiClient *client() const { return m_api; }
    bool isSaved() const { return m_saved->isOn(); }

    // What the section shows for the client's provider.
    bool showsKey() const;
    bool showsModelAndBaseUrl() const;
    bool showsReset() const { return showsModelAndBaseUrl(); }
    // The key field's placeholder: the OpenAI key prefix, or "key".
    QString keyPlaceholder() const;

    // Switches the client's provider and takes its defaults where the user chose nothing.
    void chooseProvider(api::LlmProvider provider);
    // The provider's default model and base URL, whatever was typed; the key stays.
    void resetToDefaults();
    // Stores the assistant's settings as preferences.
    void save();

Q_SIGNALS:
    void changed();

private:
    QPointer<api::ApiClient> m_api;
    QPointer<ActionContext> m_actions;
    SavedFlag *m_saved;
};

} // namespace olvane::pages
