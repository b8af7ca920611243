#pragma once

#include "model/AuditRecords.h"
#include "pages/environment/PageState.h"

#include <QList>
#include <QString>

#include <optional>

namespace olvane::pages {

// The audit timeline without pixels: the engine's latest commits and the one whose changes are
// shown. It loads when first shown and once per change of the online generation; its requests
// end with it, so a tab that is left stops loading.
//
// A failed load is kept in loadError and shown only while no commit is listed: over a shown list
// it is silent, and the commits and the selection stay.
class TimelineState : public PageState
{
    Q_OBJECT
public:
    static constexpr qint64 commitLimit = 100;

    // What the commit list shows, decided in this order.
    enum class Pane {
        loading, // a load runs and nothing is listed
        error,   // the last load failed and nothing is listed
        list,
        empty,   // the engine has no commits
    };
    Q_ENUM(Pane)

    explicit TimelineState(const PageEnvironment &environment, QObject *parent = nullptr);

    // In the engine's order, from the last successful load.
    const QList<model::AuditCommit> &commits() const { return m_commits; }
    // A copy of the commit picked last; loads never change it, so it stays shown even when a
    // reload no longer lists it.
    const std::optional<model::AuditCommit> &selected() const { return m_selected; }
    void select(const model::AuditCommit &commit);
    const std::optional<QString> &loadError() const { return m_loadError; }
    // Grows whenever commits are written, so the view refills its list only then.
    quint64 commitsRevision() const { return m_commitsRevision; }

    Pane pane() const;

protected:
    QCoro::Task<> load() override;

private:
    QList<model::AuditCommit> m_commits;
    std::optional<model::AuditCommit> m_selected;
    std::optional<QString> m_loadError;
    quint64 m_commitsRevision = 0;
};

} // namespace olvane::pages
