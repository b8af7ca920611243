#pragma once

#include <QObject>
#include <QString>

namespace olvane::engine {

// Announces each change of a preference made through KeychainStore. Only the key travels:
// listeners read the value themselves, so a credential never passes through a signal.
class PreferenceNotifier : public QObject
{
    Q_OBJECT
public:
    static PreferenceNotifier *instance();

Q_SIGNALS:
    void changed(const QString &key);

private:
    PreferenceNotifier();
};

} // namespace olvane::engine
