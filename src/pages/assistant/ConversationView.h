#pragma once

#include "model/MemoryRecords.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace olvane::pages {

class ChatRow;
class ChatTurnModel;

// The rows of the conversation, one ChatRow per turn of the model: inserted rows are added, a
// changed turn updates its own row, a reset rebuilds them.
class ConversationView : public QWidget
{
    Q_OBJECT
public:
    ConversationView(ChatTurnModel *model, std::function<void(const model::MemoryUnit &)> onPin,
                     std::function<void(const QString &)> onCopy, QWidget *parent = nullptr);

    // Which memories' pins run, for the pin buttons of every row, now and later.
    void showPinsRunning(std::function<bool(const QString &memoryId)> running);

    int rowCount() const { return int(m_rows.size()); }
    ChatRow *rowAt(int index) const { return m_rows.at(index); }
    // Row widgets made so far; a reply arriving makes none.
    int rowsBuilt() const { return m_rowsBuilt; }

private:
    void insertRows(int first, int last);
    void rebuild();
    ChatRow *makeRow();

    ChatTurnModel *m_model;
    std::function<void(const model::MemoryUnit &)> m_onPin;
    std::function<void(const QString &)> m_onCopy;
    std::function<bool(const QString &)> m_pinRunning;
    QVBoxLayout *m_layout;
    QList<ChatRow *> m_rows;
    int m_rowsBuilt = 0;
};

} // namespace olvane::pages
