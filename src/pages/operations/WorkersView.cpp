/*
 * Builds the workers page once: a header with a refresh button, an error line, the worker status
 * card, the tuning card with its sliders and actions, and the search preview. Every widget whose
 * content changes is kept in a member and rewritten by refresh, which runs on each changed signal
 * of the state. The sliders and the query field instead read and write the state through Binding
 * closures, which refresh prompts through the notifier. The view takes ownership of the state, and
 * the tuning buttons are wired straight to the tuning state's slots.
 */
#include "pages/operations/WorkersView.h"

#include "engine/NumberText.h"
#include "engine/config/RetrievalConfigPatcher.h"
#include "pages/operations/RetrievalTuningState.h"
#include "pages/operations/SearchPreviewDelegate.h"
#include "pages/operations/SearchPreviewModel.h"
#include "pages/operations/SearchPreviewState.h"
#include "ui/Binding.h"
#include "ui/Buttons.h"
#include "ui/Card.h"
#include "ui/Fields.h"
#include "ui/Flow.h"
#include "ui/FullHeightListView.h"
#include "ui/InlineMarkdown.h"
#include "ui/Inputs.h"
#include "ui/PlainScroll.h"
#include "ui/Rule.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/Swatch.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
using ui::Spacing::all;
using Field = RetrievalTuningState::Field;

namespace {

constexpr ui::TextStyle pageTitle{18, QFont::Normal, false, 0, true};
constexpr ui::TextStyle sectionTitleText{13, QFont::Medium};
constexpr int pageMargin = 24;
constexpr int blockGap = 24;
constexpr int sectionGap = 12;
constexpr int rowInsetH = 14;
constexpr int rowInsetV = 9;
constexpr int statusDot = 7;
constexpr int cardInset = 16;
constexpr int sliderLabelWidth = 220;
constexpr int sliderWidth = 280;
constexpr int sliderValueWidth = 36;
constexpr qreal cardEdge = 0.6;

ui::Card *framedCard(QWidget *parent)
{
    auto *card = new ui::Card(parent);
    card->setFill(ZEL::bgSurface);
    // The frame is a one-pixel hairline stroke over the surface fill.
    card->setStroke(ZEL::hairline, 1.0, cardEdge);
    return card;
}

QWidget *sectionTitle(const QString &title, const QString &icon, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *row = ui::row(line, ui::Spacing::xs);
    row->addWidget(new ui::SymbolImage(icon, ui::SymbolSize::small, ZEL::inkMid, line), 0, Qt::AlignVCenter);
    row->addWidget(ui::label(sectionTitleText, title, ZEL::ink, line), 0, Qt::AlignVCenter);
    row->addStretch(1);
    return line;
}

ui::ZelToken statusColour(WorkersState::WorkerStatus status)
{
    // Only an enabled worker is green; disabled and unknown both show ghost grey.
    return status == WorkersState::WorkerStatus::enabled ? ZEL::okGreen : ZEL::inkGhost;
}

} // namespace

// The state is created without a parent here; the other constructor reparents it to the view.
WorkersView::WorkersView(const PageEnvironment &environment, QWidget *parent)
    : WorkersView(new WorkersState(environment, engine::RetrievalConfigPatcher::configPath()), parent)
{ }

WorkersView::WorkersView(WorkersState *state, QWidget *parent)
    : PageView(state, parent)
    , m_state(state)
    , m_notifier(new ui::Notifier(this))
{
    // Reparenting ties the state's lifetime to the view, so it is deleted with the page.
    state->setParent(this);

    auto *content = new QWidget;
    auto *column = ui::column(content, blockGap, all(pageMargin));
    column->addWidget(header(content));
    m_errorLine = ui::label(ui::TextRole::monoCaption, {}, ZEL::errorRed, content);
    m_errorLine->setObjectName(u"loadError"_s);
    m_errorLine->setWordWrap(true);
    column->addWidget(m_errorLine);
    column->addWidget(workersSection(content));
    column->addWidget(tuningSection(content));
    column->addWidget(previewSection(content));
    column->addStretch(1);
    auto *scroll = ui::plainScroll(content);
    // An always-shown scroll bar keeps the viewport width fixed, so content does not reflow when
    // it starts or stops overflowing.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // The page reports in its own lines (the error line, the tuning card's save error).
    setContent(scroll, BannerPlacement::none);
    connect(m_state, &PageState::changed, this, &WorkersView::refresh);
    // The first refresh runs before any load, so worker rows start out as "unknown" with no
    // detail.
    refresh();
}

QWidget *WorkersView::header(QWidget *parent)
{
    auto *band = new QWidget(parent);
    auto *row = ui::row(band, ui::Spacing::s);
    auto *titles = ui::column(nullptr, ui::Spacing::xxs);
    titles->addWidget(ui::label(pageTitle, u"Workers & Tuning"_s, ZEL::ink, band));
    titles->addWidget(ui::label(ui::TextRole::body, u"Background worker status and live retrieval-pipeline tuning."_s, ZEL::inkMid, band));
    row->addLayout(titles, 1);
    auto *refresh = new ui::ZELIconButton(
        u"arrow.clockwise"_s, 24, ui::SymbolSize::regular, u"Refresh"_s,
        [state = QPointer<WorkersState>(m_state)] {
            // The pointer check means a click that arrives after the state is gone does nothing.
            if (state)
                state->reload();
        },
        band);
    refresh->setObjectName(u"refresh"_s);
    row->addWidget(refresh, 0, Qt::AlignVCenter);
    return band;
}

QWidget *WorkersView::workersSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = ui::column(section, sectionGap);
    column->addWidget(sectionTitle(u"Background workers"_s, u"gearshape.2"_s, section));

    auto *card = framedCard(section);
    card->setObjectName(u"workersCard"_s);
    auto *rows = ui::column(card, 0);
    for (const WorkersState::WorkerRow &worker : WorkersState::workerRows()) {
        auto *line = new QWidget(card);
        // Each row keeps a ghost dot and empty detail and status labels until refresh fills them
        // in from the state.
        auto *row = ui::row(line, ui::Spacing::s, {rowInsetH, rowInsetV, rowInsetH, rowInsetV});
        auto *dot = new ui::Swatch(statusDot, ZEL::inkGhost, ui::Swatch::Shape::circle, line);
        row->addWidget(dot, 0, Qt::AlignVCenter);
        row->addWidget(ui::label(ui::TextRole::body, worker.label, ZEL::ink, line), 0, Qt::AlignVCenter);
        row->addStretch(1);
        auto *detail = ui::label(ui::TextRole::monoCaption, {}, ZEL::inkMid, line);
        row->addWidget(detail, 0, Qt::AlignVCenter);
        auto *status = ui::label(ui::TextRole::monoCaption, {}, ZEL::inkGhost, line);
        status->setObjectName(worker.key);
        row->addWidget(status, 0, Qt::AlignVCenter);
        rows->addWidget(line);
        // A soft rule follows every row, the last one included.
        rows->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairlineSoft, card));
        // The key is kept with the widgets so refresh can look up each row's status and detail.
        m_workerRows.append({worker.key, dot, detail, status});
    }
    column->addWidget(card);
    return section;
}

QWidget *WorkersView::sliderRow(const RetrievalTuningState::Slider &slider, QWidget *parent)
{
    auto *line = new QWidget(parent);
    // One line where there is room; in a narrow window the slider goes below its label.
    auto *row = new ui::FlowWrap(ui::Spacing::s, ui::Spacing::xs, line);
    auto *label = ui::label(ui::TextRole::callout, slider.label, ZEL::inkMid, line);
    label->setFixedWidth(sliderLabelWidth);
    row->addWidget(label);

    QPointer<RetrievalTuningState> tuning = m_state->tuning();
    const Field field = slider.field;
    // The getter falls back to 0.0 and the setter does nothing once the tuning state is gone; the
    // notifier makes the slider read the getter again on each refresh.
    ui::Binding<double> binding([tuning, field] { return tuning ? tuning->value(field) : 0.0; },
                                [tuning, field](const double &value) {
                                    if (tuning)
                                        tuning->setValue(field, value);
                                },
                                m_notifier);
    // Every tuning slider runs over the range 0 to 1.
    auto *control = new ui::ZELSlider(binding, {0.0, 1.0}, sliderWidth, line);
    control->setAccessibleName(slider.label);
    control->setObjectName(slider.label);
    row->addWidget(control);

    auto *value = ui::label(ui::TextRole::monoCaption, {}, ZEL::inkSoft, line);
    value->setFixedWidth(sliderValueWidth);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(value);
    // The value label stays empty until refresh writes the field's value with two decimals.
    m_sliderRows.append({field, value});
    return line;
}

QWidget *WorkersView::tuningSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = ui::column(section, sectionGap);
    column->addWidget(sectionTitle(u"Retrieval tuning"_s, u"slider.horizontal.3"_s, section));

    auto *card = framedCard(section);
    auto *stack = ui::column(card, sectionGap, all(cardInset));
    // One row per slider, in the order sliders() lists them.
    for (const RetrievalTuningState::Slider &slider : RetrievalTuningState::sliders())
        stack->addWidget(sliderRow(slider, card));

    m_sumWarning = ui::label(ui::TextRole::monoCaption, {}, ZEL::warnAmber, card);
    m_sumWarning->setObjectName(u"sumWarning"_s);
    stack->addWidget(m_sumWarning);

    auto *actions = ui::row(nullptr, ui::Spacing::s);
    RetrievalTuningState *tuning = m_state->tuning();
    m_save = new ui::ZelButton(u"Save to config"_s, ui::ZELPrimary{}, card);
    // With tuning as the receiver, the connection ends if the tuning state is destroyed first.
    connect(m_save, &QAbstractButton::clicked, tuning, &RetrievalTuningState::save);
    actions->addWidget(m_save, 0, Qt::AlignVCenter);
    auto *reset = new ui::ZelButton(u"Reset to defaults"_s, ui::ZELSecondary{}, card);
    connect(reset, &QAbstractButton::clicked, tuning, &RetrievalTuningState::resetToDefaults);
    actions->addWidget(reset, 0, Qt::AlignVCenter);
    // The restart text and button are built here, but refresh shows them only while the tuning
    // reports that a restart is needed.
    m_restartText = ui::label(ui::TextRole::monoCaption, u"Restart the server to apply."_s, ZEL::warnAmber, card);
    actions->addWidget(m_restartText, 0, Qt::AlignVCenter);
    m_restart = new ui::ZelButton(u"Restart now"_s, ui::ZELSecondary{}, card);
    connect(m_restart, &QAbstractButton::clicked, tuning, &RetrievalTuningState::restartNow);
    actions->addWidget(m_restart, 0, Qt::AlignVCenter);
    m_saveError = ui::label(ui::TextRole::monoCaption, {}, ZEL::errorRed, card);
    m_saveError->setObjectName(u"saveError"_s);
    m_saveError->setWordWrap(true);
    // A stretch of 1 lets the save error take the remaining width and wrap inside it.
    actions->addWidget(m_saveError, 1, Qt::AlignVCenter);
    actions->addStretch(0);
    stack->addLayout(actions);
    m_restartFailure = ui::label(ui::TextRole::monoCaption, {}, ZEL::errorRed, card);
    m_restartFailure->setObjectName(u"restartFailure"_s);
    m_restartFailure->setWordWrap(true);
    stack->addWidget(m_restartFailure);

    column->addWidget(card);
    return section;
}

QWidget *WorkersView::previewSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = ui::column(section, sectionGap);
    column->addWidget(sectionTitle(u"Search preview"_s, u"magnifyingglass"_s, section));

    auto *caption = ui::label(ui::TextRole::monoCaption, {}, ZEL::inkGhost, section);
    caption->setTextFormat(Qt::RichText);
    caption->setText(ui::inlineMarkdownHtml(
        u"Runs the live cascade with the *currently applied* server config — save + restart above, then re-run here to compare rankings."_s));
    caption->setWordWrap(true);
    column->addWidget(caption);

    SearchPreviewState *preview = m_state->preview();
    auto *queryRow = ui::row(nullptr, ui::Spacing::s);
    QPointer<SearchPreviewState> guard(preview);
    // Same binding pattern as the sliders: an empty query once the preview is gone, a write
    // through setQuery otherwise, and a fresh read on each notify.
    m_query = new ui::ZELSearchField(ui::Binding<QString>([guard] { return guard ? guard->query() : QString(); },
                                                          [guard](const QString &text) {
                                                              if (guard)
                                                                  guard->setQuery(text);
                                                          },
                                                          m_notifier),
                                     u"Test query…"_s, std::nullopt, section);
    m_query->setObjectName(u"previewQuery"_s);
    // Pressing Return in the field runs the same path as the Search button.
    connect(m_query->field(), &QLineEdit::returnPressed, this, &WorkersView::startPreview);
    queryRow->addWidget(m_query, 1);
    m_search = new ui::ZelButton(u"Search"_s, ui::ZELSecondary{}, section);
    connect(m_search, &QAbstractButton::clicked, this, &WorkersView::startPreview);
    queryRow->addWidget(m_search, 0, Qt::AlignVCenter);
    column->addLayout(queryRow);

    m_resultsCard = framedCard(section);
    m_results = new ui::FullHeightListView(m_resultsCard);
    m_results->setObjectName(u"previewResults"_s);
    m_results->setSelectionMode(QAbstractItemView::NoSelection);
    m_results->setFocusPolicy(Qt::NoFocus);
    // The list shows the preview's own results model, so hits appear without going through
    // refresh.
    m_results->setModel(preview->results());
    m_results->setItemDelegate(new SearchPreviewDelegate(m_results));
    m_results->setSpacing(0);
    m_results->setUniformItemSizes(false); // a hit's text takes one or two lines
    ui::column(m_resultsCard, 0)->addWidget(m_results);
    column->addWidget(m_resultsCard);
    return section;
}

void WorkersView::startPreview()
{
    // The returned task is not awaited; the preview reports progress and results through its
    // changed signal, which this state forwards to refresh.
    m_state->runPreview();
}

void WorkersView::refresh()
{
    // Each message line is shown only while its optional holds a value, so an absent message takes
    // no space.
    m_errorLine->setVisible(m_state->loadError().has_value());
    m_errorLine->setText(m_state->loadError().value_or(QString()));

    for (const WorkerRowWidgets &row : std::as_const(m_workerRows)) {
        const WorkersState::WorkerStatus status = m_state->workerStatus(row.key);
        row.dot->setColour(statusColour(status));
        row.status->setText(WorkersState::statusWord(status));
        row.status->setColour(statusColour(status));
        const std::optional<QString> detail = m_state->workerDetail(row.key);
        row.detail->setVisible(detail.has_value());
        row.detail->setText(detail.value_or(QString()));
    }

    const RetrievalTuningState *tuning = m_state->tuning();
    for (const SliderRowWidgets &row : std::as_const(m_sliderRows))
        row.value->setText(engine::fixedText(tuning->value(row.field), 2));
    const std::optional<QString> warning = RetrievalTuningState::sumWarning(tuning->tuning());
    m_sumWarning->setVisible(warning.has_value());
    m_sumWarning->setText(warning.value_or(QString()));
    // Saving is possible only while the sliders differ from what tuning reports as saved.
    m_save->setEnabled(tuning->isDirty());
    m_restartText->setVisible(tuning->needsRestart());
    m_restart->setVisible(tuning->needsRestart());
    m_saveError->setVisible(tuning->saveError().has_value());
    m_saveError->setText(tuning->saveError().value_or(QString()));
    m_restartFailure->setVisible(tuning->restartFailure().has_value());
    m_restartFailure->setText(tuning->restartFailure().value_or(QString()));

    // The Search button follows canSearch, while Return in the query field calls startPreview
    // without that check.
    m_search->setEnabled(m_state->preview()->canSearch());
    // The results card stays hidden until the preview model has at least one row.
    m_resultsCard->setVisible(m_state->preview()->results()->rowCount() > 0);

    // Sliders and the query field read their values through the bindings.
    m_notifier->notify();
}

} // namespace olvane::pages
