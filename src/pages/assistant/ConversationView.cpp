/*
 * Keeps one ChatRow widget per model row inside a vertical layout, following the model's signals.
 * Inserted rows create widgets at the same positions, dataChanged pushes the new turn into
 * existing widgets, and a reset or removal deletes every widget and rebuilds from the model. Each
 * row is made with the pin and copy callbacks and the current pin-running predicate.
 */
#include "pages/assistant/ConversationView.h"

#include "pages/assistant/ChatRow.h"
#include "pages/assistant/ChatTurnModel.h"
#include "ui/Spacing.h"

#include <QVBoxLayout>

namespace olvane::pages {

ConversationView::ConversationView(ChatTurnModel *model, std::function<void(const model::MemoryUnit &)> onPin,
                                   std::function<void(const QString &)> onCopy, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_onPin(std::move(onPin))
    , m_onCopy(std::move(onCopy))
    , m_layout(ui::column(this, ui::Spacing::m))
{
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) { insertRows(first, last); });
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        // The bound on m_rows skips a reported change for a row that has no widget yet.
        for (int row = from.row(); row <= to.row() && row < m_rows.size(); ++row)
            m_rows.at(row)->setTurn(m_model->turn(row));
    });
    connect(model, &QAbstractItemModel::modelReset, this, &ConversationView::rebuild);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ConversationView::rebuild);
    rebuild();
}

void ConversationView::showPinsRunning(std::function<bool(const QString &)> running)
{
    m_pinRunning = std::move(running);
    for (ChatRow *row : std::as_const(m_rows))
        row->sources()->showPinsRunning(m_pinRunning);
}

ChatRow *ConversationView::makeRow()
{
    // Counted for every widget made, including those from rebuild, so rowsBuilt shows whether an
    // update reused existing rows.
    ++m_rowsBuilt;
    auto *row = new ChatRow(m_onPin, m_onCopy, this);
    row->sources()->showPinsRunning(m_pinRunning);
    return row;
}

void ConversationView::insertRows(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        ChatRow *chatRow = makeRow();
        chatRow->setTurn(m_model->turn(row));
        m_rows.insert(row, chatRow);
        m_layout->insertWidget(row, chatRow);
        chatRow->show();
    }
}

void ConversationView::rebuild()
{
    for (ChatRow *row : std::as_const(m_rows))
        delete row;
    m_rows.clear();
    if (m_model->rowCount() > 0)
        insertRows(0, m_model->rowCount() - 1);
}

} // namespace olvane::pages
