/*
 * Checks how ProxyConfigPatcher reads the [proxy] table into ProxySettings and merges settings
 * back into a file. It uses the same row shapes as the other config tests: read rows give a text
 * and the expected settings, built with with<> from the defaults. Write rows give the text before,
 * the settings and the exact text after, plus asToml as the JSON the proxy table must hold after
 * writing. block supplies the expected written table, so rows only state what differs from the
 * defaults.
 */
#include "ConfigFixture.h"

#include "engine/config/ProxyConfigPatcher.h"

#include <QTest>

using namespace olvane::engine;
using olvane::test::ConfigFixture;
using olvane::test::with;

namespace {

QJsonObject asToml(const ProxySettings &s)
{
    return {{QStringLiteral("enabled"), s.enabled},
            {QStringLiteral("backend_url"), s.backendURL},
            {QStringLiteral("backend_api_key"), s.backendApiKey},
            {QStringLiteral("auto_save_memories"), s.autoSaveMemories},
            {QStringLiteral("auto_save_importance_threshold"), s.autoSaveImportanceThreshold},
            {QStringLiteral("inject_format"), s.injectFormat},
            {QStringLiteral("provider"), s.provider},
            {QStringLiteral("request_timeout_secs"), s.requestTimeoutSecs},
            {QStringLiteral("max_retries"), s.maxRetries}};
}

// The full [proxy] table in the order the writer uses, with the other seven keys at their
// defaults. enabled and the threshold are passed as text so rows can show exactly how they are
// written.
QString block(const char *enabled, const char *threshold)
{
    return QStringLiteral("[proxy]\nenabled = %1\nbackend_url = \"http://127.0.0.1:11434/v1\"\nbackend_api_key = \"\"\n"
                          "auto_save_memories = true\nauto_save_importance_threshold = %2\ninject_format = \"xml\"\n"
                          "provider = \"auto\"\nrequest_timeout_secs = 60\nmax_retries = 2\n")
        .arg(QLatin1String(enabled), QLatin1String(threshold));
}

} // namespace

class ProxyConfigTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readCurrent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<ProxySettings>("expected");
        QTest::newRow("no file") << QString() << ProxySettings();
        QTest::newRow("default configuration has no table") << olvane::test::defaultTemplate() << ProxySettings();
        // The quoted true still counts as true, while yes sets auto_save_memories to false instead
        // of leaving its default of true.
        QTest::newRow("flags are true only for true")
            << QStringLiteral("[proxy]\nenabled = \"true\"\nauto_save_memories = yes\n")
            << with<ProxySettings>([](ProxySettings &s) {
                   s.enabled = true;
                   s.autoSaveMemories = false;
               });
        // A decimal comma, a unit suffix and an empty value are all rejected, leaving the
        // defaults.
        QTest::newRow("numbers that do not convert")
            << QStringLiteral("[proxy]\nauto_save_importance_threshold = 0,7\nrequest_timeout_secs = 30s\nmax_retries =\n")
            << ProxySettings();
        // Exponent notation, a zero timeout and a quoted integer are all accepted.
        QTest::newRow("numbers that convert")
            << QStringLiteral("[proxy]\nauto_save_importance_threshold = 1.5e-1\nrequest_timeout_secs = 0\nmax_retries = \"5\"\n")
            << with<ProxySettings>([](ProxySettings &s) {
                   s.autoSaveImportanceThreshold = 0.15;
                   s.requestTimeoutSecs = 0;
                   s.maxRetries = 5;
               });
    }
    void readCurrent()
    {
        QFETCH(QString, text);
        QFETCH(ProxySettings, expected);
        olvane::test::checkReadCurrent<ProxyConfigPatcher>(text, expected);
    }

    void writeMerged_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<ProxySettings>("settings");
        QTest::addColumn<QString>("after");
        const QString tmpl = olvane::test::defaultTemplate();
        QTest::newRow("appended to the default configuration")
            << tmpl << ProxySettings() << tmpl + QStringLiteral("\n\n") + block("false", "0.5");
        // The old table is replaced by the full block. The blank line and the gateway comment
        // before [lifecycle] give way to a single blank line.
        QTest::newRow("table holding only the switch, threshold 0.7")
            << QStringLiteral("[proxy]\nenabled = true\n\n# gateway\n[lifecycle]\nprotect_evergreen = true\n")
            << with<ProxySettings>([](ProxySettings &s) {
                   s.enabled = true;
                   s.autoSaveImportanceThreshold = 0.7;
               })
            << block("true", "0.7") + QStringLiteral("\n[lifecycle]\nprotect_evergreen = true\n");
        // A threshold of 1 keeps its decimal point as 1.0, the negative retry count is written as
        // it is, and the quote and backslash in the key are escaped.
        QTest::newRow("threshold of one, negative retries, escaped key")
            << QStringLiteral("[proxy]\n")
            << with<ProxySettings>([](ProxySettings &s) {
                   s.autoSaveImportanceThreshold = 1;
                   s.maxRetries = -1;
                   s.backendApiKey = QStringLiteral("k\"\\");
               })
            << block("false", "1.0")
                   .replace(QStringLiteral("max_retries = 2"), QStringLiteral("max_retries = -1"))
                   .replace(QStringLiteral("backend_api_key = \"\""), QStringLiteral("backend_api_key = \"k\\\"\\\\\""));
    }
    void writeMerged()
    {
        QFETCH(QString, before);
        QFETCH(ProxySettings, settings);
        QFETCH(QString, after);
        olvane::test::checkWriteMerged<ProxyConfigPatcher>(before, settings, after,
                                                              QStringLiteral("proxy"), asToml(settings));
    }
};

QTEST_GUILESS_MAIN(ProxyConfigTest)
#include "tst_proxyconfig.moc"
