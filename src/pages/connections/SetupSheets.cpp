/*
 * Builds two sheets for the connections page. The first is a fixed-size guide shown after the
 * desktop client is configured: a column of numbered checks and, only when a documentation URL is
 * given, a button that hands that URL to a caller-supplied opener. The second is a modal that
 * lists connector entries, one row each, inside a scroll area whose height is capped. Each row is
 * tagged by the entry's wired flag. All work happens in the constructors; the only state kept
 * afterwards is the docs button pointer.
 */
#include "pages/connections/SetupSheets.h"

#include "ui/Buttons.h"
#include "ui/Glyphs.h"
#include "ui/Headers.h"
#include "ui/Modal.h"
#include "ui/Rule.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
using namespace connections;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {

// Upper bound on the scroll area's height. Together with the minimum set below, a list whose size
// hint is 300 gets a 300–420 range and shows whole, while one of 600 is pinned at 420 and scrolls.
constexpr int connectorListMaxHeight = 420;
constexpr qreal connectorGlyph = 30;
constexpr ui::TextStyle connectorName{13};

} // namespace

// m_docs stays nullptr unless claudeDocsUrl holds a value, so docsLink() can return null.
ClaudeDesktopSetupSheet::ClaudeDesktopSetupSheet(const std::optional<QUrl> &claudeDocsUrl,
                                                 std::function<void(const QUrl &)> openUrl, QWidget *parent)
    : GuideSheet(u"bubble.left.and.bubble.right.fill"_s, u"Claude Desktop setup"_s,
                 u"If Claude Desktop was already open, fully quit and reopen it so the MCP configuration is reloaded. "
                 "Then start a new chat and ask Claude to use Olvane memory tools."_s,
                 fixedSize, parent)
{
    body()->setSpacing(14);
    // A parentless layout; it only becomes part of the sheet when added to body() after the checks
    // are filled in.
    auto *checks = ui::column(nullptr, Spacing::s);
    checks->addWidget(ui::label(cardTitle, u"Quick checks"_s, ZEL::ink, this));
    for (const QString &line : {u"1. Open Claude Desktop and start a new conversation."_s,
                                u"2. Ask: \"What MCP tools are available?\""_s,
                                u"3. You should see Olvane tools like search_context, add_memory and list_memories."_s})
        checks->addWidget(plainText(line, ui::TextRole::caption, ZEL::inkMid, this));
    body()->addLayout(checks);
    if (claudeDocsUrl) {
        m_docs = new ui::ZelButton(u"Open MCP docs"_s, u"book"_s, ui::ZELGhost{ui::ZELControlSize::small, ZEL::ink}, this);
        // The URL is copied out of the optional so the click handler does not refer to the
        // constructor's argument after it returns.
        const QUrl url = *claudeDocsUrl;
        connect(m_docs, &QAbstractButton::clicked, this, [openUrl, url] {
            // openUrl may be an empty std::function, and calling an empty one throws, so clicking
            // does nothing in that case.
            if (openUrl)
                openUrl(url);
        });
        body()->addWidget(m_docs, 0, Qt::AlignLeft);
    }
    // Pushes the content to the top of the fixed-size sheet.
    body()->addStretch(1);
}

MoreConnectorsSheet::MoreConnectorsSheet(const QList<ConnectorEntry> &entries, QWidget *parent)
    : QWidget(parent)
{
    auto *column = ui::column(this, 0);
    // The header's close action calls the callable returned by zelDismiss(this) at click time.
    column->addWidget(new ui::ZELModalHeader(u"More connectors"_s,
                                             u"Any MCP-compatible client can connect — see Manual setup for the ones below"_s,
                                             [this] { ui::zelDismiss(this)(); }, this));
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    // Resizable content follows the viewport's width, and with the horizontal bar off the list can
    // only scroll vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget(scroll);
    auto *rows = ui::column(list, 0, {0, Spacing::s, 0, Spacing::s});
    // Each entry adds a row followed by a rule, so the last row also gets a rule. With no entries
    // the list holds only its margins.
    for (const ConnectorEntry &entry : entries) {
        auto *row = ui::row(nullptr, Spacing::m, Spacing::sides(Spacing::xl, Spacing::sm));
        row->addWidget(new ui::AppGlyphTile(entry.id, u"app.badge"_s, connectorGlyph, ZEL::inkSoft, list));
        row->addWidget(ui::label(connectorName, entry.name, ZEL::inkSoft, list), 1);
        // Wired entries read "Detected above"; all others read "Manual setup".
        row->addWidget(ui::label(ui::TextRole::monoSmall, entry.wired ? u"Detected above"_s : u"Manual setup"_s, ZEL::inkGhost, list));
        rows->addLayout(row);
        rows->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairlineSoft, list));
    }
    scroll->setWidget(list);
    list->setAutoFillBackground(false);
    // The list is shown whole when it fits and scrolls past its limit.
    scroll->setMinimumHeight(std::min(list->sizeHint().height(), connectorListMaxHeight));
    scroll->setMaximumHeight(connectorListMaxHeight);
    column->addWidget(scroll);
}

} // namespace olvane::pages
