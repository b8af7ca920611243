#pragma once

#include "pages/environment/PageEnvironment.h"
#include "pages/memories/EntitiesView.h"
#include "pages/memories/MemoriesView.h"
#include "pages/memories/MemoryBlocksView.h"

// The memory browser's pages, as the dashboard builds them.
