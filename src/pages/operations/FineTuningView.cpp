/*
 * Builds the fine-tuning page's widgets over a FineTuningState and keeps them in step with it. The
 * constructor stacks a header, a stats card, the export card with its filters, and the suggestion
 * and bias sections inside a scroll area, then connects the state's changed signal to refresh. The
 * pickers and the slider go through Bindings that call the state's getters and setters and are
 * given m_filtersChanged, which refresh notifies on every state change. The samples field is the
 * one unbound control: commitSamples pushes its text to the state when editing ends and before
 * each export. refresh also sets the result labels, whether each button is allowed, and which of
 * the empty pane or the list card shows.
 */
#include "pages/operations/FineTuningView.h"

#include "engine/NumberText.h"
#include "model/GraphemeText.h"
#include "pages/operations/WeightSuggestionRows.h"
#include "ui/AsyncButton.h"
#include "ui/Binding.h"
#include "ui/Buttons.h"
#include "ui/Card.h"
#include "ui/Fields.h"
#include "ui/FullHeightListView.h"
#include "ui/Inputs.h"
#include "ui/Overlay.h"
#include "ui/PlainScroll.h"
#include "ui/SaveDialog.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {

constexpr ui::TextStyle pageTitle{18, QFont::Normal, false, 0, true};
constexpr ui::TextStyle sectionTitleStyle{13, QFont::Medium};
constexpr ui::TextStyle controlLabel{10, QFont::Normal, true};
constexpr ui::TextStyle sliderValue{9, QFont::Normal, true};
constexpr int pageMargin = 24;
constexpr int blockGap = 24;
constexpr int sectionGap = 14;
constexpr int cardInset = 16;
constexpr int controlGap = 16;
constexpr qreal pickerWidth = 130;
constexpr int samplesWidth = 80;
constexpr qreal sliderWidth = 160;
constexpr int noSuggestionsHeight = 100;
constexpr int noBiasesHeight = 80;

// A section's heading: a small symbol and the title.
QWidget *sectionTitle(const QString &symbol, const QString &title, QWidget *parent)
{
    auto *heading = new QWidget(parent);
    auto *row = ui::row(heading, Spacing::xs);
    row->addWidget(new ui::SymbolImage(symbol, ui::SymbolSize::small, ZEL::inkMid, heading), 0, Qt::AlignVCenter);
    row->addWidget(ui::label(sectionTitleStyle, title, ZEL::ink, heading), 0, Qt::AlignVCenter);
    // The stretch keeps the symbol and the title packed at the left of the row.
    row->addStretch(1);
    return heading;
}

// A control under its small monospaced label.
QWidget *labelled(const QString &label, QWidget *control, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = ui::column(box, Spacing::xxs);
    column->addWidget(ui::label(controlLabel, label, ZEL::inkGhost, box));
    // Controls are built without a parent, like the picker's select and the samples field, and
    // this puts them inside box.
    control->setParent(box);
    // Aligned left, the control keeps its own width instead of stretching to the width of its
    // label.
    column->addWidget(control, 0, Qt::AlignLeft);
    return box;
}

// The card look of the page: surface fill and a 0.6 pt hairline.
ui::Card *outlinedCard(QWidget *parent)
{
    auto *card = new ui::Card(parent);
    card->setFill(ZEL::bgSurface);
    card->setStroke(ZEL::hairline, 1.0, 0.6);
    return card;
}

// Builds a list card. The list takes the delegate as a child, so the delegate is deleted with the
// list; with no selection and no focus the rows only display, and FullHeightListView lets the card
// grow to fit the rows.
template<typename Model>
ui::Card *listCard(Model *model, QStyledItemDelegate *delegate, const QString &name, QWidget *parent)
{
    auto *card = outlinedCard(parent);
    auto *list = new ui::FullHeightListView(card);
    list->setObjectName(name);
    list->setModel(model);
    delegate->setParent(list);
    list->setItemDelegate(delegate);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    ui::column(card, 0)->addWidget(list);
    return card;
}

} // namespace

// Builds its own state, then installs the window-modal JSON Lines chooser with this view as its
// parent; the other constructor leaves the chooser to its caller.
FineTuningView::FineTuningView(const PageEnvironment &environment, QWidget *parent)
    : FineTuningView(new FineTuningState(environment), parent)
{
    m_state->setSaveFileChooser(ui::jsonLinesSaveFileChooser(this));
}

// m_filtersChanged is created in the initializer, before the sections are built, because
// filterRows hands it to every binding.
FineTuningView::FineTuningView(FineTuningState *state, QWidget *parent)
    : PageView(state, parent)
    , m_state(state)
    , m_filtersChanged(new ui::Notifier(this))
{

    // content has no parent yet; plainScroll receives it and places it inside the scroll area.
    auto *content = new QWidget;
    auto *column = ui::column(content, blockGap, Spacing::all(pageMargin));
    column->addWidget(header(content));
    m_turns = new ui::StatsCard(u"Turns with feedback"_s, u"0"_s, ZEL::runBlue, u"hand.thumbsup"_s, content);
    column->addWidget(m_turns);
    column->addWidget(exportSection(content));
    column->addWidget(suggestionsSection(content));
    column->addWidget(biasSection(content));
    column->addStretch(1);
    auto *scroll = ui::plainScroll(content);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // A failed load shows only while nothing has loaded (the error state); later ones keep the page.
    setContent(scroll, BannerPlacement::none);
    connect(m_state, &PageState::changed, this, &FineTuningView::refresh);
    // The first refresh fills every widget from the state before any change arrives.
    refresh();
}

// Without the disconnect, that late editingFinished would call commitSamples on a view that has
// already been destroyed.
FineTuningView::~FineTuningView()
{
    // A field with the focus ends its editing while the widgets go, after this object is gone.
    disconnect(m_samples, nullptr, this, nullptr);
}

// Example: "12x" is refused and the field is reset to the state's count, such as "200"; "-5"
// passes the pattern and is stored.
void FineTuningView::commitSamples()
{
    if (!m_state->setSamplesText(m_samples->text()))
        m_samples->setText(QString::number(m_state->samples()));
}

QWidget *FineTuningView::header(QWidget *parent)
{
    auto *band = new QWidget(parent);
    auto *row = ui::row(band, Spacing::s);
    // The titles column is built without a parent and given to the row through addLayout further
    // down.
    auto *titles = ui::column(nullptr, Spacing::xxs);
    titles->addWidget(ui::label(pageTitle, u"Fine-tuning"_s, ZEL::ink, band));
    titles->addWidget(ui::label(ui::TextRole::body, u"Curate and export a weak-labeled training dataset from your memories."_s,
                                ZEL::inkMid, band));
    row->addLayout(titles);
    row->addStretch(1);
    // The refresh closure holds a QPointer, so a press after the state is gone does nothing.
    QPointer<FineTuningState> state(m_state);
    auto *refreshButton = new ui::ZELIconButton(u"arrow.clockwise"_s, 26, ui::SymbolSize::regular, tr("Refresh"), [state] {
        if (state)
            state->reload();
    }, band);
    refreshButton->setObjectName(u"refresh"_s);
    row->addWidget(refreshButton, 0, Qt::AlignVCenter);
    return band;
}

QWidget *FineTuningView::exportSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = ui::column(section, sectionGap);
    column->addWidget(sectionTitle(u"square.and.arrow.down"_s, u"Export dataset"_s, section));

    auto *card = outlinedCard(section);
    auto *rows = ui::column(card, Spacing::sm, Spacing::all(cardInset));
    rows->addWidget(filterRows(card));

    auto *actions = ui::row(nullptr, Spacing::s);
    // The button's task can run after the view is gone, so it captures a QPointer and checks it
    // first.
    const QPointer<FineTuningView> self(this);
    m_export = new ui::AsyncButton(
        [self]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            // The count the field shows is the one sent, whether or not its editing has finished.
            self->commitSamples();
            // Awaiting the export lets an exception thrown by exportDataset reach the AsyncButton.
            co_await self->m_state->exportDataset();
        },
        u"Export JSONL…"_s, u"square.and.arrow.down"_s, ui::ZELPrimary{}, card);
    m_export->setObjectName(u"export"_s);
    actions->addWidget(m_export, 0, Qt::AlignVCenter);
    // Both labels start empty; refresh gives them their text and shows at most one of them.
    m_exported = ui::label(ui::TextRole::monoCaption, {}, ZEL::okGreen, card);
    m_exportError = ui::label(ui::TextRole::monoCaption, {}, ZEL::errorRed, card);
    actions->addWidget(m_exported, 0, Qt::AlignVCenter);
    actions->addWidget(m_exportError, 0, Qt::AlignVCenter);
    actions->addStretch(1);
    rows->addLayout(actions);
    column->addWidget(card);
    return section;
}

QWidget *FineTuningView::filterRows(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *rows = ui::column(box, Spacing::sm);
    FineTuningState *state = m_state;
    ui::Notifier *notifier = m_filtersChanged;
    // The lambda captures by reference, but each Binding copies state, get and set, so the
    // bindings outlive filterRows.
    const auto picker = [&](const QString &label, const QStringList &options, const QString &(FineTuningState::*get)() const,
                            void (FineTuningState::*set)(const QString &)) {
        const ui::Binding<QString> binding([state, get] { return (state->*get)(); },
                                           [state, set](const QString &value) { (state->*set)(value); }, notifier);
        // The select is created without a parent; labelled reparents it into box.
        auto *select = new ui::ZELSelect<QString>(options, binding, model::capitalizedWords, pickerWidth);
        select->setAccessibleName(label);
        return labelled(label, select, box);
    };
    auto *first = ui::row(nullptr, controlGap);
    first->addWidget(picker(u"Format"_s, FineTuningState::formats, &FineTuningState::format, &FineTuningState::setFormat));
    first->addWidget(picker(u"Memory type"_s, FineTuningState::memoryTypes, &FineTuningState::memoryType,
                            &FineTuningState::setMemoryType));
    first->addWidget(picker(u"Space"_s, FineTuningState::spaces, &FineTuningState::space, &FineTuningState::setSpace));
    first->addStretch(1);
    rows->addLayout(first);

    auto *second = ui::row(nullptr, controlGap);
    second->addWidget(picker(u"Lifecycle"_s, FineTuningState::lifecycles, &FineTuningState::lifecycle,
                             &FineTuningState::setLifecycle));

    m_samples = new QLineEdit;
    m_samples->setObjectName(u"samples"_s);
    // The placeholder matches the state's starting count of 200.
    m_samples->setPlaceholderText(u"200"_s);
    m_samples->setAccessibleName(u"Samples"_s);
    auto *samplesField = ui::zelField(m_samples, true);
    samplesField->setFixedWidth(samplesWidth);
    // Committed on Return, when the field loses focus and when an export starts.
    connect(m_samples, &QLineEdit::editingFinished, this, &FineTuningView::commitSamples);
    second->addWidget(labelled(u"Samples"_s, samplesField, box), 0, Qt::AlignVCenter);

    auto *importance = new QWidget;
    auto *importanceColumn = ui::column(importance, Spacing::xxs);
    // Slider moves pass through setMinImportance, which snaps them to twentieths, and refresh then
    // writes the snapped value into m_importance.
    const ui::Binding<double> minImportance([state] { return state->minImportance(); },
                                            [state](const double &value) { state->setMinImportance(value); }, notifier);
    // The slider's range matches the clamp in setMinImportance.
    auto *slider = new ui::ZELSlider(minImportance, {0.0, 1.0}, sliderWidth, importance);
    slider->setObjectName(u"minImportance"_s);
    slider->setAccessibleName(u"Min importance"_s);
    importanceColumn->addWidget(slider);
    m_importance = ui::label(sliderValue, {}, ZEL::inkGhost, importance);
    importanceColumn->addWidget(m_importance);
    second->addWidget(labelled(u"Min importance"_s, importance, box), 0, Qt::AlignVCenter);
    second->addStretch(1);
    rows->addLayout(second);
    return box;
}

QWidget *FineTuningView::suggestionsSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = ui::column(section, sectionGap);
    auto *heading = ui::row(nullptr, Spacing::s);
    heading->addWidget(sectionTitle(u"slider.horizontal.3"_s, u"Weight suggestions"_s, section), 1, Qt::AlignVCenter);
    QPointer<FineTuningState> state(m_state);
    // The task awaits applyAll, so a failure it throws reaches this button.
    m_applyAll = new ui::AsyncButton([state]() -> QCoro::Task<void> {
        if (state)
            co_await state->applyAll();
    }, u"Apply all"_s, u"checkmark.circle"_s, ui::ZELSecondary{}, section);
    m_applyAll->setObjectName(u"applyAll"_s);
    heading->addWidget(m_applyAll, 0, Qt::AlignVCenter);
    column->addLayout(heading);

    // Both the empty view and the list card are added, and refresh shows exactly one of them
    // depending on whether rows exist.
    m_noSuggestions = new ui::EmptyStateView(u"No weight suggestions yet — needs ≥3 rated turns per memory type."_s,
                                             u"slider.horizontal.3"_s, section);
    m_noSuggestions->setFixedHeight(noSuggestionsHeight);
    column->addWidget(m_noSuggestions);
    m_suggestionCard = listCard(m_state->suggestions(), new WeightSuggestionRowDelegate, u"suggestions"_s, section);
    column->addWidget(m_suggestionCard);
    return section;
}

QWidget *FineTuningView::biasSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = ui::column(section, sectionGap);
    column->addWidget(sectionTitle(u"chart.bar.xaxis"_s, u"Applied importance bias"_s, section));
    m_noBiases = new ui::EmptyStateView(u"No biases applied yet."_s, u"chart.bar.xaxis"_s, section);
    m_noBiases->setFixedHeight(noBiasesHeight);
    column->addWidget(m_noBiases);
    m_biasCard = listCard(m_state->biases(), new WeightBiasRowDelegate, u"biases"_s, section);
    column->addWidget(m_biasCard);
    return section;
}

void FineTuningView::refresh()
{
    m_turns->setValue(QString::number(m_state->turnsWithFeedback()));
    // While the field has focus, refresh leaves its text alone, so a change elsewhere does not
    // overwrite what the user is typing.
    if (!m_samples->hasFocus())
        m_samples->setText(QString::number(m_state->samples()));
    // Two decimals are enough for every step of a twentieth, such as 0.35 or 0.05.
    m_importance->setText(engine::fixedText(m_state->minImportance(), 2));
    // The pickers and the slider are bound to this notifier and read the state again after it
    // fires.
    m_filtersChanged->notify();

    const auto &count = m_state->exportedCount();
    // The label shows only after an export has set a count; refresh hides it otherwise.
    m_exported->setText(count ? u"Exported %1 samples"_s.arg(*count) : QString());
    m_exported->setVisible(count.has_value());
    m_exportError->setText(m_state->exportError().value_or(QString()));
    m_exportError->setVisible(m_state->exportError().has_value());

    // A page opened again while its export or apply runs shows it running.
    m_export->setAllowed(!m_state->isExporting());
    const bool hasSuggestions = m_state->suggestions()->rowCount() > 0;
    // Apply all needs at least one suggestion, and it stays disabled while an apply runs,
    // including one started by an earlier page.
    m_applyAll->setAllowed(hasSuggestions && !m_state->isApplying());
    m_noSuggestions->setVisible(!hasSuggestions);
    m_suggestionCard->setVisible(hasSuggestions);
    // The same rule as for the suggestions: the list card shows only when it has rows, and the
    // empty view shows otherwise.
    const bool hasBiases = m_state->biases()->rowCount() > 0;
    m_noBiases->setVisible(!hasBiases);
    m_biasCard->setVisible(hasBiases);
}

} // namespace olvane::pages
