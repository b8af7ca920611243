#pragma once

#include "pages/environment/PageView.h"

namespace olvane::ui {
class AsyncButton;
class Notifier;
class RecordListView;
class StatsCard;
class SymbolImage;
class ZelButton;
class ZelLabel;
class ZelSpinner;
} // namespace olvane::ui

class QPlainTextEdit;

namespace olvane::pages {

class DropZone;
class ImportState;
class LocalTranscriptsCard;

// The Import page: the local transcripts card, the drop zone with its file chooser, the paste
// editor, the review list with its import button, and the engine's queue figures.
class ImportView : public PageView
{
    Q_OBJECT
public:
    explicit ImportView(const PageEnvironment &environment, QWidget *parent = nullptr);

    ImportState *state() const { return m_state; }

private:
    QWidget *buildDropSection(QWidget *parent);
    QWidget *buildPasteSection(QWidget *parent);
    QWidget *buildReviewSection(QWidget *parent);
    QWidget *buildStatusSection(QWidget *parent);
    void refresh();
    void fitReviewList();

    ImportState *m_state;
    ui::Notifier *m_notifier;
    LocalTranscriptsCard *m_transcripts;
    DropZone *m_dropZone;
    ui::SymbolImage *m_dropSymbol;
    ui::ZelButton *m_chooseFile;
    QWidget *m_readingRow;
    ui::ZelLabel *m_readingText;
    ui::ZelLabel *m_parseError;
    QPlainTextEdit *m_pasteEditor;
    ui::ZelButton *m_parsePaste;
    QWidget *m_review;
    ui::ZelLabel *m_reviewTitle;
    ui::RecordListView *m_reviewList;
    ui::AsyncButton *m_import;
    ui::ZelLabel *m_progress;
    ui::ZelLabel *m_result;
    ui::StatsCard *m_pending;
    QWidget *m_pausedBanner;
    ui::ZelLabel *m_submission;
};

} // namespace olvane::pages
