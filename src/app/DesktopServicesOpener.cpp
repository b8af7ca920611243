#include "app/DesktopServicesOpener.h"

#include "platform/UrlOpener.h"

namespace olvane::app {

void DesktopServicesOpener::open(const QUrl &url)
{
    // Whether the desktop found an application for it is not the page's concern.
    platform::UrlOpener::open(url);
}

} // namespace olvane::app
