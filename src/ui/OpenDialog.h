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
// nested event loop), offering nameFilters ("GGUF models (*.gguf)") first. An empty folder lets
// the platform pick where it starts.
QCoro::Task<std::optional<QString>> chooseExistingFile(QWidget *parent, QStringList nameFilters, QString folder = {});

// A chooser that opens chooseExistingFile over parent.
OpenFileChooser existingFileChooser(QWidget *parent, const QStringList &nameFilters, const QString &folder = {});

// A chooser for one JSON file, starting in the user's documents folder.
OpenFileChooser jsonOpenFileChooser(QWidget *parent);

} // namespace olvane::ui
