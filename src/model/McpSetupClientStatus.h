#pragma once

#include <QString>

namespace olvane::model {

// How one AI client on this computer is set up to reach the engine. Built locally by the
// client installer, never fetched.
struct McpSetupClientStatus {
    QString appId;
    QString name;
    bool detected = false;
    bool alreadyConfigured = false;
    QString configPath;
    // "notinstalled", "installednotconfigured", "configuredoldversion", "configuredwrongpath"
    // or "configuredcorrectly".
    QString configStatus;

    QString id() const { return appId; }
    bool operator==(const McpSetupClientStatus &) const = default;
};

} // namespace olvane::model

#include "model/wire/Wire.h"

namespace olvane::model {

OLVANE_WIRE_RECORD(McpSetupClientStatus, OLVANE_FIELD(appId), OLVANE_FIELD(name),
                   OLVANE_FIELD(detected), OLVANE_FIELD(alreadyConfigured),
                   OLVANE_FIELD(configPath), OLVANE_FIELD(configStatus))

} // namespace olvane::model
