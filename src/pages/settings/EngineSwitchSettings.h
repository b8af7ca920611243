#pragma once

#include "engine/config/PatchError.h"
#include "pages/environment/PageEnvironment.h"
#include "pages/settings/SectionActions.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace olvane::pages {

// One on/off setting of the engine's configuration file that the engine reads when it starts:
// shown as the file has it at each appearance, written by "Save & restart", which then restarts
// the engine; the save is an action of the application, under its key. A failed write keeps the
// switch where the user put it and restarts nothing.
class EngineSwitchSettings : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds savedShownFor{2400};

    using Reader = std::function<bool()>;
    using Writer = std::function<engine::SaveResult(bool on)>;

    // what names the setting in a sentence ("the LAN access setting").
    EngineSwitchSettings(QString key, QString what, Reader read, Writer write, const PageEnvironment &environment, DelayScheduler scheduler,
                         QObject *parent = nullptr);

    // The LAN switch: host in [server] is "0.0.0.0" (every interface) or "127.0.0.1".
    static EngineSwitchSettings *lanAccess(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent);
    // The advanced MCP tools: tool_profile in [mcp] is "full" or "personal".
    static EngineSwitchSettings *mcpAdvancedTools(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    bool isSaved() const { return m_status->isSaved(); }
    // The sentence of the last failed save; only the next save clears it.
    const std::optional<QString> &error() const { return m_status->error(); }

    void hydrate();
    void save();

Q_SIGNALS:
    void changed();

private:
    QString m_key;
    QString m_what;
    Reader m_read;
    Writer m_write;
    QPointer<EngineControl> m_engine;
    QPointer<ActionContext> m_actions;
    bool m_on = false;
    SaveStatus *m_status;
};

// The address teammates give their MCP client: the LAN address (or a placeholder when there is
// none) and the port of the client's base URL, 8080 when it names none.
QString teammatesAddress(const QString &baseUrl, const std::optional<QString> &lanAddress);

} // namespace olvane::pages
