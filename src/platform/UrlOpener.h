#pragma once

#include <QUrl>

#include <functional>

namespace olvane::platform {

// The one way the application hands a file or web address to the desktop (xdg-open): the log
// viewer, the file manager, the browser. Tests replace the handler to record what was opened.
class UrlOpener
{
public:
    using Handler = std::function<bool(const QUrl &)>;

    static bool open(const QUrl &url);
    // An empty handler restores the desktop's.
    static void setHandlerForTesting(Handler handler);
};

} // namespace olvane::platform
