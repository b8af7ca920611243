#include "model/SyncRecords.h"

namespace olvane::model {

namespace {

// One entry of a materializer report's "targets"; only its refusal reason is kept.
struct TargetOutcome {
    QString outcome;
    QString path;
    std::optional<QString> reason;
};

OLVANE_WIRE_RECORD(TargetOutcome, OLVANE_FIELD(outcome), OLVANE_FIELD(path), OLVANE_FIELD(reason))

} // namespace

bool wire::RefusedReasonsCodec::decode(DecodeContext &ctx, QList<QString> &out)
{
    QList<TargetOutcome> outcomes;
    if (!Codec<QList<TargetOutcome>>::decode(ctx, outcomes))
        return false;
    out.clear();
    for (const TargetOutcome &entry : std::as_const(outcomes)) {
        if (entry.outcome == QLatin1String("refused") && entry.reason)
            out.append(entry.path + QLatin1String(": ") + *entry.reason);
    }
    return true;
}

} // namespace olvane::model
