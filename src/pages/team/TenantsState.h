#pragma once

#include "model/TenantRecords.h"
#include "pages/environment/PageState.h"
#include "pages/environment/SavedFlag.h"

#include <QList>
#include <QString>

#include <optional>

namespace olvane::pages {

namespace team {
class ActionNote;
}

// The tenants page without pixels: the engine's tenants, the one picked for the detail pane and
// the create form.
//
// Loads may overlap (the first show, refresh, the reload after a create or a change in the detail
// pane); only the most recently started one writes what it found. A failed load keeps the list
// and the selection and records the error's own description. A reload that no longer holds the
// picked tenant (it was deleted) clears the selection.
//
// The list follows the actions on tenants whichever page started them: it loads again when a
// create or a rename has ended, and after every deletion attempt. An action of a detail pane that
// has closed since tells its failure here, over the list.
class TenantsState : public PageState
{
    Q_OBJECT
public:
    static inline const QString createdPlan = QStringLiteral("free");
    static constexpr std::chrono::milliseconds noteShownFor{6000};

    explicit TenantsState(const PageEnvironment &environment, DelayScheduler scheduler = mainLoopScheduler(), QObject *parent = nullptr);

    const QList<model::Tenant> &tenants() const { return m_tenants; }
    const std::optional<model::Tenant> &selected() const { return m_selected; }
    const std::optional<QString> &error() const { return m_error; }
    bool hasContent() const override { return true; }

    bool showCreate() const { return m_showCreate; }
    const QString &newName() const { return m_newName; }
    const QString &newSlug() const { return m_newSlug; }
    // Both fields hold something, judged on the raw text (a single space counts).
    bool canCreate() const { return !m_newName.isEmpty() && !m_newSlug.isEmpty(); }
    bool isCreating() const;

    void setNewName(const QString &name);
    void setNewSlug(const QString &slug);
    // The header toggle: opens or closes the form, keeping what was typed.
    void toggleCreate();
    // "Cancel" and a successful create: closes the form and empties it.
    void resetForm();
    void select(const model::Tenant &tenant);

    // Sends the form as typed with the plan "free", then closes it and reloads. Throws the
    // engine's ApiError (for the Create button's alert) and then changes nothing.
    QCoro::Task<void> createTenant();

    // What an action of a closed detail pane could not do, over the list for a few seconds.
    team::ActionNote *note() const { return m_note; }

protected:
    QCoro::Task<> load() override;
    void actionEnded(const QString &key, const ActionOutcome &outcome) override;

private:
    team::ActionNote *m_note;
    bool m_createdHere = false; // this page started the create that runs
    QList<model::Tenant> m_tenants;
    std::optional<model::Tenant> m_selected;
    std::optional<QString> m_error;
    bool m_showCreate = false;
    QString m_newName;
    QString m_newSlug;
    quint64 m_generation = 0;
};

} // namespace olvane::pages
