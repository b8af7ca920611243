#pragma once

#include "model/MemoryBlockRecords.h"
#include "pages/environment/PageEnvironment.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace olvane::pages {

// The new-block form without pixels: name, kind (which follows a name equal to a kind), content,
// and the create. The engine's create replaces a block of the same name, so a name the page
// already lists is refused before anything is sent. The create is an action: it finishes when the
// sheet is closed, and a create of the same name runs only once at a time.
class NewBlockState : public QObject
{
    Q_OBJECT
public:
    NewBlockState(const PageEnvironment &environment, QStringList existingNames, std::function<void(const QString &)> onSave,
                  std::function<void()> dismiss, QObject *parent = nullptr);

    const QString &name() const { return m_name; }
    // The name without white space or line breaks at either end: what is sent and reported.
    QString trimmedName() const;
    model::MemoryBlockKind kind() const { return m_kind; }
    const QString &content() const { return m_content; }
    const std::optional<QString> &error() const { return m_error; }
    // A create of this name runs, from this sheet or another.
    bool creating() const;
    bool canCreate() const { return !trimmedName().isEmpty() && !creating(); }

    void setName(const QString &name);
    void setKind(model::MemoryBlockKind kind);
    void setContent(const QString &content);
    // Throws the engine's error, for the button that reports it.
    QCoro::Task<> create();

Q_SIGNALS:
    void changed();

private:
    QPointer<ActionContext> m_actions;
    QStringList m_existingNames;
    std::function<void(const QString &)> m_onSave;
    std::function<void()> m_dismiss;
    QString m_name;
    model::MemoryBlockKind m_kind = model::MemoryBlockKind::custom;
    QString m_content;
    std::optional<QString> m_error;
};

} // namespace olvane::pages
