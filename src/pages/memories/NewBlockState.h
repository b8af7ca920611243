#pragma once

#include "api/ApiClient.h"
#include "model/MemoryBlockRecords.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

namespace olvane::pages {

// The new-block form without pixels: name, kind (which follows a name equal to a kind), content,
// and the create. The engine's create replaces a block of the same name, so a name the page
// already lists is refused before anything is sent.
class NewBlockState : public QObject
{
    Q_OBJECT
public:
    NewBlockState(QPointer<api::ApiClient> api, QStringList existingNames, std::function<void(const QString &)> onSave,
                  std::function<void()> dismiss, QObject *parent = nullptr);

    const QString &name() const { return m_name; }
    // The name without white space or line breaks at either end: what is sent and reported.
    QString trimmedName() const;
    model::MemoryBlockKind kind() const { return m_kind; }
    const QString &content() const { return m_content; }
    const std::optional<QString> &error() const { return m_error; }
    bool canCreate() const { return !trimmedName().isEmpty(); }

    void setName(const QString &name);
    void setKind(model::MemoryBlockKind kind);
    void setContent(const QString &content);
    // Throws the engine's error, for the button that reports it.
    QCoro::Task<> create();

Q_SIGNALS:
    void changed();

private:
    QPointer<api::ApiClient> m_api;
    QStringList m_existingNames;
    std::function<void(const QString &)> m_onSave;
    std::function<void()> m_dismiss;
    QString m_name;
    model::MemoryBlockKind m_kind = model::MemoryBlockKind::custom;
    QString m_content;
    std::optional<QString> m_error;
};

} // namespace olvane::pages
