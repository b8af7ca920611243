/*
 * Builds fake engine replies for the library page's tests: page lists, proposal lists, section and
 * provenance entries, and page details. The page and proposal fixtures each turn into the engine's
 * JSON through an overload of wire(). pagesJson and proposalsJson wrap those objects with a count,
 * and serveLibrary routes the two lists on an HttpPeer. detailJson reuses the same page JSON, so a
 * page in a list and in a detail reply always carry the same fields. pageRecord and decoded give
 * the client-side records that the tests compare the page's behaviour against.
 */
#pragma once

#include "model/PageProposalRecords.h"
#include "model/PageRecords.h"
#include "pages/ShownTexts.h"
#include "support/HttpPeer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QMetaType>

#include <optional>

// Engine answers for the library page's tests, and what they read back from its widgets.
namespace olvane::librarytest {

// Only the id and path are required; a default fixture is an authored page at position 0 with no
// title, no derived kind and no pin.
struct PageFixture {
    PageFixture(QString id_, QString path_, QString kind_ = QStringLiteral("authored"), qint64 position_ = 0,
                QString title_ = {}, std::optional<QString> derivedKind_ = std::nullopt, bool pinned_ = false)
        : id(std::move(id_))
        , path(std::move(path_))
        , kind(std::move(kind_))
        , position(position_)
        , title(std::move(title_))
        , derivedKind(std::move(derivedKind_))
        , pinned(pinned_)
    {
    }

    QString id;
    QString path;
    QString kind;
    qint64 position;
    QString title;
    std::optional<QString> derivedKind;
    bool pinned;
};

// The record the library hands the detail panel for a page.
inline model::Page pageRecord(const PageFixture &fixture)
{
    model::Page page;
    page.id = fixture.id;
    page.path = fixture.path;
    page.title = fixture.title;
    page.kind = fixture.kind;
    page.derivedKind = fixture.derivedKind;
    return page;
}

inline QJsonObject wire(const PageFixture &p)
{
    // An empty title is sent as "Page " plus the id, so "7" is listed as "Page 7"; every page is
    // sent enabled, in the user space, with fixed timestamps.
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
    // derived_kind is left out of the JSON entirely when unset, not sent as null.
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
    // The count is the array's length, so it always matches the number of pages sent.
    return compact({{QStringLiteral("count"), array.size()}, {QStringLiteral("pages"), array}});
}

struct ProposalFixture {
    ProposalFixture(QString id_, QString title_ = QStringLiteral("Update the page"), QString rationale_ = {},
                    std::optional<QString> pagePath_ = std::nullopt, std::optional<QString> baseCommit_ = std::nullopt)
        : id(std::move(id_))
        , title(std::move(title_))
        , rationale(std::move(rationale_))
        , pagePath(std::move(pagePath_))
        , baseCommit(std::move(baseCommit_))
    {
    }

    QString id;
    QString title;
    QString rationale;
    std::optional<QString> pagePath;
    std::optional<QString> baseCommit;
    // Starts empty and is filled by the test, typically with change() objects, before the fixture
    // is turned into JSON.
    QJsonArray changes;
};

inline QJsonObject change(std::optional<QString> oldContent, std::optional<QString> newContent,
                          std::optional<QString> content = std::nullopt)
{
    // Every change is an update; each optional content field is written only when it has a value,
    // so a test can leave any of the three out.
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
    // The page id is derived as "page-" plus the proposal id, and every proposal is sent with
    // status pending.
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

// The proposal as the client decodes the engine's answer.
inline model::PageProposal decoded(const ProposalFixture &fixture)
{
    // Goes through the client's own decoder, so the expected record matches what the page builds;
    // the result is dereferenced without a check, so the fixture must decode.
    return *model::decodeJson<model::PageProposal>(QJsonDocument(wire(fixture)).toJson(QJsonDocument::Compact));
}

inline QByteArray proposalsJson(const QList<ProposalFixture> &proposals)
{
    QJsonArray array;
    for (const ProposalFixture &p : proposals)
        array.append(wire(p));
    return compact({{QStringLiteral("count"), array.size()}, {QStringLiteral("proposals"), array}});
}

// The proposal list defaults to empty, so a test that only needs pages still gets a valid
// proposals reply.
inline void serveLibrary(test::HttpPeer &peer, const QList<PageFixture> &pages, const QList<ProposalFixture> &proposals = {})
{
    peer.route("GET", "/v1/pages", test::HttpResponse::json(pagesJson(pages)));
    peer.route("GET", "/v1/pages/proposals", test::HttpResponse::json(proposalsJson(proposals)));
}

inline QJsonObject section(const QString &id, const QString &heading, const QString &body, qint64 tokens = 40)
{
    // Every section belongs to page "p1" at position 0, with its anchor equal to its id.
    return {{QStringLiteral("id"), id},         {QStringLiteral("page_id"), QStringLiteral("p1")},
            {QStringLiteral("anchor"), id},     {QStringLiteral("heading"), heading},
            {QStringLiteral("body"), body},     {QStringLiteral("position"), 0},
            {QStringLiteral("token_count"), tokens}};
}

inline QJsonObject provenance(const QString &sectionId, qint64 ordinal, const QString &span, double confidence,
                              std::optional<QString> source, std::optional<QString> commit = std::nullopt)
{
    // The id joins the section id, ordinal and confidence as text, so section "s1", ordinal 2 and
    // confidence 0.5 give "s120.5"; entries differing in any of those get distinct ids.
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
    // The provenance value is passed through as given, so a test can send an array or JSON null.
    return compact({{QStringLiteral("page"), wire(page)},
                    {QStringLiteral("sections"), sections},
                    {QStringLiteral("content"), content},
                    {QStringLiteral("provenance"), provenanceList}});
}

// Visible, non-empty texts under root, in the order the widgets were made.
inline QStringList textsIn(const QWidget *root)
{
    // Only visible, non-empty texts are returned, so hidden labels do not disturb comparisons.
    return pagetest::shownTexts(root);
}

// Where screenshots for people go: $OLVANE_BUILD_DIR/screenshots/pages.
} // namespace olvane::librarytest

// Lets PageFixture be used as a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(olvane::librarytest::PageFixture)
