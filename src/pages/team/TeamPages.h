#pragma once

#include "pages/environment/PageEnvironment.h"
#include "pages/team/ProfilesView.h"
#include "pages/team/TenantsView.h"
#include "pages/team/WebhooksView.h"

