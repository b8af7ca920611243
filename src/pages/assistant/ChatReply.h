#pragma once

#include <QString>

#include <optional>

namespace olvane::pages {

// An assistant reply split into its reasoning block and the answer shown under it.
struct ParsedReply {
    std::optional<QString> thinking; // absent when there is none or it is blank
    QString answer;
    bool operator==(const ParsedReply &) const = default;
};

// Takes the first "<think>" … "</think>" block apart. Without one the whole text is the answer,
// unchanged; an unterminated block is all thinking; what stands before the first tag is not shown.
ParsedReply parseThinking(const QString &content);

} // namespace olvane::pages
