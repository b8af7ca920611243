/*
 * Registers the compiled-in resource bundle once per process, through a function-local static, and
 * installs the accessibility factory on every call.
 */
#include "ui/UiResources.h"

#include "ui/Accessible.h"

#include <QtGlobal>

static void initOlvaneUiResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in a free static function.
    Q_INIT_RESOURCE(olvane_ui);
}

namespace olvane::ui {

void initResources()
{
    static const bool done = (initOlvaneUiResources(), true);
    Q_UNUSED(done);
    installAccessibility();
}

} // namespace olvane::ui
