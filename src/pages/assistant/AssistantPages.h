#pragma once

#include "pages/assistant/AssistantView.h"
