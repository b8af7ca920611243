#pragma once

#include <QObject>

namespace olvane::pages {

// How far the running import has got. It belongs to the application's action context, not to
// the page that started it, so an import page opened again while it runs shows how far it got.
// The submission deletes it when it ends.
class SubmissionProgress : public QObject
{
    Q_OBJECT
public:
    SubmissionProgress(qsizetype total, QObject *actions);

    // The running submission's progress under these actions, or null.
    static SubmissionProgress *running(const QObject *actions);

    qsizetype sent() const { return m_sent; }
    qsizetype total() const { return m_total; }
    void advance(qsizetype turns);

Q_SIGNALS:
    void advanced();

private:
    qsizetype m_sent = 0;
    qsizetype m_total;
};

} // namespace olvane::pages
