#include "ui/SaveDialog.h"

#include <QCoro/QCoroSignal>

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

namespace olvane::ui {

namespace {

struct FileType {
    QString filter;
    QString suffix;
};

QCoro::Task<std::optional<QString>> chooseSaveFile(QWidget *parent, QString suggestedName, QList<FileType> types)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const FileType &type : types)
        filters.append(type.filter);
    dialog->setNameFilters(filters);
    dialog->setDefaultSuffix(types.first().suffix);
    QObject::connect(dialog.data(), &QFileDialog::filterSelected, dialog.data(), [dialog, types](const QString &filter) {
        for (const FileType &type : types) {
            if (type.filter == filter)
                dialog->setDefaultSuffix(type.suffix);
        }
    });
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

FileType jsonType()
{
    return {QFileDialog::tr("JSON (*.json)"), QStringLiteral("json")};
}

} // namespace

QCoro::Task<std::optional<QString>> chooseJsonSaveFile(QWidget *parent, QString suggestedName)
{
    return chooseSaveFile(parent, std::move(suggestedName), {jsonType()});
}

QCoro::Task<std::optional<QString>> chooseJsonLinesSaveFile(QWidget *parent, QString suggestedName)
{
    return chooseSaveFile(parent, std::move(suggestedName), {{QFileDialog::tr("JSON Lines (*.jsonl)"), QStringLiteral("jsonl")}, jsonType()});
}

SaveFileChooser jsonSaveFileChooser(QWidget *parent)
{
    QPointer<QWidget> owner(parent);
    return [owner](const QString &suggestedName) { return chooseJsonSaveFile(owner.data(), suggestedName); };
}

SaveFileChooser jsonLinesSaveFileChooser(QWidget *parent)
{
    QPointer<QWidget> owner(parent);
    return [owner](const QString &suggestedName) { return chooseJsonLinesSaveFile(owner.data(), suggestedName); };
}

} // namespace olvane::ui
