#pragma once

#include <QJsonArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace olvane::test {

// notifications_stub.py on the session bus (a PrivateSessionBus the test set up): a desktop
// notification service that records every Notify call it got.
class NotificationServiceStub
{
public:
    enum class Mode { accept, refuse };

    NotificationServiceStub() = default;
    ~NotificationServiceStub();
    NotificationServiceStub(const NotificationServiceStub &) = delete;
    NotificationServiceStub &operator=(const NotificationServiceStub &) = delete;

    // False when the stub did not come up (no python3 with the D-Bus bindings).
    bool start(Mode mode = Mode::accept);
    // Ends the stub and forgets its calls.
    void stop();
    // The Notify calls so far, oldest first: app_name, replaces_id, app_icon, summary, body,
    // actions, hints (each {type, value}) and expire_timeout.
    QJsonArray calls() const;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<QProcess> m_process;
};

} // namespace olvane::test
