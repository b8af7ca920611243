#pragma once

#include "model/wire/Wire.h"

#include <QList>
#include <QString>

#include <optional>

namespace olvane::model {

// One page, without its text. Identity: id.
struct Page {
    QString id;
    QString path;
    QString title;
    QString kind;
    std::optional<QString> derivedKind;
    std::optional<QString> sourceKey;
    std::optional<QString> contentMemoryId;
    QString space;
    qint64 position = 0;
    bool enabled = false;
    bool pinned = false;
    QString createdAt;
    QString updatedAt;

    // Short upper-case label of the page's origin.
    QString badge() const;
    // The symbol name shown beside the page.
    QString icon() const;

    bool operator==(const Page &) const = default;
};

OLVANE_WIRE_RECORD(Page, OLVANE_FIELD(id), OLVANE_FIELD(path), OLVANE_FIELD(title),
                   OLVANE_FIELD(kind), OLVANE_FIELD(derivedKind), OLVANE_FIELD(sourceKey),
                   OLVANE_FIELD(contentMemoryId), OLVANE_FIELD(space), OLVANE_FIELD(position),
                   OLVANE_FIELD(enabled), OLVANE_FIELD(pinned), OLVANE_FIELD(createdAt),
                   OLVANE_FIELD(updatedAt))

// One section of a page. Identity: id.
struct PageSection {
    QString id;
    QString pageId;
    QString anchor;
    QString heading;
    QString body;
    qint64 position = 0;
    qint64 tokenCount = 0;

    bool operator==(const PageSection &) const = default;
};

OLVANE_WIRE_RECORD(PageSection, OLVANE_FIELD(id), OLVANE_FIELD(pageId), OLVANE_FIELD(anchor),
                   OLVANE_FIELD(heading), OLVANE_FIELD(body), OLVANE_FIELD(position),
                   OLVANE_FIELD(tokenCount))

// Where one sentence of a section comes from; a sentence may have several. Identity: id.
struct PageProvenance {
    QString id;
    QString sectionId;
    qint64 ordinal = 0;
    QString spanText;
    std::optional<QString> memoryId;
    std::optional<QString> commitHash;
    double confidence = 0;
    std::optional<QString> sourceContent;

    bool operator==(const PageProvenance &) const = default;
};

OLVANE_WIRE_RECORD(PageProvenance, OLVANE_FIELD(id), OLVANE_FIELD(sectionId),
                   OLVANE_FIELD(ordinal), OLVANE_FIELD(spanText), OLVANE_FIELD(memoryId),
                   OLVANE_FIELD(commitHash), OLVANE_FIELD(confidence),
                   OLVANE_FIELD(sourceContent))

// One sentence of a section that has provenance.
struct SentenceSpan {
    qint64 ordinal = 0;
    QString text;

    bool operator==(const SentenceSpan &) const = default;
};

// One page with its text, sections and, when asked for, provenance.
struct PageDetail {
    Page page;
    QList<PageSection> sections;
    QString content;
    std::optional<QList<PageProvenance>> provenance;

    // The sources of one sentence, highest confidence first; equal confidences keep the
    // order they were sent in.
    QList<PageProvenance> sources(const QString &sectionId, qint64 ordinal) const;
    // One span per sentence of the section, by ascending sentence number; a later entry for
    // the same sentence replaces the text of an earlier one.
    QList<SentenceSpan> spans(const QString &sectionId) const;
};

OLVANE_WIRE_RECORD(PageDetail, OLVANE_FIELD(page), OLVANE_FIELD(sections), OLVANE_FIELD(content),
                   OLVANE_FIELD(provenance))

// The answer listing pages; count is taken as sent.
struct PageListResponse {
    qint64 count = 0;
    QList<Page> pages;
};

OLVANE_WIRE_RECORD(PageListResponse, OLVANE_FIELD(count), OLVANE_FIELD(pages))

// The answer to a page rebuild.
struct PageSyncResponse {
    qint64 synced = 0;
};

OLVANE_WIRE_RECORD(PageSyncResponse, OLVANE_FIELD(synced))

} // namespace olvane::model
