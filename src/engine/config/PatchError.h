#pragma once

#include <QString>

#include <optional>

namespace olvane::engine {

// Why a configuration patcher did not save. Patchers never throw: a save returns SaveResult
// (no error on success) and a pure text edit returns PatchedText.
class PatchError
{
public:
    enum class Kind {
        Unreadable,      // the file exists but cannot be read as UTF-8 text; nothing was written
        Unwritable,      // the new text could not be stored; the file is unchanged
        UnsupportedForm, // the table is written in a form a line edit cannot change safely
    };

    static PatchError unreadable(const QString &path);
    static PatchError unwritable(const QString &path);
    // table is the header text ("[sync]"); detail says which line and form stopped the edit.
    static PatchError unsupportedForm(const QString &table, const QString &detail);

    Kind kind() const { return m_kind; }
    QString path() const { return m_path; }
    QString table() const { return m_table; }
    QString detail() const { return m_detail; }

    // The text the pages show unchanged.
    QString description() const;

    PatchError withPath(const QString &path) const;

    bool operator==(const PatchError &) const = default;

private:
    PatchError(Kind kind, const QString &path, const QString &table = {}, const QString &detail = {});

    Kind m_kind;
    QString m_path;
    QString m_table;
    QString m_detail;
};

// The outcome of a save: empty on success.
using SaveResult = std::optional<PatchError>;

// The outcome of an edit of configuration text: the new text, or why it could not be made.
struct PatchedText {
    QString text;
    std::optional<PatchError> error;

    bool ok() const { return !error.has_value(); }
    static PatchedText success(const QString &text) { return {text, std::nullopt}; }
    static PatchedText failure(const PatchError &error) { return {QString(), error}; }
};

} // namespace olvane::engine
