/*
 * Opens a prepared file dialog window-modal and suspends until it finishes. It then yields the
 * first selected file, or nothing when the dialog was rejected, chose no file or was destroyed
 * meanwhile.
 */
#include "ui/FileDialog.h"

#include <QCoro/QCoroSignal>

#include <QFileDialog>
#include <QPointer>

namespace olvane::ui {

QCoro::Task<std::optional<QString>> askFileDialog(QFileDialog *fileDialog)
{
    QPointer<QFileDialog> dialog(fileDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    const auto result = co_await qCoro(dialog.data(), &QDialog::finished);
    // Nothing is left to read if the dialog was destroyed while waiting.
    if (!dialog)
        co_return std::nullopt;
    const QStringList files = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
    dialog->deleteLater();
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.constFirst();
}

} // namespace olvane::ui
