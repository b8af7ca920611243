#include "pages/PageFakes.h"

#include "pages/memories/NewMemorySheet.h"
#include "ui/AsyncButton.h"
#include "ui/Modal.h"
#include "ui/UiResources.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <QtTest>

using namespace olvane;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::NewMemorySheet;
using test::HttpResponse;

namespace {

QAbstractButton *buttonNamed(QWidget *root, const QString &text)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(root) && button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

class NewMemorySheetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ui::initResources(); }
    void init() { m_rig = std::make_unique<pagetest::PageRig>(); }
    void cleanup()
    {
        ui::ZELModalCenter::shared().setItems({});
        pagetest::settle();
        m_rig.reset();
    }

    void tags_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("tags");
        QTest::newRow("blanks, doubled commas, duplicates") << u"a, ,b,,a"_s << QStringList{u"a"_s, u"b"_s, u"a"_s};
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("blanks only") << u" , \t ,"_s << QStringList();
        QTest::newRow("inner blank kept") << u"  project x ,\tdeep work"_s << QStringList{u"project x"_s, u"deep work"_s};
        QTest::newRow("case kept") << u"Work,work"_s << QStringList{u"Work"_s, u"work"_s};
    }
    void tags()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, tags);
        QCOMPARE(pages::parseTagList(input), tags);
    }

    void saveSendsTheRecord()
    {
        m_rig->peer->route("POST", "/v1/memories", HttpResponse::json("{}"));
        bool dismissed = false;
        auto *sheet = new NewMemorySheet(m_rig->env());
        const QUuid id = ui::pushModalPanel(sheet, 520, std::nullopt, [&dismissed] { dismissed = true; });
        Q_UNUSED(id);
        sheet->show();
        QAbstractButton *save = buttonNamed(sheet, u"Save Memory"_s);
        QVERIFY(save);
        QVERIFY(!save->isEnabled());
        sheet->contentEditor()->setPlainText(u"  \n \t"_s);
        QVERIFY2(!save->isEnabled(), "blanks and line breaks cannot be saved");

        sheet->contentEditor()->setPlainText(u"  first line\nsecond line\n"_s);
        QVERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(dismissed);
        QCOMPARE(m_rig->peer->requests("POST", "/v1/memories").size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(m_rig->peer->requests("POST", "/v1/memories").first().body).object();
        QCOMPARE(body, (QJsonObject{{u"content"_s, u"first line\nsecond line"_s},
                                    {u"memory_type"_s, u"semantic"_s},
                                    {u"space"_s, u"user"_s},
                                    {u"tags"_s, QJsonArray()},
                                    {u"evergreen"_s, false}}));
    }

    void choicesAreSent()
    {
        m_rig->peer->route("POST", "/v1/memories", HttpResponse::json("{}"));
        NewMemorySheet sheet(m_rig->env());
        sheet.show();
        sheet.contentEditor()->setPlainText(u"Deploys need two approvals."_s);
        QTest::keyClicks(sheet.tagsField(), u"a, ,b,,a"_s);
        sheet.setMemoryType(u"procedural"_s);
        sheet.setSpace(u"org"_s);
        sheet.setEvergreen(true);
        QTest::mouseClick(buttonNamed(&sheet, u"Save Memory"_s), Qt::LeftButton);
        QTRY_COMPARE(m_rig->peer->requests("POST", "/v1/memories").size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(m_rig->peer->requests("POST", "/v1/memories").first().body).object();
        QCOMPARE(body.value(u"memory_type"_s).toString(), u"procedural"_s);
        QCOMPARE(body.value(u"space"_s).toString(), u"org"_s);
        QCOMPARE(body.value(u"evergreen"_s).toBool(), true);
        QCOMPARE(body.value(u"tags"_s).toArray(), (QJsonArray{u"a"_s, u"b"_s, u"a"_s}));
    }

    void rejectedKeepsEveryInput()
    {
        m_rig->peer->route("POST", "/v1/memories", HttpResponse::text("content too long", 422));
        NewMemorySheet sheet(m_rig->env());
        sheet.show();
        sheet.contentEditor()->setPlainText(u"Something to keep"_s);
        QTest::keyClicks(sheet.tagsField(), u"keep, me"_s);
        auto *save = qobject_cast<ui::AsyncButton *>(buttonNamed(&sheet, u"Save Memory"_s));
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(save->isShowingError());
        QCOMPARE(save->errorMessage(), std::optional<QString>(u"HTTP 422: content too long"_s));
        QVERIFY2(m_rig->actions->notifications.isEmpty(), "the sheet showed it");
        QCOMPARE(sheet.contentEditor()->toPlainText(), u"Something to keep"_s);
        QCOMPARE(sheet.tagsField()->text(), u"keep, me"_s);
        QVERIFY(save->isEnabled());
    }

    void cancelSendsNothing()
    {
        bool dismissed = false;
        auto *sheet = new NewMemorySheet(m_rig->env());
        ui::pushModalPanel(sheet, 520, std::nullopt, [&dismissed] { dismissed = true; });
        sheet->contentEditor()->setPlainText(u"draft"_s);
        QTest::mouseClick(buttonNamed(sheet, u"Cancel"_s), Qt::LeftButton);
        QVERIFY(dismissed);
        QCOMPARE(m_rig->peer->requestCount(), 0);
    }

    // A save finishes when its sheet is closed, a failure nobody sees then goes to the tray, and
    // another sheet waits for it.
    void closedSheetStillSaves()
    {
        m_rig->peer->route("POST", "/v1/memories", HttpResponse::text("engine busy", 503).after(150ms));
        auto *sheet = new NewMemorySheet(m_rig->env());
        sheet->contentEditor()->setPlainText(u"Remember the milk"_s);
        QTest::mouseClick(buttonNamed(sheet, u"Save Memory"_s), Qt::LeftButton);
        delete sheet;

        NewMemorySheet other(m_rig->env());
        other.contentEditor()->setPlainText(u"Something else"_s);
        QVERIFY(!buttonNamed(&other, u"Save Memory"_s)->isEnabled());
        QTRY_VERIFY(m_rig->actions->isIdle());
        QCOMPARE(m_rig->actions->notifications, QStringList{u"Could not save the new memory: HTTP 503: engine busy"_s});
        QVERIFY(buttonNamed(&other, u"Save Memory"_s)->isEnabled());
        QCOMPARE(m_rig->peer->requests("POST", "/v1/memories").size(), 1);
    }

private:
    std::unique_ptr<pagetest::PageRig> m_rig;
};

QTEST_MAIN(NewMemorySheetTest)
#include "tst_newmemorysheet.moc"
