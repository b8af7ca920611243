#pragma once

#include "model/AuditRecords.h"
#include "pages/environment/PageState.h"

#include <QString>

#include <optional>

namespace olvane::pages {

// The structural diff tab without pixels: two hashes as typed, the last comparison that worked
// and the wording of the last one that failed. Nothing is loaded until asked; a failure leaves the
// earlier result in place under the error line.
class DiffState : public PageState
{
    Q_OBJECT
public:
    explicit DiffState(const PageEnvironment &environment, QObject *parent = nullptr);

    const QString &fromHash() const { return m_fromHash; }
    const QString &toHash() const { return m_toHash; }
    void setFromHash(const QString &hash);
    void setToHash(const QString &hash);
    // Both hashes typed (spaces count: the hashes are sent as typed).
    bool canCompare() const { return !m_fromHash.isEmpty() && !m_toHash.isEmpty(); }

    const std::optional<model::StructuralDiff> &diff() const { return m_diff; }
    const std::optional<QString> &error() const { return m_error; }
    // Grows whenever a result is stored.
    quint64 diffRevision() const { return m_diffRevision; }

    // Compares the two hashes as they are now; a failure is kept in error(), never thrown.
    QCoro::Task<> runDiff();

private:
    QString m_fromHash;
    QString m_toHash;
    std::optional<model::StructuralDiff> m_diff;
    std::optional<QString> m_error;
    quint64 m_diffRevision = 0;
};

} // namespace olvane::pages
