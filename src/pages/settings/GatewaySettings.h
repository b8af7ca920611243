#pragma once

#include "pages/settings/EngineTableForms.h"
#include "pages/environment/SavedFlag.h"

#include <QObject>

#include <functional>
#include <optional>

namespace olvane::pages {

// The engine's LLM gateway: the [proxy] table as typed. Saving writes the file only; the engine
// takes it at its next start, which the confirmation asks the user for.
class GatewaySettings : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds savedShownFor{2400};

    explicit GatewaySettings(DelayScheduler scheduler, QObject *parent = nullptr);

    const GatewayForm &form() const { return m_form; }
    // Applies a user's edit of the form.
    void edit(const std::function<void(GatewayForm &)> &change);
    bool isSaved() const { return m_saved->isOn(); }
    // The sentence of the last failed save; only the next save clears it.
    const std::optional<QString> &error() const { return m_error; }

    // Every field from the file again; the confirmation and error line stay.
    void hydrate();
    // Writes the form over the table as the file has it now, so the importance threshold the
    // form does not show is carried through. The fields keep what was typed.
    void save();

Q_SIGNALS:
    void changed();

private:
    GatewayForm m_form;
    std::optional<QString> m_error;
    SavedFlag *m_saved;
};

} // namespace olvane::pages
