#pragma once

#include "engine/SafeFile.h"
#include "engine/config/ConfigFile.h"
#include "engine/config/PatchError.h"
#include "engine/config/TomlTableEditor.h"
#include "engine/config/TomlValue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace olvane::engine {

// What every configuration patcher shares: the file it edits by default. Patchers keep no
// state; each call reads the file anew, and every path parameter defaults to configPath().
class ConfigPatcher
{
public:
    // config.toml in the engine data folder of this build.
    static QString configPath();
};

// The keys of one whole table and how each maps to a field of its record. Reading follows the
// value rules shared by the tables: a present key sets its field (the last occurrence wins) and
// a value that does not convert gives the field's default.
template<typename Settings>
class TableSchema
{
public:
    explicit TableSchema(const QString &header) : m_header(header) {}

    TableSchema &text(const QString &key, QString Settings::*field)
    {
        return add(key, [field](Settings &s, const Settings &, const QString &raw) { s.*field = tomlValueText(raw); },
                   [field](const Settings &s) { return TomlValue(s.*field); });
    }
    TableSchema &flag(const QString &key, bool Settings::*field)
    {
        return add(key, [field](Settings &s, const Settings &, const QString &raw) {
                s.*field = tomlValueText(raw) == QLatin1String("true");
            }, [field](const Settings &s) { return TomlValue(s.*field); });
    }
    TableSchema &integer(const QString &key, qint64 Settings::*field)
    {
        return add(key, [field](Settings &s, const Settings &defaults, const QString &raw) {
                s.*field = parseDecimalInteger(tomlValueText(raw)).value_or(defaults.*field);
            }, [field](const Settings &s) { return TomlValue(s.*field); });
    }
    TableSchema &number(const QString &key, double Settings::*field)
    {
        return add(key, [field](Settings &s, const Settings &defaults, const QString &raw) {
                s.*field = parseFloatingNumber(tomlValueText(raw)).value_or(defaults.*field);
            }, [field](const Settings &s) { return TomlValue(s.*field); });
    }
    TableSchema &textList(const QString &key, QStringList Settings::*field)
    {
        return add(key, [field](Settings &s, const Settings &, const QString &raw) { s.*field = parseStringArray(raw); },
                   [field](const Settings &s) { return TomlValue(s.*field); });
    }
    // A comment line written at this place of the table on every save.
    TableSchema &comment(const QString &line)
    {
        m_lines.append({QString(), line, {}, {}});
        return *this;
    }

    Settings read(const QString &path) const
    {
        const Settings defaults{};
        Settings settings = defaults;
        const auto text = readUtf8File(path);
        if (!text)
            return settings;
        for (const toml::TableEntry &entry : toml::tableEntries(*text, m_header)) {
            for (const Line &line : m_lines) {
                if (!line.key.isEmpty() && line.key == entry.key)
                    line.read(settings, defaults, entry.value);
            }
        }
        return settings;
    }

    PatchedText patch(const QString &text, const Settings &settings) const
    {
        QStringList body;
        QStringList keys;
        for (const Line &line : m_lines) {
            if (line.key.isEmpty()) {
                body.append(line.comment);
                continue;
            }
            body.append(line.key + QStringLiteral(" = ") + line.write(settings).toToml());
            keys.append(line.key);
        }
        return toml::replaceTable(text, m_header, body, keys);
    }

    SaveResult write(const QString &path, const Settings &settings) const
    {
        return patchConfigFile(path, [&](const QString &text) { return patch(text, settings); });
    }

private:
    struct Line {
        QString key; // empty for a comment line
        QString comment;
        std::function<void(Settings &, const Settings &defaults, const QString &raw)> read;
        std::function<TomlValue(const Settings &)> write;
    };

    TableSchema &add(const QString &key, decltype(Line::read) read, decltype(Line::write) write)
    {
        m_lines.append({key, QString(), std::move(read), std::move(write)});
        return *this;
    }

    QString m_header;
    QList<Line> m_lines;
};

// A patcher that rewrites one whole table from its record: the table (header to next header)
// is replaced by the header, every key of the record in its fixed order and one empty line, or
// appended after one empty line. Keys and comments the table held are dropped.
template<typename SettingsRecord>
class WholeTablePatcher : public ConfigPatcher
{
public:
    using Settings = SettingsRecord;

    // Never fails: defaults stand for a missing or unreadable file, table or key, and a value
    // that does not convert gives its field's default.
    static Settings readCurrent(const QString &path = configPath()) { return schema().read(path); }
    // Read-modify-write: pass the whole record read by readCurrent() with the edited fields.
    static SaveResult writeMerged(const Settings &settings, const QString &path = configPath())
    {
        return schema().write(path, settings);
    }
    // The same edit on a text, without touching a file.
    static PatchedText patchText(const QString &text, const Settings &settings) { return schema().patch(text, settings); }

private:
    // Defined once for each table.
    static const TableSchema<Settings> &schema();
};

} // namespace olvane::engine
