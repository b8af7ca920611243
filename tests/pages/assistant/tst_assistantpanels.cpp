// The history popover and the LLM settings panel of the assistant page.

#include "api/ApiClient.h"
#include "api/assistant/ConversationStore.h"
#include "engine/BuildFlavour.h"
#include "engine/KeychainStore.h"
#include "pages/ManualClock.h"
#include "pages/PageFakes.h"
#include "pages/ShownTexts.h"
#include "pages/assistant/AssistantSettingsPopover.h"
#include "pages/assistant/AssistantState.h"
#include "pages/assistant/AssistantView.h"
#include "pages/assistant/ChatTurnModel.h"
#include "pages/assistant/HistoryPopover.h"
#include "support/RefusedCredentials.h"
#include "support/TestSupport.h"
#include "ui/Buttons.h"
#include "ui/Headers.h"
#include "ui/Inputs.h"
#include "ui/Modal.h"
#include "ui/Overlay.h"
#include "ui/SaveMark.h"
#include "ui/UiResources.h"
#include "ui/ZelLabel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace olvane;
using api::LlmProvider;
using pages::AssistantSettingsPopover;
using pages::ConversationListModel;
using pages::HistoryPopover;

namespace {

bool shown(const QWidget *widget)
{
    return widget->isVisibleTo(widget->window());
}

model::ChatTurn turn(const QString &role)
{
    return model::ChatTurn::make(role, QStringLiteral("text of ") + role);
}

} // namespace

class AssistantPanelsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<api::ConversationStore> m_store;
    std::unique_ptr<pagetest::PageRig> m_rig;
    std::unique_ptr<pages::AssistantView> m_view;
    pages::AssistantState *m_state = nullptr;

    // The page with its history popover open, over page.json.
    HistoryPopover *openHistory()
    {
        m_rig = std::make_unique<pagetest::PageRig>();
        m_state = new pages::AssistantState(m_rig->env(), m_dir->filePath(QStringLiteral("page.json")));
        m_view = std::make_unique<pages::AssistantView>(m_state, nullptr);
        m_view->resize(800, 600);
        m_view->show();
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            return nullptr;
        QTest::mouseClick(m_view->historyButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([this] { return m_view->historyPopover() && m_view->historyPopover()->isVisible(); }))
            return nullptr;
        return m_view->historyPopover();
    }

    static QStringList titles(const api::ConversationStore &store)
    {
        QStringList out;
        for (const model::Conversation &conversation : store.conversations())
            out.append(conversation.title);
        return out;
    }

    QString rowTitle(QListView *list, int row) const { return list->model()->index(row, 0).data().toString(); }
    QString rowCount(QListView *list, int row) const
    {
        return list->model()->index(row, 0).data(ConversationListModel::CountRole).toString();
    }

    void click(QListView *list, int row, bool onTrash)
    {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        const QPoint at = onTrash ? pages::ConversationRowDelegate::trashRect(rect).center().toPoint() : QPoint(rect.left() + 40, rect.center().y());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }

private Q_SLOTS:
    void initTestCase()
    {
        test::useTemporaryUserFolders(m_home.path());
        ui::initResources();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<api::ConversationStore>(m_dir->filePath(QStringLiteral("conversations.json")));
    }

    void cleanup()
    {
        m_view.reset();
        m_state = nullptr;
        m_rig.reset();
        pagetest::settle();
    }

    void historyListsSelectsStartsAndDeletes()
    {
        HistoryPopover *popover = openHistory();
        QVERIFY(popover);
        api::ConversationStore *store = m_state->store();
        QAbstractItemModelTester tester(popover->list()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(popover->width(), HistoryPopover::fixedWidth);
        // The page made its first chat: one row, nothing to say it is empty.
        QVERIFY(!shown(popover->emptyText()));
        const QUuid older = store->activeId();
        store->update(older,
                      {turn(QStringLiteral("user")), turn(QStringLiteral("assistant")), turn(QStringLiteral("user")),
                       turn(QStringLiteral("assistant")), turn(QStringLiteral("user")), turn(QStringLiteral("assistant"))});
        QTest::mouseClick(popover->newButton(), Qt::LeftButton);
        const QUuid newer = store->activeId();
        QVERIFY(newer != older);
        QListView *list = popover->list();
        QCOMPARE(list->model()->rowCount(), 2);
        QCOMPARE(rowTitle(list, 0), QStringLiteral("New chat"));
        QCOMPARE(rowCount(list, 0), QStringLiteral("0 msg"));
        QCOMPARE(rowTitle(list, 1), QStringLiteral("text of user"));
        QCOMPARE(rowCount(list, 1), QStringLiteral("6 msg"));
        QVERIFY(list->model()->index(0, 0).data(ConversationListModel::ActiveRole).toBool());

        click(list, 1, false);
        QCOMPARE(store->activeId(), older);
        QCOMPARE(m_state->turns()->rowCount(), 6);
        QVERIFY(list->model()->index(1, 0).data(ConversationListModel::ActiveRole).toBool());

        // Deleting another conversation keeps the active one; a click on the trash does not select.
        click(list, 0, true);
        QCOMPARE(store->conversations().size(), 1);
        QCOMPARE(store->activeId(), older);
        QVERIFY(!store->conversation(newer));

        // Deleting the last one leaves one new, empty, active chat, on disk too.
        click(list, 0, true);
        QCOMPARE(list->model()->rowCount(), 1);
        QCOMPARE(rowTitle(list, 0), QStringLiteral("New chat"));
        QCOMPARE(rowCount(list, 0), QStringLiteral("0 msg"));
        QVERIFY(store->activeId() != older);
        QCOMPARE(m_state->turns()->rowCount(), 0);
        QCOMPARE(api::ConversationStore(store->filePath()).conversations(), store->conversations());
        QVERIFY(popover->isVisible());
    }

    // Every control works from the keyboard: the arrows move between rows, Return opens one,
    // Delete removes it; the popover stays open.
    void historyRowsWorkFromTheKeyboard()
    {
        {
            api::ConversationStore seed(m_dir->filePath(QStringLiteral("page.json")));
            for (const char *title : {"first", "second", "third"})
                seed.update(seed.newConversation(), {model::ChatTurn::make(QStringLiteral("user"), QString::fromLatin1(title))});
        }
        HistoryPopover *popover = openHistory();
        QVERIFY(popover);
        api::ConversationStore *store = m_state->store();
        QListView *list = popover->list();
        // The open popup takes the keys, and hands them to its list.
        QCOMPARE(popover->focusWidget(), list);
        // The keyboard starts on the active row, with its ring.
        QCOMPARE(list->currentIndex().row(), 0);
        QCOMPARE(rowTitle(list, 0), QStringLiteral("third"));

        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(store->active()->title, QStringLiteral("first"));
        QCOMPARE(m_state->turns()->rowCount(), 1);

        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(titles(*store), (QStringList{QStringLiteral("third"), QStringLiteral("first")}));
        QCOMPARE(store->active()->title, QStringLiteral("first"));
        // The ring stays in place, so Delete again removes the next one.
        QCOMPARE(list->currentIndex().row(), 1);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(titles(*store), QStringList{QStringLiteral("third")});
        QCOMPARE(store->active()->title, QStringLiteral("third"));
        QVERIFY(popover->isVisible());
    }

    void historyPopsUpFromThePageAndAnOutsideClickClosesIt()
    {
        HistoryPopover *popover = openHistory();
        QVERIFY(popover);
        pages::AssistantState *state = m_state;
        pages::AssistantView &view = *m_view;
        QVERIFY(state->showsHistory());
        QCOMPARE(popover->width(), HistoryPopover::fixedWidth);

        // Deleting the active conversation from the popover: the page shows the new active one.
        state->store()->update(state->store()->activeId(), {turn(QStringLiteral("user"))});
        const QUuid kept = state->store()->newConversation();
        state->store()->update(kept, {turn(QStringLiteral("user")), turn(QStringLiteral("assistant"))});
        QCOMPARE(state->turns()->rowCount(), 2);
        const QRect first = popover->list()->visualRect(popover->list()->model()->index(0, 0));
        QTest::mouseClick(popover->list()->viewport(), Qt::LeftButton, {},
                          pages::ConversationRowDelegate::trashRect(first).center().toPoint());
        QCOMPARE(state->turns()->rowCount(), 1);

        // A click outside closes it and clears the flag; it does not reopen it.
        QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, QPoint(20, 300));
        QTRY_VERIFY(!view.historyPopover());
        QVERIFY(!state->showsHistory());
    }

    void settingsRowsFollowProviderAndVoice_data()
    {
        QTest::addColumn<LlmProvider>("provider");
        QTest::addColumn<bool>("voice");
        QTest::addColumn<QString>("shown"); // k: API KEY, m: MODEL and BASE URL, w: web search, t: transcription key
        QTest::newRow("auto") << LlmProvider::Auto << true << QString();
        QTest::newRow("openai") << LlmProvider::OpenAi << true << QStringLiteral("kmw");
        QTest::newRow("anthropic") << LlmProvider::Anthropic << true << QStringLiteral("kmwt");
        QTest::newRow("anthropic, voice off") << LlmProvider::Anthropic << false << QStringLiteral("kmw");
        QTest::newRow("ollama") << LlmProvider::Ollama << true << QStringLiteral("mt");
        QTest::newRow("ollama, voice off") << LlmProvider::Ollama << false << QStringLiteral("m");
    }

    void settingsRowsFollowProviderAndVoice()
    {
        QFETCH(LlmProvider, provider);
        QFETCH(bool, voice);
        QFETCH(QString, shown);
        api::ApiClient client;
        client.setLlmProvider(provider);
        client.setTranscriptionEnabled(voice);
        AssistantSettingsPopover panel(&client, nullptr);
        panel.show();
        QCOMPARE(::shown(panel.apiKeyRow()), shown.contains(QLatin1Char('k')));
        QCOMPARE(::shown(panel.modelRow()), shown.contains(QLatin1Char('m')));
        QCOMPARE(::shown(panel.baseUrlRow()), shown.contains(QLatin1Char('m')));
        QCOMPARE(::shown(panel.webSearchBlock()), shown.contains(QLatin1Char('w')));
        QCOMPARE(::shown(panel.transcriptionKeyRow()), shown.contains(QLatin1Char('t')));
        QCOMPARE(panel.apiKeyField()->echoMode(), QLineEdit::Password);
        QCOMPARE(panel.transcriptionKeyField()->echoMode(), QLineEdit::Password);
        if (provider != LlmProvider::Auto)
            QCOMPARE(panel.modelField()->placeholderText(), api::defaultModel(provider));
    }

    void choosingAProviderMovesTheRouteAndKeepsWebSearch()
    {
        api::ApiClient client;
        client.setLlmModel(QStringLiteral("auto"));
        AssistantSettingsPopover panel(&client, nullptr);
        panel.show();
        auto *select = static_cast<ui::SelectBase *>(panel.providerSelect());
        QCOMPARE(select->currentLabel(), QStringLiteral("Auto · server proxy"));
        QStringList labels;
        for (int i = 0; i < select->optionCount(); ++i)
            labels.append(select->labelAt(i));
        QCOMPARE(labels, (QStringList{QStringLiteral("Auto · server proxy"), QStringLiteral("OpenAI · direct"),
                                      QStringLiteral("Anthropic · direct"), QStringLiteral("Ollama · local")}));
        select->setOpen(true);
        select->chooseRow(1);
        QCOMPARE(panel.values().model, QStringLiteral("gpt-4o-mini"));
        QCOMPARE(panel.modelField()->text(), QStringLiteral("gpt-4o-mini"));
        QCOMPARE(panel.baseUrlField()->text(), api::defaultBaseUrl(LlmProvider::OpenAi));
        client.setWebSearchEnabled(true);
        select->setOpen(true);
        select->chooseRow(2);
        QCOMPARE(panel.values().baseUrl, api::defaultBaseUrl(LlmProvider::Anthropic));
        QCOMPARE(panel.webSearchLabel()->text(), QStringLiteral("Web search (native Anthropic tool)"));
        select->setOpen(true);
        select->chooseRow(3);
        QVERIFY(!shown(panel.webSearchBlock()));
        QVERIFY(panel.values().webSearchEnabled);
        // All of it waits for Save.
        QCOMPARE(client.llmProvider(), LlmProvider::Auto);
        QCOMPARE(client.llmModel(), QStringLiteral("auto"));
    }

    void saveWritesThePreferencesAndConfirms()
    {
        api::ApiClient client;
        client.setLlmProvider(LlmProvider::Anthropic);
        client.setLlmModel(QStringLiteral("claude-sonnet-4-5"));
        client.setLlmApiKey(QStringLiteral("sk-old"));
        pagetest::ManualClock clock;
        pages::ActionContext actions(&client);
        AssistantSettingsPopover panel(&client, &actions, nullptr, clock.scheduler());
        panel.show();
        client.persistLlmConfig();
        QVERIFY(engine::KeychainStore::getPref(QStringLiteral("olvane.secret.llmApiKey")));

        // An emptied key is removed on Save.
        panel.apiKeyField()->selectAll();
        QTest::keyClick(panel.apiKeyField(), Qt::Key_Backspace);
        QCOMPARE(panel.values().apiKey, QString());
        QTest::keyClicks(panel.baseUrlField(), QStringLiteral("x"));
        client.setTranscriptionEnabled(true);
        QTest::keyClicks(panel.transcriptionKeyField(), QStringLiteral("sk-voice"));
        QVERIFY(!shown(panel.savedMark()));
        QTest::mouseClick(panel.findChild<QWidget *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QVERIFY(shown(panel.savedMark()));
        const auto pref = [](const char *key) { return engine::KeychainStore::getPref(QString::fromLatin1(key)); };
        QCOMPARE(pref("olvane.llmProvider"), QStringLiteral("anthropic"));
        QCOMPARE(pref("olvane.llmModel"), QStringLiteral("claude-sonnet-4-5"));
        QCOMPARE(pref("olvane.secret.llmApiKey"), std::nullopt);
        QCOMPARE(pref("olvane.llmBaseURL"), QStringLiteral("x"));
        QCOMPARE(pref("olvane.transcriptionEnabled"), QStringLiteral("on"));
        QCOMPARE(pref("olvane.secret.transcriptionApiKey"), QStringLiteral("sk-voice"));
        QCOMPARE(pref("olvane.assistantWebSearchEnabled"), QStringLiteral("off"));
        QCOMPARE(client.llmApiKey(), QString());
        QCOMPARE(client.llmBaseUrl(), QStringLiteral("x"));

        clock.advance(std::chrono::milliseconds(1000));
        panel.save();
        clock.advance(std::chrono::milliseconds(599));
        QVERIFY(shown(panel.savedMark()));
        // The first reset still ends the confirmation at its time.
        clock.advance(std::chrono::milliseconds(1));
        QVERIFY(!shown(panel.savedMark()));
    }

    // Typing in the panel changes neither what is stored nor what the next request uses until
    // Save, and the composer's web-search switch stores the switch alone.
    void unsavedEditsStayInThePanel()
    {
        const auto pref = [](const char *key) { return engine::KeychainStore::getPref(QString::fromLatin1(key)); };
        pagetest::PageRig rig;
        api::ApiClient &client = *rig.api;
        client.setLlmProvider(LlmProvider::OpenAi);
        client.setLlmModel(QStringLiteral("gpt-stored"));
        client.setLlmApiKey(QStringLiteral("sk-stored"));
        client.setWebSearchEnabled(false);
        client.persistLlmConfig();
        AssistantSettingsPopover panel(&client, rig.actions.get());
        panel.show();
        QTest::keyClicks(panel.modelField(), QStringLiteral("-typed"));
        QTest::keyClicks(panel.apiKeyField(), QStringLiteral("-typed"));
        QCOMPARE(client.llmModel(), QStringLiteral("gpt-stored"));
        QCOMPARE(client.llmApiKey(), QStringLiteral("sk-stored"));

        pages::AssistantState state(rig.env(), m_dir->filePath(QStringLiteral("page.json")));
        state.toggleWebSearch();
        QVERIFY(client.webSearchEnabled());
        QCOMPARE(pref("olvane.assistantWebSearchEnabled"), QStringLiteral("on"));
        QCOMPARE(pref("olvane.llmModel"), QStringLiteral("gpt-stored"));
        QCOMPARE(pref("olvane.secret.llmApiKey"), QStringLiteral("sk-stored"));
        QCOMPARE(client.llmModel(), QStringLiteral("gpt-stored"));
        QCOMPARE(panel.modelField()->text(), QStringLiteral("gpt-stored-typed"));
    }

    // A key the keyring refuses is kept for this session only; the panel says so in place of
    // "Saved", and the action ends with that sentence.
    void aRefusedKeyIsNotReportedAsSaved()
    {
        pagetest::PageRig rig;
        rig.api->setLlmProvider(LlmProvider::Anthropic);
        pagetest::ManualClock clock;
        AssistantSettingsPopover panel(rig.api.get(), rig.actions.get(), nullptr, clock.scheduler());
        panel.show();
        std::optional<pages::ActionOutcome> ended;
        connect(rig.actions.get(), &pages::ActionContext::finished, this,
                [&ended](const QString &, const pages::ActionOutcome &outcome) { ended = outcome; });

        test::RefusedCredentials refused;
        QTest::keyClicks(panel.apiKeyField(), QStringLiteral("sk-ant-new"));
        panel.save();
        QVERIFY(ended);
        QVERIFY(ended->failed);
        QCOMPARE(ended->message, test::RefusedCredentials::notice());
        const QStringList shown = pagetest::shownTexts(&panel);
        QVERIFY2(shown.contains(test::RefusedCredentials::notice()), qPrintable(shown.join(QStringLiteral(" | "))));
        QVERIFY(!shown.contains(QStringLiteral("Saved")));
        QCOMPARE(rig.api->llmApiKey(), QStringLiteral("sk-ant-new"));
    }

    void enterpriseBuildChangesTheHelpTexts()
    {
        api::ApiClient client;
        client.setLlmProvider(LlmProvider::OpenAi);
        {
            AssistantSettingsPopover panel(&client, nullptr);
            QCOMPARE(panel.voiceHelp()->text(),
                     QStringLiteral("Dictation in the composer. Uses your OpenAI key (Anthropic offers no transcription API)."));
        }
        engine::setApplicationIdForTesting(QStringLiteral("org.olvane.desktop.enterprise"));
        AssistantSettingsPopover panel(&client, nullptr);
        QCOMPARE(panel.webSearchHelp()->text(), QStringLiteral("Runs server-side at the provider — your questions are sent to OpenAI "
                                                               "for searching. Keep OFF for a fully local setup."));
        QCOMPARE(panel.voiceHelp()->text(), QStringLiteral("Enterprise runs fully local — enabling this sends recorded audio to OpenAI. "
                                                           "Anthropic offers no transcription API."));
        engine::setApplicationIdForTesting(std::nullopt);
    }

    void settingsOpenAsAModalAndCloseFromItsHeader()
    {
        pagetest::PageRig rig;
        QWidget window;
        auto *state = new pages::AssistantState(rig.env(), m_dir->filePath(QStringLiteral("page.json")));
        auto *view = new pages::AssistantView(state, &window);
        window.resize(800, 600);
        view->resize(800, 600);
        ui::installOverlayAndModalHosts(&window);
        window.show();
        QTest::mouseClick(view->settingsButton(), Qt::LeftButton);
        QVERIFY(state->showsSettings());
        const auto &items = ui::ZELModalCenter::shared().items();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().maxWidth, 380.0);
        QVERIFY(items.first().content->findChild<AssistantSettingsPopover *>());
        ui::zelDismiss(items.first().content->findChild<AssistantSettingsPopover *>())();
        QVERIFY(!state->showsSettings());
        QCOMPARE(ui::ZELModalCenter::shared().items().size(), 0);
    }

    // $OLVANE_BUILD_DIR/screenshots/pages/assistant-{settings-auto,settings-anthropic,history}-<appearance>.png
    void screenshots()
    {
        const QString folder = olvane::test::screenshotFolder() + QStringLiteral("/assistant-");
        m_store->update(m_store->newConversation(), {turn(QStringLiteral("user")), turn(QStringLiteral("assistant"))});
        m_store->newConversation();
        m_store->update(m_store->activeId(), {model::ChatTurn::make(QStringLiteral("user"),
                                                                    QStringLiteral("A rather long question about the quarterly planning "
                                                                                   "meeting and who owns the follow-ups"))});
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
            for (const LlmProvider provider : {LlmProvider::Auto, LlmProvider::Anthropic}) {
                api::ApiClient client;
                api::LlmSettings settings;
                settings.switchProvider(provider);
                settings.transcriptionEnabled = true;
                settings.apiKey = QStringLiteral("sk-ant-secret");
                client.saveLlmSettings(settings);
                QWidget panel;
                auto *layout = new QVBoxLayout(&panel);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->setSpacing(0);
                layout->addWidget(new ui::ZELModalHeader(QStringLiteral("Assistant LLM"), std::nullopt, [] {}));
                layout->addWidget(new AssistantSettingsPopover(&client, nullptr));
                panel.setAutoFillBackground(true);
                QPalette palette = panel.palette();
                palette.setColor(QPalette::Window, ui::ZEL::bgPage.resolve(dark));
                panel.setPalette(palette);
                panel.setFixedWidth(380);
                panel.show();
                panel.resize(380, panel.layout()->totalHeightForWidth(380));
                QTest::qWait(50);
                const QString name = provider == LlmProvider::Auto ? QStringLiteral("settings-auto") : QStringLiteral("settings-anthropic");
                QVERIFY(panel.grab().save(folder + name + suffix));
            }
            HistoryPopover popover(m_store.get());
            popover.show();
            popover.list()->setFocus();
            QTest::qWait(50);
            QVERIFY(popover.grab().save(folder + QStringLiteral("history") + suffix));
        }
        ui::Appearance::instance().setOverride(std::nullopt);
    }
};

QTEST_MAIN(AssistantPanelsTest)
#include "tst_assistantpanels.moc"
