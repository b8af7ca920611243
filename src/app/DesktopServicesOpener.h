#pragma once

#include "pages/environment/PageEnvironment.h"

namespace olvane::app {

// The pages' way to the desktop: the application's one URL opener (xdg-open).
class DesktopServicesOpener : public pages::DesktopOpener
{
    Q_OBJECT
public:
    using DesktopOpener::DesktopOpener;

    void open(const QUrl &url) override;
};

} // namespace olvane::app
