#include "app/AppResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initOlvaneResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace olvane::app {

void initResources()
{
    static const bool done = (initOlvaneResources(), true);
    Q_UNUSED(done)
}

} // namespace olvane::app
