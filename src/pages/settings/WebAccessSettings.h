#pragma once

#include "pages/environment/PageEnvironment.h"
#include "pages/settings/SectionActions.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace olvane::pages {

// OAuth for web assistants on the engine's /mcp endpoint: the [oauth] table's switch and public
// issuer URL. Saving writes the table and restarts the engine so that it reads it.
class WebAccessSettings : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds savedShownFor{2400};

    WebAccessSettings(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent = nullptr);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    QString issuer() const { return m_issuer; }
    void setIssuer(const QString &issuer);
    bool isSaved() const { return m_status->isSaved(); }
    // The sentence of the last failed save; only the next save clears it.
    const std::optional<QString> &error() const { return m_status->error(); }

    // The issuer names this computer ("127.0.0.1", "localhost" or "0.0.0.0", as written).
    bool issuerLooksLocal() const;
    // Why web assistants may not get through with what is typed, when switched on.
    std::optional<QString> warning() const;

    // Both fields from the file again; the error line stays.
    void hydrate();
    // Writes the table with the trimmed issuer, the other keys as the file has them, then
    // restarts the engine, as an action of the application. A failed write keeps the edits and
    // restarts nothing.
    void save();

Q_SIGNALS:
    void changed();

private:
    QPointer<EngineControl> m_engine;
    QPointer<ActionContext> m_actions;
    bool m_enabled = false;
    QString m_issuer;
    SaveStatus *m_status;
};

// Spaces and tabs removed from both ends; line breaks stay.
QString trimSpacesAndTabs(const QString &text);

} // namespace olvane::pages
