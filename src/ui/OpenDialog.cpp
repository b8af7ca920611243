#include "ui/OpenDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

#include <QCoro/QCoroSignal>

namespace olvane::ui {

QCoro::Task<std::optional<QString>> chooseExistingFile(QWidget *parent, QStringList nameFilters, QString folder)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(nameFilters);
    if (!folder.isEmpty())
        dialog->setDirectory(folder);
    dialog->open();
    const auto result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog || result != QDialog::Accepted)
        co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

OpenFileChooser existingFileChooser(QWidget *parent, const QStringList &nameFilters, const QString &folder)
{
    QPointer<QWidget> owner(parent);
    return [owner, nameFilters, folder] { return chooseExistingFile(owner.data(), nameFilters, folder); };
}

OpenFileChooser jsonOpenFileChooser(QWidget *parent)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return existingFileChooser(parent, {QFileDialog::tr("JSON (*.json)")}, documents.isEmpty() ? QDir::homePath() : documents);
}

} // namespace olvane::ui
