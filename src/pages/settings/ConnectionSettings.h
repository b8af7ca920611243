#pragma once

#include "api/ApiClient.h"
#include "pages/environment/PageEnvironment.h"
#include "pages/environment/SavedFlag.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace olvane::pages {

// How the application reaches the engine: the base URL and the admin token being edited, applied
// to the running client and kept in the preferences (the token in the secret store) on save. Saving
// and clearing are actions of the application. When the secret store refuses the token, the change
// holds for this session only, and the section says so and why instead of "Saved".
class ConnectionSettings : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds savedShownFor{1600};

    ConnectionSettings(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent = nullptr);

    QString urlInput() const { return m_urlInput; }
    void setUrlInput(const QString &url);
    QString tokenInput() const { return m_tokenInput; }
    void setTokenInput(const QString &token);
    bool tokenRevealed() const { return m_revealToken; }
    void toggleReveal();
    // "Saved" shows only while no session-only sentence stands in its place.
    bool isSaved() const { return m_saved->isOn() && !m_sessionOnly; }
    // Why the last save or clear holds for this session only; none once one lasted.
    const std::optional<QString> &sessionOnlyNotice() const { return m_sessionOnly; }

    // An empty token cannot be saved or copied, only cleared.
    bool canSave() const { return !m_tokenInput.isEmpty(); }
    bool canCopy() const { return !m_tokenInput.isEmpty(); }

    // Both inputs take the client's values again; edits not saved are dropped.
    void hydrate();
    // Applies and stores both as typed; an empty URL means the default one.
    void save();
    // Forgets the token: the client's, the input's and the stored one. The URL stays.
    void clear();
    // The whole token onto the clipboard (never the selection).
    void copyToken() const;

Q_SIGNALS:
    void changed();

private:
    // Shows how the token's write was kept: "Saved" after a save that lasts (confirm), or the
    // sentence of one that does not.
    void showWrite(const std::optional<QString> &sessionOnly, bool confirm);

    QPointer<api::ApiClient> m_api;
    QPointer<ActionContext> m_actions;
    QString m_urlInput;
    QString m_tokenInput;
    bool m_revealToken = false;
    SavedFlag *m_saved;
    std::optional<QString> m_sessionOnly;
};

} // namespace olvane::pages
