#pragma once

#include "engine/config/ConfigPatcher.h"

#include <QMetaType>

namespace olvane::engine {

// The retrieval tuning: mmr_lambda in [retrieval] and the five ranking weights in
// [retrieval.weights], each edited as one key line so the rest of those tables stays as written.
class RetrievalConfigPatcher : public ConfigPatcher
{
public:
    struct Tuning {
        double mmrLambda = 0.7;
        double frequency = 0.15;
        double recency = 0.3;
        double centrality = 0.2;
        double taskImpact = 0.2;
        double confirmations = 0.15;
        bool operator==(const Tuning &) const = default;
    };

    // Never fails. Values are read as written (a quoted number does not count); a value that is
    // not a number leaves the field as it was, and the last good assignment wins.
    static Tuning readCurrent(const QString &path = configPath());
    // Sets the six keys, each written with two decimals ("0.70").
    static SaveResult write(const Tuning &tuning, const QString &path = configPath());

    // Sets one key of one table in a text: replaces the first line of the table that sets the key
    // (its indentation and comment go), or inserts the line directly under the header, or appends
    // the table after one empty line. `section` is the header text, e.g. "[local_llm]"; `key` is
    // a bare key. Strings are escaped here. Touches no file.
    static PatchedText patchKey(const QString &text, const QString &section, const QString &key, const TomlValue &value);
};

} // namespace olvane::engine

Q_DECLARE_METATYPE(olvane::engine::RetrievalConfigPatcher::Tuning)
