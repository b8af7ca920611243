/*
 * Runs the platform file dialog as a coroutine. The task suspends until finished arrives, then
 * returns the first selected path, or nothing on rejection, deletion or an empty selection.
 */
#include "ui/OpenDialog.h"

#include <QFileDialog>
#include <QPointer>

#include <QCoro/QCoroSignal>

namespace olvane::ui {

QCoro::Task<std::optional<QString>> chooseJsonOpenFile(QWidget *parent)
{
    // Guarded because WA_DeleteOnClose may delete the dialog once it closes.
    QPointer<QFileDialog> dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QFileDialog::tr("JSON (*.json)"));
    dialog->open();
    const auto result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The guard is checked after resuming because the dialog may already be gone.
    if (!dialog || result != QDialog::Accepted)
        co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

OpenFileChooser jsonOpenFileChooser(QWidget *parent)
{
    // The chooser holds a guarded pointer, so a deleted parent becomes a null parent rather than a
    // dangling one.
    QPointer<QWidget> owner(parent);
    return [owner] { return chooseJsonOpenFile(owner.data()); };
}

} // namespace olvane::ui
