#pragma once

#include "app/dashboard/NavItem.h"
#include "pages/environment/PageEnvironment.h"

class QWidget;

namespace olvane::app {

// Builds a fresh page for a navigation item; nothing of an earlier page of the same item survives.
QWidget *buildPage(NavItem item, const pages::PageEnvironment &environment, QWidget *parent);

} // namespace olvane::app
