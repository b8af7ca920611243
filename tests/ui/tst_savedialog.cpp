/*
 * Drives the JSON Lines save chooser through Qt's own file dialog. Each test starts the chooser
 * inside a coroutine, finds the dialog that opens over a shown window, answers it, and then checks
 * what the awaited result held. When the platform's native dialog is in use, there are no child
 * widgets to drive, so the type-choosing test skips.
 */
#include "ui/SaveDialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QWidget>

#include <QtTest>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;

namespace {

// The dialog the chooser opened over parent; it is open until answered.
QFileDialog *openDialog(const QWidget &parent)
{
    QFileDialog *dialog = nullptr;
    // QTRY_VERIFY returns from its function on failure, so it runs inside a void lambda; a timeout
    // then leaves the helper returning whatever was found, which callers check with
    // QVERIFY(dialog).
    [&] { QTRY_VERIFY((dialog = parent.findChild<QFileDialog *>()) && dialog->isVisible()); }();
    return dialog;
}

} // namespace

class SaveDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // JSON Lines first, JSON second; a name typed bare takes the extension of the type chosen.
    void jsonLinesDialogOffersBothTypesAndFollowsTheChosenOne_data()
    {
        QTest::addColumn<int>("typeIndex");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("JSON Lines") << 0 << u".jsonl"_s;
        QTest::newRow("JSON") << 1 << u".json"_s;
    }
    void jsonLinesDialogOffersBothTypesAndFollowsTheChosenOne()
    {
        QFETCH(int, typeIndex);
        QFETCH(QString, suffix);
        QWidget window;
        window.show();
        ui::SaveFileChooser choose = ui::jsonLinesSaveFileChooser(&window);
        std::optional<QString> chosen;
        bool answered = false;
        // The coroutine suspends at co_await while the dialog is open; answered turns true only
        // once the chooser has produced its result.
        auto ask = [&]() -> QCoro::Task<> {
            chosen = co_await choose(u"olvane_finetune_chatml.jsonl"_s);
            answered = true;
        };
        // The task is kept in a local for the whole test so the suspended coroutine still exists
        // when the dialog is answered.
        auto task = ask();

        QFileDialog *dialog = openDialog(window);
        QVERIFY(dialog);
        if (!dialog->testOption(QFileDialog::DontUseNativeDialog) && !dialog->findChild<QComboBox *>(u"fileTypeCombo"_s))
            QSKIP("the platform's own dialog has no widgets to drive");
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->nameFilters(), (QStringList{u"JSON Lines (*.jsonl)"_s, u"JSON (*.json)"_s}));
        QCOMPARE(dialog->findChild<QLineEdit *>(u"fileNameEdit"_s)->text(), u"olvane_finetune_chatml.jsonl"_s);

        auto *types = dialog->findChild<QComboBox *>(u"fileTypeCombo"_s);
        types->setCurrentIndex(typeIndex);
        // As a choice by the user: the combo's signals, not the programmatic selectNameFilter().
        Q_EMIT types->activated(typeIndex);
        Q_EMIT types->textActivated(types->itemText(typeIndex));
        dialog->findChild<QLineEdit *>(u"fileNameEdit"_s)->setText(u"dataset"_s);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept, as the Save button does
        QTRY_VERIFY(answered);
        QVERIFY(chosen.has_value());
        // With JSON chosen, the bare name dataset comes back as dataset.json; with JSON Lines, it
        // comes back as dataset.jsonl.
        QCOMPARE(QFileInfo(*chosen).fileName(), u"dataset"_s + suffix);
    }

    void cancellingAnswersNothing()
    {
        QWidget window;
        window.show();
        // Starting from a non-empty value proves that nullopt was written by the cancelled chooser
        // rather than left over.
        std::optional<QString> chosen = u"unset"_s;
        bool answered = false;
        auto ask = [&]() -> QCoro::Task<> {
            chosen = co_await ui::chooseJsonLinesSaveFile(&window, u"a.jsonl"_s);
            answered = true;
        };
        auto task = ask();
        QFileDialog *dialog = openDialog(window);
        QVERIFY(dialog);
        dialog->reject();
        QTRY_VERIFY(answered);
        QCOMPARE(chosen, std::nullopt);
    }
};

QTEST_MAIN(SaveDialogTest)
#include "tst_savedialog.moc"
