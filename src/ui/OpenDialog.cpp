#include "ui/OpenDialog.h"

#include "ui/FileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

namespace olvane::ui {

QCoro::Task<std::optional<QString>> chooseExistingFile(QWidget *parent, QStringList nameFilters, QString folder)
{
    auto *dialog = new QFileDialog(parent ? parent->window() : nullptr);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(nameFilters);
    if (!folder.isEmpty())
        dialog->setDirectory(folder);
    return askFileDialog(dialog);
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
