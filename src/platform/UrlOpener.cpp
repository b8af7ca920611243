/*
 * Opens a URL through QDesktopServices unless a test handler is set; in that case only the handler
 * runs, and its result is returned.
 */
#include "platform/UrlOpener.h"

#include <QDesktopServices>

namespace olvane::platform {

namespace {
UrlOpener::Handler &testHandler()
{
    static UrlOpener::Handler handler;
    return handler;
}
} // namespace

bool UrlOpener::open(const QUrl &url)
{
    if (testHandler())
        return testHandler()(url);
    return QDesktopServices::openUrl(url);
}

void UrlOpener::setHandlerForTesting(Handler handler)
{
    testHandler() = std::move(handler);
}

} // namespace olvane::platform
