/*
 * Builds percent-encoded keys for team actions and hands a detail pane's actions to the pane's
 * ActionContext. The owner, or the pane when there is none, is the object that reports each
 * action's end. ActionNote holds a short message that a scheduled callback clears after a set
 * time.
 */
#include "pages/team/TeamActions.h"

#include "pages/environment/PageState.h"

#include <QUrl>

namespace olvane::pages::team {

namespace {

QString keyPart(const QString &record)
{
    // Percent-encoding turns a "/" in a record into "%2F", so splitting the key on "/" keeps each
    // record in one part.
    return QString::fromLatin1(QUrl::toPercentEncoding(record));
}

ActionStart paneStart(const PageState &pane, QObject *owner, const QString &key)
{
    return ActionStart{key, owner ? owner : const_cast<PageState *>(&pane), ActionSpan::brief};
}

} // namespace

QString actionKey(const QString &action, const QStringList &records)
{
    QString key = QStringLiteral("team/") + action;
    for (const QString &record : records)
        key += u'/' + keyPart(record);
    return key;
}

bool keyConcerns(const QString &key, const QString &record)
{
    // Part 0 is "team", part 1 the action and part 2 the first record, compared in its encoded
    // form.
    return key.section(u'/', 2, 2) == keyPart(record);
}

bool runPaneAction(const PageState &pane, QObject *owner, const QString &key, ActionContext::Work work)
{
    ActionContext *context = pane.actions();
    // Without an action context nothing runs and the result is false.
    return context && context->run(paneStart(pane, owner, key), std::move(work));
}

QCoro::Task<std::optional<ActionOutcome>> performPaneAction(const PageState &pane, QObject *owner, const QString &key,
                                                            const ActionContext::Work &work)
{
    ActionContext *context = pane.actions();
    if (!context)
        return []() -> QCoro::Task<std::optional<ActionOutcome>> { co_return std::nullopt; }();
    return context->perform(paneStart(pane, owner, key), work);
}

ActionNote::ActionNote(std::chrono::milliseconds shownFor, DelayScheduler scheduler, QObject *parent)
    : QObject(parent)
    , m_shownFor(shownFor)
    , m_scheduler(std::move(scheduler))
{ }

void ActionNote::flash(const QString &message, bool success)
{
    m_message = message;
    m_success = success;
    Q_EMIT changed();
    m_scheduler(m_shownFor, this, [this] {
        // Only the message goes; m_success keeps the last flashed value.
        m_message.reset();
        Q_EMIT changed();
    });
}

} // namespace olvane::pages::team
