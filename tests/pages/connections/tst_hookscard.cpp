/*
 * Tests the hooks setup card: how each hook status maps to a label and an action, how the card's
 * one action button enables, disables, updates or only refreshes the settings file, how a missing
 * helper is reported, and how the disclosure lists the managed entries and previews what the
 * helper prints. Each test builds a HooksRig, which writes a fake shell helper into a temporary
 * environment and edits the settings JSON directly. It then shows a card whose button changes can
 * be checked right after click() returns. The preview runs the helper in the background, so those
 * checks wait with QTRY macros until the spinner stops.
 */
#include "pages/connections/ConnectionsFixture.h"
#include "pages/connections/ViewHarness.h"

#include "pages/ReadingChecks.h"
#include "pages/connections/ConnectionsWidgets.h"
#include "pages/connections/HooksSetupCard.h"
#include "ui/Buttons.h"
#include "ui/ZelLabel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using namespace pagetest;
using connectors::HookClient;
using connectors::HookScope;
using pages::HooksSetupCard;

namespace {

// The helper prints a brief for the preview; any other call just succeeds.
QByteArray printingCli(const QByteArray &printed, int sleepSeconds = 0)
{
    // Builds a /bin/sh script that may sleep first and then prints the given bytes once for each
    // --print-only argument, exiting 0 whatever its arguments; for example printingCli("x", 3)
    // starts with "sleep 3". The bytes are placed raw inside single quotes, so callers must
    // already have written any single quote as '\''.
    return "#!/bin/sh\n" + (sleepSeconds ? "sleep " + QByteArray::number(sleepSeconds) + "\n" : QByteArray())
           + "for a in \"$@\"; do [ \"$a\" = --print-only ] && printf '%s' '" + printed + "'; done\nexit 0\n";
}

// Per-test fixture: constructing it writes the printing helper to the installer's helper path
// inside the temporary environment, so every card starts with a working helper.
struct HooksRig {
    HooksRig() { t.writeFile(hooks().cliBinaryPath(), printingCli("## Brief\nYou prefer tea."), true); }
    // Returns a new installer over the same environment on each call, so every path it reports
    // lies inside the rig's temporary environment.
    connectors::HooksLocalInstaller hooks() const { return connectors::HooksLocalInstaller(t.env); }
    // Dereferences the optional settings path without a check; the tests rely on the home scope
    // having a path for every client they use.
    QString settings(HookClient client = HookClient::ClaudeCode) const { return *hooks().settingsPath(HookScope::Home, client); }
    std::unique_ptr<HooksSetupCard> card(HookClient client = HookClient::ClaudeCode, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        // The card keeps a pointer to the rig's actions, so the rig must outlive it; each test
        // declares its card after the rig, so the card is destroyed first.
        auto card = std::make_unique<HooksSetupCard>(client, t.env, timeout, &actions);
        card->resize(340, 500);
        card->show();
        return card;
    }
    // Rewrites the settings file through a JSON edit of its hooks table.
    void editHooks(const std::function<void(QJsonObject &hooks)> &edit, HookClient client = HookClient::ClaudeCode)
    {
        // Malformed content parses to a null document whose object is empty, so the edit then
        // starts from an empty hooks table.
        QJsonObject root = QJsonDocument::fromJson(t.readFile(settings(client))).object();
        QJsonObject table = root.value(u"hooks"_s).toObject();
        edit(table);
        // QJsonObject values are copies, so the edited table must be inserted back or the change
        // would be lost.
        root.insert(u"hooks"_s, table);
        // The file is rewritten as indented JSON, so its content survives but its original
        // formatting does not.
        t.writeFile(settings(client), QJsonDocument(root).toJson());
    }
    test::ConnectorTestEnvironment t;
    pages::ActionContext actions{nullptr}; // runs the cards' changes; they send no request
};

} // namespace

class HooksCardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statusPresentation_data()
    {
        // One row per HookStatus value; the status is stored as an int and cast back in the test.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("action");
        using S = connectors::HookStatus;
        QTest::newRow("not installed") << int(S::NotInstalled) << "Not active" << "Enable";
        QTest::newRow("installed") << int(S::Installed) << "Active" << "Disable";
        QTest::newRow("partial") << int(S::Partial) << "Partially active" << "Update hooks";
        QTest::newRow("outdated") << int(S::Outdated) << "Active (needs update)" << "Update hooks";
        QTest::newRow("unreadable") << int(S::Unreadable) << "settings.json unreadable" << "Refresh";
    }
    void statusPresentation()
    {
        QFETCH(int, status);
        QFETCH(QString, label);
        QFETCH(QString, action);
        // Checks the plain status-to-look mapping without building a card.
        const auto look = pages::hookStatusLook(connectors::HookStatus(status));
        QCOMPARE(look.label, label);
        QCOMPARE(look.action, action);
    }

    // On an empty home, enabling creates the settings file with exactly four hook keys and
    // disabling removes them again; the label, dot colour and button text follow each click.
    void enableCreatesTheFileAndDisableRemovesOurEntries()
    {
        HooksRig r;
        auto card = r.card();
        QCOMPARE(card->statusLine()->label(), u"Not active"_s);
        QVERIFY(card->statusLine()->dotColour() == ui::ZEL::inkFaint);
        // Detection reports the home-scope settings file of the default client before anything has
        // been written.
        QCOMPARE(card->state()->detection().settingsPath, r.t.homePath(u".claude/settings.json"_s));
        QCOMPARE(card->actionButton()->text(), u"Enable"_s);
        QVERIFY(!card->unreadableNote()->isVisibleTo(card.get()));

        card->actionButton()->click();
        QCOMPARE(card->statusLine()->label(), u"Active"_s);
        QVERIFY(card->statusLine()->dotColour() == ui::ZEL::okGreen);
        QCOMPARE(card->actionButton()->text(), u"Disable"_s);
        const QJsonObject hooks = QJsonDocument::fromJson(r.t.readFile(r.settings())).object().value(u"hooks"_s).toObject();
        // QJsonObject::keys returns its keys sorted, so this list is alphabetical and not in the
        // order the entries are managed.
        QCOMPARE(hooks.keys(), (QStringList{u"PreCompact"_s, u"SessionStart"_s, u"Stop"_s, u"UserPromptSubmit"_s}));

        card->actionButton()->click();
        QCOMPARE(card->statusLine()->label(), u"Not active"_s);
        // A successful disable leaves no error shown.
        QVERIFY(!card->errorLabel()->isVisibleTo(card.get()));
    }

    void partialAndOutdatedAreUpdated_data()
    {
        // Two ways of damaging an install: removing Stop leaves three of the four entries, and
        // rewriting the helper path inside Stop makes one entry point at another helper location.
        QTest::addColumn<bool>("outdated");
        QTest::addColumn<QString>("label");
        QTest::newRow("three of four") << false << "Partially active";
        QTest::newRow("one for another helper location") << true << "Active (needs update)";
    }
    void partialAndOutdatedAreUpdated()
    {
        QFETCH(bool, outdated);
        QFETCH(QString, label);
        HooksRig r;
        // Installs through the installer for a non-default client, so the card sees a file it did
        // not write itself.
        QVERIFY(r.hooks().install(HookScope::Home, HookClient::Codex));
        r.editHooks(
            [outdated](QJsonObject &hooks) {
                if (!outdated) {
                    hooks.remove(u"Stop"_s);
                    return;
                }
                // The Stop array goes through JSON text so that a regex can rewrite each run from
                // a double quote up to olvane-cli; for example "/tmp/x/olvane-cli becomes
                // "/old/place/olvane-cli, and the rest of each command stays.
                QString text = QString::fromUtf8(QJsonDocument(hooks.value(u"Stop"_s).toArray()).toJson());
                text.replace(QRegularExpression(u"\"[^\"]*olvane-cli"_s), u"\"/old/place/olvane-cli"_s);
                hooks.insert(u"Stop"_s, QJsonDocument::fromJson(text.toUtf8()).array());
            },
            HookClient::Codex);
        auto card = r.card(HookClient::Codex);
        QCOMPARE(card->statusLine()->label(), label);
        // Both damaged states share the amber dot and the Update hooks action; only the label
        // tells them apart.
        QVERIFY(card->statusLine()->dotColour() == ui::ZEL::warnAmber);
        QCOMPARE(card->actionButton()->text(), u"Update hooks"_s);
        card->actionButton()->click();
        QCOMPARE(card->statusLine()->label(), u"Active"_s);
    }

    // With malformed settings the button only re-reads the file and never writes it. Once the file
    // parses, the card falls back to Not active, because the valid JSON holds no hooks.
    void unreadableSettingsOfferOnlyRefresh()
    {
        HooksRig r;
        r.t.writeFile(r.settings(), "{ not json");
        auto card = r.card();
        QCOMPARE(card->statusLine()->label(), u"settings.json unreadable"_s);
        QVERIFY(card->statusLine()->dotColour() == ui::ZEL::errorRed);
        QVERIFY(card->unreadableNote()->isVisibleTo(card.get()));
        QCOMPARE(card->actionButton()->text(), u"Refresh"_s);
        card->actionButton()->click();
        // The malformed bytes are still there, so Refresh did not touch the file.
        QCOMPARE(r.t.readFile(r.settings()), QByteArray("{ not json"));
        QVERIFY(!card->errorLabel()->isVisibleTo(card.get()));

        // Valid JSON with an unrelated key and no hooks table.
        r.t.writeFile(r.settings(), R"({"theme":"dark"})");
        card->actionButton()->click();
        QCOMPARE(card->statusLine()->label(), u"Not active"_s);
        QVERIFY(!card->unreadableNote()->isVisibleTo(card.get()));
    }

    // With the helper deleted, enabling fails before any settings file is written, and the error
    // shows the exact helper path it expected.
    void missingHelperIsReportedVerbatim()
    {
        HooksRig r;
        QFile::remove(r.hooks().cliBinaryPath());
        auto card = r.card();
        card->actionButton()->click();
        const QString expected = u"Olvane binary not found at "_s + r.hooks().cliBinaryPath() + u". Try reinstalling the app."_s;
        QVERIFY(card->errorLabel()->isVisibleTo(card.get()));
        QCOMPARE(card->errorLabel()->text(), expected);
        QVERIFY(!QFileInfo::exists(r.settings()));
        QCOMPARE(card->statusLine()->label(), u"Not active"_s);
        // A refresh keeps the error; the next action clears it.
        card->state()->refresh();
        QCOMPARE(card->errorLabel()->text(), expected);

        // The preview needs the same helper, so it shows that same message instead of text once
        // the background run ends.
        card->disclosureButton()->click();
        QTRY_VERIFY(!card->previewSpinning());
        QCOMPARE(card->previewShown(), expected);
    }

    // Opening flips the chevron, starts the preview spinner and fills twelve text blocks: for each
    // of the four managed events, its key, its explanation and its exact command.
    void disclosureListsTheFourEntriesAndThePreview()
    {
        HooksRig r;
        auto card = r.card();
        QVERIFY(!card->disclosure()->isVisibleTo(card.get()));
        QCOMPARE(card->disclosureButton()->symbol(), u"chevron.right"_s);
        card->disclosureButton()->click();
        QVERIFY(card->disclosure()->isVisibleTo(card.get()));
        QCOMPARE(card->disclosureButton()->symbol(), u"chevron.down"_s);
        QVERIFY(card->previewSpinning());
        QTRY_COMPARE(card->previewShown(), u"## Brief\nYou prefer tea."_s);

        const QStringList commands = r.hooks().commands(r.hooks().cliBinaryPath(), HookClient::ClaudeCode);
        const QStringList blocks = card->blockTexts();
        QCOMPARE(blocks.size(), 12);
        const QStringList keys{u"SessionStart"_s, u"UserPromptSubmit"_s, u"Stop"_s, u"PreCompact"_s};
        // Block 3*i holds the key, 3*i+1 the explanation and 3*i+2 the command; for i = 2 that is
        // blocks 6, 7 and 8, all for Stop.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(blocks.at(3 * i), keys.at(i));
            QCOMPARE(blocks.at(3 * i + 1), connectors::managedEvents().at(i).explanation);
            QCOMPARE(blocks.at(3 * i + 2), commands.at(i));
        }

        // Closing and opening again keeps the text without running the helper again.
        r.t.writeFile(r.hooks().cliBinaryPath(), printingCli("changed"), true);
        // Close and reopen: the preview must come from the cache, so no spinner runs and the old
        // text stays even though the helper now prints "changed".
        card->disclosureButton()->click();
        card->disclosureButton()->click();
        QVERIFY(!card->previewSpinning());
        QCOMPARE(card->previewShown(), u"## Brief\nYou prefer tea."_s);
        // "Regenerate" does.
        buttonNamed(card->disclosure(), u"Regenerate"_s)->click();
        QTRY_COMPARE(card->previewShown(), u"changed"_s);
    }

    // A preview far past a label's cut is shown whole in its scroll view, at most 220 pt high,
    // which scrolls to its last line.
    void longPreviewShownWhole()
    {
        HooksRig r;
        const QString text = pastLabelLimit();
        // Each single quote becomes '\'' so the text survives inside the script's single-quoted
        // printf argument.
        r.t.writeFile(r.hooks().cliBinaryPath(), printingCli(text.toUtf8().replace("'", "'\\''")), true);
        auto card = r.card();
        card->resize(340, 1400); // room for the whole disclosure, as the page's scroll area gives it
        card->disclosureButton()->click();
        QTRY_VERIFY(!card->previewSpinning());
        // The preview is found by its accessible name, because the card may hold other ReadingText
        // views.
        ui::ReadingText *shown = nullptr;
        for (auto *view : card->findChildren<ui::ReadingText *>())
            if (view->accessibleName() == u"Text that would be injected"_s)
                shown = view;
        QVERIFY(shown && shown->isVisibleTo(card.get()));
        QTRY_VERIFY(shown->isSettled());
        // readingFault returns an empty string when the view shows the text correctly; otherwise
        // QVERIFY2 prints what it found.
        const QString fault = readingFault(shown, text);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        QScrollArea *area = nullptr;
        // Walks up the parents to the nearest QScrollArea that holds the preview.
        for (QWidget *up = shown->parentWidget(); up && !area; up = up->parentWidget())
            area = qobject_cast<QScrollArea *>(up);
        QVERIFY(area);
        // The scroll area is capped at 220 even though the card has 1400 of height to give.
        QTRY_COMPARE(area->height(), 220);
        // The view is at least as tall as its text needs, so the cutting off is done by the scroll
        // area and not by the view.
        QTRY_VERIFY(shown->height() >= shown->heightForWidth(shown->width()));
        QScrollBar *bar = area->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // Scroll maximum plus visible height equals the content height, so the bar can reach the
        // last line.
        QCOMPARE(bar->maximum() + area->viewport()->height(), area->widget()->height());
    }

    // Tab reaches the preview, under what it holds, only while it is taller than its 220 pt and
    // scrolls; the keys then scroll it.
    void previewTakesTheKeyboardOnlyWhileItScrolls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("scrolls");
        // A text past the label limit overflows 220 and scrolls; one short heading does not.
        QTest::newRow("long") << pastLabelLimit() << true;
        QTest::newRow("short") << u"## Brief"_s << false;
    }
    void previewTakesTheKeyboardOnlyWhileItScrolls()
    {
        QFETCH(QString, text);
        QFETCH(bool, scrolls);
        HooksRig r;
        r.t.writeFile(r.hooks().cliBinaryPath(), printingCli(text.toUtf8().replace("'", "'\\''")), true);
        auto card = r.card();
        card->resize(340, 1400);
        // The window must be active for Tab and key clicks to move focus.
        card->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(card.get()));
        card->disclosureButton()->click();
        QTRY_VERIFY(!card->previewSpinning());
        QScrollArea *area = nullptr;
        for (QWidget *up = card->previewView()->parentWidget(); up && !area; up = up->parentWidget())
            area = qobject_cast<QScrollArea *>(up);
        QVERIFY(area);
        // QTRY because the scroll range is only known once the layout has settled.
        QTRY_COMPARE(area->verticalScrollBar()->maximum() > 0, scrolls);
        QAbstractButton *regenerate = buttonNamed(card->disclosure(), u"Regenerate"_s);
        // Focus starts on Regenerate; a single Tab must land on the scroll area exactly when it
        // scrolls.
        regenerate->setFocus(Qt::TabFocusReason);
        QTest::keyClick(regenerate, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget() == area, scrolls);
        if (!scrolls)
            return;
        QCOMPARE(area->accessibleName(), u"Text that would be injected"_s);
        // From the top, PageDown moves by exactly one page step.
        QTest::keyClick(area, Qt::Key_PageDown);
        QCOMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->pageStep());
        QTest::keyClick(area, Qt::Key_End);
        QCOMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
    }

    // An empty print shows an explanatory message instead of blank text, and a helper slower than
    // the card's timeout shows a timeout message naming the helper path.
    void emptyAndSlowPreviews()
    {
        HooksRig r;
        r.t.writeFile(r.hooks().cliBinaryPath(), printingCli(""), true);
        // A 300 ms timeout, well short of the 3 s sleep the second helper adds.
        auto card = r.card(HookClient::ClaudeCode, std::chrono::milliseconds(300));
        card->disclosureButton()->click();
        QTRY_VERIFY(!card->previewSpinning());
        QVERIFY(card->previewShown().startsWith(u"Nothing would be injected right now — either there's no memory to bring"_s));

        r.t.writeFile(r.hooks().cliBinaryPath(), printingCli("late", 3), true);
        buttonNamed(card->disclosure(), u"Regenerate"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!card->previewSpinning(), 5000);
        QCOMPARE(card->previewShown(), u"Could not write "_s + r.hooks().cliBinaryPath() + u": the preview took too long"_s);
    }

    void theCardsOnThePageUseFiveSeconds()
    {
        // The page's default matches the 5 s the rig passes when no timeout is given, so the other
        // tests run with the page's own timeout.
        QCOMPARE(pages::ConnectionsSetup{}.hookPreviewTimeout, std::chrono::milliseconds(5000));
    }
};

QTEST_MAIN(HooksCardTest)
#include "tst_hookscard.moc"
