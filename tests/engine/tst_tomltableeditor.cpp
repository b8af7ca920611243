/*
 * Qt Test cases for the TOML text editor: whole-table replacement, single-key edits, refusal of
 * layouts it cannot edit in place, reading a table's entries, number and value formatting, string
 * arrays, and saving through patchConfigFile. Most tests pair a `_data` slot, which declares
 * columns and adds rows, with a slot of the same name that fetches each row with QFETCH. Edit
 * tests apply the same edit to their own result and expect no change.
 * `numbersAreWrittenAsTomlReadsThem` collects pairs in `m_numbers`, and the later
 * `numbersReadBackByTomllib` reads them, so it depends on QTest running slots in declaration
 * order.
 */
#include "ConfigFixture.h"

#include "engine/SafeFile.h"
#include "engine/config/ConfigFile.h"
#include "engine/config/TomlTableEditor.h"
#include "engine/config/TomlValue.h"

#include <QLocale>
#include <QTest>

using namespace olvane::engine;
using olvane::test::json;
using olvane::test::parseToml;

class TomlTableEditorTest : public QObject
{
    Q_OBJECT
    // Written numbers and their exact values, checked together by tomllib.
    QList<std::pair<QString, QString>> m_numbers;

private Q_SLOTS:
    // Each row gives the text before, the exact text expected after replacing `[t]` with the
    // single line `a = 1`, and whether the result may be parsed. The last row passes false because
    // TOML does not allow `[t]` to be defined twice.
    void replaceTableKeepsEveryOtherLine_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("validToml");
        auto row = [](const char *name, const char *before, const char *after, bool valid = true) {
            QTest::newRow(name) << QString::fromUtf8(before) << QString::fromUtf8(after) << valid;
        };
        // An appended table is always preceded by a blank line. With empty input that leaves a
        // leading break, and when the text lacks a final break one is added first: "x = 1" becomes
        // "x = 1\n", then "\n[t]\na = 1\n".
        row("empty text", "", "\n[t]\na = 1\n");
        row("appended after a final line break", "x = 1\n", "x = 1\n\n[t]\na = 1\n");
        row("appended without a final line break", "x = 1", "x = 1\n\n[t]\na = 1\n");
        row("trailing empty lines kept", "x = 1\n\n", "x = 1\n\n\n[t]\na = 1\n");
        // Everything from the header up to the next header goes, including blank lines and the
        // comment above `[b]`. Exactly one blank line is then put back before `[b]`.
        row("middle table, comment above next header dropped",
            "[a]\nk = 1\n[t]\nold = 2\nunknown = 3\n\n\n# about b\n[b]\nk = 2\n",
            "[a]\nk = 1\n[t]\na = 1\n\n[b]\nk = 2\n");
        row("last table", "[a]\n[t]\nold = 1\n", "[a]\n[t]\na = 1\n");
        row("last table without final break", "[t]\nold = 1", "[t]\na = 1\n");
        // The header is rewritten in plain `[t]` form. `[t.sub]` is a different table and is kept
        // after the new block.
        row("spaced and commented header, sub-table stays",
            "  [ t ]  # mine\nold = 1\n[t.sub]\nx = 1\n", "[t]\na = 1\n\n[t.sub]\nx = 1\n");
        row("quoted header", "[\"t\"]\nold = 1\n", "[t]\na = 1\n");
        // The new lines take the file's CRLF ending, including the blank separator line.
        row("crlf file", "[a]\r\nk = 1\r\n[t]\r\nold = 1\r\n[b]\r\n", "[a]\r\nk = 1\r\n[t]\r\na = 1\r\n\r\n[b]\r\n");
        row("crlf file without the table", "k = 1\r\n", "k = 1\r\n\r\n[t]\r\na = 1\r\n");
        // The `[t]` inside the triple-quoted string does not count as a header, so the real table
        // is appended after the string closes.
        row("header inside a multi-line string is text",
            "[a]\ns = \"\"\"\n[t]\n\"\"\"\n", "[a]\ns = \"\"\"\n[t]\n\"\"\"\n\n[t]\na = 1\n");
        row("unknown multi-line value inside the table dropped whole",
            "[t]\nlist = [\n  [1],\n]\nold = 1\n[b]\n", "[t]\na = 1\n\n[b]\n");
        row("array of sub-tables stays", "[t]\nold = 1\n[[t.items]]\nn = 1\n", "[t]\na = 1\n\n[[t.items]]\nn = 1\n");
        // A final lone CR gets an LF so that it becomes a CRLF ending. The new lines then follow
        // the file's dominant ending: CRLF here, and LF in the next row, where the first line ends
        // in LF.
        row("last line ends in a lone CR", "x = 1\r", "x = 1\r\n\r\n[t]\r\na = 1\r\n");
        row("lone CR after LF lines", "y = 2\nx = 1\r", "y = 2\nx = 1\r\n\n[t]\na = 1\n");
        row("a later repeat of the header is the one replaced", "[t]\nx = 1\n[t]\ny = 2\n", "[t]\nx = 1\n[t]\na = 1\n",
            false);
    }
    // Besides comparing to the expected text, this runs the same replacement on the result to show
    // a second pass changes nothing. The parse check then confirms that `t.a` reads back as 1.
    void replaceTableKeepsEveryOtherLine()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, validToml);
        const PatchedText patched = toml::replaceTable(before, QStringLiteral("[t]"), {QStringLiteral("a = 1")},
                                                       {QStringLiteral("a")});
        QVERIFY(patched.ok());
        QCOMPARE(patched.text, after);
        QCOMPARE(toml::replaceTable(after, QStringLiteral("[t]"), {QStringLiteral("a = 1")}, {QStringLiteral("a")}).text,
                 after);
        if (validToml)
            QCOMPARE(parseToml(after).value(QStringLiteral("t")).toObject().value(QStringLiteral("a")).toInt(), 1);
    }

    // The two flags are the fields of toml::KeyEdit in declaration order. By default a bare key
    // line does not count as the key, and an appended block ends with a line break.
    void setTableKeyTouchesOneLine_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("bareKeyLineCounts");
        QTest::addColumn<bool>("appendedEndsWithBreak");
        auto row = [](const char *name, const char *before, const char *after, bool bare = false, bool lineBreak = true) {
            QTest::newRow(name) << QString::fromUtf8(before) << QString::fromUtf8(after) << bare << lineBreak;
        };
        row("empty text", "", "\n[t]\nk = 1\n");
        // With appendedEndsWithBreak false, the appended block stops right after "k = 1".
        row("empty text, no final break", "", "\n[t]\nk = 1", false, false);
        row("appended, no final break", "x = 1\n", "x = 1\n\n[t]\nk = 1", false, false);
        // A missing key is inserted directly below the header, before the table's existing lines.
        row("inserted under the header", "[t]\nother = 2\n", "[t]\nk = 1\nother = 2\n");
        // The matched line is rebuilt as "k = 1", so its indent and trailing comment are lost
        // while the other lines are untouched.
        row("replaced whole, comment and indent go", "[t]\n  k = 0   # old\nz = 5\n", "[t]\nk = 1\nz = 5\n");
        row("no blanks around =", "[t]\nk=0\n", "[t]\nk = 1\n");
        // Commented lines are never matched as keys, so the key is inserted under the header above
        // the commented copy.
        row("commented-out keys are not the key", "# k = 9\n[t]\n# k = 9\nx = 1\n", "# k = 9\n[t]\nk = 1\n# k = 9\nx = 1\n");
        row("header as the last line", "[t]", "[t]\nk = 1");
        row("crlf", "[t]\r\nx = 1\r\n", "[t]\r\nk = 1\r\nx = 1\r\n");
        // Headers match case-sensitively and by exact path, so `[T]` and `[t.sub]` are not `[t]`,
        // and a new `[t]` block is appended.
        row("letter case differs", "[T]\nk = 0\n", "[T]\nk = 0\n\n[t]\nk = 1\n");
        row("sub-table is another table", "[t.sub]\nk = 0\n", "[t.sub]\nk = 0\n\n[t]\nk = 1\n");
        row("spaced header with comment", "[ t ] # c\nk = 0\n", "[ t ] # c\nk = 1\n");
        row("key in another table", "[other]\nk = 0\n[t]\n", "[other]\nk = 0\n[t]\nk = 1\n");
        row("key before any header", "k = 0\n", "k = 0\n\n[t]\nk = 1\n");
        // Only with bareKeyLineCounts set is the lone line "k" treated as the key and replaced.
        row("bare key line replaced", "[t]\nk\nx = 1\n", "[t]\nk = 1\nx = 1\n", true);
        row("last line ends in a lone CR", "x = 1\r", "x = 1\r\n\r\n[t]\r\nk = 1\r\n");
        // The header-like and key-like lines inside another key's multi-line string are text.
        // Unlike the edited key in the refusal tests, this string does not block the edit.
        row("fake lines inside another key's string",
            "[t]\nother = \"\"\"\n[x]\nk = 2\n\"\"\"\n", "[t]\nk = 1\nother = \"\"\"\n[x]\nk = 2\n\"\"\"\n");
    }
    // The expected text is checked, then the same edit is re-applied to the result to confirm it
    // is stable, and finally the value of t.k is read back as 1.
    void setTableKeyTouchesOneLine()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, bareKeyLineCounts);
        QFETCH(bool, appendedEndsWithBreak);
        const toml::KeyEdit options{bareKeyLineCounts, appendedEndsWithBreak};
        const PatchedText patched = toml::setTableKey(before, QStringLiteral("[t]"), QStringLiteral("k"),
                                                      QStringLiteral("1"), options);
        QVERIFY(patched.ok());
        QCOMPARE(patched.text, after);
        QCOMPARE(toml::setTableKey(after, QStringLiteral("[t]"), QStringLiteral("k"), QStringLiteral("1"), options).text,
                 after);
        QCOMPARE(parseToml(after).value(QStringLiteral("t")).toObject().value(QStringLiteral("k")).toInt(), 1);
    }

    // Each row gives the edited header, the input text, and the exact detail message, which names
    // a 1-based line number and the form found there.
    void unsafeFormsAreRefused_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("form");
        auto row = [](const char *name, const char *header, const char *text, const char *form) {
            QTest::newRow(name) << QString::fromUtf8(header) << QString::fromUtf8(text) << QString::fromUtf8(form);
        };
        row("dotted key at top level", "[t]", "t.k = 1\n", "line 1 uses a dotted key");
        row("inline table at top level", "[t]", "x = 1\nt = { k = 1 }\n", "line 2 uses an inline table");
        // `[r.w]` counts as already defined by the dotted key `w.k` inside its parent `[r]`, so
        // the editor refuses.
        row("dotted key in the parent table", "[r.w]", "[r]\nw.k = 1\n", "line 2 uses a dotted key");
        row("inline table in the parent table", "[r.w]", "[r]\nw = { k = 1 }\n", "line 2 uses an inline table");
        row("parent is an inline table", "[r.w]", "r = { x = 1 }\n", "line 1 uses an inline table");
        row("array of tables", "[t]", "[[t]]\nk = 1\n", "line 1 uses an array of tables");
        row("quoted edited key", "[t]", "[t]\n\"k\" = 1\n", "line 2 uses a quoted key");
        row("dotted edited key", "[t]", "[t]\nk.x = 1\n", "line 2 uses a dotted key");
        row("multi-line basic string", "[t]", "[t]\nk = \"\"\"\na\n\"\"\"\n", "line 2 uses a value on several lines");
        row("multi-line literal string", "[t]", "[t]\nk = '''\na\n'''\n", "line 2 uses a value on several lines");
        row("multi-line array", "[t]", "[t]\nk = [\n1,\n2]\n", "line 2 uses a value on several lines");
        row("text ends inside an open array", "[t]", "a = [\n", "line 1 starts a value that is never closed");
        row("open array after the table", "[t]", "[t]\nk = 0\n[u]\nlist = [1,\n  2,\n", "line 4 starts a value that is never closed");
        row("text ends inside a multi-line string", "[t]", "x = 1\ns = \"\"\"\n[t]\n", "line 2 starts a value that is never closed");
        row("text ends inside a literal string", "[t]", "s = \'\'\'abc", "line 1 starts a value that is never closed");
    }
    // Both entry points must refuse every row with the same UnsupportedForm error, carrying the
    // header and detail. The readable description must also mention the header.
    void unsafeFormsAreRefused()
    {
        QFETCH(QString, header);
        QFETCH(QString, text);
        QFETCH(QString, form);
        const PatchedText whole = toml::replaceTable(text, header, {QStringLiteral("k = 1")}, {QStringLiteral("k")});
        const PatchedText single = toml::setTableKey(text, header, QStringLiteral("k"), QStringLiteral("1"));
        for (const PatchedText &patched : {whole, single}) {
            QVERIFY(!patched.ok());
            QCOMPARE(patched.error->kind(), PatchError::Kind::UnsupportedForm);
            QCOMPARE(patched.error->table(), header);
            QCOMPARE(patched.error->detail(), form);
            QVERIFY(patched.error->description().contains(header));
        }
    }

    // Trace of the input: `k = 0` sits before any header, and `"q"` and `d.x` are skipped. The
    // comment is cut from `1 # one`, while `k = 4` belongs to `[t.sub]`. `[ t ]` is the same table
    // again, with the `#` inside the quotes kept, and `k = 6` under `[[t]]` is left out. Only two
    // entries remain.
    void tableEntriesReadEveryOccurrence()
    {
        const QString text = QStringLiteral("k = 0\n[t]\nk = 1 # one\n\"q\" = 2\nd.x = 3\n[t.sub]\nk = 4\n[ t ]\nk=\"#5\"\n"
                                            "[[t]]\nk = 6\n");
        QList<std::pair<QString, QString>> entries;
        for (const toml::TableEntry &entry : toml::tableEntries(text, QStringLiteral("[t]")))
            entries.append({entry.key, entry.value});
        const QList<std::pair<QString, QString>> expected{{QStringLiteral("k"), QStringLiteral("1")},
                                                          {QStringLiteral("k"), QStringLiteral("\"#5\"")}};
        QCOMPARE(entries, expected);
    }

    // Shortest forms round-trip exactly, which for 0.1 + 0.2 takes 17 significant digits. Whole
    // numbers get ".0" so that TOML reads a float rather than an integer. Very small and very
    // large values switch to exponent form. Fixed form rounds, so 0.00001 becomes "0.00". Infinity
    // uses TOML's spelling "-inf".
    void numbersAreWrittenAsTomlReadsThem_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("shortest");
        QTest::addColumn<QString>("twoDecimals");
        QTest::newRow("half") << 0.5 << QStringLiteral("0.5") << QStringLiteral("0.50");
        QTest::newRow("one") << 1.0 << QStringLiteral("1.0") << QStringLiteral("1.00");
        QTest::newRow("0.35") << 0.35 << QStringLiteral("0.35") << QStringLiteral("0.35");
        QTest::newRow("0.333") << 0.333 << QStringLiteral("0.333") << QStringLiteral("0.33");
        QTest::newRow("small") << 0.00001 << QStringLiteral("1e-05") << QStringLiteral("0.00");
        QTest::newRow("small with digits") << 1.5e-7 << QStringLiteral("1.5e-07") << QStringLiteral("0.00");
        QTest::newRow("negative") << -2.5 << QStringLiteral("-2.5") << QStringLiteral("-2.50");
        QTest::newRow("hundred") << 100.0 << QStringLiteral("100.0") << QStringLiteral("100.00");
        QTest::newRow("large") << 1e16 << QStringLiteral("1e+16") << QStringLiteral("10000000000000000.00");
        QTest::newRow("inexact sum") << 0.1 + 0.2 << QStringLiteral("0.30000000000000004") << QStringLiteral("0.30");
        QTest::newRow("infinity") << -qInf() << QStringLiteral("-inf") << QStringLiteral("-inf");
    }
    // Both Qt's default locale and the C runtime locale are switched to German, whose decimal
    // separator is a comma, to show the output ignores locale. Both are then restored to C. Each
    // shortest form is stored with a 17-digit exact value for the next slot.
    void numbersAreWrittenAsTomlReadsThem()
    {
        QFETCH(double, number);
        QFETCH(QString, shortest);
        QFETCH(QString, twoDecimals);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        QCOMPARE(TomlValue(number).toToml(), shortest);
        QCOMPARE(TomlValue::fixed(number, 2).toToml(), twoDecimals);
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
        m_numbers.append({shortest, QString::number(number, 'g', 17)});
    }
    // The pairs come from the previous slot, so this check fails on an empty list if that slot did
    // not run first.
    void numbersReadBackByTomllib()
    {
        // One interpreter for every row above: each written form must read back as its number.
        QStringList arguments;
        for (const auto &[written, exact] : m_numbers)
            arguments << written << exact;
        QVERIFY(!arguments.isEmpty());
        // One Python run loads each written form as "v = <form>" and compares it with float() of
        // the exact value. It prints True only if every pair matches.
        const auto check = olvane::test::runPython(
            QStringLiteral("import sys, tomllib\na = sys.argv[1:]\n"
                           "print(all(tomllib.loads('v = ' + a[i])['v'] == float(a[i + 1]) for i in range(0, len(a), 2)))"),
            arguments);
        QCOMPARE(check.out.trimmed(), QByteArray("True"));
    }

    void valueReadingRules()
    {
        // Integers: a whole decimal with an optional sign, in range.
        QCOMPARE(parseDecimalInteger(QStringLiteral("600")), 600);
        QCOMPARE(parseDecimalInteger(QStringLiteral("+5")), 5);
        QCOMPARE(parseDecimalInteger(QStringLiteral("-5")), -5);
        // Refused inputs include decimals, underscores, hex, a leading space, a lone or doubled
        // sign, a unit suffix, and a non-ASCII digit. Also refused is 9223372036854775808, which
        // is one past the largest signed 64-bit value.
        for (const char *bad : {"", "60.0", "1_000", "0x10", " 5", "9223372036854775808", "2h", "-", "+-1", "٣"})
            QVERIFY2(!parseDecimalInteger(QString::fromUtf8(bad)), bad);

        // Numbers: the whole text as a floating-point number, hexadecimal and inf/nan included.
        QCOMPARE(parseFloatingNumber(QStringLiteral("0.5")), 0.5);
        QCOMPARE(parseFloatingNumber(QStringLiteral("+1e-3")), 0.001);
        // Hexadecimal floats are accepted: 0x1p-2 is 1 × 2^-2 = 0.25, negated here.
        QCOMPARE(parseFloatingNumber(QStringLiteral("-0x1p-2")), -0.25);
        QCOMPARE(parseFloatingNumber(QStringLiteral("inf")), qInf());
        QVERIFY(std::isnan(parseFloatingNumber(QStringLiteral("nan")).value_or(0)));
        // The whole text must be the number, so a decimal comma, a trailing space or surrounding
        // quotes are all refused.
        for (const char *bad : {"", "0,7", "1e", "+-1", "0.6 ", "\"0.6\"", "0x", "abc"})
            QVERIFY2(!parseFloatingNumber(QString::fromUtf8(bad)), bad);

        // Text: TOML strings decoded; anything else as written.
        QCOMPARE(tomlValueText(QStringLiteral("\"a\\\"b \\\\ \\n \\u00e9\"")), QStringLiteral("a\"b \\ \n \u00e9"));
        QCOMPARE(tomlValueText(QStringLiteral("'C:\\dir'")), QStringLiteral("C:\\dir"));
        QCOMPARE(tomlValueText(QStringLiteral("\"\"")), QString());
        QCOMPARE(tomlValueText(QStringLiteral("bare")), QStringLiteral("bare"));
        // Input that is not a complete string comes back unchanged. With an invalid escape, the
        // quotes are stripped but the escape is left as written.
        QCOMPARE(tomlValueText(QStringLiteral("\"x")), QStringLiteral("\"x"));
        QCOMPARE(tomlValueText(QStringLiteral("\"bad \\q\"")), QStringLiteral("bad \\q"));
        QCOMPARE(tomlValueText(QStringLiteral("\"\"\"a\"b\\t\"\"\"")), QStringLiteral("a\"b\t"));
        QCOMPARE(tomlValueText(QStringLiteral("'''C:\\d'ir'''")), QStringLiteral("C:\\d'ir"));
        // Only a whole string is a string value.
        QCOMPARE(tomlStringValue(QStringLiteral("'a'")), QStringLiteral("a"));
        // Unlike tomlValueText, this returns nothing unless the text is exactly one valid string.
        // Two adjacent strings, a lone triple quote, a bare word and a bad escape are all refused.
        for (const char *notOne : {"\"a\" \"b\"", "'a' 'b'", "\"\"\"a\"\"\" \"\"\"b\"\"\"", "\"\"\"", "bare", "\"bad \\q\""})
            QVERIFY2(!tomlStringValue(QString::fromUtf8(notOne)), notOne);
    }

    // Anything that is not an array, and an array holding only a comma, both yield an empty list.
    // Bare pieces are kept as text. Commas inside quotes do not split items, escapes are decoded,
    // and tabs and no-break spaces around items are trimmed.
    void stringArrays_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("double quotes") << QStringLiteral("[\"work\", \"home\"]") << QStringList{QStringLiteral("work"), QStringLiteral("home")};
        QTest::newRow("single quotes") << QStringLiteral("['work','home']") << QStringList{QStringLiteral("work"), QStringLiteral("home")};
        QTest::newRow("empty") << QStringLiteral("[]") << QStringList();
        QTest::newRow("only a comma") << QStringLiteral("[ , ]") << QStringList();
        QTest::newRow("not an array") << QStringLiteral("\"work\"") << QStringList();
        QTest::newRow("escapes and commas kept") << QStringLiteral("[\"a,b\", \"q\\\"\\\\\"]")
                                                 << QStringList{QStringLiteral("a,b"), QStringLiteral("q\"\\")};
        QTest::newRow("bare pieces") << QStringLiteral("[ work , home ]") << QStringList{QStringLiteral("work"), QStringLiteral("home")};
        QTest::newRow("tabs and no-break spaces around items")
            << QStringLiteral("\u00a0[\t\"work\",\u00a0\"home\" ]") << QStringList{QStringLiteral("work"), QStringLiteral("home")};
    }
    void stringArrays()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, items);
        QCOMPARE(parseStringArray(value), items);
    }

    void fileSaves()
    {
        // Every save below applies this one edit, setting k = 1 in `[t]`.
        const auto setToOne = [](const QString &text) {
            return toml::setTableKey(text, QStringLiteral("[t]"), QStringLiteral("k"), QStringLiteral("1"));
        };

        // A missing folder and file are created private.
        olvane::test::ConfigFixture fresh;
        QVERIFY(!readUtf8File(fresh.path()));
        // A default-constructed SaveResult means success; further down, a result that tests true
        // carries the error.
        QCOMPARE(patchConfigFile(fresh.path(), setToOne), SaveResult());
        QCOMPARE(fresh.text(), QStringLiteral("\n[t]\nk = 1\n"));
        QCOMPARE(QFile::permissions(fresh.path()), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        // Masking with 0x0077 keeps all group and other bits, which must all be clear on the
        // created folder.
        QCOMPARE(QFile::permissions(QFileInfo(fresh.path()).absolutePath()) & 0x0077, QFileDevice::Permissions());

        // The configuration holds keys: a file others could read becomes private when written,
        // and server.log beside it says so.
        olvane::test::ConfigFixture shared;
        shared.write(QStringLiteral("[t]\nk = 0\n"));
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
        // The file is first made readable by group and others, so the save has to tighten it back
        // to owner-only.
        QVERIFY(QFile::setPermissions(shared.path(), ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QCOMPARE(patchConfigFile(shared.path(), setToOne), SaveResult());
        QCOMPARE(shared.text(), QStringLiteral("[t]\nk = 1\n"));
        QCOMPARE(QFile::permissions(shared.path()), ownerOnly);
        QFile log(QFileInfo(shared.path()).dir().filePath(QStringLiteral("server.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log must hold the notice exactly once.
        QCOMPARE(log.readAll().count("is now readable only by you (mode 0600)"), 1);

        // A file that is not UTF-8 is never replaced.
        olvane::test::ConfigFixture binary;
        // The bytes 0xFF 0xFE are not valid UTF-8. The save must report that the file cannot be
        // read and leave those bytes as they were.
        const QByteArray bytes("[t]\nk = \xff\xfe\n");
        binary.writeBytes(bytes);
        QVERIFY(!readUtf8File(binary.path()));
        const SaveResult unreadable = patchConfigFile(binary.path(), setToOne);
        QVERIFY(unreadable);
        QCOMPARE(unreadable->description(), QStringLiteral("Cannot read ") + binary.path());
        QCOMPARE(binary.bytes(), bytes);

        // A folder where the file should be cannot be read; a file where the folder should be cannot be written.
        olvane::test::ConfigFixture folder;
        QDir().mkpath(folder.path());
        // A folder at the file's path fails at the reading stage.
        QCOMPARE(patchConfigFile(folder.path(), setToOne)->kind(), PatchError::Kind::Unreadable);
        olvane::test::ConfigFixture blocked;
        blocked.write(QStringLiteral("x"));
        // Here the config path sits under a regular file, so its folder cannot be made and the
        // save fails at the writing stage.
        const QString below = blocked.path() + QStringLiteral("/config.toml");
        const SaveResult unwritable = patchConfigFile(below, setToOne);
        QVERIFY(unwritable);
        QCOMPARE(unwritable->description(), QStringLiteral("Cannot write ") + below);

        // An edit that cannot be made safely leaves the file alone and names the file.
        olvane::test::ConfigFixture dotted;
        dotted.write(QStringLiteral("t.k = 0\n"));
        // A top-level dotted key `t.k` already defines `[t]`, so setTableKey refuses. The error
        // also names the file, and the text is unchanged.
        const SaveResult refused = patchConfigFile(dotted.path(), setToOne);
        QVERIFY(refused);
        QCOMPARE(refused->kind(), PatchError::Kind::UnsupportedForm);
        QCOMPARE(refused->path(), dotted.path());
        QVERIFY(refused->description().contains(dotted.path()));
        QCOMPARE(dotted.text(), QStringLiteral("t.k = 0\n"));
    }
};

QTEST_GUILESS_MAIN(TomlTableEditorTest)
#include "tst_tomltableeditor.moc"
