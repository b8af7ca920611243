/*
 * Checks how OAuthConfigPatcher reads the [oauth] table into OAuthSettings and merges settings
 * back into an existing file. Read rows pair a file text with the expected settings. Write rows
 * give the text before, the settings and the exact text after, plus asToml of the settings as the
 * JSON the oauth table should hold. Rows build their settings with with<>, which changes a
 * default-constructed value through a lambda. The last test reads, changes and writes a file, and
 * checks that keys the caller never touched come back unchanged.
 */
#include "ConfigFixture.h"

#include "engine/config/OAuthConfigPatcher.h"

#include <QTest>

using namespace olvane::engine;
using olvane::test::ConfigFixture;
using olvane::test::with;

namespace {

// The six keys and values the written [oauth] table is expected to hold, passed as JSON to
// checkWriteMerged.
QJsonObject asToml(const OAuthSettings &s)
{
    return {{QStringLiteral("enabled"), s.enabled},
            {QStringLiteral("issuer"), s.issuer},
            {QStringLiteral("access_token_ttl_secs"), s.accessTokenTtlSecs},
            {QStringLiteral("code_ttl_secs"), s.codeTtlSecs},
            {QStringLiteral("signing_key_seed_base64"), s.signingKeySeedBase64},
            {QStringLiteral("consent_url"), s.consentUrl}};
}

} // namespace

class OAuthConfigTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readCurrent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OAuthSettings>("expected");
        QTest::newRow("no file") << QString() << OAuthSettings();
        QTest::newRow("no table") << olvane::test::defaultTemplate() << OAuthSettings();
        QTest::newRow("only the switch") << QStringLiteral("[oauth]\nenabled = true\n")
                                         << with<OAuthSettings>([](OAuthSettings &s) { s.enabled = true; });
        // A quoted number still reads as an integer, and a negative lifetime is kept as it is.
        QTest::newRow("quoted lifetime, negative lifetime")
            << QStringLiteral("[oauth]\naccess_token_ttl_secs = \"7200\"\ncode_ttl_secs = -1\n")
            << with<OAuthSettings>([](OAuthSettings &s) {
                   s.accessTokenTtlSecs = 7200;
                   s.codeTtlSecs = -1;
               });
        // A 1 is not a boolean, and 2h and 600.0 are not integers, so each key keeps its default.
        QTest::newRow("values that do not convert")
            << QStringLiteral("[oauth]\nenabled = 1\naccess_token_ttl_secs = 2h\ncode_ttl_secs = 600.0\n") << OAuthSettings();
        // The enabled line under [oauth.extra] and the commented one are both ignored. The padded
        // header still counts, the comment after issuer is dropped, and the empty consent_url
        // leaves the default.
        QTest::newRow("comments and spacing")
            << QStringLiteral("[oauth.extra]\nenabled = true\n  [oauth]  \nissuer=\"https://m.example\"   # public\n"
                              "# enabled = true\nconsent_url =\n")
            << with<OAuthSettings>([](OAuthSettings &s) { s.issuer = QStringLiteral("https://m.example"); });
    }
    void readCurrent()
    {
        QFETCH(QString, text);
        QFETCH(OAuthSettings, expected);
        olvane::test::checkReadCurrent<OAuthConfigPatcher>(text, expected);
    }

    void writeMerged_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<OAuthSettings>("settings");
        QTest::addColumn<QString>("after");
        // The table is rewritten with all six keys, with defaults filled in. A blank line now
        // separates it from [oauth.extra], which stays.
        QTest::newRow("only the switch: all six keys written")
            << QStringLiteral("[oauth]\nenabled = true\n[oauth.extra]\nx = 1\n")
            << with<OAuthSettings>([](OAuthSettings &s) {
                   s.enabled = true;
                   s.codeTtlSecs = -1;
               })
            << QStringLiteral("[oauth]\nenabled = true\nissuer = \"\"\naccess_token_ttl_secs = 3600\ncode_ttl_secs = -1\n"
                              "signing_key_seed_base64 = \"\"\nconsent_url = \"\"\n\n[oauth.extra]\nx = 1\n");
        // With no [oauth] table, one is appended after a blank line. Quotes and backslashes are
        // escaped, and the line break is written as \n.
        QTest::newRow("values with quotes and a line break")
            << QStringLiteral("[server]\nport = 8080\n")
            << with<OAuthSettings>([](OAuthSettings &s) {
                   s.issuer = QStringLiteral("https://x.example/\"a\"");
                   s.consentUrl = QStringLiteral("line\nbreak\\");
               })
            << QStringLiteral("[server]\nport = 8080\n\n[oauth]\nenabled = false\nissuer = \"https://x.example/\\\"a\\\"\"\n"
                              "access_token_ttl_secs = 3600\ncode_ttl_secs = 600\nsigning_key_seed_base64 = \"\"\n"
                              "consent_url = \"line\\nbreak\\\\\"\n");
    }
    void writeMerged()
    {
        QFETCH(QString, before);
        QFETCH(OAuthSettings, settings);
        QFETCH(QString, after);
        olvane::test::checkWriteMerged<OAuthConfigPatcher>(before, settings, after,
                                                              QStringLiteral("oauth"), asToml(settings));
    }

    void readModifyWriteKeepsTheSeed()
    {
        ConfigFixture file;
        file.write(QStringLiteral("[oauth]\nenabled = false\nsigning_key_seed_base64 = \"c2VlZA==\"\nconsent_url = \"https://c\"\n"));
        OAuthSettings settings = OAuthConfigPatcher::readCurrent(file.path());
        settings.enabled = true;
        settings.issuer = QStringLiteral("https://m.example");
        // An empty result means the write succeeded. The seed and consent URL survive because they
        // were read into settings and written back along with the changes.
        QVERIFY(!OAuthConfigPatcher::writeMerged(settings, file.path()));
        const OAuthSettings read = OAuthConfigPatcher::readCurrent(file.path());
        QCOMPARE(read, settings);
        QCOMPARE(read.signingKeySeedBase64, QStringLiteral("c2VlZA=="));
        QCOMPARE(read.consentUrl, QStringLiteral("https://c"));
    }
};

QTEST_GUILESS_MAIN(OAuthConfigTest)
#include "tst_oauthconfig.moc"
