/*
 * Shows ModelManagerView on screen over a real ModelManagerState. It checks that labels and
 * buttons reflect the state and that clicks go back into it and on to the config file. The helpers
 * find widgets by text: visibleTexts collects shown ZelLabel texts, button finds a ZelButton, and
 * shows also requires it to be visible. Scene prepares a home with two models and a config that
 * turns the local LLM on with the first model in use. Each test waits until the state is no longer
 * loading and calls settle before reading widgets.
 */
#include "pages/PageFakes.h"
#include "pages/operations/LocalModelRows.h"
#include "pages/operations/ModelFixture.h"
#include "pages/operations/ModelManagerView.h"
#include "support/TestSupport.h"
#include "ui/Buttons.h"
#include "ui/ElidedLabel.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"

#include <QListView>
#include <QtTest>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using modeltest::ModelHome;
using pages::ModelManagerState;
using pages::ModelManagerView;
using pagetest::PageRig;
using pagetest::settle;

namespace {

// isVisibleTo judges against root, so a label inside a hidden section is left out even when its
// own visible flag is set.
QStringList visibleTexts(const QWidget &root)
{
    QStringList texts;
    for (const auto *label : root.findChildren<ui::ZelLabel *>())
        if (label->isVisibleTo(&root))
            texts.append(label->text());
    return texts;
}

ui::ZelButton *button(const QWidget &root, const QString &text)
{
    // Returns the first button whose text matches, or nullptr when none does.
    for (auto *candidate : root.findChildren<ui::ZelButton *>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

// Gives false both when no such button exists and when it is hidden.
bool shows(const QWidget &root, const QString &text)
{
    const ui::ZelButton *found = button(root, text);
    return found && found->isVisibleTo(&root);
}

// A configuration with the local LLM on and the first of two models in use.
struct Scene {
    ModelHome home;
    QString active;
    Scene()
    {
        // The second model's 1,320,000,000 bytes is what the list later shows as "1.32 GB".
        active = home.addModel(u"Qwen2.5-3B-Instruct-Q4_K_M.gguf"_s, 1'930'000'000);
        home.addModel(u"llama-3.2-1b-instruct-q8_0.gguf"_s, 1'320'000'000);
        home.writeConfig("[server]\nport = 7777\n\n[local_llm]\nenabled = true\nmodel_path = \"" + active.toUtf8() + "\"\n");
    }
};

} // namespace

class ModelManagerViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ui::initResources(); }

    void showsTheFileAndUsesAModelFromItsRow()
    {
        Scene scene;
        const QByteArray before = scene.home.readConfig();
        PageRig rig;
        ModelManagerView view(new ModelManagerState(rig.env(), scene.home.setup()));
        view.resize(900, 1000);
        view.show();
        // Waiting for exactly one started reload shows that opening the page loads once.
        QTRY_VERIFY(view.state()->reloadsStarted() == 1 && !view.state()->isLoading());
        settle();

        // Opening shows what the file says and writes nothing.
        QCOMPARE(scene.home.readConfig(), before);
        const QStringList texts = visibleTexts(view);
        QVERIFY(!texts.contains(u"Takes effect after a server restart."_s));
        QVERIFY(texts.contains(u"Models in ~/.olvane/models"_s));
        QVERIFY(texts.contains(u"Backend: FastEmbed · local · BAAI/bge-small-en-v1.5"_s));
        QVERIFY(view.findChild<QWidget *>(u"llamaServerMissing"_s)->isVisibleTo(&view));
        QCOMPARE(view.findChild<ui::ElidedLabel *>(u"modelPath"_s)->fullText(), scene.active);
        QVERIFY(shows(view, u"Clear"_s));

        auto *list = view.findChild<QListView *>(u"modelList"_s);
        QVERIFY(list && list->isVisibleTo(&view));
        QCOMPARE(list->model()->rowCount(), 2);
        QVERIFY(list->model()->index(0, 0).data(pages::LocalModelListModel::ActiveRole).toBool());
        QCOMPARE(list->model()->index(1, 0).data(pages::LocalModelListModel::SizeTextRole).toString(), u"1.32 GB"_s);

        // A click on the second row's painted "Use" button.
        auto *delegate = qobject_cast<pages::LocalModelRowDelegate *>(list->itemDelegate());
        const QModelIndex second = list->model()->index(1, 0);
        // actionRects gives the rectangles of the buttons painted in the row; value(0) is the
        // first, or an empty rectangle when there are none, which the next check catches.
        const QRectF use = delegate->actionRects(list->visualRect(second), second).value(0);
        QVERIFY(!use.isEmpty());
        // The click goes to the viewport because the "Use" button is painted by the delegate and
        // is not a widget.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, use.center().toPoint());
        settle();
        const QString secondPath = second.data(pages::LocalModelListModel::PathRole).toString();
        QCOMPARE(view.state()->modelPath(), secondPath);
        QVERIFY(second.data(pages::LocalModelListModel::ActiveRole).toBool());
        QVERIFY(visibleTexts(view).contains(u"Takes effect after a server restart."_s));
        QVERIFY(scene.home.readConfig().contains(secondPath.toUtf8()));

        // A restart the supervisor refused keeps the notice and says why; the next one clears both.
        const QString refused = u"Could not restart the engine: Olvane has no local engine to restart."_s;
        // An unsupervised result makes the restart fail: the notice stays and the reason is added.
        // The running result that follows clears both, and the engine has been asked twice.
        rig.engine->restartResult = engine::LaunchResult::unsupervised();
        button(view, u"Restart now"_s)->click();
        settle();
        QVERIFY(visibleTexts(view).contains(u"Takes effect after a server restart."_s));
        QVERIFY(visibleTexts(view).contains(refused));
        rig.engine->restartResult = engine::LaunchResult::running();
        button(view, u"Restart now"_s)->click();
        settle();
        QCOMPARE(rig.engine->asked, (QStringList{u"restart"_s, u"restart"_s}));
        QVERIFY(!visibleTexts(view).contains(u"Takes effect after a server restart."_s));
        QVERIFY(!visibleTexts(view).contains(refused));

        // "Clear" goes with the path; the auto-detect text takes its place.
        button(view, u"Clear"_s)->click();
        // After Clear, the saved path is empty, the Clear button hides and the label falls back to
        // the auto-detect text.
        settle();
        QVERIFY(!shows(view, u"Clear"_s));
        QCOMPARE(view.findChild<ui::ElidedLabel *>(u"modelPath"_s)->fullText(), u"auto-detect (~/.olvane/models/)"_s);
        QVERIFY(scene.home.readConfig().contains("model_path = \"\"\n"));
    }

    void switchSavesAndAFailedSaveShowsInRed()
    {
        ModelHome home;
        PageRig rig;
        // The server path passed to setup is found, so the view shows it on the llama-server line.
        ModelManagerView view(new ModelManagerState(rig.env(), home.setup({home.standInServer()})));
        view.resize(900, 900);
        view.show();
        QTRY_VERIFY(!view.state()->isLoading());
        settle();
        QVERIFY(visibleTexts(view).contains(u"llama-server: "_s + home.home.filePath(u"llama-server"_s)));
        QVERIFY(visibleTexts(view).contains(u"No GGUF models found."_s));
        QVERIFY(!QFileInfo::exists(home.configPath()));

        auto *toggle = view.findChild<ui::ZELToggle *>();
        {
            modeltest::BlockedDataFolder blocked(home);
            // The click lands at the centre of the switch's track, so the toggle flips. The save
            // then fails inside the blocked scope.
            QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->trackRect().center().toPoint());
            settle();
            QVERIFY(toggle->isOn()); // the user's choice stays
            QVERIFY(visibleTexts(view).contains(u"Cannot write "_s + home.configPath()));
            QVERIFY(!visibleTexts(view).contains(u"Takes effect after a server restart."_s));
        }
        // The second click turns the switch off. This save works, so the error hides, the notice
        // shows and the file is created with enabled false.
        QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->trackRect().center().toPoint());
        settle();
        QVERIFY(!toggle->isOn());
        QVERIFY(!view.findChild<QWidget *>(u"patchError"_s)->isVisibleTo(&view));
        QVERIFY(visibleTexts(view).contains(u"Takes effect after a server restart."_s));
        QCOMPARE(test::tomlFileAsJson(home.configPath()), QByteArray(R"({"local_llm":{"enabled":false,"model_path":""}})"));

        button(view, u"Open folder"_s)->click();
        QCOMPARE(rig.desktop->opened, QList<QUrl>{QUrl::fromLocalFile(home.modelsFolder())});
        button(view, u"Configure in Settings"_s)->click();
        QCOMPARE(rig.api->pendingNavigation(), u"Settings"_s);
    }

    // Leaving at once, after a turn of the event loop or after the load: nothing is written, even
    // when the file turns the switch on and names no model.
    void leavingRightAfterOpeningIsClean()
    {
        ModelHome home;
        home.addModel(u"a.gguf"_s, 10);
        const QByteArray config = "[local_llm]\nenabled = true\n";
        home.writeConfig(config);
        PageRig rig;
        // Turn 0 deletes the view before any event runs, turn 1 after one pass of the event loop,
        // and turn 2 after the load has finished. The file must be unchanged each time.
        for (int turns = 0; turns < 3; ++turns) {
            auto *view = new ModelManagerView(new ModelManagerState(rig.env(), home.setup()));
            view->show();
            if (turns > 0)
                QCoreApplication::processEvents();
            if (turns > 1)
                QTRY_VERIFY(view->state()->reloadsStarted() == 1 && !view->state()->isLoading());
            // settle runs after the delete, so work left queued by the view has its chance to
            // write before the file is compared.
            delete view;
            settle();
            QCOMPARE(home.readConfig(), config);
        }
    }

    // Pictures for people to look at: $OLVANE_BUILD_DIR/screenshots/pages/models-*.png.
    void screenshots()
    {
        // Saves one picture for each appearance. useModel is called again so the restart notice is
        // visible. A corner pixel is checked against the page background for that appearance, and
        // the override is cleared afterwards.
        const QString folder = test::screenshotFolder();
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            Scene scene;
            PageRig rig;
            ModelManagerView view(new ModelManagerState(rig.env(), scene.home.setup({scene.home.standInServer()})));
            view.resize(900, 860);
            view.show();
            QTRY_VERIFY(!view.state()->isLoading());
            view.state()->useModel(scene.active); // saved again: the restart notice shows
            settle();
            QTest::qWait(100);
            QVERIFY(view.grab().save(folder + (dark ? u"/models-active-dark.png"_s : u"/models-active-light.png"_s)));
            QCOMPARE(view.grab().toImage().pixelColor(2, 2), ui::ZEL::bgPage.resolve(dark));
        }
        ui::Appearance::instance().setOverride(std::nullopt);
    }
};

QTEST_MAIN(ModelManagerViewTest)
#include "tst_modelmanagerview.moc"
