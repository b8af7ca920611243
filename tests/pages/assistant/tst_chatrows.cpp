// The pieces of a chat row: the reasoning split, the turn model's in-place updates, and what a
// row shows for each kind of turn.

#include "pages/ManualClock.h"
#include "pages/PageFakes.h"
#include "pages/ReadingChecks.h"
#include "pages/assistant/ChatReply.h"
#include "pages/assistant/ChatRow.h"
#include "pages/assistant/ChatTurnModel.h"
#include "pages/assistant/ConversationView.h"
#include "ui/ReadingText.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"

#include <QAbstractItemModelTester>
#include <QDesktopServices>
#include <QScrollArea>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>

// Rows of optional texts; no header of ours declares the type.
Q_DECLARE_METATYPE(std::optional<QString>)

using namespace olvane;
using model::ChatTurn;
using pages::ParsedReply;

namespace {

ChatTurn turn(const QString &role, const QString &content, bool streaming = false)
{
    ChatTurn made = ChatTurn::make(role, content);
    made.isStreaming = streaming;
    return made;
}

model::MemoryUnit memory(const QString &id, bool evergreen)
{
    model::MemoryUnit unit;
    unit.id = id;
    unit.content = QStringLiteral("about ") + id;
    unit.memoryType = QStringLiteral("fact");
    unit.evergreen = evergreen;
    return unit;
}

bool shown(const QWidget *widget)
{
    return widget->isVisibleTo(widget->window());
}

class LinkRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

class ChatRowsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ui::initResources(); }

    void parseThinking_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<std::optional<QString>>("thinking");
        QTest::addColumn<QString>("answer");
        QTest::newRow("no block: whole text, untrimmed") << QStringLiteral("  hi \n") << std::optional<QString>() << QStringLiteral("  hi \n");
        QTest::newRow("complete block") << QStringLiteral("<think>\n plan \n</think>\n\nAnswer.\n")
                                        << std::optional(QStringLiteral("plan")) << QStringLiteral("Answer.");
        QTest::newRow("unterminated block") << QStringLiteral("<think> still going") << std::optional(QStringLiteral("still going"))
                                            << QString();
        QTest::newRow("blank block") << QStringLiteral("<think> \n </think>ok") << std::optional<QString>() << QStringLiteral("ok");
        QTest::newRow("text before the tag is dropped") << QStringLiteral("lead<think>t</think>a") << std::optional(QStringLiteral("t"))
                                                        << QStringLiteral("a");
        QTest::newRow("a second block stays in the answer")
            << QStringLiteral("<think>1</think>a<think>2</think>b") << std::optional(QStringLiteral("1"))
            << QStringLiteral("a<think>2</think>b");
        QTest::newRow("tags are case-sensitive") << QStringLiteral("<THINK>x</THINK>") << std::optional<QString>()
                                                 << QStringLiteral("<THINK>x</THINK>");
    }

    void parseThinking()
    {
        QFETCH(QString, content);
        QFETCH(std::optional<QString>, thinking);
        QFETCH(QString, answer);
        QCOMPARE(pages::parseThinking(content), (ParsedReply{thinking, answer}));
    }

    void modelUpdatesChangedRowsOnly()
    {
        pages::ChatTurnModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        pages::ConversationView view(&model, [](const model::MemoryUnit &) {}, [](const QString &) {});
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        QList<ChatTurn> turns{turn(QStringLiteral("user"), QStringLiteral("q")), turn(QStringLiteral("assistant"), QString(), true)};
        model.setTurns(turns);
        QCOMPARE(view.rowCount(), 2);

        turns[1].sources = {memory(QStringLiteral("a"), false)};
        model.setTurns(turns);
        turns[1].content = QStringLiteral("reply");
        turns[1].isStreaming = false;
        model.setTurns(turns);
        QCOMPARE(changed.size(), 2);
        for (const auto &signal : changed)
            QCOMPARE(signal.at(0).toModelIndex().row(), 1);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(view.rowsBuilt(), 2);
        QCOMPARE(view.rowAt(1)->reply()->markdown(), QStringLiteral("reply"));

        // Another conversation replaces every row.
        model.setTurns({turn(QStringLiteral("user"), QStringLiteral("other"))});
        QCOMPARE(reset.size(), 1);
        QCOMPARE(view.rowCount(), 1);
        QCOMPARE(view.rowAt(0)->turn().content, QStringLiteral("other"));
    }

    void rowShowsWhatTheTurnHolds()
    {
        QList<model::MemoryUnit> pinned;
        QStringList copied;
        pagetest::ManualClock clock;
        pages::ChatRow row([&](const model::MemoryUnit &m) { pinned.append(m); }, [&](const QString &t) { copied.append(t); }, nullptr,
                           clock.scheduler());
        row.resize(600, 300);
        row.show();

        row.setTurn(turn(QStringLiteral("user"), QStringLiteral("**not markdown** <think>x</think>")));
        QVERIFY(shown(row.bubble()));
        QCOMPARE(row.bubble()->findChild<ui::ReadingText *>()->text(), QStringLiteral("**not markdown** <think>x</think>"));

        ChatTurn waiting = turn(QStringLiteral("assistant"), QString(), true);
        row.setTurn(waiting);
        QVERIFY(shown(row.indicator()));
        QVERIFY(!shown(row.copyButton()));
        QVERIFY(!shown(row.sources()));
        waiting.sources = {memory(QStringLiteral("only"), false)};
        row.setTurn(waiting);
        QVERIFY(shown(row.indicator()));
        QCOMPARE(row.sources()->headerText(), QStringLiteral("1 memory grounding this reply"));

        ChatTurn done = waiting;
        done.isStreaming = false;
        done.content = QStringLiteral("<think>hidden plan</think>**Yes**");
        done.memoryNote = QStringLiteral("Saved to memory permanently · “tea”");
        done.sources = {memory(QStringLiteral("e"), true), memory(QStringLiteral("p"), false)};
        for (int i = 0; i < 5; ++i)
            done.sources.append(memory(QStringLiteral("x%1").arg(i), false));
        row.setTurn(done);
        QVERIFY(!shown(row.indicator()));
        QVERIFY(shown(row.disclosure()));
        QVERIFY(!row.disclosure()->isExpanded());
        QCOMPARE(row.disclosure()->text(), QStringLiteral("hidden plan"));
        QVERIFY(shown(row.note()));
        QCOMPARE(row.noteText()->text(), *done.memoryNote);
        QCOMPARE(row.sources()->headerText(), QStringLiteral("7 memories grounding this reply"));
        QCOMPARE(row.sources()->findChildren<QWidget *>(QStringLiteral("sourceContent")).size(), pages::SourcesStrip::shownChips);
        QCOMPARE(row.sources()->findChildren<QWidget *>(QStringLiteral("evergreenMark")).size(), 1);
        const auto pins = row.sources()->findChildren<QWidget *>(QStringLiteral("pinButton"));
        QCOMPARE(pins.size(), 4);
        QTest::mouseClick(pins.first(), Qt::LeftButton);
        QCOMPARE(pinned.size(), 1);
        QCOMPARE(pinned.first().id, QStringLiteral("p"));

        QTest::mouseClick(row.disclosure()->toggle(), Qt::LeftButton);
        QVERIFY(row.disclosure()->isExpanded());

        // An unterminated block: no answer, yet a copy of everything with the tags.
        done.content = QStringLiteral("lead <think>still thinking");
        row.setTurn(done);
        QVERIFY(!shown(row.reply()));
        QVERIFY(shown(row.copyButton()));
        QTest::mouseClick(row.copyButton(), Qt::LeftButton);
        QCOMPARE(copied, QStringList{done.content});

        // "Copied" lasts 1.2 s from the first click; a second click does not extend it.
        QCOMPARE(row.copyButton()->label(), QStringLiteral("Copied"));
        clock.advance(std::chrono::milliseconds(500));
        QTest::mouseClick(row.copyButton(), Qt::LeftButton);
        clock.advance(std::chrono::milliseconds(699));
        QCOMPARE(row.copyButton()->label(), QStringLiteral("Copied"));
        clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(row.copyButton()->label(), QStringLiteral("Copy"));
    }

    // The user's message and the reply's reasoning are shown whole, however long.
    void longTextsShownWhole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::newRow("user message") << QStringLiteral("user");
        QTest::newRow("reasoning") << QStringLiteral("assistant");
    }
    void longTextsShownWhole()
    {
        QFETCH(QString, role);
        const QString text = pagetest::pastLabelLimit();
        const bool user = role == QLatin1String("user");
        pages::ChatRow row([](const model::MemoryUnit &) {}, [](const QString &) {});
        row.resize(640, 400);
        row.setTurn(turn(role, user ? text : QStringLiteral("<think>") + text + QStringLiteral("</think>Done.")));
        row.show();
        if (!user)
            QTest::mouseClick(row.disclosure()->toggle(), Qt::LeftButton);
        auto *shownText = (user ? row.bubble() : static_cast<QWidget *>(row.disclosure()))->findChild<ui::ReadingText *>();
        QVERIFY(shownText && shown(shownText));
        QTRY_VERIFY(shownText->isSettled());
        const QString fault = pagetest::readingFault(shownText, text);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(shownText->palette().color(QPalette::Text), (user ? ui::ZEL::inkSoft : ui::ZEL::inkFaint).resolve(shownText));
        QCOMPARE(shownText->font().pointSizeF(), (user ? ui::TextStyle{12} : ui::TextStyle{10, QFont::Normal, true}).font().pointSizeF());
    }

    // The bubble keeps to a short message, at the row's trailing edge, and is at most 480 wide
    // for a long one, also one too long to grow that scrolls itself.
    void bubbleHugsItsText()
    {
        pages::ChatRow row([](const model::MemoryUnit &) {}, [](const QString &) {});
        auto *text = row.bubble()->findChild<ui::ReadingText *>();
        QVERIFY(text);
        row.resize(800, 400);
        row.setTurn(turn(QStringLiteral("user"), QStringLiteral("Hi there")));
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QTRY_VERIFY(row.bubble()->width() < 120);
        QVERIFY(text->width() >= text->fontMetrics().horizontalAdvance(QStringLiteral("Hi there")));
        QCOMPARE(row.bubble()->mapTo(&row, QPoint(row.bubble()->width(), 0)).x(), row.width() - 18);
        const int oneLine = row.bubble()->height();

        for (const qsizetype length : {qsizetype(600), ui::ReadingText::growLimit + 1}) {
            row.setTurn(turn(QStringLiteral("user"), test::readingProse(length)));
            QTRY_COMPARE(row.bubble()->width(), 480);
            QTRY_VERIFY(row.bubble()->height() > 3 * oneLine);
            QCOMPARE(text->scrollsItself(), length > ui::ReadingText::growLimit);
        }
    }

    // $OLVANE_BUILD_DIR/screenshots/pages/assistant-long-texts-<appearance>.png: a short message in
    // a bubble that keeps to it, a long one at the bubble's limit, and a long reasoning opened.
    void longTextScreenshots()
    {
        QString reasoning;
        for (int step = 1; reasoning.size() < 2600; ++step)
            reasoning += QStringLiteral("Step %1: the user asked about the deploy rules, so check the memories about approvals "
                                        "and the release branch before answering.\n")
                             .arg(step);
        reasoning += QStringLiteral("Last step: answer in one sentence.");
        const QString question = QStringLiteral("Before I cut the release branch on Thursday: how many approvals does a deploy "
                                                "need, who may give them, and does the rule also hold for the staging database "
                                                "migrations we run from the infra repository? I'd like the whole rule, with "
                                                "the exceptions we agreed on in the last review.");
        pages::ChatTurnModel model;
        QScrollArea area;
        area.setWidgetResizable(true);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setFrameShape(QFrame::NoFrame);
        // As the page holds it: the conversation at the top of a column that takes the rest.
        auto *inner = new QWidget;
        auto *column = new QVBoxLayout(inner);
        auto *conversation = new pages::ConversationView(
            &model, [](const model::MemoryUnit &) {}, [](const QString &) {}, inner);
        column->addWidget(conversation);
        column->addStretch(1);
        area.setWidget(inner);
        model.setTurns(
            {turn(QStringLiteral("user"), QStringLiteral("Hi!")), turn(QStringLiteral("user"), question),
             turn(QStringLiteral("assistant"), QStringLiteral("<think>") + reasoning + QStringLiteral("</think>Two approvals."))});
        conversation->rowAt(2)->disclosure()->setExpanded(true);
        area.resize(760, 1000);
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            QPalette palette = area.palette();
            palette.setColor(QPalette::Window, ui::ZEL::bgPage.resolve(dark));
            area.setPalette(palette);
            area.show();
            const QList<ui::ReadingText *> texts = area.widget()->findChildren<ui::ReadingText *>();
            QTRY_VERIFY(std::all_of(texts.begin(), texts.end(),
                                    [](const ui::ReadingText *text) { return !text->isVisible() || text->isSettled(); }));
            pagetest::settle();
            // Layouts settle a level per pass once the texts have their heights.
            const auto laidOut = [&] {
                for (int row = 0; row < 3; ++row) {
                    const QWidget *shown = conversation->rowAt(row);
                    if (shown->height() != shown->heightForWidth(shown->width()))
                        return false;
                }
                return std::all_of(texts.begin(), texts.end(), [](const ui::ReadingText *text) {
                    return !text->isVisible() || text->height() == text->heightForWidth(text->width());
                });
            };
            QTRY_VERIFY(laidOut());
            QVERIFY(area.grab().save(olvane::test::screenshotFolder() + QStringLiteral("/assistant-long-texts")
                                     + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
        }
        ui::Appearance::instance().setOverride(std::nullopt);
    }

    void replyLinksOpenOnlyForTheWeb()
    {
        LinkRecorder recorder;
        for (const char *scheme : {"https", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
        pages::ReplyText reply([] {});
        reply.setMarkdown(QStringLiteral("[bad](javascript:alert(1)) [good](https://example.com)"));
        Q_EMIT reply.linkActivated(QStringLiteral("javascript:alert(1)"));
        Q_EMIT reply.linkActivated(QStringLiteral("https://example.com"));
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com"))});
        for (const char *scheme : {"https", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
};

QTEST_MAIN(ChatRowsTest)
#include "tst_chatrows.moc"
