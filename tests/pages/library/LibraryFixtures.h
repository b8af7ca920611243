#pragma once

#include "support/HttpPeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

// Engine answers for the library page's tests.
namespace olvane::librarytest {

struct PageFixture {
    QString id;
    QString path;
    QString kind = QStringLiteral("authored");
    qint64 position = 0;
    QString title;
    std::optional<QString> derivedKind;
    bool pinned = false;
};

inline QJsonObject wire(const PageFixture &p)
{
    QJsonObject page{{QStringLiteral("id"), p.id},
                     {QStringLiteral("path"), p.path},
                     {QStringLiteral("title"), p.title.isEmpty() ? QStringLiteral("Page ") + p.id : p.title},
                     {QStringLiteral("kind"), p.kind},
                     {QStringLiteral("space"), QStringLiteral("user")},
                     {QStringLiteral("position"), p.position},
                     {QStringLiteral("enabled"), true},
                     {QStringLiteral("pinned"), p.pinned},
                     {QStringLiteral("created_at"), QStringLiteral("2026-12-01T09:00:00Z")},
                     {QStringLiteral("updated_at"), QStringLiteral("2026-12-10T09:00:00Z")}};
    if (p.derivedKind)
        page.insert(QStringLiteral("derived_kind"), *p.derivedKind);
    return page;
}

inline QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline QByteArray pagesJson(const QList<PageFixture> &pages)
{
    QJsonArray array;
    for (const PageFixture &p : pages)
        array.append(wire(p));
    return compact({{QStringLiteral("count"), array.size()}, {QStringLiteral("pages"), array}});
}

struct ProposalFixture {
    QString id;
    QString title = QStringLiteral("Update the page");
    QString rationale;
    std::optional<QString> pagePath;
    std::optional<QString> baseCommit;
    QJsonArray changes;
};

inline QJsonObject change(std::optional<QString> oldContent, std::optional<QString> newContent,
                          std::optional<QString> content = std::nullopt)
{
    QJsonObject c{{QStringLiteral("op"), QStringLiteral("update")}};
    if (oldContent)
        c.insert(QStringLiteral("old_content"), *oldContent);
    if (newContent)
        c.insert(QStringLiteral("new_content"), *newContent);
    if (content)
        c.insert(QStringLiteral("content"), *content);
    return c;
}

inline QJsonObject wire(const ProposalFixture &p)
{
    QJsonObject proposal{{QStringLiteral("id"), p.id},
                         {QStringLiteral("page_id"), QStringLiteral("page-") + p.id},
                         {QStringLiteral("title"), p.title},
                         {QStringLiteral("rationale"), p.rationale},
                         {QStringLiteral("status"), QStringLiteral("pending")},
                         {QStringLiteral("created_at"), QStringLiteral("2026-12-11T08:00:00Z")},
                         {QStringLiteral("changes"), p.changes}};
    if (p.pagePath)
        proposal.insert(QStringLiteral("page_path"), *p.pagePath);
    if (p.baseCommit)
        proposal.insert(QStringLiteral("base_commit"), *p.baseCommit);
    return proposal;
}

inline QByteArray proposalsJson(const QList<ProposalFixture> &proposals)
{
    QJsonArray array;
    for (const ProposalFixture &p : proposals)
        array.append(wire(p));
    return compact({{QStringLiteral("count"), array.size()}, {QStringLiteral("proposals"), array}});
}

inline void serveLibrary(test::HttpPeer &peer, const QList<PageFixture> &pages, const QList<ProposalFixture> &proposals = {})
{
    peer.route("GET", "/v1/pages", test::HttpResponse::json(pagesJson(pages)));
    peer.route("GET", "/v1/pages/proposals", test::HttpResponse::json(proposalsJson(proposals)));
}

inline QJsonObject section(const QString &id, const QString &heading, const QString &body, qint64 tokens = 40)
{
    return {{QStringLiteral("id"), id},         {QStringLiteral("page_id"), QStringLiteral("p1")},
            {QStringLiteral("anchor"), id},     {QStringLiteral("heading"), heading},
            {QStringLiteral("body"), body},     {QStringLiteral("position"), 0},
            {QStringLiteral("token_count"), tokens}};
}

inline QJsonObject provenance(const QString &sectionId, qint64 ordinal, const QString &span, double confidence,
                              std::optional<QString> source, std::optional<QString> commit = std::nullopt)
{
    QJsonObject entry{{QStringLiteral("id"), sectionId + QString::number(ordinal) + QString::number(confidence)},
                      {QStringLiteral("section_id"), sectionId},
                      {QStringLiteral("ordinal"), ordinal},
                      {QStringLiteral("span_text"), span},
                      {QStringLiteral("confidence"), confidence}};
    if (source)
        entry.insert(QStringLiteral("source_content"), *source);
    if (commit)
        entry.insert(QStringLiteral("commit_hash"), *commit);
    return entry;
}

// A page detail reply; a null provenance is sent as JSON null.
inline QByteArray detailJson(const PageFixture &page, const QJsonArray &sections, const QJsonValue &provenanceList,
                             const QString &content = QStringLiteral("The whole page."))
{
    return compact({{QStringLiteral("page"), wire(page)},
                    {QStringLiteral("sections"), sections},
                    {QStringLiteral("content"), content},
                    {QStringLiteral("provenance"), provenanceList}});
}

} // namespace olvane::librarytest
