/*
 * Saves text selected elsewhere as a memory through an application action keyed by a digest of the
 * trimmed text. capture() trims the text and starts the action. The action's work is store(),
 * which first waits for clientReady if awaitClientConfiguration() has cleared the flag, then polls
 * engine health until one succeeds, all within one deadline of engineWait. Only then does it
 * create the memory. On a time-out or a failed save, fail() hands the text to the keeper and
 * reports why. QPointer guards let each coroutine stop cleanly if this object is destroyed while
 * it waits.
 */
#include "app/SelectionCapture.h"

#include "api/ApiClient.h"
#include "api/MemoriesApi.h"
#include "api/ServerMonitor.h"
#include "engine/Trim.h"
#include "ui/LoadState.h"

#include <QCryptographicHash>
#include <QTimer>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

namespace olvane::app {

namespace {

// The result is clamped to zero, so a passed deadline yields 0 ms timers and waits rather than
// negative ones.
std::chrono::milliseconds remaining(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

pages::ActionOutcome notSaved(const QString &why)
{
    return pages::ActionOutcome::failure(SelectionCapture::tr("Couldn't save the selection to Olvane: %1").arg(why));
}

} // namespace

SelectionCapture::SelectionCapture(pages::ActionContext *actions, Reporter reportFailure, Keeper keepText, QObject *parent)
    : SelectionCapture(actions, std::move(reportFailure), std::move(keepText), Timings{}, parent)
{ }

// The client comes from the action context's requests; with no context both pointers are null, and
// capture() refuses every text.
SelectionCapture::SelectionCapture(pages::ActionContext *actions, Reporter reportFailure, Keeper keepText, Timings timings, QObject *parent)
    : QObject(parent)
    , m_actions(actions)
    , m_api(actions ? actions->requests().client() : nullptr)
    , m_reportFailure(std::move(reportFailure))
    , m_keepText(std::move(keepText))
    , m_timings(timings)
{ }

void SelectionCapture::awaitClientConfiguration()
{
    // The flag starts true and only this clears it, so without this call captures go straight to
    // the health check.
    m_clientConfigured = false;
}

void SelectionCapture::clientConfigured()
{
    // Repeated calls emit clientReady only once until the flag is cleared again.
    if (m_clientConfigured)
        return;
    m_clientConfigured = true;
    Q_EMIT clientReady();
}

QCoro::Task<bool> SelectionCapture::waitForEngine(std::chrono::steady_clock::time_point deadline, QString *why)
{
    QPointer<SelectionCapture> self(this);
    while (true) {
        // Each check ends at the deadline at the latest: its owner goes then, which cancels it.
        auto *attempt = new QObject(this);
        QTimer::singleShot(remaining(deadline), attempt, &QObject::deleteLater);
        const QPointer<QObject> guard(attempt);
        const auto answer = co_await api::health(api::RequestContext(m_api, attempt));
        if (!self)
            co_return false;
        // If the deadline timer already deleted the attempt, the guard is null and this deletes
        // nothing.
        delete guard.data();
        if (answer)
            co_return true;
        // A Cancelled error only means the deadline cut the check short, so the earlier reason
        // ("still starting" or the last real error) is kept.
        if (answer.error().kind() != api::ApiError::Kind::Cancelled)
            *why = ui::humanMessage(answer.error());
        if (remaining(deadline) <= std::chrono::milliseconds(0) || !m_api)
            co_return false;
        // The pause never passes the deadline. For example, with 200 ms left the pause is 200 ms,
        // and the last check gets a 0 ms timer on its owner.
        co_await QCoro::sleepFor(std::min(m_timings.retryPause, remaining(deadline)));
        if (!self)
            co_return false;
    }
}

QString SelectionCapture::selectionKey(const QString &content)
{
    // The same trimmed text always gives the same key: "capture-selection/" followed by the 64 hex
    // digits of its SHA-256.
    return QStringLiteral("capture-selection/")
        + QString::fromLatin1(QCryptographicHash::hash(content.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QCoro::Task<bool> SelectionCapture::capture(QString text)
{
    // Trimming comes before the key, so " note\n" and "note" count as the same selection.
    const QString content = engine::trimmed(text, engine::Trim::BlanksAndLineBreaks);
    if (content.isEmpty() || !m_api || !m_actions)
        co_return false;
    const QPointer<SelectionCapture> self(this);
    // This object tells how it ended (in the tray, the text kept in quick capture).
    pages::ActionStart start{selectionKey(content), this};
    // The work holds a guard rather than `this`; if the object is gone when the work runs, it
    // fails with a "quitting" reason.
    const pages::ActionContext::Work work = [self, content, requests = m_actions->requests()]() -> QCoro::Task<pages::ActionOutcome> {
        if (!self)
            co_return notSaved(tr("Olvane is quitting."));
        co_return co_await self->store(content, requests);
    };
    const std::optional<pages::ActionOutcome> outcome = co_await m_actions->perform(std::move(start), work);
    // No outcome, as when the same key is already running, also gives false.
    co_return outcome && !outcome->failed;
}

QCoro::Task<pages::ActionOutcome> SelectionCapture::store(QString content, api::RequestContext requests)
{
    QPointer<SelectionCapture> self(this);
    // One deadline covers both the client wait and the health checks, so the total wait is at most
    // engineWait, not twice that.
    const auto deadline = std::chrono::steady_clock::now() + m_timings.engineWait;
    QString why = tr("Olvane is still starting.");
    if (!m_clientConfigured) {
        // This ends at clientReady or at the deadline; the flag is checked again below to tell
        // which happened.
        co_await qCoro(this, &SelectionCapture::clientReady, remaining(deadline));
        if (!self)
            co_return notSaved(why);
    }
    if (!m_clientConfigured || !co_await waitForEngine(deadline, &why)) {
        if (self)
            fail(content, why);
        co_return notSaved(why);
    }
    // Stored as an episodic memory in the user space, tagged service_capture and not evergreen.
    QStringList tags;
    tags.append(QStringLiteral("service_capture"));
    const api::ApiResult<void> result =
        co_await api::MemoriesApi(requests).createMemory(content, QStringLiteral("episodic"), QStringLiteral("user"), tags, false);
    if (result)
        co_return pages::ActionOutcome::success();
    why = ui::humanMessage(result.error());
    if (self)
        fail(content, why);
    co_return notSaved(why);
}

void SelectionCapture::fail(const QString &content, const QString &why)
{
    // The text is kept before the report goes out, since the message tells the user it is waiting
    // in quick capture.
    if (m_keepText)
        m_keepText(content);
    if (m_reportFailure)
        m_reportFailure(tr("Couldn't save the selection to Olvane"),
                        why + QLatin1Char('\n') + tr("The text is waiting in Quick Capture (Alt+C)."));
}

} // namespace olvane::app
