#pragma once

#include "pages/environment/PageEnvironment.h"
#include "pages/graph/KnowledgeGalaxyView.h"
