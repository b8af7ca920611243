#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace olvane::pages {

// A GGUF model file in the models folder, its size read when the folder was listed.
struct LocalModelFile {
    QString path; // absolute
    QString name; // last path component
    std::optional<qint64> size;
    bool operator==(const LocalModelFile &) const = default;
};

// The files of `folder` whose extension is "gguf" in any letter case, hidden ones included,
// sorted stably by name in code point order on NFC text. A missing or unlistable folder gives
// none; the folder is never created.
QList<LocalModelFile> listLocalModels(const QString &folder);

// A size in decimal units, the same in every locale: "512 bytes", "12 KB", "4.7 MB", "2.15 GB".
QString decimalFileSize(qint64 bytes);

// The places llama-server is looked for after the configured binary_path.
QStringList standardLlamaServerPaths();

// The first of binaryPath (taken literally: no "~", no search path) and `fixedPaths` that is an
// executable file; no value when none is.
std::optional<QString> findLlamaServer(const QString &binaryPath, const QStringList &fixedPaths);

} // namespace olvane::pages
