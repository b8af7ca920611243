#pragma once

#include "model/chatimport/ImportedTurn.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace olvane::pages {

// What reading one import source gave: turns with their source word, or the sentence to show.
struct ImportOutcome {
    QList<model::ImportedTurn> turns;
    QString source;
    std::optional<QString> error;
};

// A chat-history export file of either format: the ChatGPT reader first, the Claude reader when it
// found nothing. Only regular files within the reading limit are read, so a named pipe or a device
// is refused rather than waited on.
ImportOutcome readExportFile(const QString &path);

// A pasted transcript, untrimmed.
ImportOutcome parsePastedTranscript(const QString &text);

// Runs work on the shared thread pool and resumes the caller on its own thread with the outcome.
// The work keeps no reference to the caller, so a caller that is gone by then loses nothing.
QCoro::Task<ImportOutcome> runOffMainThread(std::function<ImportOutcome()> work);

} // namespace olvane::pages
