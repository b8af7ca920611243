/*
 * Checks reading and writing of the retrieval tuning. Tuning holds six doubles in the order
 * mmr_lambda, frequency, recency, centrality, task_impact, confirmations; mmr_lambda lives in
 * [retrieval] and the other five in [retrieval.weights]. Read rows go to checkRead and write rows
 * to checkSaveAndRead, which also compares the [retrieval] table as JSON; both read through
 * readBack. writeFailures covers a write that is refused and one that cannot read its file. The
 * last test drives patchKey, which sets one typed key in a named table of a text and returns the
 * patched text with an ok flag.
 */
#include "ConfigFixture.h"

#include "engine/config/RetrievalConfigPatcher.h"

#include <QTest>

using namespace olvane::engine;
using olvane::test::ConfigFixture;
using olvane::test::with;
using Tuning = RetrievalConfigPatcher::Tuning;

namespace {

const auto readBack = [](const QString &path) { return RetrievalConfigPatcher::readCurrent(path); };

// The six values written in the default configuration, in Tuning's field order.
Tuning templateTuning()
{
    return {0.6, 0.25, 0.30, 0.15, 0.20, 0.10};
}

} // namespace

class RetrievalConfigTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readCurrent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Tuning>("expected");
        QTest::newRow("no file") << QString() << Tuning();
        QTest::newRow("default configuration") << olvane::test::defaultTemplate() << templateTuning();
        QTest::newRow("comment after the value, commented-out line")
            << QStringLiteral("[retrieval]\n  mmr_lambda = 0.6   # tuned\n# mmr_lambda = 0.9\n")
            << with<Tuning>([](Tuning &t) { t.mmrLambda = 0.6; });
        // Keys before any header, keys under the other table, and keys under [Retrieval] with a
        // capital are all ignored, so the header must match exactly.
        QTest::newRow("keys in the wrong table or before any header")
            << QStringLiteral("frequency = 0.9\n[retrieval.weights]\nmmr_lambda = 0.1\n[retrieval]\nfrequency = 0.9\n"
                              "[Retrieval]\nmmr_lambda = 0.2\n")
            << Tuning();
        // A quoted number is not read here, so the default remains.
        QTest::newRow("quoted number is not read") << QStringLiteral("[retrieval]\nmmr_lambda = \"0.6\"\n") << Tuning();
        // The second recency line overrides the first. In the repeated weights table the bad
        // centrality is skipped, so 0.9 stays.
        QTest::newRow("later line wins; a bad later value keeps the earlier one")
            << QStringLiteral("[retrieval.weights]\nrecency=0.4\nrecency = 0.5\ncentrality = 0.9\n[retrieval]\n"
                              "[retrieval.weights]\ncentrality = x\n")
            << with<Tuning>([](Tuning &t) {
                   t.recency = 0.5;
                   t.centrality = 0.9;
               });
        // Spaces inside the brackets and around the dot are tolerated.
        QTest::newRow("crlf, spaced and commented header")
            << QStringLiteral("[ retrieval . weights ] # w\r\ntask_impact = 0.5\r\n")
            << with<Tuning>([](Tuning &t) { t.taskImpact = 0.5; });
    }
    void readCurrent()
    {
        QFETCH(QString, text);
        QFETCH(Tuning, expected);
        olvane::test::checkRead(text, readBack, expected);
    }

    void write_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<Tuning>("tuning");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QJsonObject>("retrieval");
        const QString tmpl = olvane::test::defaultTemplate();
        // With no file, each weight line goes directly below its header, so the weights end up in
        // reverse field order. mmr_lambda is written with two decimals, as 0.70.
        QTest::newRow("no file: weights inserted under their header one by one")
            << QString() << Tuning()
            << QStringLiteral("\n[retrieval]\nmmr_lambda = 0.70\n\n[retrieval.weights]\nconfirmations = 0.15\n"
                              "task_impact = 0.20\ncentrality = 0.20\nrecency = 0.30\nfrequency = 0.15\n")
            << olvane::test::json(R"({"mmr_lambda":0.7,"weights":{"confirmations":0.15,"task_impact":0.2,
                                     "centrality":0.2,"recency":0.3,"frequency":0.15}})");
        // Each existing line is replaced where it stands, and other keys such as top_k stay. 0.5
        // is written as 0.50.
        QTest::newRow("default configuration: six lines replaced in place")
            << tmpl << Tuning{0.5, 0.1, 0.2, 0.3, 0.25, 0.15}
            << QString(tmpl)
                   .replace(QStringLiteral("mmr_lambda = 0.6"), QStringLiteral("mmr_lambda = 0.50"))
                   .replace(QStringLiteral("frequency = 0.25\nrecency = 0.30\ncentrality = 0.15\ntask_impact = 0.20\n"
                                           "confirmations = 0.10"),
                            QStringLiteral("frequency = 0.10\nrecency = 0.20\ncentrality = 0.30\ntask_impact = 0.25\n"
                                           "confirmations = 0.15"))
            << olvane::test::json(R"({"top_k":10,"mmr_lambda":0.5,"weights":{"frequency":0.1,"recency":0.2,
                                     "centrality":0.3,"task_impact":0.25,"confirmations":0.15}})");
        // The replaced line loses its indentation and comment, while the header comment and the
        // commented-out line stay. CRLF is kept, and unchanged values are rewritten with two
        // decimals, so 0.3 becomes 0.30.
        QTest::newRow("comment dropped with the old value, other lines kept, crlf")
            << QStringLiteral("[retrieval] # tuning\r\n  mmr_lambda = 0.6   # tuned\r\n# mmr_lambda = 0.9\r\n"
                              "[retrieval.weights]\r\nfrequency = 0.25\r\nrecency = 0.3\r\ncentrality = 0.15\r\n"
                              "task_impact = 0.2\r\nconfirmations = 0.1\r\n")
            << Tuning{0.33, 0.25, 0.3, 0.15, 0.2, 0.1}
            << QStringLiteral("[retrieval] # tuning\r\nmmr_lambda = 0.33\r\n# mmr_lambda = 0.9\r\n"
                              "[retrieval.weights]\r\nfrequency = 0.25\r\nrecency = 0.30\r\ncentrality = 0.15\r\n"
                              "task_impact = 0.20\r\nconfirmations = 0.10\r\n")
            << olvane::test::json(R"({"mmr_lambda":0.33,"weights":{"frequency":0.25,"recency":0.3,
                                     "centrality":0.15,"task_impact":0.2,"confirmations":0.1}})");
    }
    void write()
    {
        QFETCH(QString, before);
        QFETCH(Tuning, tuning);
        QFETCH(QString, after);
        QFETCH(QJsonObject, retrieval);
        olvane::test::checkSaveAndRead(
            before, [&](const QString &path) { return RetrievalConfigPatcher::write(tuning, path); }, readBack, tuning,
            after, QStringLiteral("retrieval"), retrieval);
    }

    void writeFailures()
    {
        // A table written inline is not patched: the result is non-empty and names the [retrieval]
        // table, and the file is left unchanged.
        ConfigFixture inline_;
        const QString text = QStringLiteral("retrieval = { mmr_lambda = 0.6 }\n");
        inline_.write(text);
        const SaveResult refused = RetrievalConfigPatcher::write(Tuning(), inline_.path());
        QVERIFY(refused);
        QCOMPARE(refused->table(), QStringLiteral("[retrieval]"));
        QCOMPARE(inline_.text(), text);

        ConfigFixture binary;
        // A byte that is not valid UTF-8 makes write report Cannot read with the path, and
        // readCurrent returns the defaults.
        binary.writeBytes("[retrieval]\n\xff\n");
        QCOMPARE(RetrievalConfigPatcher::write(Tuning(), binary.path())->description(),
                 QStringLiteral("Cannot read ") + binary.path());
        QCOMPARE(RetrievalConfigPatcher::readCurrent(binary.path()), Tuning());
    }

    void patchKeyWritesTypedValues()
    {
        const QString text = QStringLiteral("[local_llm]\nenabled = false\n");
        // TomlValue is built implicitly from a bool, a string, an int and a double, one per case.
        const struct {
            const char *key;
            TomlValue value;
            const char *after;
        } cases[] = {
            {"enabled", true, "[local_llm]\nenabled = true\n"},
            {"model_path", QStringLiteral("C:\\m \"q\".gguf"),
             "[local_llm]\nmodel_path = \"C:\\\\m \\\"q\\\".gguf\"\nenabled = false\n"},
            {"threads", 8, "[local_llm]\nthreads = 8\nenabled = false\n"},
            {"temperature", 0.5, "[local_llm]\ntemperature = 0.5\nenabled = false\n"},
        };
        for (const auto &c : cases) {
            const PatchedText patched = RetrievalConfigPatcher::patchKey(text, QStringLiteral("[local_llm]"),
                                                                         QLatin1String(c.key), c.value);
            QVERIFY(patched.ok());
            QCOMPARE(patched.text, QString::fromUtf8(c.after));
            // Each patched text must also parse as TOML with the key inside the local_llm table.
            QVERIFY(olvane::test::parseToml(patched.text).value(QStringLiteral("local_llm")).toObject().contains(QLatin1String(c.key)));
        }
        // A value holding a quote, a backslash, a line break and a bracketed name must read back
        // as the same single string, not start a new table.
        const PatchedText model = RetrievalConfigPatcher::patchKey(text, QStringLiteral("[local_llm]"),
                                                                   QStringLiteral("model_path"), QStringLiteral("a\"\\\n[x]"));
        QCOMPARE(olvane::test::parseToml(model.text).value(QStringLiteral("local_llm")).toObject()
                     .value(QStringLiteral("model_path")).toString(),
                 QStringLiteral("a\"\\\n[x]"));
        // A key containing a space is refused.
        QVERIFY(!RetrievalConfigPatcher::patchKey(text, QStringLiteral("[local_llm]"), QStringLiteral("a b"), 1).ok());
    }
};

QTEST_GUILESS_MAIN(RetrievalConfigTest)
#include "tst_retrievalconfig.moc"
