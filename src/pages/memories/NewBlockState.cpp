#include "pages/memories/NewBlockState.h"

#include "api/LibraryApi.h"
#include "ui/LoadState.h"

namespace olvane::pages {

using model::MemoryBlockKind;

NewBlockState::NewBlockState(QPointer<api::ApiClient> api, QStringList existingNames,
                             std::function<void(const QString &)> onSave, std::function<void()> dismiss, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_existingNames(std::move(existingNames))
    , m_onSave(std::move(onSave))
    , m_dismiss(std::move(dismiss))
{
}

QString NewBlockState::trimmedName() const
{
    return m_name.trimmed();
}

void NewBlockState::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    // A name that is exactly a kind, in any case, chooses that kind; anything else leaves the choice.
    if (const auto kind = model::memoryBlockKindFromRawValue(name.toLower()))
        m_kind = *kind;
    Q_EMIT changed();
}

void NewBlockState::setKind(MemoryBlockKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    Q_EMIT changed();
}

void NewBlockState::setContent(const QString &content)
{
    if (content == m_content)
        return;
    m_content = content;
    Q_EMIT changed();
}

QCoro::Task<> NewBlockState::create()
{
    const QString name = trimmedName();
    if (name.isEmpty())
        co_return;
    if (m_existingNames.contains(name)) {
        m_error = tr("A block named \u201C%1\u201D already exists — open it from the list to edit it.").arg(name);
        Q_EMIT changed();
        co_return;
    }
    QPointer<NewBlockState> self(this);
    const auto onSave = m_onSave;
    const auto dismiss = m_dismiss;
    // The application's request: closing the sheet does not take back a block already sent.
    const auto created = co_await api::LibraryApi(api::RequestContext(m_api))
                             .upsertMemoryBlock(name, m_content, model::rawValue(m_kind), true);
    if (!created) {
        if (self) {
            m_error = ui::humanMessage(created.error());
            Q_EMIT changed();
        }
        throw created.error();
    }
    if (onSave)
        onSave(name);
    if (self && dismiss)
        dismiss();
}

} // namespace olvane::pages
