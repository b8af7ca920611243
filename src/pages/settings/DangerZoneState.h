#pragma once

#include "pages/environment/PageEnvironment.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace olvane::pages {

// Erasing all of the engine's data, guarded by typing "DELETE". The line of the last wipe stays
// until the next one starts. The wipe is an action of the application: a page opened again while
// it runs shows it running, and its end is told in the tray when nobody is left to show it.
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
    bool isWiping() const;
    // Only the exact word arms the button, and never while a wipe runs.
    bool canWipe() const { return m_confirmText == confirmationWord && !isWiping(); }

    // Leaving the page does not stop it, and a success still empties the offline outbox, so a
    // later flush cannot send erased conversations back; the status and the outcome say which of
    // them its file still holds when it could not be removed.
    QCoro::Task<> wipeAll();

Q_SIGNALS:
    void changed();

private:
    PageEnvironment m_environment;
    QString m_confirmText;
    std::optional<QString> m_status;
    std::optional<QString> m_error;
};

} // namespace olvane::pages
