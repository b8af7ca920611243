#pragma once

#include <QString>
#include <optional>

namespace olvane::engine {

// The build-time application id; the enterprise flavour is chosen when it is configured.
QString applicationId();

// True when the application id contains "enterprise" in any letter case.
bool isEnterpriseBuild();

// Tests replace the application id; std::nullopt restores the built-in one.
void setApplicationIdForTesting(std::optional<QString> id);

} // namespace olvane::engine
