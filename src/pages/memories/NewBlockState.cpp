/*
 * Holds the new-block form's values and runs its create through the shared action context. Each
 * setter stores a value and emits changed only when it differs, and setName may also pick the
 * kind. create refuses a blank name or a name in m_existingNames before anything is sent. It then
 * hands the request to memoryactions::perform under a key made from the name, so creating() and
 * the sheet's button reflect a create of that name from any sheet.
 */
#include "pages/memories/NewBlockState.h"

#include "api/LibraryApi.h"
#include "pages/memories/MemoryActions.h"
#include "ui/LoadState.h"

#include <memory>

namespace olvane::pages {

using model::MemoryBlockKind;

NewBlockState::NewBlockState(const PageEnvironment &environment, QStringList existingNames, std::function<void(const QString &)> onSave,
                             std::function<void()> dismiss, QObject *parent)
    : QObject(parent)
    , m_actions(environment.actions)
    , m_existingNames(std::move(existingNames))
    , m_onSave(std::move(onSave))
    , m_dismiss(std::move(dismiss))
{
    // Re-emits changed for action keys memoryactions::createdBlock accepts, so creating() and
    // canCreate are read again when such an action starts or ends.
    memoryactions::follow(
        m_actions, this, [this](const QString &key) { return memoryactions::createdBlock(key).has_value(); }, [this] { Q_EMIT changed(); });
}

bool NewBlockState::creating() const
{
    // False when there is no action context.
    return m_actions && m_actions->isRunning(memoryactions::createBlock(trimmedName()));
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
    // A blank name returns without an error or a request.
    if (name.isEmpty())
        co_return;
    // The trimmed name must match a listed name exactly, case included, to be refused here.
    if (m_existingNames.contains(name)) {
        m_error = tr("A block named \u201C%1\u201D already exists — open it from the list to edit it.").arg(name);
        Q_EMIT changed();
        co_return;
    }
    const QPointer<NewBlockState> self(this);
    // Everything the work needs is copied now, because the work may run on after this state is
    // gone.
    const api::RequestContext requests = m_actions ? m_actions->requests() : api::RequestContext();
    const QString content = m_content; // sent exactly as typed
    const QString kind = model::rawValue(m_kind);
    const auto onSave = m_onSave;
    const auto dismiss = m_dismiss;
    // The engine's own error, for the button's alert once the action ended.
    const auto failure = std::make_shared<std::optional<api::ApiError>>();
    // self is a QPointer: the work touches the state only while it still exists.
    const ActionContext::Work work = [self, requests, name, content, kind, onSave, dismiss, failure]() -> QCoro::Task<ActionOutcome> {
        const auto created = co_await api::LibraryApi(requests).upsertMemoryBlock(name, content, kind, true);
        if (!created) {
            *failure = created.error();
            const QString reason = ui::humanMessage(created.error());
            if (self) {
                self->m_error = reason;
                Q_EMIT self->changed();
            }
            co_return ActionOutcome::failure(tr("Could not create memory block %1: %2").arg(name, reason));
        }
        // A sheet closed meanwhile still tells its page, which then selects the new block.
        if (onSave)
            onSave(name);
        // The sheet is closed only if its state still exists.
        if (self && dismiss)
            dismiss();
        co_return ActionOutcome::success();
    };
    const QString key = memoryactions::createBlock(name);
    const auto outcome = co_await memoryactions::perform(m_actions, this, key, work);
    // After the action ended the engine's error is rethrown for the button to report; a missing
    // outcome or a failure without an engine error ends normally.
    if (outcome && outcome->failed && *failure)
        throw **failure;
}

} // namespace olvane::pages
