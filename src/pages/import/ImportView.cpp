/*
 * Builds the import page's widgets over an ImportState it owns: a header, the local transcripts
 * card, the drop zone, the paste editor, the review list with its import button, and the queue
 * status. Widget signals call into the state, and the state's changed signal drives refresh, which
 * sets every widget's text, visibility and enabled state from the state. The build methods lay out
 * and connect; refresh decides what is shown.
 */
#include "pages/import/ImportView.h"

#include "pages/import/DropZone.h"
#include "pages/import/ImportLayout.h"
#include "pages/import/ImportState.h"
#include "pages/import/LocalTranscriptsCard.h"
#include "pages/import/ReviewRowDelegate.h"
#include "pages/import/ReviewTurnModel.h"
#include "ui/AsyncButton.h"
#include "ui/Binding.h"
#include "ui/Buttons.h"
#include "ui/Card.h"
#include "ui/Dialogs.h"
#include "ui/Fields.h"
#include "ui/LoadState.h"
#include "ui/OpenDialog.h"
#include "ui/PlainScroll.h"
#include "ui/RecordListView.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
using ui::Spacing::all;

namespace {

constexpr int dropZoneInset = 28;
constexpr int dropZoneGap = 8;
constexpr int pasteEditorHeight = 120;
constexpr int pasteEditorInset = 6;
constexpr int pendingCardWidth = 220;

} // namespace

ImportView::ImportView(const PageEnvironment &environment, QWidget *parent)
    : PageView(new ImportState(environment), parent)
    , m_state(static_cast<ImportState *>(pageState()))
    , m_notifier(new ui::Notifier(this))
{
    // Reparented to the view so the state is destroyed with it.
    m_state->setParent(this);
    m_state->setFileChooser(ui::jsonOpenFileChooser(this));

    auto *content = new QWidget;
    auto *column = ui::column(content, ImportLayout::sectionGap, all(ImportLayout::sectionGap));

    auto *header = ui::column(nullptr, ui::Spacing::xxs);
    header->addWidget(ui::label(ImportLayout::pageTitle, u"Import"_s, ZEL::ink, content));
    auto *subtitle =
        ui::label(ui::TextRole::body, u"Bring conversations from ChatGPT web or another device into your unified local memory."_s,
                  ZEL::inkMid, content);
    subtitle->setWordWrap(true); // a narrow window wraps it rather than scrolling sideways
    header->addWidget(subtitle);
    column->addLayout(header);

    m_transcripts = new LocalTranscriptsCard(m_state->transcripts(), content);
    column->addWidget(m_transcripts);
    column->addWidget(buildDropSection(content));
    column->addWidget(buildPasteSection(content));
    column->addWidget(buildReviewSection(content));
    column->addWidget(buildStatusSection(content));
    column->addStretch(1);
    auto *scroll = ui::plainScroll(content);
    setContent(scroll, BannerPlacement::none);

    // Through a QPointer, the binding reads a state that is gone as an alert not shown, and
    // ignores writes.
    const QPointer<ImportState> guarded(m_state);
    // The alert shows while showNoLlmAlert holds; closing it writes false, which dismisses it in
    // the state. m_notifier, passed to the binding, is notified at the end of each refresh.
    ui::zelAlert(this, u"Conversation extraction is paused"_s,
                 ui::Binding<bool>([guarded] { return guarded && guarded->showNoLlmAlert(); },
                                   [guarded](const bool &shown) {
                                       if (guarded && !shown)
                                           guarded->dismissNoLlmAlert();
                                   },
                                   m_notifier),
                 u"Queued conversations can't be processed because no LLM backend is available on this computer. Start Ollama, set "
                 u"OPENAI_API_KEY, or enable a local llama-server — then the queue will advance automatically."_s);

    connect(m_state, &PageState::changed, this, &ImportView::refresh);
    // Fills every widget once before any change signal arrives.
    refresh();
}

QWidget *ImportView::buildDropSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = ui::column(section, ImportLayout::sectionItemGap);
    column->addWidget(importSectionTitle(u"ChatGPT export"_s, u"doc.badge.arrow.up"_s, section));

    m_dropZone = new DropZone(section);
    m_dropZone->setObjectName(u"dropZone"_s);
    // The zone's own layout holds the symbol, prompt, button, reading row and error, centred with
    // a wide inset.
    auto *inside = ui::column(m_dropZone, dropZoneGap, all(dropZoneInset));
    m_dropSymbol = new ui::SymbolImage(u"arrow.down.doc"_s, 22, ZEL::inkGhost, m_dropZone);
    inside->addWidget(m_dropSymbol, 0, Qt::AlignHCenter);
    inside->addWidget(ui::label(ui::TextRole::body, u"Drop conversations.json here, or"_s, ZEL::inkMid, m_dropZone), 0, Qt::AlignHCenter);
    m_chooseFile = new ui::ZelButton(u"Choose file…"_s, ui::ZELSecondary{ui::ZELControlSize::small}, m_dropZone);
    m_chooseFile->setObjectName(u"chooseFile"_s);
    inside->addWidget(m_chooseFile, 0, Qt::AlignHCenter);

    // A spinner with the reading sentence, shown only while a read runs.
    m_readingRow = new QWidget(m_dropZone);
    auto *reading = ui::row(m_readingRow, ui::Spacing::xs);
    reading->addWidget(new ui::ZelSpinner(12, m_readingRow), 0, Qt::AlignVCenter);
    m_readingText = ui::label(ui::TextRole::monoCaption, {}, ZEL::inkMid, m_readingRow);
    m_readingText->setObjectName(u"readingText"_s);
    reading->addWidget(m_readingText, 0, Qt::AlignVCenter);
    inside->addWidget(m_readingRow, 0, Qt::AlignHCenter);

    // Wrapped and centred, since a parse error can be a long sentence.
    m_parseError = ui::label(ui::TextRole::monoCaption, {}, ZEL::errorRed, m_dropZone);
    m_parseError->setObjectName(u"parseError"_s);
    m_parseError->setWordWrap(true);
    m_parseError->setAlignment(Qt::AlignHCenter);
    inside->addWidget(m_parseError);
    column->addWidget(m_dropZone);

    const QPointer<ImportState> state(m_state);
    // Connected with m_state as context, so the connection ends with the state.
    connect(m_chooseFile, &QAbstractButton::clicked, m_state, [state] { state->chooseFile(); });
    // The hover goes to the state and comes back through refresh as setTargeted; both sides ignore
    // an unchanged value, so this does not loop.
    connect(m_dropZone, &DropZone::targetedChanged, m_state, &ImportState::setDropTargeted);
    connect(m_dropZone, &DropZone::dropped, m_state, &ImportState::handleDrop);
    return section;
}

QWidget *ImportView::buildPasteSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = ui::column(section, ImportLayout::sectionItemGap);
    column->addWidget(importSectionTitle(u"Paste a transcript"_s, u"text.badge.plus"_s, section));
    column->addWidget(ui::label(ui::TextRole::monoCaption,
                                u"Paste a raw conversation (e.g. \"User: … / Assistant: …\" or alternating paragraphs)."_s, ZEL::inkGhost,
                                section));

    auto *frame = new ui::Card(section);
    frame->setFill(ZEL::bgSurface);
    frame->setStroke(ZEL::hairline, 1.0, 0.5);
    frame->setFixedHeight(pasteEditorHeight);
    m_pasteEditor = new QPlainTextEdit(frame);
    m_pasteEditor->setObjectName(u"pasteEditor"_s);
    m_pasteEditor->setFrameShape(QFrame::NoFrame);
    m_pasteEditor->viewport()->setAutoFillBackground(false);
    m_pasteEditor->setFont(ImportLayout::pasteEditor.font());
    m_pasteEditor->setTabChangesFocus(true);
    m_pasteEditor->setAccessibleName(u"Transcript"_s);
    ui::setTextColours(m_pasteEditor, ZEL::ink);
    ui::column(frame, 0, all(pasteEditorInset))->addWidget(m_pasteEditor);
    column->addWidget(frame);

    m_parsePaste = new ui::ZelButton(u"Parse transcript"_s, ui::ZELSecondary{ui::ZELControlSize::small}, section);
    m_parsePaste->setObjectName(u"parseTranscript"_s);
    column->addWidget(m_parsePaste, 0, Qt::AlignLeft);

    // Each edit copies the whole text into the state, which signals only when the text differs.
    connect(m_pasteEditor, &QPlainTextEdit::textChanged, m_state, [this] { m_state->setPastedText(m_pasteEditor->toPlainText()); });
    connect(m_parsePaste, &QAbstractButton::clicked, m_state, [this] { m_state->parsePastedTranscript(); });
    return section;
}

QWidget *ImportView::buildReviewSection(QWidget *parent)
{
    m_review = new QWidget(parent);
    m_review->setObjectName(u"reviewSection"_s);
    auto *column = ui::column(m_review, ImportLayout::sectionItemGap);

    auto *heading = ui::row(nullptr, ui::Spacing::s);
    // Built with an empty title; its label is found by the name importSectionTitle gives it, so
    // refresh can write the counts into it.
    auto *title = importSectionTitle({}, u"checklist"_s, m_review);
    m_reviewTitle = title->findChild<ui::ZelLabel *>(u"sectionTitle"_s);
    heading->addWidget(title, 1);
    const ui::ZELGhost link{ui::ZELControlSize::small, ZEL::inkMid};
    auto *selectAll = new ui::ZelButton(u"Select all"_s, link, m_review);
    auto *deselectAll = new ui::ZelButton(u"Deselect all"_s, link, m_review);
    heading->addWidget(selectAll);
    heading->addWidget(deselectAll);
    column->addLayout(heading);
    connect(selectAll, &QAbstractButton::clicked, m_state, &ImportState::selectAll);
    connect(deselectAll, &QAbstractButton::clicked, m_state, &ImportState::deselectAll);

    auto *frame = new ui::Card(m_review);
    frame->setFill(ZEL::bgSurface);
    frame->setStroke(ZEL::hairline, 1.0, 0.5);
    m_reviewList = new ui::RecordListView(0, {}, frame);
    m_reviewList->setObjectName(u"reviewList"_s);
    // Rows share one height, which fitReviewList relies on when it multiplies the row count by
    // ReviewRowDelegate::rowHeight.
    m_reviewList->setUniformItemSizes(true);
    m_reviewList->setAccessibleName(u"Turns to import"_s);
    m_reviewList->setModel(m_state->turns());
    m_reviewList->setItemDelegate(new ReviewRowDelegate(m_reviewList));
    ui::column(frame, 0, all(1))->addWidget(m_reviewList);
    column->addWidget(frame);
    // Activating a row toggles whether that turn is included.
    connect(m_reviewList, &ui::RecordListView::rowActivated, m_state->turns(), &ReviewTurnModel::toggle);

    auto *importRow = ui::row(nullptr, ui::Spacing::m);
    const QPointer<ImportState> state(m_state);
    // A failed batch makes submitImport throw, and the button receives that error for its alert;
    // with the state gone the click does nothing.
    m_import = new ui::AsyncButton(
        [state]() -> QCoro::Task<void> {
            if (state)
                co_await state->submitImport();
        },
        m_state->importLabel(), u"tray.and.arrow.down"_s, ui::ZELPrimary{}, m_review);
    m_import->setObjectName(u"importButton"_s);
    // Refreshes once the coroutine returns, so the label and the allowed state catch up with the
    // ended submission.
    connect(m_import, &ui::AsyncButton::finished, this, &ImportView::refresh);
    importRow->addWidget(m_import, 0, Qt::AlignVCenter);
    m_progress = ui::label(ui::TextRole::monoCaption, {}, ZEL::inkMid, m_review);
    m_progress->setObjectName(u"submitProgress"_s);
    importRow->addWidget(m_progress, 0, Qt::AlignVCenter);
    m_result = ui::label(ui::TextRole::monoCaption, {}, ZEL::okGreen, m_review);
    m_result->setObjectName(u"importResult"_s);
    importRow->addWidget(m_result, 0, Qt::AlignVCenter);
    importRow->addStretch(1);
    column->addLayout(importRow);
    return m_review;
}

QWidget *ImportView::buildStatusSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = ui::column(section, ui::Spacing::m);
    auto *cards = ui::row(nullptr, ui::Spacing::m);
    // Starts at 0; refresh writes the queue count once it is known.
    m_pending = new ui::StatsCard(u"Pending in queue"_s, u"0"_s, ZEL::runBlue, u"clock"_s, section);
    m_pending->setObjectName(u"pendingCard"_s);
    m_pending->setFixedWidth(pendingCardWidth);
    cards->addWidget(m_pending);
    cards->addStretch(1);
    column->addLayout(cards);

    // Shown by refresh only while extraction is paused.
    auto *banner = new ui::Card(section);
    banner->setObjectName(u"pausedBanner"_s);
    banner->setFill(ZEL::bgSurface);
    banner->setStroke(ZEL::hairlineSoft, 1.0, 0.5);
    auto *row = ui::row(banner, ui::Spacing::s, ui::Spacing::sides(ui::Spacing::ml, ui::Spacing::sm));
    row->addWidget(new ui::SymbolImage(u"exclamationmark.triangle.fill"_s, 12, ZEL::warnAmber, banner), 0, Qt::AlignTop);
    auto *text = ui::label(ui::TextRole::body,
                           u"Extraction is paused: no LLM backend detected. Start Ollama, set OPENAI_API_KEY, or enable a local "
                           u"llama-server (Settings → Local AI) for queued conversations to be processed."_s,
                           ZEL::inkMid, banner);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    m_pausedBanner = banner;
    column->addWidget(banner);

    // Without turns under review (a page opened again while an earlier one imported), the import
    // that runs, or how it ended, shows here.
    m_submission = ui::label(ui::TextRole::monoCaption, {}, ZEL::inkMid, section);
    m_submission->setObjectName(u"submissionStatus"_s);
    m_submission->setWordWrap(true);
    column->addWidget(m_submission);
    return section;
}

void ImportView::fitReviewList()
{
    // Grows with the rows up to a cap: if rowHeight were 30, 4 rows give 120, 20 rows give 600
    // capped to 320, and 0 rows still keep one row's height.
    const int rows = m_reviewList->model()->rowCount();
    const int height = std::min(ImportLayout::reviewListMaxHeight, rows * ReviewRowDelegate::rowHeight());
    m_reviewList->setFixedHeight(std::max(height, ReviewRowDelegate::rowHeight()));
}

void ImportView::refresh()
{
    const bool reading = m_state->isReading();
    // Sources are disabled during a read, matching applyRead's refusal of a second one.
    m_chooseFile->setEnabled(!reading);
    m_readingRow->setVisible(reading);
    m_readingText->setText(m_state->readingText());
    m_parseError->setText(m_state->parseError().value_or(QString()));
    m_parseError->setVisible(m_state->parseError().has_value());
    m_dropZone->setTargeted(m_state->isDropTargeted());
    // Drops are refused during a read as well, so the zone neither highlights nor starts another
    // read.
    m_dropZone->setAcceptDrops(!reading);
    m_dropSymbol->setSymbol(u"arrow.down.doc"_s, m_state->isDropTargeted() ? ZEL::runBlue : ZEL::inkGhost);
    // Written back only when different: setting the text on every refresh would fire textChanged
    // again and reset the cursor while the user types.
    if (m_pasteEditor->toPlainText() != m_state->pastedText())
        m_pasteEditor->setPlainText(m_state->pastedText());
    m_parsePaste->setEnabled(m_state->canParsePaste() && !reading);

    const qsizetype turns = m_state->turns()->rowCount();
    m_review->setVisible(turns > 0);
    m_reviewTitle->setText(m_state->reviewTitle());
    fitReviewList();
    m_import->setText(m_state->importLabel());
    // Needs at least one included turn and no submission running, including one started by an
    // earlier page.
    m_import->setAllowed(m_state->turns()->includedCount() > 0 && !m_state->isSubmitting());
    m_progress->setText(m_state->progressText());
    m_progress->setVisible(m_state->isSubmitting());
    m_result->setText(m_state->resultLine());
    // The result line never shows beside the progress; submitImport clears the old result when a
    // new submission starts.
    m_result->setVisible(!m_state->isSubmitting() && m_state->lastResult().has_value());

    const auto &followed = m_state->followedSubmission();
    // A running submission shows its progress; a finished one that another page started shows its
    // sentence, red when it failed and green otherwise.
    if (m_state->isSubmitting()) {
        m_submission->setText(m_state->progressText());
        m_submission->setColour(ZEL::inkMid);
    } else if (followed) {
        m_submission->setText(followed->message);
        m_submission->setColour(followed->failed ? ZEL::errorRed : ZEL::okGreen);
    }
    // Shown only with nothing under review, where the progress beside the import button is hidden
    // with its section.
    m_submission->setVisible(turns == 0 && (m_state->isSubmitting() || followed));
    m_transcripts->refresh();

    // An unknown count shows as 0 until the first queue read succeeds.
    m_pending->setValue(QString::number(m_state->pendingCount().value_or(0)));
    m_pausedBanner->setVisible(m_state->isExtractionPaused());
    // Comes last, so the alert reads the state as refresh has just left it.
    m_notifier->notify();
}

} // namespace olvane::pages
