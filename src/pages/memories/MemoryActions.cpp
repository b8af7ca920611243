/*
 * Builds the string keys that name one action on one memory or block by joining a fixed prefix to
 * the record's id or name, and reads the record back out of a delete or create key by stripping
 * that prefix. perform and follow wrap the action context so a panel can run an action and hear
 * when any action it cares about starts or finishes; without a context they do nothing.
 * writeFileInBackground moves an atomic file write onto the global thread pool and hands its
 * result back to the awaiting coroutine.
 */
#include "pages/memories/MemoryActions.h"

#include "engine/SafeFile.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <QCoro/QCoroFuture>

#include <memory>

namespace olvane::pages::memoryactions {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString deleteMemoryPrefix = u"memories/delete/"_s;
const QString deleteBlockPrefix = u"blocks/delete/"_s;
const QString createBlockPrefix = u"blocks/create/"_s;

// Returns what follows the prefix, or nullopt when the key does not start with it; e.g.
// "blocks/delete/notes" with deleteBlockPrefix gives "notes".
std::optional<QString> recordAfter(const QString &key, const QString &prefix)
{
    if (!key.startsWith(prefix))
        return std::nullopt;
    return key.mid(prefix.size());
}

} // namespace

QString deleteMemory(const QString &id)
{
    return deleteMemoryPrefix + id;
}

QString saveMemory(const QString &id)
{
    return u"memories/save/"_s + id;
}

QString markMemory(const QString &id)
{
    return u"memories/mark/"_s + id;
}

std::optional<QString> deletedMemory(const QString &key)
{
    return recordAfter(key, deleteMemoryPrefix);
}

bool changesMemories(const QString &key)
{
    // Per-record saves, marks and deletes all count, since they share memoriesPrefix; e.g.
    // "memories/save/7" is true, "memories/export-json" false, "blocks/save/x" false.
    return key.startsWith(memoriesPrefix) && key != exportJson && key != exportPack;
}

QString saveBlock(const QString &name)
{
    return u"blocks/save/"_s + name;
}

QString deleteBlock(const QString &name)
{
    return deleteBlockPrefix + name;
}

QString createBlock(const QString &name)
{
    return createBlockPrefix + name;
}

std::optional<QString> deletedBlock(const QString &key)
{
    return recordAfter(key, deleteBlockPrefix);
}

std::optional<QString> createdBlock(const QString &key)
{
    return recordAfter(key, createBlockPrefix);
}

QCoro::Task<std::optional<ActionOutcome>> perform(ActionContext *actions, QObject *panel, const QString &key,
                                                  const ActionContext::Work &work)
{
    // A coroutine that completes at once with nullopt, so callers await the same task type whether
    // or not a context exists.
    if (!actions)
        return []() -> QCoro::Task<std::optional<ActionOutcome>> { co_return std::nullopt; }();
    return actions->perform(ActionStart{key, panel, ActionSpan::brief}, work);
}

void follow(ActionContext *actions, QObject *panel, std::function<bool(const QString &)> concerns, std::function<void()> changed)
{
    if (!actions)
        return;
    // concerns and changed are captured by copy in both connections, which are tied to panel as
    // their context object.
    const auto relevant = [concerns, changed](const QString &key) {
        if (concerns(key))
            changed();
    };
    QObject::connect(actions, &ActionContext::started, panel, relevant);
    // The outcome is ignored; only the key decides whether changed runs.
    QObject::connect(actions, &ActionContext::finished, panel, [relevant](const QString &key, const ActionOutcome &) { relevant(key); });
}

QCoro::Task<std::optional<QString>> writeFileInBackground(QString path, QByteArray bytes)
{
    // Shared because the pool task and this coroutine both hold the promise, and the task may
    // finish after this frame has suspended.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    QFuture<std::optional<QString>> written = promise->future();
    // Started before the task is queued, so the future is already running when awaited.
    promise->start();
    QThreadPool::globalInstance()->start([promise, path = std::move(path), bytes = std::move(bytes)] {
        QString error;
        const bool done = engine::writeFileAtomically(path, bytes, std::nullopt, &error);
        // nullopt means the write succeeded; otherwise the error text writeFileAtomically filled
        // in.
        promise->addResult(done ? std::nullopt : std::optional<QString>(error));
        promise->finish();
    });
    // Suspends until the pool task has finished the promise, then yields its single result.
    co_return co_await written;
}

} // namespace olvane::pages::memoryactions
