/*
 * Keeps the quick-capture panel's editable fields and mirrors each edit into a process-wide draft,
 * so text, tags, space, evergreen and the last error outlive any one panel. save() copies the
 * fields and runs storeCapture through the action context under saveKey, so the request finishes
 * even if the panel closes. On success storeCapture trims the sent text from the draft; on failure
 * it stores the error and the fields as they were sent. actionEnded then reloads the state from
 * the draft, or shows the error, and arms the close timer. detach() must run before a panel is
 * dropped, so no later outcome or timer reaches it.
 */
#include "app/QuickCaptureState.h"

#include "api/ApiClient.h"
#include "api/MemoriesApi.h"
#include "engine/Trim.h"
#include "model/GraphemeText.h"
#include "ui/LoadState.h"

#include <QPointer>

#include <utility>

namespace olvane::app {

namespace {
const QString keptSeparator = QStringLiteral("\n\n");
}

QuickCaptureDraft &QuickCaptureDraft::shared()
{
    static QuickCaptureDraft draft;
    return draft;
}

void QuickCaptureDraft::keep(const QString &more)
{
    // A blank draft is replaced: "a" then keep("b") gives "a\n\nb", but "  " then keep("b") gives
    // "b".
    text = text.trimmed().isEmpty() ? more : text + keptSeparator + more;
}

void QuickCaptureDraft::stored(const QString &content)
{
    // No edits reach the draft while its save runs, so it still begins with what was sent.
    if (text.startsWith(content)) {
        QStringView rest = QStringView(text).sliced(content.size());
        if (rest.startsWith(keptSeparator))
            rest = rest.sliced(keptSeparator.size());
        text = rest.toString();
    }
    // Tags and evergreen reset even when the text was left alone; the space stays for the next
    // capture.
    tags.clear();
    evergreen = false;
}

QStringList parseCaptureTags(const QString &raw)
{
    // The quick_capture tag always comes first; " a, ,b," yields quick_capture, a, b, and
    // duplicates are not removed.
    QStringList tags{QStringLiteral("quick_capture")};
    for (const QStringView piece : QStringView(raw).tokenize(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringView tag = engine::trimmed(piece, engine::Trim::Blanks);
        if (!tag.isEmpty())
            tags.append(tag.toString());
    }
    return tags;
}

// Fields start from the shared draft; its error is moved out, so only this state shows it.
QuickCaptureState::QuickCaptureState(api::ApiClient *api, pages::ActionContext *actions, bool pinned, QObject *parent)
    : pages::PageState(pages::PageEnvironment{api, nullptr, nullptr, nullptr, nullptr, nullptr, actions}, parent)
    , m_text(QuickCaptureDraft::shared().text)
    , m_tags(QuickCaptureDraft::shared().tags)
    , m_space(QuickCaptureDraft::shared().space)
    , m_evergreen(QuickCaptureDraft::shared().evergreen)
    , m_showTags(!m_tags.isEmpty())
    , m_pinned(pinned)
    , m_error(std::exchange(QuickCaptureDraft::shared().error, std::nullopt))
    , m_onScreen(new QObject(this))
{
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(closeDelay);
    connect(&m_closeTimer, &QTimer::timeout, this, &QuickCaptureState::closeRequested);
    connect(m_space.notifier(), &ui::Notifier::changed, this, [this] {
        // The space edit is written through to the draft like the other fields.
        QuickCaptureDraft::shared().space = m_space.get();
        Q_EMIT changed();
    });
    followActions(saveKey);
    // While this panel is open it tells how the save ended (actionEnded), whichever panel started
    // it, so the tray does not tell it too.
    if (actions)
        actions->showOutcomeIn(m_onScreen, saveKey);
}

void QuickCaptureState::setText(const QString &text)
{
    // Edits are refused during a save, so the draft still begins with the text that was sent when
    // stored() trims it.
    if (m_text == text || isSaving())
        return;
    m_text = text;
    QuickCaptureDraft::shared().text = text;
    Q_EMIT changed();
}

void QuickCaptureState::setTags(const QString &tags)
{
    if (m_tags == tags || isSaving())
        return;
    m_tags = tags;
    QuickCaptureDraft::shared().tags = tags;
    Q_EMIT changed();
}

ui::Binding<QString> QuickCaptureState::spaceBinding() const
{
    const ui::Binding<QString> space = m_space.binding();
    const QPointer<const QuickCaptureState> self(this);
    return ui::Binding<QString>([space] { return space.get(); },
                                [space, self](const QString &value) {
                                    // The setter checks the state through a guarded pointer and
                                    // does nothing once the state is gone or saving.
                                    if (self && !self->isSaving())
                                        space.set(value);
                                },
                                space.notifier());
}

void QuickCaptureState::toggleEvergreen()
{
    if (isSaving())
        return;
    m_evergreen = !m_evergreen;
    QuickCaptureDraft::shared().evergreen = m_evergreen;
    Q_EMIT changed();
}

void QuickCaptureState::keepText(const QString &text)
{
    // Unlike setText this is not blocked by a save: kept text is appended after what was sent and
    // survives stored().
    QuickCaptureDraft &draft = QuickCaptureDraft::shared();
    draft.keep(text);
    m_text = draft.text;
    Q_EMIT changed();
}

void QuickCaptureState::toggleTags()
{
    m_showTags = !m_showTags;
    Q_EMIT changed();
}

void QuickCaptureState::togglePinned()
{
    m_pinned = !m_pinned;
    Q_EMIT changed();
    Q_EMIT pinnedChanged(m_pinned);
}

bool QuickCaptureState::canSave() const
{
    // Text of only blanks and line breaks cannot be saved.
    return !engine::trimmed(m_text, engine::Trim::BlanksAndLineBreaks).isEmpty() && !isSaving();
}

QString QuickCaptureState::statusText() const
{
    if (m_error)
        return *m_error;
    if (m_saved)
        return tr("Saved");
    if (isSaving())
        return tr("Saving…");
    return QString::number(model::graphemeCount(m_text));
}

ui::ZelToken QuickCaptureState::statusColour() const
{
    if (m_error)
        return ui::ZEL::errorRed;
    if (m_saved)
        return ui::ZEL::okGreen;
    if (isSaving())
        return ui::ZEL::inkMid;
    // maxChars only turns the counter red; canSave() does not check it.
    return model::graphemeCount(m_text) > maxChars ? ui::ZEL::errorRed : ui::ZEL::inkFaint;
}

namespace {

struct Capture {
    QString content;
    QString space;
    QString tagsTyped;
    bool evergreen = false;
};

QCoro::Task<pages::ActionOutcome> storeCapture(api::RequestContext requests, Capture capture)
{
    const api::ApiResult<void> result = co_await api::MemoriesApi(requests).createMemory(
        capture.content, QStringLiteral("episodic"), capture.space, parseCaptureTags(capture.tagsTyped), capture.evergreen);
    QuickCaptureDraft &draft = QuickCaptureDraft::shared();
    if (!result) {
        const QString why = ui::humanMessage(result.error());
        draft.error = why;
        // The retry stores the capture as it was meant, whichever panel it starts from.
        draft.space = capture.space;
        draft.tags = capture.tagsTyped;
        draft.evergreen = capture.evergreen;
        co_return pages::ActionOutcome::failure(
            QuickCaptureState::tr("Your quick capture was not saved: %1\nThe text is waiting in Quick Capture (Alt+C).").arg(why));
    }
    draft.stored(capture.content);
    // Called only after a successful store.
    if (api::ApiClient *client = requests.client())
        client->announceMemoriesChanged();
    co_return pages::ActionOutcome::success();
}

} // namespace

bool QuickCaptureState::save()
{
    if (!canSave() || !actions())
        return false;
    m_error.reset();
    m_saved = false;
    // Everything is taken now: the panel may close, or change, before the engine answers.
    const Capture capture{m_text, m_space.get(), m_tags, m_evergreen};
    const api::RequestContext requests = actionRequests();
    const bool started = actions()->run(pages::ActionStart{saveKey, m_onScreen, pages::ActionSpan::brief},
                                        [requests, capture] { return storeCapture(requests, capture); });
    Q_EMIT changed();
    return started;
}

void QuickCaptureState::actionEnded(const QString &, const pages::ActionOutcome &outcome)
{
    QuickCaptureDraft &draft = QuickCaptureDraft::shared();
    if (outcome.failed) {
        // Shown here, so the next panel does not show it again; a panel off screen is replaced
        // when the user asks for one, so the error waits for that one too.
        const bool seen = pages::ActionContext::isOnScreen(m_onScreen);
        // On screen the draft's error is taken away so no later panel repeats it; off screen it
        // stays for the replacement panel. Without a draft error the outcome's message is shown.
        m_error = (seen ? std::exchange(draft.error, std::nullopt) : draft.error).value_or(outcome.message);
        return;
    }
    // The draft has let go of what was stored; only a text kept meanwhile is left.
    m_error.reset();
    m_saved = true;
    // After stored(), this is only text kept during the save, or empty.
    m_text = draft.text;
    m_tags = draft.tags;
    m_evergreen = draft.evergreen;
    m_closeTimer.start();
}

void QuickCaptureState::detach()
{
    m_closeTimer.stop();
    // Deleting the marker ends this panel's claim on save outcomes, so later outcomes are reported
    // by the tray.
    delete m_onScreen;
    m_onScreen = nullptr;
    if (actions())
        disconnect(actions(), nullptr, this, nullptr);
}

} // namespace olvane::app
