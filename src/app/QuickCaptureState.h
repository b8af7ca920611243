#pragma once

#include "pages/environment/PageState.h"
#include "ui/Binding.h"
#include "ui/Zel.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <optional>

namespace olvane::api {
class ApiClient;
}

namespace olvane::app {

// The capture not yet stored (text, tags as typed, evergreen flag) and the last chosen space,
// kept while the panel is closed, for this run only. The open panel mirrors it; the save, which
// outlives the panel, reports through it.
struct QuickCaptureDraft {
    QString text;
    QString space = QStringLiteral("session");
    QString tags;
    bool evergreen = false;
    // Why the last save failed, until a panel has shown it.
    std::optional<QString> error;
    static QuickCaptureDraft &shared();

    // A text that could not be saved elsewhere joins the capture, after what is there.
    void keep(const QString &more);
    // The engine stored `content` with the draft's tags and flag: they leave the draft. A text
    // kept while it was being stored (keep()) follows it, and stays.
    void stored(const QString &content);
};

// "quick_capture" followed by the comma-separated tags as typed, trimmed of spaces and tabs,
// empty ones dropped; no de-duplication.
QStringList parseCaptureTags(const QString &raw);

// What the quick-capture panel holds and does: the text, space, evergreen flag and tags, the pin,
// and the save with its status ("Saving…", "Saved" or the error, which stays in the panel).
//
// The save is the application's action (saveKey): it goes on when the panel closes, and a panel
// opened while it runs shows it running and takes no edits, so nothing the engine stored is sent
// again. Whichever panel is open when it ends shows the outcome; with none on screen, a failure
// becomes a notification and its error waits in the draft, with what the save took, for the
// next panel.
class QuickCaptureState : public pages::PageState
{
    Q_OBJECT
public:
    static constexpr int maxChars = 4000;
    static constexpr std::chrono::milliseconds closeDelay{850};
    static inline const QString saveKey = QStringLiteral("quick-capture/save");

    QuickCaptureState(api::ApiClient *api, pages::ActionContext *actions, bool pinned, QObject *parent = nullptr);

    QString text() const { return m_text; }
    // The inputs are also kept in the draft, so the next panel opens with them. While a save
    // runs they take no changes.
    void setText(const QString &text);
    QString tags() const { return m_tags; }
    void setTags(const QString &tags);
    QString space() const { return m_space.get(); }
    ui::Binding<QString> spaceBinding() const;
    bool evergreen() const { return m_evergreen; }
    void toggleEvergreen();
    bool showsTags() const { return m_showTags; }
    void toggleTags();
    bool pinned() const { return m_pinned; }
    void togglePinned();

    // A text that could not be saved elsewhere joins this capture, also while it is being saved.
    void keepText(const QString &text);

    bool isSaving() const { return isActionRunning(saveKey); }
    bool isSaved() const { return m_saved; }
    std::optional<QString> errorMessage() const { return m_error; }
    bool isCloseScheduled() const { return m_closeTimer.isActive(); }
    // Something not blank to send and no save running.
    bool canSave() const;
    // What the footer's status shows now (the counter, "Saving…", "Saved" or the error).
    QString statusText() const;
    ui::ZelToken statusColour() const;

    // Starts saving the capture as it stands; false with a blank text or while a save runs.
    bool save();
    // The panel is going away: no delayed close and no outcome may reach it any more.
    void detach();

Q_SIGNALS:
    void closeRequested();
    void pinnedChanged(bool pinned);

protected:
    void actionEnded(const QString &key, const pages::ActionOutcome &outcome) override;

private:
    QString m_text;
    QString m_tags;
    ui::State<QString> m_space;
    bool m_evergreen = false;
    bool m_showTags = false;
    bool m_pinned = false;
    bool m_saved = false;
    std::optional<QString> m_error;
    QTimer m_closeTimer;
    // Shows the save's outcome while the panel is on screen; detach() deletes it, so an outcome
    // arriving while the panel fades out is told by a notification.
    QObject *m_onScreen;
};

} // namespace olvane::app
