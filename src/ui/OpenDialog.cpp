#include "ui/OpenDialog.h"

#include <QFileDialog>
#include <QPointer>

#include <QCoro/QCoroSignal>

namespace olvane::ui {

QCoro::Task<std::optional<QString>> chooseExistingFile(QWidget *parent, QStringList nameFilters)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(nameFilters);
    dialog->open();
    const auto result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog || result != QDialog::Accepted)
        co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

OpenFileChooser existingFileChooser(QWidget *parent, const QStringList &nameFilters)
{
    QPointer<QWidget> owner(parent);
    return [owner, nameFilters] { return chooseExistingFile(owner.data(), nameFilters); };
}

} // namespace olvane::ui
