// Packs of hundreds of megabytes move between the engine and the disk without being held in
// memory: a 300 MB export and a 300 MB import, with the process's resident memory watched.

#include "pages/PageFakes.h"
#include "pages/lifecycle/LifecycleFixtures.h"
#include "pages/lifecycle/LifecycleState.h"
#include "support/ResidentMemory.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

using namespace olvane;
using namespace olvane::lifecycletest;
using namespace Qt::Literals::StringLiterals;
using pages::LifecycleState;
using test::HttpRequest;
using test::HttpResponse;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed memory aside (256 MB by default) before reusing it, which would
// count as growth here; a small quarantine still catches a use after free.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16";
}
#endif

namespace {

constexpr qint64 packBytes = qint64(300) * 1000 * 1000;
constexpr qint64 allowedGrowthKb = 64 * 1024;

QByteArray fileSha256(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

} // namespace

class LargePacksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_rig = std::make_unique<pagetest::PageRig>();
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }
    void cleanup()
    {
        pagetest::settle();
        m_rig.reset();
        m_folder.reset();
    }

    // The file holds exactly what the engine sent, memory stays flat, and the pack line counts the
    // megabytes as they arrive.
    void exportOf300Megabytes()
    {
        const auto sent = std::make_shared<QCryptographicHash>(QCryptographicHash::Sha256);
        qint64 memories = 0;
        m_rig->peer->route("POST", "/v1/packs/export", [sent, &memories](const HttpRequest &) {
            auto pack = std::make_shared<GeneratedPack>(packBytes);
            memories = pack->memories();
            return HttpResponse::streamed(pack->size(), [pack, sent] {
                const QByteArray piece = pack->next();
                sent->addData(piece);
                return piece;
            });
        });
        const QString path = m_folder->filePath(u"store.contextpack.json"_s);
        LifecycleState state(m_rig->env());
        state.setProgressDelay(std::chrono::milliseconds(0));
        state.setSaveFileChooser([path](const QString &) -> QCoro::Task<std::optional<QString>> { co_return path; });
        QStringList lines;
        connect(&state, &LifecycleState::changed, this, [&] {
            if (const auto line = state.packLine(); line && (lines.isEmpty() || lines.last() != *line))
                lines.append(*line);
        });

        const qint64 before = test::restartResidentPeak();
        test::waitForTask(state.exportPack());
        const qint64 growth = test::residentGrowthKb(before);

        QVERIFY2(growth < allowedGrowthKb, qPrintable(u"resident memory grew by %1 kB"_s.arg(growth)));
        QCOMPARE(QFileInfo(path).size(), GeneratedPack(packBytes).size());
        QCOMPARE(fileSha256(path), sent->result());
        QCOMPARE(state.exportStatus(), std::optional<QString>(u"Pack 2.0.0\u2026 \u00b7 %1 memories, 0 blocks"_s.arg(memories)));
        const QRegularExpression counting(u"^Exporting pack\u2026 \\d+\\.\\d MB of 286\\.1 MB$"_s);
        QVERIFY2(!lines.filter(counting).isEmpty(), qPrintable(lines.join(u" | "_s)));
    }

    // An answer that breaks off part-way leaves no file, not even a partial one, and says why.
    void exportBrokenOffLeavesNoFile()
    {
        m_rig->peer->route("POST", "/v1/packs/export", [](const HttpRequest &) {
            auto pack = std::make_shared<GeneratedPack>(packBytes);
            HttpResponse answer = HttpResponse::streamed(pack->size(), [pack] { return pack->next(); });
            // Well into the file, which by then holds megabytes that must go again.
            answer.dropAfter = 32 * 1000 * 1000;
            return answer;
        });
        LifecycleState state(m_rig->env());
        const QString path = m_folder->filePath(u"store.contextpack.json"_s);
        state.setSaveFileChooser([path](const QString &) -> QCoro::Task<std::optional<QString>> { co_return path; });
        QCOMPARE(thrownText(state.exportPack()), u"The connection to the server was lost."_s);
        QVERIFY(QDir(m_folder->path()).isEmpty());
        QVERIFY(!state.exportStatus());
    }

    // The engine receives the file byte for byte (its byte order mark left out), read from disk
    // as it is sent; memory stays flat and the pack line counts what went out.
    void importOf300Megabytes()
    {
        const QString path = m_folder->filePath(u"store.contextpack.json"_s);
        const QByteArray head = "{\"mode\":\"merge\",\"confirm\":false,\"pack\":";
        QCryptographicHash expected(QCryptographicHash::Sha256);
        expected.addData(head);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\xEF\xBB\xBF");
            GeneratedPack pack(packBytes);
            for (QByteArray piece = pack.next(); !piece.isEmpty(); piece = pack.next()) {
                QCOMPARE(file.write(piece), piece.size());
                expected.addData(piece);
            }
        }
        expected.addData("}");
        m_rig->peer->digestBodies("POST", "/v1/import");
        m_rig->peer->route("POST", "/v1/import", HttpResponse::json(R"({"mode":"merge","pack_name":"olvane","pack_version":"2",
            "memories":{"inserted":292000,"skipped_duplicate":0,"remapped":0,"deleted":0},
            "blocks":{"inserted":0,"updated":0,"skipped":0},"entities":{"inserted":0,"updated":0,"skipped":0},
            "relations":{"inserted":0,"updated":0,"skipped":0},"embeddings":{"inserted":0,"updated":0,"skipped":0}})"));
        serveState(*m_rig->peer, u"generated"_s, {});
        LifecycleState state(m_rig->env());
        state.setProgressDelay(std::chrono::milliseconds(0));
        state.setOpenFileChooser([path]() -> QCoro::Task<std::optional<QString>> { co_return path; });
        QStringList lines;
        connect(&state, &LifecycleState::changed, this, [&] {
            if (const auto line = state.packLine(); line && (lines.isEmpty() || lines.last() != *line))
                lines.append(*line);
        });

        const qint64 before = test::restartResidentPeak();
        test::waitForTask(state.importPack());
        const qint64 growth = test::residentGrowthKb(before);

        QVERIFY2(growth < allowedGrowthKb, qPrintable(u"resident memory grew by %1 kB"_s.arg(growth)));
        const QList<HttpRequest> imports = m_rig->peer->requests("POST", "/v1/import");
        QCOMPARE(imports.size(), 1);
        QCOMPARE(imports.first().digestedSize, head.size() + QFileInfo(path).size() - 3 + 1);
        QCOMPARE(imports.first().digest, expected.result());
        QCOMPARE(state.exportStatus(), std::optional<QString>(u"Imported 292000 memories \u00b7 0 blocks"_s));
        const QRegularExpression counting(u"^Importing\u2026 \\d+\\.\\d MB of 286\\.1 MB$"_s);
        QVERIFY2(!lines.filter(counting).isEmpty(), qPrintable(lines.join(u" | "_s)));
    }

private:
    std::unique_ptr<pagetest::PageRig> m_rig;
    std::unique_ptr<QTemporaryDir> m_folder;
};

QTEST_MAIN(LargePacksTest)
#include "tst_largepacks.moc"
