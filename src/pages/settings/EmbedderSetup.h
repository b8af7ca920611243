#pragma once

#include "api/ModelProviders.h"
#include "pages/environment/PageEnvironment.h"
#include "pages/settings/SectionActions.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace olvane::api {
class ApiClient;
}

namespace olvane::pages {

// How the engine computes embeddings: the client's four embedder settings, shown as the
// [embeddings] table has them. The table remembers every backend's model, base URL and key at
// once; a save replaces only the chosen backend's and mirrors the client into the preferences.
// The engine reads the table when it starts, so a save (an action of the application) restarts
// nothing and asks for a restart.
class EmbedderSetup : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds savedShownFor{2400};

    EmbedderSetup(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent = nullptr);

    api::ApiClient *client() const { return m_client; }
    bool isSaved() const { return m_status->isSaved(); }
    // The sentence of the last failed save; only the next save clears it.
    const std::optional<QString> &error() const { return m_status->error(); }

    // The client from the file: a backend the file names exactly (letter case included) becomes
    // the client's, then that backend's values are copied as stored. When the backend changed,
    // the change handling follows, after the copy.
    void hydrate();
    void save();

Q_SIGNALS:
    void changed();

private:
    // After every change of the client's backend: that backend's values from the file, empty
    // ones replaced by its defaults; the key only for OpenAI.
    void backendChanged();

    QPointer<api::ApiClient> m_client;
    QPointer<ActionContext> m_actions;
    api::EmbedderBackend m_backend = api::EmbedderBackend::Fastembed; // the one last handled
    bool m_hydrating = false;
    bool m_changedWhileHydrating = false;
    SaveStatus *m_status;
};

} // namespace olvane::pages
