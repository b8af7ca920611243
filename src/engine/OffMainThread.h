#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace olvane::engine {

// Runs work on the global thread pool and completes on the awaiting thread with its result, so a
// long read or scan never stalls the event loop. Build the function into a named local before
// co_await: g++ 12 destroys a lambda written inside a co_await expression twice.
template <typename T>
QCoro::Task<T> offMainThread(std::function<T()> work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    co_return co_await future;
}

} // namespace olvane::engine
