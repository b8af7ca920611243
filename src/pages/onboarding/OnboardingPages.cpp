#include "pages/onboarding/OnboardingPages.h"

namespace olvane::pages {

} // namespace olvane::pages
