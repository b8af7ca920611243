#pragma once

#include "model/TenantRecords.h"
#include "pages/environment/PageState.h"

#include <QList>
#include <QString>

#include <optional>

namespace olvane::pages {

// The tenants page without pixels: the engine's tenants, the one picked for the detail pane and
// the create form.
//
// Loads may overlap (the first show, refresh, the reload after a create or a change in the detail
// pane); only the most recently started one writes what it found. A failed load keeps the list
// and the selection and records the error's own description. A reload that no longer holds the
// picked tenant (it was deleted) clears the selection.
class TenantsState : public PageState
{
    Q_OBJECT
public:
    static inline const QString createdPlan = QStringLiteral("free");

    explicit TenantsState(const PageEnvironment &environment, QObject *parent = nullptr);

    const QList<model::Tenant> &tenants() const { return m_tenants; }
    const std::optional<model::Tenant> &selected() const { return m_selected; }
    const std::optional<QString> &error() const { return m_error; }
    bool hasContent() const override { return true; }

    bool showCreate() const { return m_showCreate; }
    const QString &newName() const { return m_newName; }
    const QString &newSlug() const { return m_newSlug; }
    // Both fields hold something, judged on the raw text (a single space counts).
    bool canCreate() const { return !m_newName.isEmpty() && !m_newSlug.isEmpty(); }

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
    // The detail pane renamed or tried to delete its tenant: reload the list.
    void tenantChanged();

protected:
    QCoro::Task<> load() override;

private:
    QList<model::Tenant> m_tenants;
    std::optional<model::Tenant> m_selected;
    std::optional<QString> m_error;
    bool m_showCreate = false;
    QString m_newName;
    QString m_newSlug;
    quint64 m_generation = 0;
};

} // namespace olvane::pages
