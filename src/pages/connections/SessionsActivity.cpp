/*
 * Two list models hold the engine's live sessions and its recent tool calls, two delegates paint
 * their rows, and two sections wrap each list in a card with a header. Each model's setter keeps
 * rows in place with dataChanged when the new ids match the old ones in order, and resets the
 * model otherwise. Session rows and the session header share the column widths of SessionColumns,
 * so labels and painted cells line up. Both lists are a FittedList, as tall as its rows. Each
 * section runs a timer only while shown, and repaints so relative times move on.
 */
#include "pages/connections/SessionsActivity.h"

#include "pages/connections/ConnectionsWidgets.h"
#include "ui/Card.h"
#include "ui/Rule.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/Symbols.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
using namespace connections;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {

// Used both by the row delegates and by FittedList, so the list's height is exactly its painted
// rows.
constexpr int sessionRowHeight = 34;
constexpr int activityRowHeight = 28;
constexpr ui::TextStyle clientFont{12};
constexpr ui::TextStyle versionFont{10, QFont::Normal, true};
constexpr ui::TextStyle timeFont{11};
constexpr ui::TextStyle callsFont{11, QFont::Normal, true};

// A list that is as tall as its rows and never scrolls: the page scrolls.
class FittedList : public QListView
{
public:
    FittedList(int rowHeight, QWidget *parent)
        : QListView(parent)
        , m_rowHeight(rowHeight)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSelectionMode(QAbstractItemView::NoSelection);
        // Nothing in a row to act on: the keyboard passes it by.
        setFocusPolicy(Qt::NoFocus);
        setUniformItemSizes(true);
        setMouseTracking(true);
        viewport()->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Height is rows times row height, for example 5 sessions × 34 = 170; with no model it is 0.
    // The width is only nominal, since the policy stretches horizontally.
    QSize sizeHint() const override { return {200, model() ? model()->rowCount() * m_rowHeight : 0}; }
    // Equal to sizeHint so a layout cannot squeeze the list and make rows fall outside it.
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Makes the layout ask for sizeHint again; callers run it after the row count may have
    // changed.
    void fit() { updateGeometry(); }

private:
    int m_rowHeight;
};

QColor colour(const ui::ZelToken &token, const QStyleOptionViewItem &option, qreal opacity = 1.0)
{
    return token.resolve(option.widget, opacity);
}

} // namespace

// Ids are compared pairwise in order, and lists of different lengths never match. A match updates
// the values in place so the view keeps its state; any other change resets the model.
void SessionListModel::setSessions(const QList<model::McpConnection> &sessions)
{
    const auto sameIds = [&] {
        return std::equal(sessions.begin(), sessions.end(), m_sessions.begin(), m_sessions.end(),
                          [](const auto &a, const auto &b) { return a.id == b.id; });
    };
    if (sameIds()) {
        m_sessions = sessions;
        if (!m_sessions.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_sessions.size()) - 1));
        return;
    }
    beginResetModel();
    m_sessions = sessions;
    endResetModel();
}

int SessionListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: no index has children.
    return parent.isValid() ? 0 : int(m_sessions.size());
}

QVariant SessionListModel::data(const QModelIndex &index, int role) const
{
    // Out-of-range or child indexes yield an empty QVariant rather than reaching at().
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const model::McpConnection &session = m_sessions.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return session.clientName;
    // A session without a version shows an em dash.
    case VersionRole: return session.clientVersion.value_or(u"—"_s);
    case ConnectedAtRole: return session.connectedAt;
    case CallsRole: return session.totalToolCalls;
    case LastPingRole: return session.lastPingAt;
    default: return {};
    }
}

void ActivityListModel::setCalls(const QList<model::McpToolCallActivity> &calls)
{
    // Only the first shownCalls (20) calls are kept; a shorter list is kept whole.
    const QList<model::McpToolCallActivity> shown = calls.mid(0, shownCalls);
    // Compared against the trimmed list, so calls past the twentieth never force a reset.
    const bool sameIds = std::equal(shown.begin(), shown.end(), m_calls.begin(), m_calls.end(),
                                    [](const auto &a, const auto &b) { return a.id == b.id; });
    if (sameIds) {
        m_calls = shown;
        if (!m_calls.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_calls.size()) - 1));
        return;
    }
    beginResetModel();
    m_calls = shown;
    endResetModel();
}

int ActivityListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_calls.size());
}

QVariant ActivityListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const model::McpToolCallActivity &call = m_calls.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case ToolRole: return call.toolName;
    case ClientRole: return call.clientName;
    // No latency gives an invalid QVariant, which the delegate checks with isValid to leave the
    // figure out.
    case LatencyRole: return call.latencyMs ? QVariant(*call.latencyMs) : QVariant();
    case CalledAtRole: return call.calledAt;
    case SuccessRole: return call.success;
    // No divider under the last call shown.
    case LastRole: return call.id == m_calls.last().id;
    default: return {};
    }
}

// The fixed part is 2×12 + 4×12 + 80 + 100 + 50 + 100 = 402. A 600-wide row leaves 198 for the
// client, and a 450-wide row would leave 48, raised to clientMin 120.
int SessionColumns::clientWidth(int rowWidth)
{
    const int fixed = 2 * inset + 4 * gap + version + connected + calls + lastPing;
    return std::max(clientMin, rowWidth - fixed);
}

// Each left edge is the previous one plus that column's width and a gap. At width 600: 12, 222,
// 314, 426, 488; the last column then ends at 588, leaving the 12 inset.
std::array<int, 5> SessionColumns::lefts(int rowWidth)
{
    std::array<int, 5> x{};
    x[0] = inset;
    x[1] = x[0] + clientWidth(rowWidth) + gap;
    x[2] = x[1] + version + gap;
    x[3] = x[2] + connected + gap;
    x[4] = x[3] + calls + gap;
    return x;
}

SessionRowDelegate::SessionRowDelegate(QObject *parent)
    : RowDelegate(sessionRowHeight, parent)
{
    setPaintsHover(false);
}

void SessionRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect r = option.rect;
    // A hairline along the top of every row but the first divides the rows.
    if (index.row() > 0)
        painter.fillRect(QRectF(r.left(), r.top(), r.width(), 1), colour(ZEL::hairlineSoft, option));
    const auto x = SessionColumns::lefts(r.width());
    // Top of a text line that centres a font's height in the row.
    const auto line = [&](const QFont &font) { return r.top() + (r.height() - QFontMetricsF(font).height()) / 2; };
    const QFont client = clientFont.font();
    drawText(painter, {qreal(r.left() + x[0]), line(client)}, SessionColumns::clientWidth(r.width()),
             index.data().toString(), client, colour(ZEL::ink, option));
    const QFont version = versionFont.font();
    drawText(painter, {qreal(r.left() + x[1]), line(version)}, SessionColumns::version,
             index.data(SessionListModel::VersionRole).toString(), version, colour(ZEL::inkMid, option));
    const QFont time = timeFont.font();
    // Taken once so both relative times in a row are measured from the same instant.
    const QDateTime now = ui::RelativeTimeText::now();
    // Relative times change every paint, so they are drawn without a kept layout.
    painter.setFont(time);
    painter.setPen(colour(ZEL::inkMid, option));
    painter.drawText(QRectF(r.left() + x[2], r.top(), SessionColumns::connected, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     ui::relativeTimeLabel(index.data(SessionListModel::ConnectedAtRole).toString(), now));
    painter.drawText(QRectF(r.left() + x[4], r.top(), SessionColumns::lastPing, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     ui::relativeTimeLabel(index.data(SessionListModel::LastPingRole).toString(), now));
    painter.setFont(callsFont.font());
    painter.setPen(colour(ZEL::inkSoft, option));
    // The call count is right-aligned under the right-aligned "CALLS" header.
    painter.drawText(QRectF(r.left() + x[3], r.top(), SessionColumns::calls, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(index.data(SessionListModel::CallsRole).toLongLong()));
}

ActivityRowDelegate::ActivityRowDelegate(QObject *parent)
    : RowDelegate(activityRowHeight, parent)
{
    setPaintsHover(false);
}

void ActivityRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The row's content is inset by Spacing::m on both sides; dividers below still use the full
    // option.rect.
    const QRectF r = QRectF(option.rect).adjusted(Spacing::m, 0, -Spacing::m, 0);
    const bool success = index.data(ActivityListModel::SuccessRole).toBool();
    // The status symbol is sized to the caption point size and centred vertically.
    const qreal side = ui::Symbols::sideForPointSize(ui::TextRole::caption.points);
    const QRectF icon(r.left(), r.center().y() - side / 2, side, side);
    ui::Symbols::paint(&painter, icon, success ? u"checkmark.circle.fill"_s : u"xmark.circle.fill"_s,
                       colour(success ? ZEL::okGreen : ZEL::errorRed, option));

    // The trailing texts first: they keep their width and the tool name gets the rest.
    const QFont small = smallCaption.font();
    const QFontMetricsF smallMetrics(small);
    QString trailing = ui::relativeTimeLabel(index.data(ActivityListModel::CalledAtRole).toString(), ui::RelativeTimeText::now());
    const QVariant latency = index.data(ActivityListModel::LatencyRole);
    if (latency.isValid())
        trailing = QString::number(latency.toLongLong()) + u"ms  "_s + trailing;
    const qreal trailingWidth = smallMetrics.horizontalAdvance(trailing);
    painter.setFont(small);
    painter.setPen(colour(ZEL::inkMid, option));
    painter.drawText(QRectF(r.right() - trailingWidth, r.top(), trailingWidth, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                     trailing);

    const QFont tool = ui::TextRole::monoCaption.font();
    const QString toolName = index.data(ActivityListModel::ToolRole).toString();
    qreal x = icon.right() + Spacing::s;
    // Space between the tool name's start and the trailing text, less one spacing.
    const qreal room = r.right() - trailingWidth - Spacing::s - x;
    // The tool name takes its natural width, or the room left if that is smaller.
    const qreal toolWidth = std::min(QFontMetricsF(tool).horizontalAdvance(toolName) + 1, room);
    drawText(painter, {x, r.center().y() - QFontMetricsF(tool).height() / 2}, toolWidth, toolName, tool, colour(ZEL::ink, option));
    x += toolWidth + Spacing::s;
    const QString by = u"by "_s + index.data(ActivityListModel::ClientRole).toString();
    // The client text gets whatever remains, never a negative width.
    drawText(painter, {x, r.center().y() - smallMetrics.height() / 2}, std::max<qreal>(0, r.right() - trailingWidth - Spacing::s - x),
             by, small, colour(ZEL::inkMid, option));

    // A divider along the bottom edge of every row except the last.
    if (!index.data(ActivityListModel::LastRole).toBool())
        painter.fillRect(QRectF(option.rect.left(), option.rect.bottom(), option.rect.width(), 1), colour(ZEL::hairline, option));
}

SessionsSection::SessionsSection(QWidget *parent)
    : QWidget(parent)
    , m_model(new SessionListModel(this))
{
    auto *column = ui::column(this, Spacing::s);
    // Made without a parent and placed into the column once filled.
    auto *header = ui::row(nullptr, Spacing::s);
    header->addWidget(ui::label(sectionTitle, u"Active Sessions"_s, ZEL::ink, this));
    auto *badge = new ui::Card(this);
    badge->setFill(ZEL::okGreenBg);
    badge->setEdgeless();
    m_badge = ui::label(ui::TextRole::caption, QString(), ZEL::okGreen, badge);
    ui::row(badge, 0, {Spacing::xs, 2, Spacing::xs, 2})->addWidget(m_badge);
    header->addWidget(badge);
    header->addStretch(1);
    column->addLayout(header);

    auto *table = new ui::Card(this);
    table->setStroke(ZEL::hairline, 1.0, 0.5);
    table->setFill(ZEL::bgPage, 0);
    auto *tableColumn = ui::column(table, 0);
    auto *head = new ui::Card(table);
    head->setFill(ZEL::bgPill, 0.6);
    head->setEdgeless();
    // Same gap and inset as SessionColumns. The client label has no fixed width and a stretch of
    // 1, so it takes the rest as clientWidth does.
    auto *headRow = ui::row(head, SessionColumns::gap, Spacing::sides(SessionColumns::inset, Spacing::s));
    const auto headLabel = [head](const QString &text, int width, Qt::Alignment alignment) {
        auto *label = ui::label(tableHeader, text, ZEL::inkGhost, head);
        label->setAlignment(alignment | Qt::AlignVCenter);
        if (width > 0)
            label->setFixedWidth(width);
        return label;
    };
    headRow->addWidget(headLabel(u"CLIENT"_s, 0, Qt::AlignLeft), 1);
    headRow->addWidget(headLabel(u"VERSION"_s, SessionColumns::version, Qt::AlignLeft));
    headRow->addWidget(headLabel(u"CONNECTED"_s, SessionColumns::connected, Qt::AlignLeft));
    headRow->addWidget(headLabel(u"CALLS"_s, SessionColumns::calls, Qt::AlignRight));
    headRow->addWidget(headLabel(u"LAST PING"_s, SessionColumns::lastPing, Qt::AlignLeft));
    tableColumn->addWidget(head);
    tableColumn->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairline, table));
    m_list = new FittedList(sessionRowHeight, table);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SessionRowDelegate(m_list));
    m_list->setAccessibleName(u"Active Sessions"_s);
    tableColumn->addWidget(m_list);
    column->addWidget(table);
    // 402 fixed + 120 clientMin = 522, so the client column never has to shrink below clientMin.
    setMinimumWidth(2 * SessionColumns::inset + 4 * SessionColumns::gap + SessionColumns::clientMin + SessionColumns::version
                    + SessionColumns::connected + SessionColumns::calls + SessionColumns::lastPing);
}

void SessionsSection::setSessions(const QList<model::McpConnection> &sessions)
{
    m_model->setSessions(sessions);
    // The badge counts all sessions passed in.
    m_badge->setText(QString::number(sessions.size()));
    // m_list is always the FittedList made in the constructor; fit follows the model update so the
    // new row count is used.
    static_cast<FittedList *>(m_list)->fit();
}

QString SessionsSection::badgeText() const
{
    return m_badge->text();
}

void SessionsSection::showEvent(QShowEvent *)
{
    // Started only once while shown; a second show event does not add another timer.
    if (!m_timer)
        m_timer = startTimer(ui::RelativeTimeText::refreshIntervalMs());
}

void SessionsSection::hideEvent(QHideEvent *)
{
    // Zeroed after killing so the next show starts a new timer.
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
}

void SessionsSection::timerEvent(QTimerEvent *)
{
    // Only a repaint: paintRow recomputes the relative times against the current instant.
    m_list->viewport()->update();
}

// The section does not open itself when the header is clicked. It forwards toggled, and a caller
// decides and calls setExpanded.
ActivitySection::ActivitySection(QWidget *parent)
    : QWidget(parent)
    , m_model(new ActivityListModel(this))
{
    auto *column = ui::column(this, Spacing::s);
    m_toggle = new DisclosureHeader(u"Recent Activity"_s, sectionTitle, this);
    connect(m_toggle, &DisclosureHeader::clicked, this, &ActivitySection::toggled);
    column->addWidget(m_toggle);
    auto *frame = new ui::Card(this);
    frame->setStroke(ZEL::hairline, 1.0, 0.5);
    m_frame = frame;
    m_list = new FittedList(activityRowHeight, frame);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ActivityRowDelegate(m_list));
    m_list->setAccessibleName(u"Recent Activity"_s);
    ui::column(frame, 0)->addWidget(m_list);
    column->addWidget(frame);
    // Closed until setExpanded(true).
    m_frame->hide();
}

void ActivitySection::setCalls(const QList<model::McpToolCallActivity> &calls)
{
    m_model->setCalls(calls);
    static_cast<FittedList *>(m_list)->fit();
}

void ActivitySection::setExpanded(bool expanded)
{
    // Keeps the header's open state and the frame's visibility together.
    m_toggle->setOpen(expanded);
    m_frame->setVisible(expanded);
}

bool ActivitySection::listShown() const
{
    // isVisibleTo reports the frame's own state even while the section itself is hidden.
    return m_frame->isVisibleTo(this);
}

void ActivitySection::showEvent(QShowEvent *)
{
    // Same timer rule as SessionsSection: one timer while shown, killed on hide.
    if (!m_timer)
        m_timer = startTimer(ui::RelativeTimeText::refreshIntervalMs());
}

void ActivitySection::hideEvent(QHideEvent *)
{
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
}

void ActivitySection::timerEvent(QTimerEvent *)
{
    m_list->viewport()->update();
}

} // namespace olvane::pages
