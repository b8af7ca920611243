#include "ui/SaveDialog.h"

#include <QCoro/QCoroSignal>

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

namespace olvane::ui {

QCoro::Task<std::optional<QString>> chooseJsonSaveFile(QWidget *parent, QString suggestedName)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QFileDialog::tr("JSON (*.json)"));
    dialog->setDefaultSuffix(QStringLiteral("json"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dialog->selectFile(QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(suggestedName));
    dialog->open();
    const auto result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog || result != QDialog::Accepted)
        co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

SaveFileChooser jsonSaveFileChooser(QWidget *parent)
{
    QPointer<QWidget> owner(parent);
    return [owner](const QString &suggestedName) { return chooseJsonSaveFile(owner.data(), suggestedName); };
}

} // namespace olvane::ui
