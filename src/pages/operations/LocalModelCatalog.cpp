/*
 * Lists the GGUF files of a folder, writes byte counts in decimal units and finds an executable
 * llama-server. listLocalModels and findLlamaServer only read the file system; decimalFileSize
 * works on its argument alone.
 */
#include "pages/operations/LocalModelCatalog.h"

#include "model/TextOrder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;

QList<LocalModelFile> listLocalModels(const QString &folder)
{
    QList<LocalModelFile> models;
    if (folder.isEmpty())
        return models;
    // System keeps symbolic links whose target is gone; their size then reads as unknown.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        // suffix() is the text after the last dot, so "a.GGUF" matches but "a.gguf.part" does not.
        if (entry.suffix().compare(u"gguf"_s, Qt::CaseInsensitive) != 0)
            continue;
        std::optional<qint64> size;
        // exists() follows a symbolic link, so a link whose target is gone keeps no size.
        if (entry.exists())
            size = entry.size();
        models.append({entry.absoluteFilePath(), entry.fileName(), size});
    }
    // Names equal after normalization keep the order the directory gave, since entries were listed
    // unsorted.
    std::stable_sort(models.begin(), models.end(),
                     [](const LocalModelFile &a, const LocalModelFile &b) { return model::normalizedCodePointLess(a.name, b.name); });
    return models;
}

QString decimalFileSize(qint64 bytes)
{
    // Negative counts also take the next branch, giving for example "-5 bytes".
    if (bytes == 1)
        return u"1 byte"_s;
    if (bytes < 1000)
        return QString::number(bytes) + u" bytes"_s;
    struct Unit {
        const char16_t *name;
        int decimals;
    };
    static constexpr std::array<Unit, 5> units{{{u"KB", 0}, {u"MB", 1}, {u"GB", 2}, {u"TB", 2}, {u"PB", 2}}};
    double value = double(bytes);
    // Each pass divides by 1000 once more: 4,700,000 bytes gives "4700" KB, which is at least
    // 1000, then "4.7" in MB, so the result is "4.7 MB".
    for (std::size_t i = 0; i < units.size(); ++i) {
        value /= 1000.0;
        // QString::number always writes a point; a value that rounds up to 1000 takes the next unit.
        QString text = QString::number(value, 'f', units[i].decimals);
        // 999,999 bytes is 999.999 KB, which zero decimals round to "1000", so the next pass gives
        // "1.0" MB and then "1 MB". At PB, the last unit, the value stays however large it is.
        if (text.toDouble() >= 1000.0 && i + 1 < units.size())
            continue;
        // Only text with a point loses trailing zeros, so a whole KB count such as "20" keeps its
        // zero while "2.10" becomes "2.1" and "3.00" becomes "3".
        if (text.contains(u'.')) {
            while (text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(u'.'))
                text.chop(1);
        }
        return text + u' ' + QString::fromUtf16(units[i].name);
    }
    return {};
}

QStringList standardLlamaServerPaths()
{
    return {u"/usr/local/bin/llama-server"_s, u"/usr/bin/llama-server"_s};
}

std::optional<QString> findLlamaServer(const QString &binaryPath, const QStringList &fixedPaths)
{
    QStringList candidates{binaryPath};
    candidates += fixedPaths;
    // binaryPath is tried first, then fixedPaths in order; empty entries are skipped.
    for (const QString &candidate : candidates) {
        if (candidate.isEmpty())
            continue;
        const QFileInfo file(candidate);
        // Directories and files without execute permission are passed over.
        if (file.isFile() && file.isExecutable())
            return candidate;
    }
    return std::nullopt;
}

} // namespace olvane::pages
