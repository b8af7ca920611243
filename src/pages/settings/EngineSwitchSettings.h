#pragma once

#include "engine/config/PatchError.h"
#include "pages/environment/SavedFlag.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace olvane::pages {

class EngineControl;

// One on/off setting of the engine's configuration file that the engine reads when it starts:
// shown as the file has it at each appearance, written by "Save & restart", which then restarts
// the engine. A failed write keeps the switch where the user put it and restarts nothing.
class EngineSwitchSettings : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds savedShownFor{2400};

    using Reader = std::function<bool()>;
    using Writer = std::function<engine::SaveResult(bool on)>;

    EngineSwitchSettings(Reader read, Writer write, EngineControl *engine, DelayScheduler scheduler,
                         QObject *parent = nullptr);

    // The LAN switch: host in [server] is "0.0.0.0" (every interface) or "127.0.0.1".
    static EngineSwitchSettings *lanAccess(EngineControl *engine, DelayScheduler scheduler, QObject *parent);
    // The advanced MCP tools: tool_profile in [mcp] is "full" or "personal".
    static EngineSwitchSettings *mcpAdvancedTools(EngineControl *engine, DelayScheduler scheduler, QObject *parent);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    bool isSaved() const { return m_saved->isOn(); }
    // The sentence of the last failed save; only the next save clears it.
    const std::optional<QString> &error() const { return m_error; }

    void hydrate();
    void save();

Q_SIGNALS:
    void changed();

private:
    Reader m_read;
    Writer m_write;
    QPointer<EngineControl> m_engine;
    bool m_on = false;
    std::optional<QString> m_error;
    SavedFlag *m_saved;
};

// The address teammates give their MCP client: the LAN address (or a placeholder when there is
// none) and the port of the client's base URL, 8080 when it names none.
QString teammatesAddress(const QString &baseUrl, const std::optional<QString> &lanAddress);

} // namespace olvane::pages
