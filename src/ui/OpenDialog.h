#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QWidget;

namespace olvane::ui {

// Which file the user wants read: the chosen path, or nothing when the dialog was cancelled.
// A page holds one of these, so tests answer in place of the dialog.
using OpenFileChooser = std::function<QCoro::Task<std::optional<QString>>()>;

// The platform's open dialog, window-modal over parent and awaited (no nested event loop), for one
// existing JSON file; folders cannot be chosen.
QCoro::Task<std::optional<QString>> chooseJsonOpenFile(QWidget *parent);

// A chooser that opens chooseJsonOpenFile over parent.
OpenFileChooser jsonOpenFileChooser(QWidget *parent);

} // namespace olvane::ui
