#pragma once

#include "pages/connections/ConnectionsView.h"
