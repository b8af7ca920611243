#include "engine/config/ConfigFile.h"

#include "engine/SafeFile.h"

#include <QFileInfo>

namespace olvane::engine {

SaveResult patchConfigFile(const QString &path, const std::function<PatchedText(const QString &)> &edit)
{
    QString text;
    if (QFileInfo::exists(path)) {
        const auto read = readUtf8File(path);
        if (!read)
            return PatchError::unreadable(path);
        text = *read;
    }

    const PatchedText patched = edit(text);
    if (!patched.ok())
        return patched.error->withPath(path);

    makePrivateFolder(QFileInfo(path).absolutePath());
    if (!writeFileAtomically(path, patched.text.toUtf8(), ownerOnlyFile))
        return PatchError::unwritable(path);
    return std::nullopt;
}

} // namespace olvane::engine
