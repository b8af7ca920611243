#pragma once

#include "model/ProfileRecords.h"
#include "pages/environment/PageState.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace olvane::pages {

class ProfilesState;

// One user's profile without pixels: the profile, its traits, and the add-trait form.
//
// A failed profile load puts its wording in error (instead of a "Loading…" that never ends). A
// failed traits load or delete keeps the listed traits and shows its wording as traitsError,
// cleared by the next success; the reload after a delete runs either way.
//
// A save and a delete are actions: they take the form's values when they start and finish when
// another profile is picked, the page is left or the window hidden. The pane shows how one ended
// while it exists; once it is gone, the profiles page shows a failure over its list, and when that
// is gone too the tray does. A pane made again for the same user loads again when one ends.
class ProfileDetailState : public PageState
{
    Q_OBJECT
public:
    static constexpr double defaultConfidence = 0.8;
    static const QStringList &sources(); // "explicit", "inferred"

    // owner is the profiles page that shows this pane; its list outlives the pane.
    ProfileDetailState(const PageEnvironment &environment, QString userId, QPointer<ProfilesState> owner = {}, QObject *parent = nullptr);

    const QString &userId() const { return m_userId; }
    const std::optional<model::UserProfile> &profile() const { return m_profile; }
    const QList<model::UserTrait> &traits() const { return m_traits; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &traitsError() const { return m_traitsError; }
    const std::optional<QString> &saveError() const { return m_saveError; }

    bool showAddTrait() const { return m_showAddTrait; }
    const QString &editKey() const { return m_editKey; }
    const QString &editValue() const { return m_editValue; }
    double editConfidence() const { return m_editConfidence; }
    const QString &editSource() const { return m_editSource; }
    bool canSave() const;

    void toggleAddTrait();
    void setEditKey(const QString &key);
    void setEditValue(const QString &value);
    void setEditConfidence(double confidence);
    void setEditSource(const QString &source);
    // Posts the form; on success closes and resets it and reloads the traits. A refusal is kept
    // in saveError and thrown (for the button's alert).
    QCoro::Task<void> saveTrait();
    bool isSavingTrait() const;
    QCoro::Task<> deleteTrait(model::UserTrait trait);
    bool isDeletingTrait(const QString &key) const;

protected:
    QCoro::Task<> load() override;
    void actionEnded(const QString &key, const ActionOutcome &outcome) override;

private:
    QCoro::Task<> reloadTraits(api::RequestContext requests);
    QCoro::Task<std::optional<ActionOutcome>> perform(const QString &key, const ActionContext::Work &work);

    QString m_userId;
    QPointer<ProfilesState> m_owner;
    QSet<QString> m_started; // actions this pane started and has not seen end
    std::optional<model::UserProfile> m_profile;
    QList<model::UserTrait> m_traits;
    std::optional<QString> m_error;
    std::optional<QString> m_traitsError;
    std::optional<QString> m_saveError;
    bool m_showAddTrait = false;
    QString m_editKey;
    QString m_editValue;
    double m_editConfidence = defaultConfidence;
    QString m_editSource = QStringLiteral("explicit");
};

} // namespace olvane::pages
