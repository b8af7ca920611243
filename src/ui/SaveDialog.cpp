#include "ui/SaveDialog.h"

#include <QCoro/QCoroSignal>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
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
    // Not deleted on close: the answer arrives queued, and a dialog deleted first would drop it.
    // Owned by the window rather than the page, which the modal dialog keeps on screen anyway.
    QPointer<QFileDialog> dialog = new QFileDialog(parent ? parent->window() : nullptr);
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
    // A documents folder that does not exist would leave its path in the name field.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dialog->setDirectory(!documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath());
    dialog->selectFile(suggestedName);
    dialog->open();
    const auto result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    const QStringList files = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
    dialog->deleteLater();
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
