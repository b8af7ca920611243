/*
 * Reads and writes the six retrieval tuning numbers across two tables through one key table that
 * pairs each header and key with a Tuning field. Reading walks both tables' entries and keeps the
 * last value that parses. Writing applies patchKey once per entry, in table order, each time on
 * the text the previous step produced.
 */
#include "engine/config/RetrievalConfigPatcher.h"

namespace olvane::engine {

namespace {

using Tuning = RetrievalConfigPatcher::Tuning;

struct TuningKey {
    const char *section;
    const char *key;
    double Tuning::*field;
};

// In the order the keys are written.
constexpr TuningKey tuningKeys[] = {
    {"[retrieval]", "mmr_lambda", &Tuning::mmrLambda},
    {"[retrieval.weights]", "frequency", &Tuning::frequency},
    {"[retrieval.weights]", "recency", &Tuning::recency},
    {"[retrieval.weights]", "centrality", &Tuning::centrality},
    {"[retrieval.weights]", "task_impact", &Tuning::taskImpact},
    {"[retrieval.weights]", "confirmations", &Tuning::confirmations},
};

} // namespace

RetrievalConfigPatcher::Tuning RetrievalConfigPatcher::readCurrent(const QString &path)
{
    Tuning tuning;
    const auto text = readUtf8File(path);
    if (!text)
        return tuning;
    // The order of the sections does not change the result, because each key of tuningKeys belongs
    // to exactly one section.
    for (const QLatin1String section : {QLatin1String("[retrieval]"), QLatin1String("[retrieval.weights]")}) {
        for (const toml::TableEntry &entry : toml::tableEntries(*text, section)) {
            for (const TuningKey &key : tuningKeys) {
                if (section != QLatin1String(key.section) || entry.key != QLatin1String(key.key))
                    continue;
                // A non-numeric value is skipped, so an earlier good value or the default stays:
                // mmr_lambda = 0.5 followed by mmr_lambda = "x" leaves 0.5.
                if (const auto number = parseFloatingNumber(entry.value))
                    tuning.*key.field = *number;
            }
        }
    }
    return tuning;
}

SaveResult RetrievalConfigPatcher::write(const Tuning &tuning, const QString &path)
{
    return patchConfigFile(path, [&](const QString &text) {
        PatchedText patched = PatchedText::success(text);
        for (const TuningKey &key : tuningKeys) {
            patched = patchKey(patched.text, QLatin1String(key.section), QLatin1String(key.key),
                               TomlValue::fixed(tuning.*key.field, 2));
            // Stops at the first edit that fails, so the failing PatchedText is returned and
            // patchConfigFile writes nothing.
            if (!patched.ok())
                break;
        }
        return patched;
    });
}

PatchedText RetrievalConfigPatcher::patchKey(const QString &text, const QString &section, const QString &key,
                                             const TomlValue &value)
{
    return toml::setTableKey(text, section, key, value.toToml());
}

} // namespace olvane::engine
