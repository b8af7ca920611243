/*
 * Shows the conversation store as a popup list. ConversationListModel reads the store on every
 * call and turns store notifications into a reset or an ActiveRole change. ConversationRowDelegate
 * paints each row and maps clicks to select or delete callbacks, and HistoryPopover lays out the
 * header, empty text and list. The popover changes nothing itself; it emits newRequested,
 * selectRequested and deleteRequested. After every reset it resizes to the row count and puts the
 * keyboard's row back at the same position, clamped to the new length.
 */
#include "pages/assistant/HistoryPopover.h"

#include "api/assistant/ConversationStore.h"
#include "ui/Buttons.h"
#include "ui/FocusRing.h"
#include "ui/Rule.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/Symbols.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace ui;

ConversationListModel::ConversationListModel(api::ConversationStore *store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
{
    // The model holds no copy of the conversations, so an empty reset is enough for views to
    // reread the store.
    connect(store, &api::ConversationStore::conversationsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    // Only the active flag moves, so every row is reported changed for that role alone instead of
    // resetting.
    connect(store, &api::ConversationStore::activeIdChanged, this, [this] {
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0), index(rowCount() - 1), {ActiveRole});
    });
}

int ConversationListModel::rowCount(const QModelIndex &parent) const
{
    // m_store is a QPointer, so once the store is destroyed the model reports no rows instead of
    // reading it.
    return parent.isValid() || !m_store ? 0 : int(m_store->conversations().size());
}

QVariant ConversationListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !m_store)
        return {};
    const model::Conversation &conversation = m_store->conversations().at(index.row());
    switch (role) {
    case Qt::DisplayRole: return conversation.title;
    case IdRole: return conversation.id;
    case CountRole: return countText(conversation.turns.size());
    case ActiveRole: return conversation.id == m_store->activeId();
    default: return {};
    }
}

// For example, 6 turns give "6 msg"; there is no singular form, so 1 turn gives "1 msg".
QString ConversationListModel::countText(qsizetype turns)
{
    return QString::number(turns) + QStringLiteral(" msg");
}

ConversationRowDelegate::ConversationRowDelegate(std::function<void(const QUuid &)> onSelect, std::function<void(const QUuid &)> onDelete,
                                                 QObject *parent)
    : RowDelegate(rowHeight, parent)
    , m_onSelect(std::move(onSelect))
    , m_onDelete(std::move(onDelete))
{
}

QRectF ConversationRowDelegate::trashRect(const QRect &row)
{
    // A square of trashSide that ends 8 px inside the row's right edge and is centred vertically.
    // For a row from x 0 to 299 (right() is 299), its left is 299 - 8 - 16 + 1 = 276, so it covers
    // 276 up to 292.
    return {row.right() - 8 - trashSide + 1, row.center().y() - trashSide / 2 + 0.5, trashSide, trashSide};
}

void ConversationRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *view = option.widget;
    const QRect rect = option.rect;
    const bool active = index.data(ConversationListModel::ActiveRole).toBool();
    if (active)
        painter.fillRect(rect, ZEL::selectedRowBg.resolve(view));
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal icon = Symbols::sideForPointSize(10);
    Symbols::paint(&painter, QRectF(rect.left() + 8, rect.center().y() - icon / 2 + 0.5, icon, icon),
                   active ? QStringLiteral("bubble.left.fill") : QStringLiteral("bubble.left"),
                   (active ? ZEL::runBlue : ZEL::inkMid).resolve(view));
    // The text gets the width between 8 px after the icon and 8 px before the trash square.
    const qreal textLeft = rect.left() + 8 + icon + 8;
    const qreal textWidth = trashRect(rect).left() - 8 - textLeft;
    const QFont title = systemFont(11);
    const QFont count = systemFont(8, QFont::Normal, true);
    const qreal titleHeight = QFontMetricsF(title).height();
    // The title and the count, with 1 px between them, are centred as one block on the row's
    // vertical middle.
    const qreal top = rect.center().y() - (titleHeight + 1 + QFontMetricsF(count).height()) / 2;
    drawText(painter, QPointF(textLeft, top), textWidth, index.data(Qt::DisplayRole).toString(), title, ZEL::inkSoft.resolve(view));
    drawText(painter, QPointF(textLeft, top + titleHeight + 1), textWidth, index.data(ConversationListModel::CountRole).toString(),
             count, ZEL::inkGhost.resolve(view));
    const qreal trash = Symbols::sideForPointSize(9);
    const QRectF hit = trashRect(rect);
    Symbols::paint(&painter, QRectF(hit.center().x() - trash / 2, hit.center().y() - trash / 2, trash, trash), QStringLiteral("trash"),
                   ZEL::inkMid.resolve(view));
    if (option.state & QStyle::State_HasFocus)
        paintFocusRing(painter, rect, view);
}

bool ConversationRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                          const QModelIndex &index)
{
    // Only a release counts as a click, and only one inside this row, so a press dragged off the
    // row does nothing.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
        return false;
    const QUuid id = index.data(ConversationListModel::IdRole).toUuid();
    if (trashRect(option.rect).contains(mouse->position()))
        m_onDelete(id);
    else
        m_onSelect(id);
    return true;
}

bool ConversationRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    // The trash square gets its own tooltip; everywhere else the base delegate decides.
    if (event->type() == QEvent::ToolTip && trashRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Delete conversation"), view);
        return true;
    }
    return RowDelegate::helpEvent(event, view, option, index);
}

HistoryPopover::HistoryPopover(api::ConversationStore *store, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_model(new ConversationListModel(store, this))
{
    // Closing it, as the outside click on a Qt::Popup does, also deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    // The click that closes it must not reach the history button and open it again.
    setAttribute(Qt::WA_NoMouseReplay);
    setFixedWidth(fixedWidth);
    auto *layout = column(this, Spacing::sm, Spacing::all(Spacing::ml));

    auto *header = row(nullptr, 0);
    header->addWidget(new SectionLabel(QStringLiteral("History"), ZEL::inkMid, ZEL::ink, this), 0, Qt::AlignVCenter);
    header->addStretch(1);
    auto *newButton = new ZelButton(QStringLiteral("New"), QStringLiteral("square.and.pencil"), ZELGhost{ZELControlSize::small, ZEL::runBlue},
                                    this);
    connect(newButton, &QAbstractButton::clicked, this, &HistoryPopover::newRequested);
    m_new = newButton;
    header->addWidget(newButton, 0, Qt::AlignVCenter);
    layout->addLayout(header);
    layout->addWidget(new Rule(Qt::Horizontal, ZEL::hairlineSoft, this));

    m_empty = new ZelLabel(QStringLiteral("No conversations yet."), systemFont(11), ZEL::inkMid, this);
    m_empty->setContentsMargins(0, 12, 0, 12);
    layout->addWidget(m_empty);

    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("historyList"));
    m_list->setModel(m_model);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSpacing(2);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setUniformItemSizes(true);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    // History rows have no hover effect.
    m_list->viewport()->setAttribute(Qt::WA_Hover, false);
    m_list->setMouseTracking(false);
    // The delegate belongs to the list and reports clicks through these lambdas, which re-emit
    // them as the popover's own signals.
    m_list->setItemDelegate(new ConversationRowDelegate([this](const QUuid &id) { Q_EMIT selectRequested(id); },
                                                        [this](const QUuid &id) { Q_EMIT deleteRequested(id); }, m_list));
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->installEventFilter(this);
    layout->addWidget(m_list);

    // The current row is read before the reset clears it, then restored after refresh has resized
    // the list.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_rowBeforeReset = m_list->currentIndex().row(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        refresh();
        placeCurrentRow(m_rowBeforeReset);
    });
    refresh();
    placeCurrentRow(-1);
}

void HistoryPopover::placeCurrentRow(int preferred)
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    // A preferred row past the end moves to the last row. For example, deleting the last of 5 rows
    // (current 4) leaves 4 rows, so the current row becomes 3.
    int row = std::min(preferred, rows - 1);
    // With no preference, the last row whose ActiveRole is true wins, or row 0 when no row is
    // active.
    if (row < 0) {
        row = 0;
        for (int i = 0; i < rows; ++i) {
            if (m_model->index(i).data(ConversationListModel::ActiveRole).toBool())
                row = i;
        }
    }
    m_list->setCurrentIndex(m_model->index(row));
}

bool HistoryPopover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex current = m_list->currentIndex();
        // Only the keypad modifier is allowed, so keypad Enter counts, but Shift+Delete or
        // Ctrl+Return pass through to the list.
        const bool plain = !(key->modifiers() & ~(Qt::KeypadModifier));
        if (current.isValid() && plain) {
            const QUuid id = current.data(ConversationListModel::IdRole).toUuid();
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter: Q_EMIT selectRequested(id); return true;
            case Qt::Key_Delete: Q_EMIT deleteRequested(id); return true;
            default: break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HistoryPopover::refresh()
{
    const int rows = m_model->rowCount();
    m_empty->setVisible(rows == 0);
    m_list->setVisible(rows > 0);
    // Each row takes rowHeight plus the list spacing above and below it. With spacing 2, three
    // rows need 3 × (36 + 4) = 120 px. The height stops at maxListHeight.
    const int rowsHeight = rows * (ConversationRowDelegate::rowHeight + 2 * m_list->spacing());
    m_list->setFixedHeight(std::min(maxListHeight, rowsHeight));
    adjustSize();
}

void HistoryPopover::popUp(QWidget *anchor)
{
    refresh();
    placeCurrentRow(-1);
    // Centred horizontally under the anchor and placed 4 px below its bottom edge, in global
    // coordinates.
    QPoint at = anchor->mapToGlobal(QPoint(anchor->width() / 2 - fixedWidth / 2, anchor->height() + 4));
    if (const QScreen *screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // Clamped so the popup stays within the screen's available width. The max keeps the clamp
        // range valid on a screen narrower than fixedWidth.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - fixedWidth)));
    }
    move(at);
    show();
    // Focus goes to the list so the arrow keys, Return and Delete work at once.
    m_list->setFocus(Qt::PopupFocusReason);
}

void HistoryPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ZEL::bgPage.resolve(this));
    painter.setPen(QPen(ZEL::hairline.resolve(this), 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void HistoryPopover::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Emitted on every hide, including the close that then deletes the popover.
    Q_EMIT closed();
}

} // namespace olvane::pages
