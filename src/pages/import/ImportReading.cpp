/*
 * Turns import sources into an ImportOutcome, and runs such reading on the global thread pool
 * behind a QFuture that the caller awaits.
 */
#include "pages/import/ImportReading.h"

#include "engine/SafeFile.h"
#include "model/chatimport/ConversationImportParser.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <QCoro/QCoroFuture>

#include <memory>

namespace olvane::pages {

namespace {

ImportOutcome outcomeOf(model::ImportResult result)
{
    // No turns counts as failure, and the outcome then carries only the parser's error.
    if (!result.hasTurns())
        return {{}, {}, result.error};
    return {std::move(result.turns), std::move(result.source), std::nullopt};
}

} // namespace

ImportOutcome readExportFile(const QString &path)
{
    QString reason;
    const std::optional<QByteArray> bytes = engine::readFileBytes(path, &reason);
    // A read failure is prefixed so the sentence shown tells reading apart from parsing.
    if (!bytes)
        return {{}, {}, QStringLiteral("Couldn't read file: ") + reason};
    return outcomeOf(model::ConversationImportParser::parseExportFile(*bytes));
}

ImportOutcome parsePastedTranscript(const QString &text)
{
    return outcomeOf(model::ConversationImportParser::parsePastedTranscript(text));
}

QCoro::Task<ImportOutcome> runOffMainThread(std::function<ImportOutcome()> work)
{
    // Shared with the pool task, so the promise lives until the work has finished even if this
    // coroutine is gone first.
    auto promise = std::make_shared<QPromise<ImportOutcome>>();
    QFuture<ImportOutcome> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    co_return co_await future;
}

} // namespace olvane::pages
