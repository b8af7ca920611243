#pragma once

#include "pages/library/PageDetailState.h"

#include <QPointer>
#include <QWidget>

class QStackedWidget;
class QVBoxLayout;

namespace olvane::ui {
class ErrorPane;
}

namespace olvane::pages {

class ProvenanceSpanRow;

// The detail panel of one library page: its symbol, title, badge and path, then the spinner, the
// error with Retry, or the sections. A section with provenance is shown sentence by sentence,
// each leading to its sources; one without shows its body. Built afresh per page; it loads as it is
// made, and again on Retry.
class PageDetailView : public QWidget
{
    Q_OBJECT
public:
    PageDetailView(const model::Page &page, QPointer<api::ApiClient> api, QWidget *parent = nullptr);

    PageDetailState *state() const { return m_state; }
    // The spinner's pane, the error state or the scrolled sections.
    QWidget *contentView() const;
    QList<ProvenanceSpanRow *> spanRows() const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *buildHeader();
    void rebuildSections();
    void addSections();
    QWidget *sectionBlock(const model::PageSection &section, bool showsBody, QWidget *parent);
    void refresh();

    PageDetailState *m_state;
    QStackedWidget *m_area = nullptr;
    QWidget *m_loadingPane = nullptr;
    ui::ErrorPane *m_errorPane = nullptr;
    QWidget *m_detailPane = nullptr;
    QVBoxLayout *m_blocks = nullptr;
    QWidget *m_emptyPane = nullptr;
    quint64 m_shownRevision = 0;
    qsizetype m_sectionsShown = 0;
    // The section being made, and its sentences, while they come a few per pass.
    QWidget *m_openSection = nullptr;
    QList<model::SentenceSpan> m_openSpans;
    qsizetype m_spansShown = 0;
};

} // namespace olvane::pages
