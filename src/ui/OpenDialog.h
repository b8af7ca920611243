#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QWidget;

namespace olvane::ui {

// Which existing file the user picked: its path, or nothing when the dialog was cancelled.
// A page holds one of these, so tests answer in place of the dialog.
using OpenFileChooser = std::function<QCoro::Task<std::optional<QString>>()>;

// The platform's open dialog for one existing file, window-modal over parent and awaited (no
// nested event loop), offering nameFilters ("GGUF models (*.gguf)") first; the platform picks
// the folder it starts in.
QCoro::Task<std::optional<QString>> chooseExistingFile(QWidget *parent, QStringList nameFilters);

// A chooser that opens chooseExistingFile over parent.
OpenFileChooser existingFileChooser(QWidget *parent, const QStringList &nameFilters);

} // namespace olvane::ui
