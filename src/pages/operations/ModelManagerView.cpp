/*
 * Builds the Models page as four stacked blocks in a scroll area and keeps them in step with a
 * ModelManagerState it owns. Buttons, the toggle and the list only call the state's actions; every
 * shown value is written by refresh, which runs once at construction and then on each changed
 * signal. The toggle reads its value through a Binding tied to m_notifier, so refresh notifies it
 * before anything else. Widgets that stand for one choice come in pairs, the found and missing
 * server rows and the list and empty panels, and refresh shows exactly one of each pair.
 */
#include "pages/operations/ModelManagerView.h"

#include "ui/AsyncButton.h"
#include "ui/Buttons.h"
#include "ui/Card.h"
#include "ui/ElidedLabel.h"
#include "ui/FullHeightListView.h"
#include "ui/InlineMarkdown.h"
#include "ui/PlainScroll.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
using ui::Spacing::all;

namespace {

constexpr ui::TextStyle pageTitle{18, QFont::Normal, false, 0, true};
constexpr ui::TextStyle sectionStyle{13, QFont::Medium};
constexpr ui::TextStyle switchLabelStyle{13, QFont::Medium};
constexpr ui::TextStyle switchCaptionStyle = ui::TextRole::callout;
constexpr ui::TextStyle monoLine = ui::TextRole::monoCaption;
constexpr ui::TextStyle emptyHintStyle = ui::TextRole::monoCaption;
constexpr int pageMargin = 24;
constexpr int blockGap = 24;
constexpr int panelInset = 16;
constexpr int embeddingsInset = 14;
constexpr int sectionSymbolPoints = 11;
// Both letter cases are listed because the dialog's pattern matching may be case sensitive.
const QStringList modelFileFilters{u"GGUF models (*.gguf *.GGUF)"_s, u"All files (*)"_s};

// A card's heading: its symbol and title, 6 pt apart.
QWidget *sectionTitle(const QString &title, const QString &symbol, QWidget *parent)
{
    auto *heading = new QWidget(parent);
    auto *row = ui::row(heading, ui::Spacing::xs);
    row->addWidget(new ui::SymbolImage(symbol, sectionSymbolPoints, ZEL::inkMid, heading), 0, Qt::AlignVCenter);
    row->addWidget(ui::label(sectionStyle, title, ZEL::ink, heading), 0, Qt::AlignVCenter);
    // The stretch keeps the symbol and title at the left whatever the card's width.
    row->addStretch(1);
    return heading;
}

ui::Card *panel(QWidget *parent)
{
    auto *card = new ui::Card(parent);
    card->setFill(ZEL::bgPanel);
    // Panels are filled but have no edge; the list rows draw their own rules.
    card->setEdgeless();
    return card;
}

ui::ZelLabel *wrapped(const ui::TextStyle &role, const QString &text, const ui::ZelToken &colour, QWidget *parent)
{
    auto *label = ui::label(role, text, colour, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The state is created without a parent; the constructor below takes it over.
ModelManagerView::ModelManagerView(const PageEnvironment &environment, QWidget *parent)
    : ModelManagerView(new ModelManagerState(environment), parent)
{ }

ModelManagerView::ModelManagerView(ModelManagerState *state, QWidget *parent)
    : PageView(state, parent)
    , m_state(state)
    , m_notifier(new ui::Notifier(this))
{
    // The view becomes the state's parent, so the state lives as long as the page.
    state->setParent(this);
    // chooseModel does nothing until a chooser is set, so this must come before the "Choose…"
    // button can be used.
    state->setModelChooser(ui::existingFileChooser(this, modelFileFilters));

    auto *content = new QWidget;
    auto *column = ui::column(content, blockGap, all(pageMargin));
    column->addWidget(header(content));
    column->addWidget(localLlmCard(content));
    column->addWidget(modelsCard(content));
    column->addWidget(embeddingsCard(content));
    column->addStretch(1);
    auto *scroll = ui::plainScroll(content);

    // A failed save is the Local LLM card's last line; nothing else fails on this page.
    setContent(scroll, BannerPlacement::none);
    connect(m_state, &PageState::changed, this, &ModelManagerView::refresh);
    // An initial refresh fills the widgets before any changed signal arrives.
    refresh();
}

QWidget *ModelManagerView::header(QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *column = ui::column(block, ui::Spacing::xxs);
    column->addWidget(ui::label(pageTitle, u"Models"_s, ZEL::ink, block));
    column->addWidget(wrapped(ui::TextRole::body,
                              u"Run the extraction workers fully locally with llama-server + a GGUF model — no OpenAI, no internet."_s,
                              ZEL::inkMid, block));
    return block;
}

QWidget *ModelManagerView::localLlmCard(QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *column = ui::column(block, ui::Spacing::m);
    column->addWidget(sectionTitle(u"Local LLM (llama-server)"_s, u"cpu"_s, block));

    auto *box = panel(block);
    auto *items = ui::column(box, ui::Spacing::sm, all(panelInset));

    // Layouts made without a parent are owned by the layout they are added to.
    auto *switchRow = ui::row(nullptr, ui::Spacing::m);
    auto *texts = ui::column(nullptr, 2);
    texts->addWidget(ui::label(switchLabelStyle, u"Enable local LLM"_s, ZEL::ink, box));
    texts->addWidget(
        wrapped(switchCaptionStyle,
                u"Conversation extraction, reconciler, and observations run against a bundled llama-server instead of a cloud API."_s,
                ZEL::inkMid, box));
    switchRow->addLayout(texts, 1);
    // The lambdas below hold a QPointer and check it, so a call after the state is gone does
    // nothing.
    const QPointer<ModelManagerState> state(m_state);
    // Reading gives false without a state; writing goes through setLocalLlmEnabled, which saves at
    // once.
    ui::Binding<bool> enabled([state] { return state && state->localLlmEnabled(); },
                              [state](const bool &on) {
                                  if (state)
                                      state->setLocalLlmEnabled(on);
                              },
                              m_notifier);
    m_toggle = new ui::ZELToggle(enabled, std::nullopt, ui::systemFont(13), box);
    m_toggle->setAccessibleName(u"Enable local LLM"_s);
    switchRow->addWidget(m_toggle, 0, Qt::AlignTop);
    items->addLayout(switchRow);

    m_serverFound = new QWidget(box);
    auto *found = ui::row(m_serverFound, ui::Spacing::s);
    found->addWidget(new ui::SymbolImage(u"checkmark.circle.fill"_s, ui::SymbolSize::small, ZEL::okGreen, m_serverFound), 0,
                     Qt::AlignVCenter);
    // Empty here; refresh writes the found path.
    m_serverPath = wrapped(monoLine, {}, ZEL::inkMid, m_serverFound);
    // Selectable so the found path can be copied.
    m_serverPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    found->addWidget(m_serverPath, 1);
    items->addWidget(m_serverFound);

    m_serverMissing = new QWidget(box);
    auto *missing = ui::row(m_serverMissing, ui::Spacing::s);
    missing->addWidget(new ui::SymbolImage(u"xmark.circle"_s, ui::SymbolSize::small, ZEL::errorRed, m_serverMissing), 0, Qt::AlignVCenter);
    auto *missingText = ui::label(monoLine, {}, ZEL::errorRed, m_serverMissing);
    missingText->setObjectName(u"llamaServerMissing"_s);
    missingText->setTextFormat(Qt::RichText); // our own text: the command shows as inline code
    // Set once here from the state's fixed sentence; refresh only shows or hides this row.
    missingText->QLabel::setText(ui::inlineMarkdownHtml(ModelManagerState::llamaServerMissingText()));
    missingText->setWordWrap(true);
    missing->addWidget(missingText, 1);
    items->addWidget(m_serverMissing);

    auto *modelRow = ui::row(nullptr, ui::Spacing::s);
    auto *modelTexts = ui::column(nullptr, 2);
    modelTexts->addWidget(ui::label(monoLine, u"GGUF model"_s, ZEL::inkGhost, box));
    m_modelPath = new ui::ElidedLabel(QString(), monoLine.font(), ZEL::ink, box);
    m_modelPath->setObjectName(u"modelPath"_s);
    // Eliding the middle keeps the start of the folder and the file name visible in a long path.
    m_modelPath->setElideMode(Qt::ElideMiddle);
    modelTexts->addWidget(m_modelPath);
    modelRow->addLayout(modelTexts, 1);
    // The button awaits chooseModel, which opens the dialog and saves the picked file.
    auto *choose = new ui::AsyncButton(
        [state]() -> QCoro::Task<void> {
            if (state)
                co_await state->chooseModel();
        },
        u"Choose…"_s, QString(), ui::ZELSecondary{ui::ZELControlSize::small}, box);
    modelRow->addWidget(choose, 0, Qt::AlignVCenter);
    m_clear = new ui::ZelButton(u"Clear"_s, ui::ZELGhost{ui::ZELControlSize::small, ZEL::inkMid}, box);
    // Clear saves an empty model path; refresh hides it while no model is set.
    connect(m_clear, &QAbstractButton::clicked, m_state, &ModelManagerState::clearModel);
    modelRow->addWidget(m_clear, 0, Qt::AlignVCenter);
    items->addLayout(modelRow);

    m_restartNotice = new QWidget(box);
    auto *notice = ui::row(m_restartNotice, ui::Spacing::s);
    notice->addWidget(ui::label(monoLine, u"Takes effect after a server restart."_s, ZEL::warnAmber, m_restartNotice), 0, Qt::AlignVCenter);
    auto *restart = new ui::ZelButton(u"Restart now"_s, ui::ZELSecondary{ui::ZELControlSize::small}, m_restartNotice);
    // The notice holding this button is visible only while the state reports needsRestart.
    connect(restart, &QAbstractButton::clicked, m_state, &ModelManagerState::restartNow);
    notice->addWidget(restart, 0, Qt::AlignVCenter);
    notice->addStretch(1);
    items->addWidget(m_restartNotice);

    // Both error lines start empty; refresh sets their text and hides them when there is no
    // sentence.
    m_patchError = wrapped(monoLine, {}, ZEL::errorRed, box);
    m_patchError->setObjectName(u"patchError"_s);
    items->addWidget(m_patchError);
    m_restartFailure = wrapped(monoLine, {}, ZEL::errorRed, box);
    m_restartFailure->setObjectName(u"restartFailure"_s);
    items->addWidget(m_restartFailure);

    column->addWidget(box);
    return block;
}

QWidget *ModelManagerView::modelsCard(QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *column = ui::column(block, ui::Spacing::m);
    auto *heading = ui::row(nullptr, ui::Spacing::s);
    // The folder label is read once here; it does not change after construction.
    heading->addWidget(sectionTitle(u"Models in "_s + m_state->setup().modelsFolderLabel, u"internaldrive"_s, block), 1);
    auto *open = new ui::ZelButton(u"Open folder"_s, u"folder"_s, ui::ZELSecondary{ui::ZELControlSize::small}, block);
    connect(open, &QAbstractButton::clicked, m_state, &ModelManagerState::openModelsFolder);
    heading->addWidget(open, 0, Qt::AlignVCenter);
    column->addLayout(heading);

    m_listPanel = panel(block);
    auto *list = new ui::FullHeightListView(m_listPanel);
    list->setObjectName(u"modelList"_s);
    list->setModel(m_state->models());
    auto *delegate = new LocalModelRowDelegate(list);
    list->setItemDelegate(delegate);
    delegate->attachActionMenu(list);
    const QPointer<ModelManagerState> state(m_state);
    const auto use = [state](int row) {
        // The row comes from a signal, so it is checked against the current list before the path
        // is read.
        if (state && row >= 0 && row < state->models()->rowCount())
            state->useModel(state->models()->files().at(row).path);
    };
    // Only the "use" id is acted on; any other action id is ignored.
    connect(delegate, &ui::ActionRowDelegate::actionTriggered, m_state, [use](int row, const QString &id, const QRect &) {
        if (id == LocalModelRowDelegate::useAction)
            use(row);
    });
    // Return on a row uses it, like its button.
    connect(list, &QAbstractItemView::activated, m_state, [use](const QModelIndex &index) { use(index.row()); });
    list->setAccessibleName(u"GGUF models"_s);
    m_list = list;
    // No spacing and no inset, so the rows fill the panel edge to edge.
    ui::column(m_listPanel, 0)->addWidget(list);
    column->addWidget(m_listPanel);

    // Shown in place of the list panel while the folder has no GGUF files.
    m_emptyPanel = panel(block);
    auto *empty = ui::column(m_emptyPanel, ui::Spacing::xs, all(panelInset));
    empty->addWidget(ui::label(ui::TextRole::body, u"No GGUF models found."_s, ZEL::inkMid, m_emptyPanel));
    empty->addWidget(wrapped(
        emptyHintStyle,
        u"Download e.g. Qwen2.5-3B-Instruct-Q4_K_M.gguf (~2 GB) from Hugging Face and drop it in the folder above; it will be auto-detected."_s,
        ZEL::inkGhost, m_emptyPanel));
    column->addWidget(m_emptyPanel);
    return block;
}

QWidget *ModelManagerView::embeddingsCard(QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *column = ui::column(block, ui::Spacing::s);
    column->addWidget(sectionTitle(u"Embeddings"_s, u"square.grid.3x3"_s, block));
    auto *box = panel(block);
    auto *row = ui::row(box, ui::Spacing::m, all(embeddingsInset));
    m_embeddings = ui::label(ui::TextRole::body, {}, ZEL::inkMid, box);
    m_embeddings->setObjectName(u"embeddings"_s);
    row->addWidget(m_embeddings, 1, Qt::AlignVCenter);
    auto *configure = new ui::ZelButton(u"Configure in Settings"_s, ui::ZELSecondary{ui::ZELControlSize::small}, box);
    connect(configure, &QAbstractButton::clicked, m_state, &ModelManagerState::configureInSettings);
    row->addWidget(configure, 0, Qt::AlignVCenter);
    column->addWidget(box);
    return block;
}

void ModelManagerView::refresh()
{
    // Notified first so the toggle rereads localLlmEnabled before the rest is updated.
    m_notifier->notify();

    const auto &server = m_state->llamaServerFound();
    m_serverFound->setVisible(server.has_value());
    m_serverMissing->setVisible(!server.has_value());
    // The text is set even when the found row is hidden; without a path it reads "llama-server: ".
    m_serverPath->setText(u"llama-server: "_s + server.value_or(QString()));

    const QString &model = m_state->modelPath();
    // With no model the auto-detect text is shown in the faint colour, and Clear is hidden below.
    m_modelPath->setFullText(model.isEmpty() ? m_state->autoDetectText() : model);
    m_modelPath->setColour(model.isEmpty() ? ZEL::inkGhost : ZEL::ink);
    m_clear->setVisible(!model.isEmpty());

    m_restartNotice->setVisible(m_state->needsRestart());
    m_patchError->setVisible(m_state->patchError().has_value());
    // With no error the text is emptied as well as hidden, so an old sentence never reappears.
    m_patchError->setText(m_state->patchError().value_or(QString()));
    m_restartFailure->setVisible(m_state->restartFailure().has_value());
    m_restartFailure->setText(m_state->restartFailure().value_or(QString()));

    // The row count, not the file list, decides which of the two panels is shown.
    const bool listed = m_state->models()->rowCount() > 0;
    m_listPanel->setVisible(listed);
    m_emptyPanel->setVisible(!listed);

    // Read on each refresh; changes to the client's embedder settings reach here through the
    // forwarded changed signal.
    m_embeddings->setText(m_state->embeddingsText());
}

} // namespace olvane::pages
