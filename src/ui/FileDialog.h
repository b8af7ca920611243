#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QFileDialog;

namespace olvane::ui {

// Shows a prepared file dialog window-modal, waits for its answer without a nested event loop and
// returns the first file picked, or nothing when it was cancelled or its window went away. The
// dialog is deleted once answered: one deleted on close would drop the answer still on its way.
QCoro::Task<std::optional<QString>> askFileDialog(QFileDialog *dialog);

} // namespace olvane::ui
