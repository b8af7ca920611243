/*
 * Shows one memory block's commit history in a modal panel. The panel's body is a stack of four
 * panes: progress, error, empty and the commit list. A BlockHistoryState owned by the sheet
 * fetches the commits, and its changed signal drives refresh. refresh picks the pane, and it
 * rebuilds the rows only when the commit list differs from the one already shown. Each commit row
 * has an operation symbol, a title, a relative time, a short hash and the author. Creates and
 * updates also get a version preview and a Restore button that passes that text to onRestore.
 */
#include "pages/memories/BlockHistorySheet.h"

#include "pages/memories/PanelParts.h"
#include "ui/Buttons.h"
#include "ui/Card.h"
#include "ui/Headers.h"
#include "ui/LoadState.h"
#include "ui/Modal.h"
#include "ui/PlainScroll.h"
#include "ui/Rule.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace olvane::pages {

using model::AuditCommit;
using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {

// The progress, error and empty panes are kept at least this tall.
constexpr int stateMinHeight = 220;
// The list's scroll area stays between these two heights and scrolls once its rows are taller than
// the maximum.
constexpr int listMinHeight = 260;
constexpr int listMaxHeight = 440;
constexpr ui::TextStyle titleStyle{12, QFont::Medium};
constexpr ui::TextStyle monoStyle{10, QFont::Normal, true};
constexpr qreal opSymbolPoints = 13;
// A row's preview keeps this many lines of a version before an ellipsis is appended.
constexpr int previewLines = 3;

struct OperationLook {
    QString symbol;
    ui::ZelToken colour;
};

// Maps a commit's operation to a symbol and a colour. An absent operation (a commit with no
// changes) or any unrecognised name gets a plain circle in the middle ink.
OperationLook lookOf(const std::optional<QString> &op)
{
    if (op == u"create"_s)
        return {u"plus.circle"_s, ZEL::okGreen};
    if (op == u"update"_s)
        return {u"pencil.circle"_s, ZEL::runBlue};
    if (op == u"delete"_s)
        return {u"trash.circle"_s, ZEL::errorRed};
    return {u"circle"_s, ZEL::inkMid};
}

// The first lines of a version, as many as fit in three lines of the preview font.
QString previewText(const QString &text)
{
    // For example, "a\nb\nc\nd" splits into four lines and becomes "a\nb\nc…". Text of three lines
    // or fewer is returned whole.
    const QStringList lines = text.split(u'\n');
    return lines.size() <= previewLines ? text : lines.first(previewLines).join(u'\n') + u"…"_s;
}

} // namespace

BlockHistorySheet::BlockHistorySheet(const QString &blockName, const QString &blockTitle, QPointer<api::ApiClient> api,
                                     std::function<void(const QString &)> onRestore, QWidget *parent)
    : QWidget(parent)
    , m_state(new BlockHistoryState(blockName, std::move(api), this))
    , m_onRestore(std::move(onRestore))
{
    setObjectName(u"blockHistory"_s);
    auto *column = ui::column(this, 0);
    column->addWidget(new ui::ZELModalHeader(tr("History — ") + blockTitle, tr("Every edit is a commit in the memory DAG"),
                                             [this] { ui::zelDismiss(this)(); }, this));

    // The order of the panes in the stack does not matter, because refresh selects each pane by
    // pointer.
    m_body = new QStackedWidget(this);
    m_loadingPane = new QWidget(m_body);
    m_loadingPane->setMinimumHeight(stateMinHeight);
    ui::column(m_loadingPane, 0)->addWidget(new ui::ZelSpinner(16, m_loadingPane), 0, Qt::AlignCenter);
    m_body->addWidget(m_loadingPane);
    m_errorPane = new QWidget(m_body);
    m_errorPane->setMinimumHeight(stateMinHeight);
    ui::column(m_errorPane, 0);
    m_body->addWidget(m_errorPane);
    m_emptyPane = new ui::EmptyStateView(tr("No history yet — edits made from now on are versioned."),
                                         u"clock.arrow.circlepath"_s, m_body);
    m_emptyPane->setMinimumHeight(stateMinHeight);
    m_body->addWidget(m_emptyPane);
    // The rows live in a column whose last item is a stretch. refresh inserts rows before the
    // stretch so they stack from the top.
    auto *rows = new QWidget;
    m_rows = ui::column(rows, 0);
    m_rows->addStretch(1);
    auto *scroll = ui::plainScroll(rows, m_body);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setMinimumHeight(listMinHeight);
    scroll->setMaximumHeight(listMaxHeight);
    m_listPane = scroll;
    m_body->addWidget(m_listPane);
    column->addWidget(m_body, 1);

    // Connected before the first load so that both the loading state and the result reach refresh.
    // The explicit refresh shows the progress pane, since the state starts out as loading.
    connect(m_state, &BlockHistoryState::changed, this, &BlockHistorySheet::refresh);
    refresh();
    // The returned task is not awaited. The state is a child of this sheet, and its own self check
    // covers the sheet closing while the request is in flight.
    m_state->load();
}

void BlockHistorySheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ZEL::bgPage.resolve(this));
}

QWidget *BlockHistorySheet::body() const
{
    return m_body->currentWidget();
}

QWidget *BlockHistorySheet::commitRow(const AuditCommit &commit, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(u"commitRow"_s);
    auto *row = ui::row(line, Spacing::sm, Spacing::sides(Spacing::ml, Spacing::sm));
    row->setAlignment(Qt::AlignTop);
    // The operation decides the symbol. versionText decides whether the row also gets a preview
    // and a Restore button.
    const auto op = BlockHistoryState::operation(commit);
    const OperationLook look = lookOf(op);
    auto *symbol = new ui::SymbolImage(look.symbol, opSymbolPoints, look.colour, line);
    symbol->setObjectName(u"opSymbol:"_s + look.symbol);
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto *text = new QWidget(line);
    auto *lines = ui::column(text, Spacing::xxs);
    auto *first = ui::row(nullptr, Spacing::xs);
    auto *title = ui::label(titleStyle, BlockHistoryState::rowTitle(commit), ZEL::ink, text);
    title->setObjectName(u"commitTitle"_s);
    // Plain text format, so any markup characters in a message, hash or author are shown
    // literally.
    title->setTextFormat(Qt::PlainText);
    first->addWidget(title);
    first->addStretch(1);
    auto *when = new ui::RelativeTimeText(commit.timestamp, text);
    when->setFont(monoStyle.font());
    QPalette palette = when->palette();
    palette.setColor(QPalette::WindowText, ZEL::inkGhost.resolve(text));
    when->setPalette(palette);
    first->addWidget(when);
    lines->addLayout(first);
    auto *second = ui::row(nullptr, Spacing::xs);
    auto *hash = ui::label(monoStyle, BlockHistoryState::shortHash(commit.hash), ZEL::inkGhost, text);
    hash->setObjectName(u"commitHash"_s);
    hash->setTextFormat(Qt::PlainText);
    second->addWidget(hash);
    auto *author = ui::label(monoStyle, commit.author.label(), ZEL::inkMid, text);
    author->setTextFormat(Qt::PlainText);
    second->addWidget(author);
    second->addStretch(1);
    lines->addLayout(second);

    const auto version = BlockHistoryState::versionText(commit);
    if (version) {
        auto *box = new ui::Card(text);
        box->setFill(ZEL::bgPage);
        box->setStroke(ZEL::hairlineSoft, 1.0, 0.5);
        // An empty version can still be restored, but its box reads "(empty)" instead of showing
        // blank.
        auto *preview = ui::label(monoStyle, version->isEmpty() ? tr("(empty)") : previewText(*version), ZEL::inkMid, box);
        preview->setObjectName(u"commitPreview"_s);
        preview->setTextFormat(Qt::PlainText);
        preview->setWordWrap(true);
        ui::column(box, 0, Spacing::all(Spacing::s))->addWidget(preview);
        lines->addWidget(box);
    }
    row->addWidget(text, 1);

    if (version) {
        auto *restore = new ui::ZelButton(tr("Restore"), ui::ZELSecondary{ui::ZELControlSize::small}, line);
        restore->setToolTip(tr("Load this version into the editor. Saving records a new commit — history is never rewritten."));
        // The text is copied into the lambda, so the button restores this version even after
        // m_shownCommits is replaced.
        const QString restored = *version;
        connect(restore, &QAbstractButton::clicked, this, [this, restored] {
            // onRestore may be an empty function, in which case the click does nothing.
            if (m_onRestore)
                m_onRestore(restored);
        });
        row->addWidget(restore, 0, Qt::AlignTop);
    }
    return line;
}

void BlockHistorySheet::refresh()
{
    // The order of these checks sets precedence: loading wins over an error, an error wins over
    // any previously loaded commits, then the empty pane, then the list.
    if (m_state->loading()) {
        m_body->setCurrentWidget(m_loadingPane);
        return;
    }
    if (const auto &error = m_state->error()) {
        if (!m_errorState || m_errorShown != *error) {
            // Made again only when the sentence changes, and later: its own Retry may have led here.
            if (m_errorState)
                m_errorState->deleteLater();
            // A guarded pointer, so a Retry clicked after the state is gone does nothing.
            QPointer<BlockHistoryState> state(m_state);
            m_errorState = new ui::ErrorStateView(
                *error,
                [state] {
                    if (state)
                        state->load();
                },
                m_errorPane);
            m_errorPane->layout()->addWidget(m_errorState);
            m_errorShown = *error;
        }
        m_body->setCurrentWidget(m_errorPane);
        return;
    }
    if (m_state->commits().isEmpty()) {
        m_body->setCurrentWidget(m_emptyPane);
        return;
    }
    // Rows are rebuilt only when the list differs, so a reload that returns the same commits keeps
    // the existing widgets.
    if (m_state->commits() != m_shownCommits) {
        m_shownCommits = m_state->commits();
        // Removes every item except the last one, the stretch, deleting each row and rule widget
        // along with its layout item.
        while (m_rows->count() > 1) {
            QLayoutItem *item = m_rows->takeAt(0);
            delete item->widget();
            delete item;
        }
        QWidget *panel = m_rows->parentWidget();
        int at = 0;
        // Each commit adds a row followed by a rule. Three commits therefore fill items 0 to 5,
        // and the stretch ends up at 6.
        for (const AuditCommit &commit : m_shownCommits) {
            m_rows->insertWidget(at++, commitRow(commit, panel));
            m_rows->insertWidget(at++, new ui::Rule(Qt::Horizontal, ZEL::hairlineSoft, panel));
        }
    }
    m_body->setCurrentWidget(m_listPane);
}

} // namespace olvane::pages
