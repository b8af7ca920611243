/*
 * Tests how SyncConfigPatcher reads and rewrites the [sync] table of a TOML config file.
 * readCurrent rows run text through the shared checkReadCurrent helper and expect a SyncSettings.
 * Missing tables, values of the wrong form and a file that is not text give defaults. writeMerged
 * rows give the file before, the settings and the exact text after; the helper also gets the table
 * name and asToml's JSON, so it can check how the written table parses. A [sync] table in a form
 * the patcher cannot round-trip is refused, and the file is left byte for byte as it was.
 */
#include "ConfigFixture.h"

#include "engine/config/SyncConfigPatcher.h"

#include <QJsonArray>
#include <QTest>

using namespace olvane::engine;
using olvane::test::ConfigFixture;
using olvane::test::with;

namespace {

// The table as tomllib should read it back.
QJsonObject asToml(const SyncSettings &s)
{
    // Keys are the snake_case names the patcher writes. spaces becomes a JSON array, so it
    // compares as a list rather than as a string.
    return {{QStringLiteral("enabled"), s.enabled},
            {QStringLiteral("remote_url"), s.remoteURL},
            {QStringLiteral("interval_secs"), s.intervalSecs},
            {QStringLiteral("include_blocks"), s.includeBlocks},
            {QStringLiteral("include_graph"), s.includeGraph},
            {QStringLiteral("spaces"), QJsonArray::fromStringList(s.spaces)},
            {QStringLiteral("pull_enabled"), s.pullEnabled}};
}

// The exact text written for default SyncSettings, with keys in this fixed order and the api_key
// comment line always present. Expected writeMerged output is derived from it by string
// replacement, so any change to the written layout must be mirrored here.
const char *const defaultBlock = "[sync]\nenabled = false\nremote_url = \"\"\n"
                                 "# api_key lives in the Keychain, not here \u2014 see SyncConfigPatcher.\n"
                                 "interval_secs = 900\ninclude_blocks = true\ninclude_graph = true\nspaces = []\n"
                                 "pull_enabled = false\n";

} // namespace

class SyncConfigTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readCurrent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<SyncSettings>("expected");
        auto row = [](const char *name, const char *text, const SyncSettings &expected) {
            // A null text is passed for the no file row; every other row's text is written as the
            // file.
            QTest::newRow(name) << (text ? QString::fromUtf8(text) : QString()) << expected;
        };
        row("no file", nullptr, {});
        row("no table", "[server]\nhost = \"127.0.0.1\"\n", {});
        // The quoted remote_url keeps its escaped quote and its inner #, while the trailing #
        // remote comment is dropped. interval_secs given as the string "600" still reads as 600,
        // and list items may use single or double quotes.
        row("every key",
            "[sync]\nenabled = true\nremote_url = \"https://r.example/a\\\"b # c\"  # remote\ninterval_secs = \"600\"\n"
            "include_blocks = false\ninclude_graph = false\nspaces = ['work', \"home\"]\npull_enabled = true\n",
            with<SyncSettings>([](SyncSettings &s) { s.enabled = true; s.remoteURL = QStringLiteral("https://r.example/a\"b # c"); s.intervalSecs = 600; s.includeBlocks = false; s.includeGraph = false; s.spaces = {QStringLiteral("work"), QStringLiteral("home")}; s.pullEnabled = true; }));
        // A boolean is true only for the exact word true, so TRUE and yes both read as false. For
        // include_graph that differs from its default of true. A fractional interval and a scalar
        // spaces value keep their defaults.
        row("conversions fall back to defaults",
            "[sync]\nenabled = TRUE\ninterval_secs = 60.5\ninclude_graph = yes\nspaces = \"work\"\n",
            with<SyncSettings>([](SyncSettings &s) { s.includeGraph = false; }));
        // No range check applies: -5 is read as it stands.
        row("negative interval", "[sync]\ninterval_secs = -5\n", with<SyncSettings>([](SyncSettings &s) { s.intervalSecs = -5; }));
        // Keys under [sync.extra] do not belong to [sync], so pull_enabled stays true. The
        // reopened [sync] sets interval_secs to an unreadable x, which gives the default 900 and
        // not the earlier 5.
        row("later key wins, a bad later value gives the default",
            "[sync]\ninterval_secs = 5\npull_enabled = true\n[sync.extra]\npull_enabled = false\n[sync]\n"
            "interval_secs = x\n",
            with<SyncSettings>([](SyncSettings &s) { s.pullEnabled = true; }));
        // Keys before any header or under another table are ignored, and an empty [sync] gives all
        // defaults.
        row("keys outside the table", "enabled = true\n[other]\nremote_url = \"x\"\n[sync]\n", {});
        // Blanks inside the brackets, a comment after the header and CRLF line ends are all
        // accepted.
        row("crlf and a spaced, commented header", "[ sync ]  # mine\r\nenabled = true\r\n", with<SyncSettings>([](SyncSettings &s) { s.enabled = true; }));
    }
    void readCurrent()
    {
        QFETCH(QString, text);
        QFETCH(SyncSettings, expected);
        olvane::test::checkReadCurrent<SyncConfigPatcher>(text, expected);
    }

    void readCurrentOfAFileThatIsNotText()
    {
        ConfigFixture file;
        // The bytes on the last line don't form text, so the whole file is rejected and even the
        // enabled = true before them is not read.
        file.writeBytes("[sync]\nenabled = true\n\xc3\x28\n");
        QCOMPARE(SyncConfigPatcher::readCurrent(file.path()), SyncSettings());
    }

    void writeMerged_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<SyncSettings>("settings");
        QTest::addColumn<QString>("after");
        const QString block = QString::fromUtf8(defaultBlock);
        // With no file, the output is a newline followed by the block.
        QTest::newRow("no file") << QString() << SyncSettings() << QLatin1Char('\n') + block;
        // An existing file without [sync] gets the block appended after one blank line.
        QTest::newRow("appended to the default configuration")
            << olvane::test::defaultTemplate() << SyncSettings()
            << olvane::test::defaultTemplate() + QStringLiteral("\n\n") + block;
        // The old [sync] is replaced in place, using the file's CRLF line ends. Its unknown
        // api_key, its comments, the blank lines and the comment that sat above [sync.extra] all
        // fall within the replaced span and are dropped. [sync.extra] itself is kept, after a
        // blank line.
        QTest::newRow("replaced in a crlf file; unknown keys, comments and blank lines dropped")
            << QStringLiteral("[server]\r\nport = 8080\r\n[sync]\r\napi_key = \"old\"\r\n# note\r\nenabled = true\r\n"
                              "\r\n\r\n# about extra\r\n[sync.extra]\r\nx = 1\r\n")
            << with<SyncSettings>([](SyncSettings &s) { s.enabled = true; s.spaces = {QStringLiteral("work"), QStringLiteral("home")}; })
            << QStringLiteral("[server]\r\nport = 8080\r\n")
                   + QString(block).replace(QStringLiteral("enabled = false\nremote"), QStringLiteral("enabled = true\nremote"))
                         .replace(QStringLiteral("[]"), QStringLiteral("[\"work\", \"home\"]"))
                         .replace(QLatin1Char('\n'), QStringLiteral("\r\n"))
                   + QStringLiteral("\r\n[sync.extra]\r\nx = 1\r\n");
        // Backslashes are doubled, quotes escaped and the line break written as \n, so [evil]
        // stays inside the string and cannot open a table. List items holding a comma, an
        // apostrophe, a # or a trailing backslash are escaped the same way inside double quotes.
        // The spaced, commented header is replaced whole.
        QTest::newRow("quotes, backslashes and line breaks in values")
            << QStringLiteral("[ sync ] # old\nenabled = true\n")
            << with<SyncSettings>([](SyncSettings &s) { s.remoteURL = QStringLiteral("C:\\r \"q\"\n[evil]"); s.intervalSecs = -5; s.spaces = {QStringLiteral("a,b"), QStringLiteral("it's \"x\""), QStringLiteral("#tag\\")}; })
            << QString(block)
                   .replace(QStringLiteral("remote_url = \"\""), QStringLiteral("remote_url = \"C:\\\\r \\\"q\\\"\\n[evil]\""))
                   .replace(QStringLiteral("900"), QStringLiteral("-5"))
                   .replace(QStringLiteral("[]"), QStringLiteral("[\"a,b\", \"it's \\\"x\\\"\", \"#tag\\\\\"]"));
    }
    void writeMerged()
    {
        QFETCH(QString, before);
        QFETCH(SyncSettings, settings);
        QFETCH(QString, after);
        olvane::test::checkWriteMerged<SyncConfigPatcher>(before, settings, after,
                                                              QStringLiteral("sync"), asToml(settings));
    }

    void writeMergedRefusesUnsafeFiles()
    {
        // A multi-line list would read as empty and be saved so: the save is refused instead.
        ConfigFixture file;
        const QString text = QStringLiteral("[sync]\nspaces = [\n  \"work\",\n]\n");
        file.write(text);
        // It saves exactly what was read from the same file, so the only possible reason for
        // refusal is the file's form.
        const SaveResult result = SyncConfigPatcher::writeMerged(SyncConfigPatcher::readCurrent(file.path()), file.path());
        // A SaveResult tests true when it holds a PatchError, that is, when the save failed.
        QVERIFY(result);
        QCOMPARE(result->kind(), PatchError::Kind::UnsupportedForm);
        QVERIFY(result->description().contains(QStringLiteral("[sync]")));
        QCOMPARE(file.text(), text);
    }
};

QTEST_GUILESS_MAIN(SyncConfigTest)
#include "tst_syncconfig.moc"
