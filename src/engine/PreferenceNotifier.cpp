#include "engine/PreferenceNotifier.h"

#include <QCoreApplication>

namespace olvane::engine {

PreferenceNotifier::PreferenceNotifier()
{
    // Belongs to the main thread whichever thread asked first.
    if (QCoreApplication *app = QCoreApplication::instance())
        moveToThread(app->thread());
}

PreferenceNotifier *PreferenceNotifier::instance()
{
    static PreferenceNotifier notifier;
    return &notifier;
}

} // namespace olvane::engine
