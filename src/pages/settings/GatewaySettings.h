#pragma once

#include "pages/environment/PageEnvironment.h"
#include "pages/settings/EngineTableForms.h"
#include "pages/settings/SectionActions.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace olvane::pages {

// The engine's LLM gateway: the [proxy] table as typed. Saving writes the file only; the engine
// takes it at its next start, which the confirmation asks the user for. Saving is an action of the
// application.
class GatewaySettings : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds savedShownFor{2400};

    GatewaySettings(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent = nullptr);

    const GatewayForm &form() const { return m_form; }
    // Applies a user's edit of the form.
    void edit(const std::function<void(GatewayForm &)> &change);
    bool isSaved() const { return m_status->isSaved(); }
    // The sentence of the last failed save; only the next save clears it.
    const std::optional<QString> &error() const { return m_status->error(); }

    // Every field from the file again; the confirmation and error line stay.
    void hydrate();
    // Writes the form over the table as the file has it now, so the importance threshold the
    // form does not show is carried through. The fields keep what was typed.
    void save();

Q_SIGNALS:
    void changed();

private:
    QPointer<ActionContext> m_actions;
    GatewayForm m_form;
    SaveStatus *m_status;
};

} // namespace olvane::pages
