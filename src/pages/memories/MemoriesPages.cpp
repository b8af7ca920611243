#include "pages/memories/MemoriesPages.h"
