/*
 * Owns a PageDetailState and shows it in a stacked area. refresh runs on every changed signal and
 * picks the spinner, the error, the empty pane or the scrolled sections. When the state's detail
 * revision differs from the one shown, rebuildSections replaces the scrolled content. addSections
 * then fills it in time slices, one section block or one sentence row per step, and requeues
 * itself through a zero timer until the sections are done. m_shownRevision ties each queued pass
 * to the detail it was building, so a pass left over from an older detail does nothing.
 */
#include "pages/library/PageDetailView.h"

#include "pages/library/LibraryFormat.h"
#include "pages/library/PageBadge.h"
#include "pages/library/ProvenanceSpanRow.h"
#include "ui/Buttons.h"
#include "ui/ErrorPane.h"
#include "ui/LoadState.h"
#include "ui/Modal.h"
#include "ui/ReadingText.h"
#include "ui/Rule.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {

constexpr ui::TextStyle titleStyle{15, QFont::DemiBold};
constexpr ui::TextStyle headingStyle{12, QFont::DemiBold};
constexpr ui::TextStyle bodyStyle{12};
constexpr qreal iconPoints = 13;
constexpr qreal closeSide = 22;
constexpr int loadingMinHeight = 160;
constexpr int sectionGap = 5;
constexpr int headerGap = 4;
// How long one pass of the event loop may spend making sections and sentences, and how many it
// makes whatever the time.
constexpr qint64 buildSliceNs = 4'000'000;
constexpr int madeAtOnce = 8;

} // namespace

PageDetailView::PageDetailView(const model::Page &page, QPointer<api::ApiClient> api, QWidget *parent)
    : QWidget(parent)
    , m_state(new PageDetailState(page, std::move(api), this))
{
    setObjectName(u"pageDetail"_s);
    setAccessibleName(page.title);
    auto *column = ui::column(this, 0);
    column->addWidget(buildHeader());
    column->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairline, this));

    m_area = new QStackedWidget(this);
    m_loadingPane = new QWidget(m_area);
    m_loadingPane->setMinimumHeight(loadingMinHeight);
    ui::column(m_loadingPane, 0)->addWidget(new ui::ZelSpinner(16, m_loadingPane), 0, Qt::AlignCenter);
    m_area->addWidget(m_loadingPane);
    m_errorPane = new ui::ErrorPane(m_area);
    m_errorPane->setMinimumHeight(loadingMinHeight);
    m_area->addWidget(m_errorPane);
    // Shown when the state is neither loading nor failed and has no detail. A cancelled first load
    // ends this way.
    m_emptyPane = new QWidget(m_area);
    m_area->addWidget(m_emptyPane);

    auto *scroll = new QScrollArea(m_area);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A transparent viewport lets the page fill from paintEvent show behind the sections.
    scroll->viewport()->setAutoFillBackground(false);
    m_detailPane = scroll;
    m_area->addWidget(m_detailPane);
    column->addWidget(m_area, 1);

    // Connected before the first load, so every change the load emits reaches refresh.
    connect(m_state, &PageDetailState::changed, this, &PageDetailView::refresh);
    // The state starts out loading, so this first refresh shows the spinner.
    refresh();
    // The panel is made as it comes on screen.
    m_state->load();
}

QWidget *PageDetailView::buildHeader()
{
    const model::Page &page = m_state->page();
    auto *header = new QWidget(this);
    auto *column = ui::column(header, headerGap, Spacing::sides(Spacing::l, Spacing::m));
    auto *titleRow = ui::row(nullptr, Spacing::s);
    titleRow->addWidget(new ui::SymbolImage(page.icon(), iconPoints, ZEL::inkMid, header));
    auto *title = ui::label(titleStyle, page.title, ZEL::ink, header);
    title->setWordWrap(true);
    titleRow->addWidget(title);
    titleRow->addWidget(new PageBadge(page.badge(), header));
    titleRow->addStretch(1);
    auto *close = new ui::ZELIconButton(
        u"xmark"_s, closeSide, ui::SymbolSize::small, tr("Close"), [this] { ui::zelDismiss(this)(); }, header);
    close->setKeyboardReachable();
    titleRow->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(titleRow);
    auto *path = ui::selectableLabel(ui::TextRole::monoCaption, page.path, ZEL::inkMid, header);
    path->setObjectName(u"pagePath"_s);
    column->addWidget(path);
    return header;
}

QWidget *PageDetailView::contentView() const
{
    return m_area->currentWidget();
}

QList<ProvenanceSpanRow *> PageDetailView::spanRows() const
{
    // Searches the scrolled content recursively, so it returns only the rows made so far while
    // sections are still coming.
    return m_detailPane->findChildren<ProvenanceSpanRow *>();
}

QSize PageDetailView::sizeHint() const
{
    return {680, 600};
}

bool PageDetailView::hasHeightForWidth() const
{
    // The sections scroll: the panel takes its height from sizeHint, not from wrapped text,
    // so the header stays at the top of the panel.
    return false;
}

void PageDetailView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ZEL::bgPage.resolve(this));
}

void PageDetailView::rebuildSections()
{
    // refresh calls this only once a detail is present.
    const model::PageDetail &detail = *m_state->detail();
    auto *scroll = static_cast<QScrollArea *>(m_detailPane);
    // A new answer brings new rows: their sources start collapsed again.
    auto *inner = new QWidget;
    // addSections later finds the content widget through this layout's parent widget.
    m_blocks = ui::column(inner, Spacing::l, Spacing::all(Spacing::l));
    m_sectionsShown = 0;
    m_openSection = nullptr;
    // A page without sections shows its whole content as a single text.
    if (detail.sections.isEmpty()) {
        auto *content = new ui::ReadingText(tr("Page content"), bodyStyle, ZEL::inkSoft, inner);
        content->setObjectName(u"pageContent"_s);
        content->setText(detail.content);
        m_blocks->addWidget(content);
    }
    if (m_state->page().kind == "derived"_L1) {
        auto *note = ui::label(ui::TextRole::callout,
                               tr("Written for you from your memories. Corrections go through a proposal — the worker "
                                  "never overwrites a page you approved."),
                               ZEL::inkMid, inner);
        note->setObjectName(u"derivedNote"_s);
        note->setWordWrap(true);
        m_blocks->addWidget(note);
    }
    m_blocks->addStretch(1);
    // takeWidget hands back the old content, and deleting it drops every row made for the previous
    // detail.
    delete scroll->takeWidget();
    scroll->setWidget(inner);
    // setWidget turns the fill on; the panel's own background shows through.
    inner->setAutoFillBackground(false);
    // The first slice is made at once; the rest follow through the timer.
    addSections();
}

void PageDetailView::addSections()
{
    // A page of many sections, or of many sentences, comes a few milliseconds per pass of the
    // event loop, so none holds it up long; a short page comes at once.
    const model::PageDetail &detail = *m_state->detail();
    QWidget *inner = m_blocks->parentWidget();
    QElapsedTimer clock;
    clock.start();
    // The sentences made in this pass: shown together, since showing a widget lays out the whole
    // page around it again.
    QWidget *run = nullptr;
    // Each step makes one thing. At least 8 steps run per pass, and more while under 4 ms. A
    // section of n sentences takes n + 1 steps: its block, then one per sentence. Three sections
    // of two sentences take 9 steps, so the ninth waits for the next pass unless the first 8 took
    // under 4 ms.
    for (int made = 0; m_sectionsShown < detail.sections.size() && (made < madeAtOnce || clock.nsecsElapsed() < buildSliceNs); ++made) {
        const model::PageSection &section = detail.sections.at(m_sectionsShown);
        if (!m_openSection) {
            // The section's spans are fetched once and held across passes until the section
            // closes.
            m_openSpans = detail.spans(section.id);
            m_spansShown = 0;
            // A section with no spans shows its body in the block instead.
            m_openSection = sectionBlock(section, m_openSpans.isEmpty(), inner);
            // Inserting at the count of finished sections keeps them in order above the derived
            // note and the stretch.
            m_blocks->insertWidget(int(m_sectionsShown), m_openSection);
            // A new section's sentences start a group of their own.
            run = nullptr;
        } else if (m_spansShown < m_openSpans.size()) {
            if (!run) {
                // run starts as null at each call, so the sentences of a section split across
                // passes land in one group per pass.
                run = new QWidget(m_openSection);
                ui::column(run, sectionGap);
                m_openSection->layout()->addWidget(run);
            }
            const model::SentenceSpan &span = m_openSpans.at(m_spansShown++);
            // Each sentence row gets the sources stored under its section id and span ordinal.
            run->layout()->addWidget(new ProvenanceSpanRow(span.text, detail.sources(section.id, span.ordinal), run));
        }
        // This also closes a section without spans in the same step that opened it.
        if (m_spansShown == m_openSpans.size()) {
            m_openSection = nullptr;
            ++m_sectionsShown;
        }
    }
    if (m_sectionsShown < detail.sections.size()) {
        // A rebuild for a newer detail changes m_shownRevision, so a pass queued for the old one
        // is skipped. With this as context, the pass is also dropped when the panel goes.
        const quint64 revision = m_shownRevision;
        QTimer::singleShot(0, this, [this, revision] {
            if (revision == m_shownRevision && m_state->detail())
                addSections();
        });
    }
}

QWidget *PageDetailView::sectionBlock(const model::PageSection &section, bool showsBody, QWidget *parent)
{
    auto *block = new QWidget(parent);
    block->setObjectName(u"section"_s);
    auto *column = ui::column(block, sectionGap);
    auto *heading = ui::row(nullptr, Spacing::xs);
    heading->addWidget(ui::label(headingStyle, section.heading, ZEL::inkSoft, block));
    // The anchor shows with a "#" in front, in the small mono role.
    heading->addWidget(ui::label(ui::TextRole::monoSmall, u'#' + section.anchor, ZEL::inkMid, block));
    heading->addStretch(1);
    // After the stretch, the token count sits at the right end of the heading row.
    heading->addWidget(ui::label(ui::TextRole::monoSmall, tokenLabel(section.tokenCount), ZEL::inkMid, block));
    column->addLayout(heading);
    // A section with provenance shows its sentences instead, which follow.
    if (showsBody) {
        // The body text takes the section heading as its accessible name.
        auto *body = new ui::ReadingText(section.heading, bodyStyle, ZEL::inkSoft, block);
        body->setObjectName(u"sectionBody"_s);
        body->setText(section.body);
        column->addWidget(body);
    }
    return block;
}

void PageDetailView::refresh()
{
    // Loading comes first: during a retry the spinner shows even when an older detail is still
    // held.
    if (m_state->isLoading()) {
        m_area->setCurrentWidget(m_loadingPane);
        return;
    }
    if (const auto &error = m_state->error()) {
        // The Retry action holds the state through a QPointer, so it does nothing once the state
        // is gone.
        QPointer<PageDetailState> state(m_state);
        m_errorPane->setMessage(*error, [state] {
            if (state)
                state->load();
        });
        m_area->setCurrentWidget(m_errorPane);
        return;
    }
    if (!m_state->detail()) {
        m_area->setCurrentWidget(m_emptyPane);
        return;
    }
    // Rebuilds only for a new revision. A cancelled load after an earlier success leaves the
    // revision unchanged, so the old sections simply show again.
    if (m_state->detailRevision() != m_shownRevision) {
        m_shownRevision = m_state->detailRevision();
        rebuildSections();
    }
    m_area->setCurrentWidget(m_detailPane);
}

} // namespace olvane::pages
