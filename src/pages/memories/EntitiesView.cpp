/*
 * Builds the entities page's widgets and keeps them in step with EntitiesState. The constructor
 * stacks four panes in m_area (the who-knows-what board, an error pane, an empty pane and the
 * table) and wires the header's filter, sort, switch and Refresh controls to setters on the state.
 * Each changed signal from the state runs refresh, which pushes the filtered rows, the selection
 * and the expertise into the two list models, then picks one pane by precedence: switch, error, no
 * entities, table. m_notifier, handed to the sort and switch bindings, is notified last in
 * refresh, once the page reflects the state.
 */
#include "pages/memories/EntitiesView.h"

#include "pages/memories/EntityListModel.h"
#include "pages/memories/EntityRowDelegate.h"
#include "ui/AsyncButton.h"
#include "ui/Buttons.h"
#include "ui/Card.h"
#include "ui/Fields.h"
#include "ui/Headers.h"
#include "ui/KeyboardScroll.h"
#include "ui/Overlay.h"
#include "ui/RecordListView.h"
#include "ui/RelativeTimeRefresh.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace olvane::pages {

using SortKey = EntitiesState::SortKey;
using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {

constexpr ui::TextStyle titleStyle{26, QFont::Normal, false, 0, true};
constexpr ui::TextStyle filterStyle{12};
constexpr ui::TextStyle switchStyle{11};
constexpr ui::TextStyle noteStyle{11};
constexpr qreal sortWidth = 130;
constexpr int listSpacing = 4;
const QMargins listPadding(20, 12, 20, 12);

} // namespace

EntitiesView::EntitiesView(const PageEnvironment &environment, QWidget *parent)
    : PageView(new EntitiesState(environment), parent)
    , m_state(static_cast<EntitiesState *>(pageState()))
{
    setObjectName(u"entitiesPage"_s);
    setWindowTitle(tr("Entities"));
    auto *content = new QWidget;
    auto *column = ui::column(content, 0);
    column->addWidget(new ui::ZELHeaderBand(header(content), content));

    // refresh picks panes by widget pointer, not by index, so the order of the addWidget calls
    // below matters to it only as the stack's own order.
    m_area = new QStackedWidget(content);

    m_boardPane = new QWidget(m_area);
    // A nested stack holding the "Nothing attributed yet" note and the card list; refresh shows
    // the note whenever the shown expertise list is empty.
    m_board = new QStackedWidget(m_boardPane);
    ui::column(m_boardPane, 0)->addWidget(m_board);
    m_boardEmpty = centredEmpty(tr("Nothing attributed yet"), u"person.2"_s,
                                tr("Authorship is stamped when a memory is written with a profile-bound key.\n"
                                   "On a single-user install there is only one contributor."),
                                m_board);
    m_board->addWidget(m_boardEmpty);
    m_boardModel = new ExpertiseListModel(this);
    m_boardList = new ui::RecordListView(listSpacing, listPadding, m_board);
    m_boardList->setObjectName(u"expertiseBoard"_s);
    m_boardList->setModel(m_boardModel);
    m_boardList->setItemDelegate(new ExpertiseCardDelegate(m_boardList));
    // A card has nothing to act on: the keyboard stops on the board only while it scrolls, to scroll it.
    m_boardList->setFocusPolicy(Qt::NoFocus);
    ui::KeyboardScroll::attach(m_boardList, tr("Who knows what"));
    m_board->addWidget(m_boardList);
    m_area->addWidget(m_boardPane);

    // The error pane starts as a bare column; refresh puts an EmptyStateView carrying the error
    // text into it and replaces that view when the text changes.
    m_errorPane = new QWidget(m_area);
    ui::column(m_errorPane, 0);
    m_area->addWidget(m_errorPane);
    m_emptyPane = centredEmpty(tr("No entities yet"), u"point.3.connected.trianglepath.dotted"_s,
                               tr("Entities are extracted from your memories by the extractor worker (NER).\n"
                                  "Add some memories and they'll appear here."),
                               m_area);
    m_area->addWidget(m_emptyPane);

    m_tablePane = new QWidget(m_area);
    auto *tableColumn = ui::column(m_tablePane, 0);
    QWidget *headers = columnHeaders(m_tablePane);
    tableColumn->addWidget(headers);
    m_tableModel = new EntityListModel(this);
    // The top padding is listSpacing rather than listPadding.top() because the column header row
    // above already takes listPadding.top() as its own top margin, so the gap reads 12 above the
    // headers and 4 between headers and rows.
    m_table = new ui::RecordListView(listSpacing, QMargins(listPadding.left(), listSpacing, listPadding.right(), listPadding.bottom()),
                                     m_tablePane);
    m_table->setObjectName(u"entityTable"_s);
    m_table->setAccessibleName(tr("Entities"));
    m_table->setModel(m_tableModel);
    m_table->setItemDelegate(new EntityRowDelegate(m_table));
    new ui::RelativeTimeRefresh(m_table);
    // The row number is turned into the entity's id through the model's current rows, so the
    // highlight follows the entity across filtering and re-sorting; the state's changed signal
    // then brings the id back through refresh.
    connect(m_table, &ui::RecordListView::rowActivated, this,
            [this](int row) { m_state->toggleSelection(m_tableModel->entityAt(row).id); });
    tableColumn->addWidget(m_table, 1);
    // The headers stay over their columns when the rows take a scroll bar.
    connect(m_table->verticalScrollBar(), &QScrollBar::rangeChanged, headers, [this, headers](int, int maximum) {
        QMargins margins = headers->layout()->contentsMargins();
        // Worked example: with no overflow (maximum 0) the right margin is 20 + 10 = 30, the same
        // as columnHeaders sets; once rows overflow, the scroll bar's hinted width is added so the
        // CREATED header stays over the dates.
        margins.setRight(listPadding.right() + EntityColumns::paddingH + (maximum > 0 ? m_table->verticalScrollBar()->sizeHint().width() : 0));
        headers->layout()->setContentsMargins(margins);
    });
    m_area->addWidget(m_tablePane);
    column->addWidget(m_area, 1);
    setContent(content, BannerPlacement::none);

    // Calling refresh here, before any load, makes the first pane and count match the state's
    // initial values.
    connect(m_state, &EntitiesState::changed, this, &EntitiesView::refresh);
    refresh();
}

// Builds the title, the filter card and the row of sort, switch, Refresh and count, all writing to
// the state through connections or bindings.
QWidget *EntitiesView::header(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = ui::column(box, Spacing::s);
    column->addWidget(ui::label(titleStyle, tr("Entities"), ZEL::ink, box));

    // The filter has a line of its own, as the memories' search does, so the controls beside it
    // never squeeze it in a narrow window.
    auto *field = new ui::Card(box);
    field->setFill(ZEL::bgSurface);
    field->setStroke(ZEL::hairlineSoft, 1.0, 0.6);
    auto *fieldRow = ui::row(field, Spacing::xs, Spacing::sides(Spacing::s, Spacing::xs));
    fieldRow->addWidget(new ui::SymbolImage(u"magnifyingglass"_s, 10, ZEL::inkMid, field));
    m_filter = new QLineEdit(field);
    m_filter->setFrame(false);
    m_filter->setFont(filterStyle.font());
    m_filter->setPlaceholderText(tr("Filter by name or type"));
    m_filter->setAccessibleName(tr("Filter by name or type"));
    m_filter->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_filter->setStyleSheet(u"background: transparent;"_s);
    // Every keystroke goes straight to setSearch; refresh never writes the field back, so the
    // field is the source of the state's search text.
    connect(m_filter, &QLineEdit::textChanged, m_state, &EntitiesState::setSearch);
    const auto colours = [this] { ui::setTextColours(m_filter, ZEL::ink); };
    connect(&ui::Appearance::instance(), &ui::Appearance::changed, this, colours);
    // Called once directly so the field has its colour before any Appearance change fires.
    colours();
    fieldRow->addWidget(m_filter, 1);
    column->addWidget(field);

    auto *controls = new QWidget(box);
    auto *row = ui::row(controls, Spacing::s);

    auto *sort = new ui::ZELSelect<SortKey>(
        EntitiesState::sortKeys(),
        ui::Binding<SortKey>([this] { return m_state->sort(); }, [this](const SortKey &key) { m_state->setSort(key); }, &m_notifier),
        [](const SortKey &key) { return EntitiesState::sortLabel(key); }, sortWidth, controls);
    sort->setAccessibleName(tr("Sort"));
    row->addWidget(sort);
    row->addWidget(new ui::ZELToggle(ui::Binding<bool>([this] { return m_state->showExpertise(); },
                                                       [this](const bool &on) { m_state->setShowExpertise(on); }, &m_notifier),
                                     tr("Who knows what"), switchStyle.font(), controls));
    // The stretch pushes Refresh and the count to the right edge of the controls row.
    row->addStretch(1);
    // The coroutine captures a QPointer, not this, and checks it before awaiting, so a click
    // landing after the state is destroyed does nothing.
    QPointer<EntitiesState> state(m_state);
    row->addWidget(new ui::AsyncButton(
        [state]() -> QCoro::Task<> {
            if (state)
                co_await state->reload();
        },
        tr("Refresh"), u"arrow.clockwise"_s, ui::ZELSecondary{}, controls));
    m_count = ui::label(ui::TextRole::monoCaption, QString(), ZEL::inkMid, controls);
    m_count->setObjectName(u"entityCount"_s);
    row->addWidget(m_count);
    column->addWidget(controls);
    return box;
}

// The two stretches around the empty view and its note centre them vertically in the pane; the
// note is also centred horizontally.
QWidget *EntitiesView::centredEmpty(const QString &title, const QString &symbol, const QString &note, QWidget *parent)
{
    auto *pane = new QWidget(parent);
    auto *column = ui::column(pane, Spacing::sm);
    column->addStretch(1);
    auto *empty = new ui::EmptyStateView(title, symbol, pane);
    empty->setMinimumHeight(80);
    column->addWidget(empty);
    auto *text = ui::label(noteStyle, note, ZEL::inkMid, pane);
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return pane;
}

// Widths come from EntityColumns, the same values EntityRowDelegate lays its columns out with;
// NAME has width 0 and so gets stretch factor 1 and takes whatever the fixed TYPE, ID and CREATED
// labels leave. The left margin, 20 + 10 = 30, matches where a row's content starts.
QWidget *EntitiesView::columnHeaders(QWidget *parent)
{
    using namespace EntityColumns;
    auto *box = new QWidget(parent);
    auto *row = ui::row(box, spacing, QMargins(listPadding.left() + paddingH, listPadding.top(), listPadding.right() + paddingH, 4));
    const auto add = [&](const QString &text, int width, Qt::Alignment alignment) {
        auto *label = ui::label(ui::TextRole::overline, text, ZEL::inkGhost, box);
        label->setAlignment(alignment | Qt::AlignVCenter);
        if (width > 0)
            label->setFixedWidth(width);
        row->addWidget(label, width > 0 ? 0 : 1);
    };
    add(tr("NAME"), 0, Qt::AlignLeft);
    add(tr("TYPE"), type, Qt::AlignLeft);
    add(tr("ID"), id, Qt::AlignLeft);
    add(tr("CREATED"), created, Qt::AlignRight);
    return box;
}

QString EntitiesView::countText() const
{
    // This is the text refresh last wrote, not a fresh reading of the state.
    return m_count->text();
}

QWidget *EntitiesView::contentArea() const
{
    QWidget *current = m_area->currentWidget();
    // When the board pane is current, the board's own current page (note or card list) is returned
    // instead of the wrapper pane.
    return current == m_boardPane ? m_board->currentWidget() : current;
}

void EntitiesView::refresh()
{
    m_count->setText(m_state->countText());
    // Filtered rows are pushed on every refresh; setEntities itself avoids a reset when the ids
    // are unchanged.
    m_tableModel->setEntities(m_state->filtered());
    m_tableModel->setSelectedId(m_state->selected());
    // setExpertise always resets its model, so the copy in m_shownExpertise keeps an unrelated
    // change, such as a keystroke in the filter, from resetting the board.
    if (m_state->expertise() != m_shownExpertise) {
        m_shownExpertise = m_state->expertise();
        m_boardModel->setExpertise(m_shownExpertise);
    }
    // The board's page is set even while the board is hidden, so it is already right when the
    // switch turns on.
    m_board->setCurrentWidget(m_shownExpertise.isEmpty() ? m_boardEmpty : static_cast<QWidget *>(m_boardList));

    // The switch wins over everything: with it on, the board shows even when the entity load has
    // failed.
    if (m_state->showExpertise()) {
        m_area->setCurrentWidget(m_boardPane);
    } else if (const auto &error = m_state->error()) {
        // The error view is rebuilt only when there is none yet or the text differs; deleting the
        // old widget also takes it out of the pane's layout.
        if (!m_errorState || m_errorShown != *error) {
            delete m_errorState;
            m_errorState = new ui::EmptyStateView(*error, u"exclamationmark.triangle"_s, m_errorPane);
            m_errorPane->layout()->addWidget(m_errorState);
            m_errorShown = *error;
        }
        m_area->setCurrentWidget(m_errorPane);
    } else if (m_state->entities().isEmpty()) {
        m_area->setCurrentWidget(m_emptyPane);
    } else {
        m_area->setCurrentWidget(m_tablePane);
    }
    m_notifier.notify();
}

} // namespace olvane::pages
