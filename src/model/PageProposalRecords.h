#pragma once

#include "model/wire/Wire.h"

#include <QList>
#include <QString>

#include <optional>

namespace olvane::model {

// One change inside a proposal; op is carried as sent.
struct PageProposalChange {
    QString op;
    std::optional<QString> memoryId;
    std::optional<QString> content;
    std::optional<QString> oldContent;
    std::optional<QString> newContent;

    bool operator==(const PageProposalChange &) const = default;
};

OLVANE_WIRE_RECORD(PageProposalChange, OLVANE_FIELD(op), OLVANE_FIELD(memoryId),
                   OLVANE_FIELD(content), OLVANE_FIELD(oldContent), OLVANE_FIELD(newContent))

// The old and new text a review shows as a difference.
struct BodyChange {
    QString oldText;
    QString newText;

    bool operator==(const BodyChange &) const = default;
};

// One proposed change of a page, waiting for review. Identity: id.
struct PageProposal {
    QString id;
    QString pageId;
    std::optional<QString> baseCommit;
    QString title;
    QString rationale;
    QString status;
    QString createdAt;
    std::optional<QString> pagePath;
    std::optional<QString> pageTitle;
    QList<PageProposalChange> changes;

    // Decided by the first change that has a new text or a content; none when no change has.
    std::optional<BodyChange> bodyChange() const;

    bool operator==(const PageProposal &) const = default;
};

OLVANE_WIRE_RECORD(PageProposal, OLVANE_FIELD(id), OLVANE_FIELD(pageId), OLVANE_FIELD(baseCommit),
                   OLVANE_FIELD(title), OLVANE_FIELD(rationale), OLVANE_FIELD(status),
                   OLVANE_FIELD(createdAt), OLVANE_FIELD(pagePath), OLVANE_FIELD(pageTitle),
                   OLVANE_FIELD(changes))

// The answer listing proposals; count is taken as sent.
struct PageProposalListResponse {
    qint64 count = 0;
    QList<PageProposal> proposals;
};

OLVANE_WIRE_RECORD(PageProposalListResponse, OLVANE_FIELD(count), OLVANE_FIELD(proposals))

// The answer to an approval or a rejection; any JSON object decodes.
struct PageProposalActionResponse {
    std::optional<bool> approved;
    std::optional<bool> rejected;
    std::optional<QString> commit;
};

OLVANE_WIRE_RECORD(PageProposalActionResponse, OLVANE_FIELD(approved), OLVANE_FIELD(rejected),
                   OLVANE_FIELD(commit))

} // namespace olvane::model
