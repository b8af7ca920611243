#pragma once

#include "model/ProfileRecords.h"
#include "pages/environment/PageState.h"
#include "pages/environment/SavedFlag.h"

#include <QList>
#include <QString>

#include <optional>

namespace olvane::pages {

namespace team {
class ActionNote;
}

// The profiles page without pixels: the engine's profiles up to a limit, the user id picked for
// the detail pane, and the form that creates a profile by saving a seed trait for a new user id.
//
// Loads overlap (stepper presses, the engine coming back, refresh); only the most recently started
// one writes profiles and error, so a late answer for an earlier limit never replaces the list.
// A create is an action: a page opened again while it runs shows it running and loads when it
// ends. An action of a detail pane that has closed since tells its failure here, over the list.
class ProfilesState : public PageState
{
    Q_OBJECT
public:
    static constexpr int minimumLimit = 10;
    static constexpr int maximumLimit = 500;
    static constexpr int limitStep = 10;
    static inline const QString seedKey = QStringLiteral("created_via");
    static inline const QString seedValue = QStringLiteral("macos-app"); // a wire value the engine knows
    static constexpr double seedConfidence = 1.0;
    static inline const QString seedSource = QStringLiteral("explicit");
    static constexpr std::chrono::milliseconds noteShownFor{6000};

    explicit ProfilesState(const PageEnvironment &environment, DelayScheduler scheduler = mainLoopScheduler(), QObject *parent = nullptr);

    const QList<model::UserProfile> &profiles() const { return m_profiles; }
    const std::optional<QString> &selected() const { return m_selected; }
    int limit() const { return m_limit; }
    const std::optional<QString> &error() const { return m_error; }
    bool hasContent() const override { return true; }

    bool showNewProfile() const { return m_showNewProfile; }
    const QString &newUserId() const { return m_newUserId; }
    // From the start of a create until it has loaded and picked the new profile.
    bool createBusy() const;
    bool canCreate() const;

    // A changed limit loads again; the same value does nothing.
    void setLimit(int limit);
    void select(const QString &userId);
    void toggleNewProfile();
    void setNewUserId(const QString &userId);
    // "Cancel": closes the form and empties it.
    void cancelNewProfile();
    // Saves the seed trait for the trimmed user id, reloads and picks the new profile (none when
    // the list, bounded by the limit, does not hold it). Throws the engine's ApiError.
    QCoro::Task<void> createProfile();

    // What an action of a closed detail pane could not do, over the list for a few seconds.
    team::ActionNote *note() const { return m_note; }

protected:
    QCoro::Task<> load() override;
    void actionEnded(const QString &key, const ActionOutcome &outcome) override;

private:
    team::ActionNote *m_note;
    bool m_createdHere = false; // this page started the create that runs
    QList<model::UserProfile> m_profiles;
    std::optional<QString> m_selected;
    int m_limit = 50;
    std::optional<QString> m_error;
    bool m_showNewProfile = false;
    QString m_newUserId;
    bool m_createBusy = false;
    quint64 m_generation = 0;
};

} // namespace olvane::pages
