#pragma once

#include "pages/environment/PageEnvironment.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace olvane::pages {

// Erasing all of the engine's data, guarded by typing "DELETE". The line of the last wipe stays
// until the next one starts.
class DangerZoneState : public QObject
{
    Q_OBJECT
public:
    static inline const QString confirmationWord = QStringLiteral("DELETE");

    explicit DangerZoneState(const PageEnvironment &environment, QObject *parent = nullptr);

    QString confirmText() const { return m_confirmText; }
    void setConfirmText(const QString &text);
    const std::optional<QString> &status() const { return m_status; }
    const std::optional<QString> &error() const { return m_error; }
    bool isWiping() const { return m_wiping; }
    // Only the exact word arms the button, and never while a wipe runs.
    bool canWipe() const { return m_confirmText == confirmationWord && !m_wiping; }

    // The request belongs to the application: leaving the page does not stop it, and a success
    // still empties the offline outbox, so a later flush cannot send erased conversations back.
    QCoro::Task<> wipeAll();

Q_SIGNALS:
    void changed();

private:
    PageEnvironment m_environment;
    QString m_confirmText;
    std::optional<QString> m_status;
    std::optional<QString> m_error;
    bool m_wiping = false;
};

} // namespace olvane::pages
