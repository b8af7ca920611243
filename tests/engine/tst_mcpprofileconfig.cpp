/*
 * Checks how the MCP tool profile is read from a configuration file and written back, using
 * QTest's data-driven form: each _data slot declares columns and rows, and QTest runs the slot of
 * the same name once per row, with QFETCH pulling out that row's values. Read rows pair a file
 * text with the expected profile and go to checkRead through readBack. Write rows give the text
 * before, the profile, the exact text after and the expected [mcp] table as JSON, and go to
 * checkSaveAndRead, which also gets readBack so the written file is read again.
 */
#include "ConfigFixture.h"

#include "engine/config/McpProfileConfigPatcher.h"

#include <QTest>

using namespace olvane::engine;
using olvane::test::ConfigFixture;
using Profile = McpProfileConfigPatcher::Profile;

namespace {

// One reader shared by the read and write tests, so both check through the same readCurrent call.
const auto readBack = [](const QString &path) { return McpProfileConfigPatcher::readCurrent(path); };

} // namespace

class McpProfileConfigTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readCurrent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Profile>("profile");
        // Every row in which no usable tool_profile line is found expects Personal.
        QTest::newRow("no file") << QString() << Profile::Personal;
        QTest::newRow("default configuration") << olvane::test::defaultTemplate() << Profile::Personal;
        QTest::newRow("bare, any letter case") << QStringLiteral("[mcp]\ntool_profile = FULL\n") << Profile::Full;
        QTest::newRow("quoted with comment") << QStringLiteral("[mcp]\ntool_profile = \"Full\"   # power users\n") << Profile::Full;
        // The whole value must match, so a longer word that starts with full falls back to
        // Personal.
        QTest::newRow("other values") << QStringLiteral("[mcp]\ntool_profile = \"fullest\"\n") << Profile::Personal;
        // The commented line is skipped and the first real line has an empty value. The search
        // stops there and never reaches the later full, so the result is Personal.
        QTest::newRow("empty value ends the search")
            << QStringLiteral("[mcp]\n# tool_profile = \"full\"\ntool_profile =\ntool_profile = \"full\"\n") << Profile::Personal;
        QTest::newRow("first line wins") << QStringLiteral("[mcp]\ntool_profile = \"full\"\ntool_profile = \"personal\"\n")
                                         << Profile::Full;
        QTest::newRow("another table") << QStringLiteral("[mcp.extra]\ntool_profile = \"full\"\n") << Profile::Personal;
        QTest::newRow("crlf and commented header") << QStringLiteral("[mcp] # tools\r\ntool_profile = \"full\"\r\n") << Profile::Full;
    }
    void readCurrent()
    {
        QFETCH(QString, text);
        QFETCH(Profile, profile);
        olvane::test::checkRead(text, readBack, profile);
    }

    void write_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<Profile>("profile");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QJsonObject>("mcp");
        const QString tmpl = olvane::test::defaultTemplate();
        QTest::newRow("appended to the default configuration, no final line break")
            << tmpl << Profile::Full << tmpl + QStringLiteral("\n\n[mcp]\ntool_profile = \"full\"")
            << olvane::test::json(R"({"tool_profile":"full"})");
        // The new line goes right below the header, above port, and the commented-out line is left
        // as it was.
        QTest::newRow("inserted under the header, other keys stay")
            << QStringLiteral("[mcp]\nport = 1\n# tool_profile = \"full\"\n") << Profile::Full
            << QStringLiteral("[mcp]\ntool_profile = \"full\"\nport = 1\n# tool_profile = \"full\"\n")
            << olvane::test::json(R"({"tool_profile":"full","port":1})");
        // The matched line is rewritten whole, losing its indentation and trailing comment, while
        // the tables before and after it stay.
        QTest::newRow("only the first profile line changes")
            << QStringLiteral("[server]\nport = 8080\n\n[mcp]\n  tool_profile = \"personal\"  # default\n[x]\n")
            << Profile::Full << QStringLiteral("[server]\nport = 8080\n\n[mcp]\ntool_profile = \"full\"\n[x]\n")
            << olvane::test::json(R"({"tool_profile":"full"})");
        QTest::newRow("no file") << QString() << Profile::Personal << QStringLiteral("\n[mcp]\ntool_profile = \"personal\"")
                                 << olvane::test::json(R"({"tool_profile":"personal"})");
    }
    void write()
    {
        QFETCH(QString, before);
        QFETCH(Profile, profile);
        QFETCH(QString, after);
        QFETCH(QJsonObject, mcp);
        olvane::test::checkSaveAndRead(
            before, [&](const QString &path) { return McpProfileConfigPatcher::write(profile, path); }, readBack, profile,
            after, QStringLiteral("mcp"), mcp);
    }
};

QTEST_GUILESS_MAIN(McpProfileConfigTest)
#include "tst_mcpprofileconfig.moc"
