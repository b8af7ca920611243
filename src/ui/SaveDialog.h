#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace olvane::ui {

// Where the user wants a file saved: the chosen path, or nothing when the dialog was cancelled.
// A page holds one of these, so tests answer in place of the dialog.
using SaveFileChooser = std::function<QCoro::Task<std::optional<QString>>(const QString &suggestedName)>;

// The platform's save dialog, window-modal over parent and awaited (no nested event loop), offering
// only JSON files and starting from suggestedName in the user's documents folder.
QCoro::Task<std::optional<QString>> chooseJsonSaveFile(QWidget *parent, QString suggestedName);

// A chooser that opens chooseJsonSaveFile over parent.
SaveFileChooser jsonSaveFileChooser(QWidget *parent);

// The same dialog offering "JSON Lines (*.jsonl)" first and JSON second; a name typed without an
// extension takes the one of the type chosen.
QCoro::Task<std::optional<QString>> chooseJsonLinesSaveFile(QWidget *parent, QString suggestedName);
SaveFileChooser jsonLinesSaveFileChooser(QWidget *parent);

} // namespace olvane::ui
