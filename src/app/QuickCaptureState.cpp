#include "app/QuickCaptureState.h"

#include "api/ApiClient.h"
#include "api/MemoriesApi.h"
#include "engine/Trim.h"
#include "model/GraphemeText.h"
#include "ui/LoadState.h"

#include <QPointer>

namespace olvane::app {

QuickCaptureDraft &QuickCaptureDraft::shared()
{
    static QuickCaptureDraft draft;
    return draft;
}

QStringList parseCaptureTags(const QString &raw)
{
    QStringList tags{QStringLiteral("quick_capture")};
    for (const QStringView piece : QStringView(raw).tokenize(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringView tag = engine::trimmed(piece, engine::Trim::Blanks);
        if (!tag.isEmpty())
            tags.append(tag.toString());
    }
    return tags;
}

QuickCaptureState::QuickCaptureState(api::ApiClient *api, bool pinned, QObject *parent)
    : pages::PageState(pages::PageEnvironment{api, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}, parent)
    , m_text(QuickCaptureDraft::shared().text)
    , m_space(QuickCaptureDraft::shared().space)
    , m_pinned(pinned)
{
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(closeDelay);
    connect(&m_closeTimer, &QTimer::timeout, this, &QuickCaptureState::closeRequested);
    connect(m_space.notifier(), &ui::Notifier::changed, this, [this] {
        QuickCaptureDraft::shared().space = m_space.get();
        Q_EMIT changed();
    });
}

void QuickCaptureState::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    QuickCaptureDraft::shared().text = text;
    Q_EMIT changed();
}

void QuickCaptureState::setTags(const QString &tags)
{
    if (m_tags == tags)
        return;
    m_tags = tags;
    Q_EMIT changed();
}

void QuickCaptureState::toggleEvergreen()
{
    m_evergreen = !m_evergreen;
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
    return !engine::trimmed(m_text, engine::Trim::BlanksAndLineBreaks).isEmpty() && !m_saving;
}

QString QuickCaptureState::statusText() const
{
    if (m_error)
        return *m_error;
    if (m_saved)
        return tr("Saved");
    if (m_saving)
        return tr("Saving…");
    return QString::number(model::graphemeCount(m_text));
}

ui::ZelToken QuickCaptureState::statusColour() const
{
    if (m_error)
        return ui::ZEL::errorRed;
    if (m_saved)
        return ui::ZEL::okGreen;
    if (m_saving)
        return ui::ZEL::inkMid;
    return model::graphemeCount(m_text) > maxChars ? ui::ZEL::errorRed : ui::ZEL::inkFaint;
}

QCoro::Task<> QuickCaptureState::save()
{
    if (!canSave() || requests().cancelled())
        co_return;
    m_saving = true;
    m_error.reset();
    Q_EMIT changed();
    const QString content = m_text;
    // The save belongs to the application, not to the panel: closing the panel while it runs
    // must not abort a capture the engine may already be storing.
    const api::RequestContext application(requests().client());
    const QPointer<api::ApiClient> client = requests().client();
    QPointer<QuickCaptureState> self(this);
    const api::ApiResult<void> result = co_await api::MemoriesApi(application)
                                                    .createMemory(content, QStringLiteral("episodic"), m_space.get(),
                                                                  parseCaptureTags(m_tags), m_evergreen);
    // Saved while the panel closed: the draft must not bring the text back.
    if (result && QuickCaptureDraft::shared().text == content)
        QuickCaptureDraft::shared().text.clear();
    if (result && client)
        client->announceMemoriesChanged();
    if (!self)
        co_return;
    if (result) {
        m_saved = true;
        m_text.clear();
        m_tags.clear();
        m_closeTimer.start();
    } else {
        m_error = ui::humanMessage(result.error());
    }
    m_saving = false;
    Q_EMIT changed();
}

void QuickCaptureState::detach()
{
    m_closeTimer.stop();
}

} // namespace olvane::app
