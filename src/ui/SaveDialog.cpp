/*
 * Builds a save dialog from a list of file types, each a name filter with the suffix added to a
 * bare name, and hands it to askFileDialog to await. The public functions differ only in the types
 * they offer, and the chooser factories wrap them for calls made later.
 */
#include "ui/SaveDialog.h"

#include "ui/FileDialog.h"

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
    // Owned by the window rather than the page, which the modal dialog keeps on screen anyway.
    auto *dialog = new QFileDialog(parent ? parent->window() : nullptr);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const FileType &type : types)
        filters.append(type.filter);
    dialog->setNameFilters(filters);
    // The dialog starts with the first type's suffix, so types must not be empty; both callers
    // pass at least one.
    dialog->setDefaultSuffix(types.first().suffix);
    // Choosing another filter swaps the suffix: under JSON Lines, a name typed as report is saved
    // as report.jsonl.
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [dialog, types](const QString &filter) {
        for (const FileType &type : types) {
            if (type.filter == filter)
                dialog->setDefaultSuffix(type.suffix);
        }
    });
    // A documents folder that does not exist would leave its path in the name field.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dialog->setDirectory(!documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath());
    dialog->selectFile(suggestedName);
    return askFileDialog(dialog);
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
    // The guarded pointer reads null if parent is destroyed before the chooser runs, so the dialog
    // then opens with no parent.
    QPointer<QWidget> owner(parent);
    return [owner](const QString &suggestedName) { return chooseJsonSaveFile(owner.data(), suggestedName); };
}

SaveFileChooser jsonLinesSaveFileChooser(QWidget *parent)
{
    QPointer<QWidget> owner(parent);
    return [owner](const QString &suggestedName) { return chooseJsonLinesSaveFile(owner.data(), suggestedName); };
}

} // namespace olvane::ui
