/*
 * Data-driven tests for reading and writing the [embeddings] table of the configuration through
 * EmbedderConfigPatcher. Each readCurrent row pairs configuration text with the settings it must
 * yield. Each writeMerged row pairs the text before, the settings to store and the exact text
 * expected after. Both slots hand their row to the shared fixture checks. writeMerged also passes
 * the table name and the settings as key/value pairs.
 */
#include "ConfigFixture.h"

#include "engine/config/EmbedderConfigPatcher.h"

#include <QTest>

using namespace olvane::engine;
using olvane::test::ConfigFixture;
using olvane::test::with;

namespace {

// Maps every EmbedderSettings field to its TOML key under [embeddings], keeping empty strings as
// values. writeMerged hands this object to checkWriteMerged next to the table name.
QJsonObject asToml(const EmbedderSettings &s)
{
    return {{QStringLiteral("backend"), s.backend},
            {QStringLiteral("openai_api_key"), s.openaiApiKey},
            {QStringLiteral("openai_base_url"), s.openaiBaseURL},
            {QStringLiteral("openai_model"), s.openaiModel},
            {QStringLiteral("fastembed_model"), s.fastembedModel},
            {QStringLiteral("ollama_base_url"), s.ollamaBaseURL},
            {QStringLiteral("ollama_model"), s.ollamaModel}};
}

// The [embeddings] text expected when default settings are written: all seven keys in a fixed
// order, each line ending in a break. writeMerged rows build their expected text from it by string
// replacement.
const char *const defaultBlock = "[embeddings]\nbackend = \"fastembed\"\nopenai_api_key = \"\"\n"
                                 "openai_base_url = \"https://api.openai.com/v1\"\nopenai_model = \"text-embedding-3-small\"\n"
                                 "fastembed_model = \"BAAI/bge-small-en-v1.5\"\nollama_base_url = \"http://127.0.0.1:11434\"\n"
                                 "ollama_model = \"nomic-embed-text\"\n";

} // namespace

class EmbedderConfigTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readCurrent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<EmbedderSettings>("expected");
        // A null text stands for a missing file and must read as default settings.
        QTest::newRow("no file") << QString() << EmbedderSettings();
        QTest::newRow("default configuration") << olvane::test::defaultTemplate() << EmbedderSettings();
        // An empty quoted backend is read as empty, not replaced by the default. When ollama_model
        // appears twice, the second, single-quoted value is the one kept.
        QTest::newRow("empty backend stays empty, later key wins")
            << QStringLiteral("[embeddings]\nbackend = \"\"\nollama_model = \"a\"\nollama_model = 'b'\n")
            << with<EmbedderSettings>([](EmbedderSettings &s) {
                   s.backend.clear();
                   s.ollamaModel = QStringLiteral("b");
               });
        QTest::newRow("escaped key")
            << QStringLiteral("[embeddings]\nopenai_api_key = \"sk-\\\"x\\\\y#z\" # key\n")
            << with<EmbedderSettings>([](EmbedderSettings &s) { s.openaiApiKey = QStringLiteral("sk-\"x\\y#z"); });
    }
    void readCurrent()
    {
        QFETCH(QString, text);
        QFETCH(EmbedderSettings, expected);
        olvane::test::checkReadCurrent<EmbedderConfigPatcher>(text, expected);
    }

    void writeMerged_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<EmbedderSettings>("settings");
        QTest::addColumn<QString>("after");
        const QString block = QString::fromUtf8(defaultBlock);
        const QString tmpl = olvane::test::defaultTemplate();
        // Writing with no file yields one leading line break followed by the whole default block.
        QTest::newRow("no file") << QString() << EmbedderSettings() << QLatin1Char('\n') + block;
        // server_side_query_embedding is not a settings field, so writing replaces those template
        // lines with the full block. The tables around it stay byte for byte.
        QTest::newRow("default configuration: unknown key dropped, neighbours kept")
            << tmpl << EmbedderSettings()
            << QString(tmpl).replace(QStringLiteral("[embeddings]\nbackend = \"fastembed\"\nserver_side_query_embedding = false\n"),
                                     block);
        QTest::newRow("empty and escaped values")
            << QStringLiteral("[embeddings]\nbackend = \"\"\n")
            << with<EmbedderSettings>([](EmbedderSettings &s) {
                   s.backend.clear();
                   s.openaiApiKey = QStringLiteral("a\"b\\c\td");
               })
            << QString(block)
                   .replace(QStringLiteral("\"fastembed\""), QStringLiteral("\"\""))
                   .replace(QStringLiteral("openai_api_key = \"\""), QStringLiteral("openai_api_key = \"a\\\"b\\\\c\\td\""));
    }
    void writeMerged()
    {
        QFETCH(QString, before);
        QFETCH(EmbedderSettings, settings);
        QFETCH(QString, after);
        olvane::test::checkWriteMerged<EmbedderConfigPatcher>(before, settings, after,
                                                              QStringLiteral("embeddings"), asToml(settings));
    }
};

QTEST_GUILESS_MAIN(EmbedderConfigTest)
#include "tst_embedderconfig.moc"
