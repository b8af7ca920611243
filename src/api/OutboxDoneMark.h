#pragma once

#include <QString>
#include <QUuid>

namespace olvane::api {

// A small file beside a queue's file naming the last of its entries, counted from its head, that
// the queue is done with (sent, trimmed or erased) while the queue's file could not be rewritten.
// It always holds one 36-character id and is changed in place, so marking grows no file and makes
// none: it works on a full disk, and in a folder that takes no new files once it was made ready.
class OutboxDoneMark
{
public:
    explicit OutboxDoneMark(QString path);

    QString path() const { return m_path; }
    // The id it names; null when it is missing, unreadable or names none.
    QUuid read() const;
    // Creates it naming no entry when it is missing or malformed, while there is still room.
    void makeReady() const;
    // Names id in place of the one named; false when it is missing or could not be written.
    bool mark(const QUuid &id) const;
    // A mark left behind is harmless: the id it names is in no later queue.
    void remove() const;

private:
    QString m_path;
};

} // namespace olvane::api
