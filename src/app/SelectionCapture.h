#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace olvane::api {
class ApiClient;
}

namespace olvane::app {

// Saves text selected in another application (olvane --capture-selection) as a memory. A failed
// save is reported with its error, so the text is never lost without a word.
class SelectionCapture : public QObject
{
    Q_OBJECT
public:
    using Reporter = std::function<void(const QString &title, const QString &message)>;

    SelectionCapture(api::ApiClient *api, Reporter reportFailure, QObject *parent = nullptr);

    // Trims the text; blank text sends nothing. True when the engine stored it.
    QCoro::Task<bool> capture(QString text);

private:
    QPointer<api::ApiClient> m_api;
    Reporter m_reportFailure;
};

} // namespace olvane::app
